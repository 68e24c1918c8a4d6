#pragma once

#include "fakes/fake_clock.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_provider_services.h"
#include "support/temp_preferences.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

// The editors against fake provider services, an in-memory keyring and a
// temporary preference store.
class EditorTest : public ::testing::Test
{
protected:
    static constexpr const char *transcriptions = "/openai/v1/audio/transcriptions";

    static void waitUntil(const std::function<bool()> &condition)
    {
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    testsupport::TempPreferences preferences;
    fakes::FakeHttpServer server;
    fakes::FakeProviderServices services{server};
    fakes::FakeClock clock;
};
