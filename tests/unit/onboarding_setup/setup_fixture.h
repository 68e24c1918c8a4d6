#pragma once

#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/host_channels/host_messenger.h"
#include "app/onboarding/setup/setup_step_state.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_channels.h"
#include "platform/method_channel.h"
#include "support/temp_preferences.h"
#include "unit/audio/fake_input_volume_command.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

// The set-up step's world: a fresh preference store, a fake microphone with
// two devices behind the real recorder and device manager, the real hotkey
// listener client talking to a recording fake of the host's channel.
class SetupTest : public ::testing::Test
{
protected:
    SetupTest()
    {
        host_channels::setMainMessenger(&messenger);
        capture.devices = {{0, QStringLiteral("Desk Mic")}, {1, QStringLiteral("Headset")}};
        auto command = std::make_unique<FakeInputVolumeCommand>();
        command->volume = 40;
        volume = std::make_unique<VolumeController>(nullptr, std::move(command));
        recorder = std::make_unique<RecordingService>(capture, *volume, clock);
        devices = std::make_unique<InputDeviceManager>(capture);
    }

    ~SetupTest() override
    {
        settle();
        listener.dispose();
        host_channels::setMainMessenger(nullptr);
    }

    SetupStepState::Services services() { return SetupStepState::Services{*devices, *recorder, listener}; }

    // A started state whose callbacks count.
    std::unique_ptr<SetupStepState> makeState()
    {
        auto state = std::make_unique<SetupStepState>([this] { ++nexts; }, [this] { ++backs; }, services());
        state->start();
        settle();
        return state;
    }

    // Lets posted calls and started coroutines run up to their next wait.
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // Moves the clock a level tick at a time.
    void advance(std::chrono::milliseconds total)
    {
        for (std::chrono::milliseconds done{0}; done < total; done += std::chrono::milliseconds(50)) {
            clock.advance(std::chrono::milliseconds(50));
            settle();
        }
    }

    // The level check's recordings so far, and whether each is still on disk.
    QStringList recordingsOnDisk() const
    {
        QStringList present;
        for (const fakes::FakeAudioCapture::Start &start : capture.starts) {
            if (QFileInfo::exists(start.path))
                present.append(start.path);
        }
        // The fake clock stands still: a new recording may reuse a deleted one's name.
        present.removeDuplicates();
        return present;
    }

    void press(const char *method = "onShortPress")
    {
        host.press(QString::fromLatin1(method));
        settle();
    }

    testsupport::TempPreferences prefs;
    fakes::FakeClock clock;
    platform::BinaryMessenger messenger;
    fakes::FakeHostChannels host{messenger};
    fakes::FakeAudioCapture capture;
    std::unique_ptr<VolumeController> volume;
    std::unique_ptr<RecordingService> recorder;
    std::unique_ptr<InputDeviceManager> devices;
    MacOSHotkeyListener listener{clock};
    int nexts = 0;
    int backs = 0;
};
