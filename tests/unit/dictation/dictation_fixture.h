#pragma once

#include "app/account/api_service.h"
#include "app/account/auth_token_manager.h"
#include "app/account/token_refresh_service.h"
#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/host_channels/clipboard_service.h"
#include "app/host_channels/host_messenger.h"
#include "app/startup/app_state.h"
#include "app/support/preference_keys.h"
#include "app/support/service_clock.h"
#include "app/tray/tray_menu.h"
#include "app/updates/updater.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_channels.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_key_poster.h"
#include "fakes/fake_tray.h"
#include "fakes/fake_window_control.h"
#include "platform/detached.h"
#include "platform/method_channel.h"
#include "platform/secret_store.h"
#include "support/coro.h"
#include "support/temp_preferences.h"
#include "unit/audio/fake_input_volume_command.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class SilentUpdateDialogs final : public UpdateDialogs
{
public:
    void showUpdateAvailable(const AppcastItem &, const QString &) override {}
    void showUpToDate(const QString &) override {}
    void showCheckFailed(const QString &) override {}
};

// The recording window controller's start-up talks to the back-end and the
// update feed: both are `server`, the network is up and no update is shown.
inline void serveControllerStartUpFrom(fakes::FakeHttpServer &server, platform::Clock &clock)
{
    ApiService::setDefaultBaseUrl(server.baseUrl());
    TokenRefreshService::setBackendUrl(server.baseUrl());
    TokenRefreshService::setHostLookup([](QString) -> QCoro::Task<bool> { co_return true; });
    Updater::setInstance(std::make_unique<Updater>(server.url(QStringLiteral("/appcast.xml")),
                                                   QStringLiteral("1.0.0"), clock,
                                                   std::make_unique<SilentUpdateDialogs>()));
}

// The main window's world for the dictation road: a fresh preference store, the
// host's channels served by a recording fake, a fake microphone, an in-memory
// keyring, a fake tray and one clock the test moves.
class DictationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setServiceClock(&clock);
        host_channels::setMainMessenger(&messenger);
        auto store = std::make_unique<platform::MemorySecretStore>();
        keyring = store.get();
        platform::SecretStore::setInstance(std::move(store));
        AuthTokenManager::forgetMemoryCopy();
        capture.devices = {{0, QStringLiteral("Test Mic")}};
        auto command = std::make_unique<FakeInputVolumeCommand>();
        volumeCommand = command.get();
        volumeCommand->volume = 40;
        VolumeController::setInstance(std::make_unique<VolumeController>(nullptr, std::move(command)));
        RecordingService::setInstance(
            std::make_unique<RecordingService>(capture, VolumeController::instance(), clock));
        InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(capture));
        auto ownedTray = std::make_unique<fakes::FakeTray>();
        tray = ownedTray.get();
        tray_menu::setTray(std::move(ownedTray));
        tray_menu::setClock(&clock);
        auto poster = std::make_unique<fakes::FakeKeyPoster>();
        keyPoster = poster.get();
        ClipboardService::setKeyPoster(std::move(poster));
        ClipboardService::setClock(&clock);
        AppState::isLoggedIn = true;
        AppState::lastTranscription.reset();
    }

    void TearDown() override
    {
        settle();
        tray_menu::stopDeviceRefresh();
        MacOSHotkeyListener::instance().dispose();
        TokenRefreshService::stopAutoRefresh();
        TokenRefreshService::onLoginRequired = nullptr;
        ApiService::maxRecordingMinutes.reset();
        ApiService::email.reset();
        ClipboardService::setKeyPoster(nullptr);
        ClipboardService::setClock(nullptr);
        tray_menu::setClock(nullptr);
        tray_menu::setTray(nullptr);
        RecordingService::setInstance(nullptr);
        InputDeviceManager::setInstance(nullptr);
        VolumeController::setInstance(nullptr);
        host_channels::setMainMessenger(nullptr);
        setServiceClock(nullptr);
        platform::SecretStore::setInstance(std::make_unique<platform::MemorySecretStore>());
        // A refresh still under way belongs to this test's sign-in: signed out,
        // it stops rather than retry against the next test's server.
        runTask(AuthTokenManager::clearTokens());
        AppState::isLoggedIn = false;
    }

    // Lets every posted call and started coroutine run up to its next wait.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // Moves the clock a step at a time so each waiter runs in order.
    void advance(std::chrono::milliseconds total, std::chrono::milliseconds step = std::chrono::milliseconds(50))
    {
        for (std::chrono::milliseconds done{0}; done < total; done += step) {
            clock.advance(step);
            settle();
        }
    }

    // Runs a task that waits on the clock, moving the clock until it is done.
    void runAdvancing(QCoro::Task<> task)
    {
        bool done = false;
        platform::startDetached(
            [](QCoro::Task<> inner, bool *finished) -> QCoro::Task<> {
                co_await inner;
                *finished = true;
            }(std::move(task), &done),
            QStringLiteral("Test task"));
        for (int i = 0; i < 400 && !done; ++i) {
            clock.advance(std::chrono::milliseconds(50));
            settle();
        }
        EXPECT_TRUE(done);
    }

    static bool exists(const std::optional<QString> &path) { return path && QFileInfo::exists(*path); }

    testsupport::TempPreferences prefs;
    fakes::FakeClock clock;
    platform::BinaryMessenger messenger;
    fakes::FakeHostChannels host{messenger};
    fakes::FakeAudioCapture capture;
    fakes::FakeWindowControl window;
    FakeInputVolumeCommand *volumeCommand = nullptr;
    fakes::FakeTray *tray = nullptr;
    fakes::FakeKeyPoster *keyPoster = nullptr;
    platform::MemorySecretStore *keyring = nullptr;
};
