#pragma once

#include "app/audio/audio_capture.h"
#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/main_handler/main_handler.h"
#include "app/main_handler/main_window_access.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_main_window_access.h"
#include "platform/engine.h"
#include "platform/multi_window.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QStringList>

namespace testsupport {

// The main window's engine with the real inter-window handler installed, as
// the settings and the extra windows reach it; the controller side is a fake.
// Opened addresses are recorded instead of handed to the desktop.
class MainHandlerFixture
{
public:
    explicit MainHandlerFixture(platform::Autostart *autostart = nullptr)
        : handler(autostart ? *autostart : fakeAutostart,
                  [this](const QString &address) { openedUrls.append(address); })
    {
        facility.setMainEngine(&mainEngine);
        platform::MultiWindow::setInstance(&facility);
        handler.install(*mainEngine.messenger());
        MainWindowAccess::setInstance(&mainWindow);
        // Rows that list or pick devices must never open the real sound server.
        AudioCapture::setInstance(std::make_unique<fakes::FakeAudioCapture>());
    }

    ~MainHandlerFixture()
    {
        // Shared services made during the test hold the fake capture: they go with it.
        RecordingService::setInstance(nullptr);
        InputDeviceManager::setInstance(nullptr);
        AudioCapture::setInstance(nullptr);
        MainWindowAccess::setInstance(nullptr);
        platform::MultiWindow::setInstance(nullptr);
    }

    // A call over the channel, as another window sends it.
    platform::Value call(const QString &method, const platform::Value &arguments = {})
    {
        return runTask(facility.invokeMethod(platform::MultiWindow::mainWindowId,
                                             QString::fromLatin1(MainHandler::channelName), method, arguments));
    }

    TempPreferences preferences;
    fakes::FakeAutostart fakeAutostart;
    fakes::FakeMainWindowAccess mainWindow;
    platform::Engine mainEngine{platform::MultiWindow::mainWindowId, {}};
    platform::MultiWindow facility{[](platform::Engine &, const QStringList &) {}};
    QStringList openedUrls;
    MainHandler handler;
};

}
