#pragma once

#include "private_sound_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace audioserver {

// A test run once on PulseAudio and once on PipeWire's Pulse server, each a
// private one started for the test; skipped where the server is not installed.
class SoundServerTest : public ::testing::TestWithParam<SoundServerKind>
{
protected:
    void SetUp() override
    {
        const QStringList missing = PrivateSoundServer::missingPrograms(GetParam());
        if (!missing.isEmpty())
            GTEST_SKIP() << "needs " << PrivateSoundServer::name(GetParam()).toStdString() << ": "
                         << missing.join(QStringLiteral(", ")).toStdString()
                         << " not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(server.start()) << "the private " << PrivateSoundServer::name(GetParam()).toStdString()
                                    << " did not start";
    }

    QTemporaryDir dir;
    PrivateSoundServer server{dir.filePath(QStringLiteral("pulse")), GetParam()};
};

inline std::string soundServerName(const ::testing::TestParamInfo<SoundServerKind> &info)
{
    return PrivateSoundServer::name(info.param).toStdString();
}

}

// Runs the tests of `fixture` (a SoundServerTest) on each sound server.
#define ON_EACH_SOUND_SERVER(fixture)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(, fixture,                                                                                \
                             ::testing::Values(audioserver::SoundServerKind::pulseAudio,                               \
                                               audioserver::SoundServerKind::pipeWire),                                \
                             audioserver::soundServerName)
