/*
 * Tests the single-instance hand-off of deep links. The test binary relaunches itself, filtered to
 * the second-start test, which forwards a link over a local socket to the listener in the first
 * process. Another test checks that a second listener cannot claim a socket already in use.
 */
#include "platform/deep_links.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::DeepLinks;

// Runs in the second process: what a second start of the program does with the
// link the desktop gave it.
TEST(DeepLinkSecondStart, ForwardsItsLink)
{
    const QString socket = qEnvironmentVariable("MURMELO_TEST_FORWARD_SOCKET");
    // Without the variable, this runs in the normal suite rather than as the child process, so it
    // skips.
    if (socket.isEmpty())
        GTEST_SKIP() << "runs only as the second process of the forwarding test";
    const std::optional<QUrl> link = DeepLinks::linkFromArguments(
        {QStringLiteral("Murmelo"), qEnvironmentVariable("MURMELO_TEST_FORWARD_LINK")});
    ASSERT_TRUE(link);
    EXPECT_TRUE(DeepLinks::forwardToRunningInstance(*link, socket));
}

TEST(DeepLinkForwarding, ASecondStartHandsItsLinkToTheRunningProgram)
{
    QTemporaryDir folder;
    const QString socket = folder.filePath(QStringLiteral("deep-links"));
    DeepLinks &links = DeepLinks::instance();
    ASSERT_TRUE(links.listen(socket));
    QSignalSpy received(&links, &DeepLinks::linkReceived);

    const QString link = QStringLiteral("murmelo-oauth://callback?code=c-42&temp_token=t-42");
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MURMELO_TEST_FORWARD_SOCKET"), socket);
    environment.insert(QStringLiteral("MURMELO_TEST_FORWARD_LINK"), link);
    second.setProcessEnvironment(environment);
    // Filtering the child to DeepLinkSecondStart keeps it from rerunning these tests and listening
    // itself.
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=DeepLinkSecondStart.*")});

    // If the signal was already counted, wait can time out with false, so an existing count of one
    // also passes.
    ASSERT_TRUE(received.wait(30000) || received.size() == 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toUrl().toString(), link);
    ASSERT_TRUE(second.waitForFinished(30000));
    // On failure the child's output is printed, which shows which of its assertions failed.
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
    links.close();
}

TEST(DeepLinkForwarding, OnlyOneProgramListensAtATime)
{
    QTemporaryDir folder;
    const QString socket = folder.filePath(QStringLiteral("deep-links"));
    ASSERT_TRUE(DeepLinks::instance().listen(socket));
    // A separate object, not the singleton, plays the second program.
    DeepLinks other;
    EXPECT_FALSE(other.listen(socket));
    DeepLinks::instance().close();
}

}
