#include "app/account/auth_token_manager.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "support/coro.h"
#include "support/test_services.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

#include <sys/stat.h>

namespace {

void useHome(const QString &root)
{
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime"));
}

// A HOME with its XDG folders, made the environment's.
std::unique_ptr<QTemporaryDir> makeHome()
{
    auto home = std::make_unique<QTemporaryDir>();
    home->setAutoRemove(qEnvironmentVariableIsEmpty("MURMELO_KEEP_TEST_HOME"));
    const QString root = home->path();
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    ::chmod(QFile::encodeName(root + "/runtime").constData(), 0700);
    useHome(root);
    return home;
}

// Every test starts on folders of its own: the preferences, recordings and
// window places one test leaves never change what the next one starts with.
class HomePerTest : public ::testing::EmptyTestEventListener
{
public:
    explicit HomePerTest(QString programHome) : m_programHome(std::move(programHome)) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_testHome = makeHome();
        // The shared store opens the file of this home at its next use.
        platform::Preferences::setInstance(nullptr);
#ifdef MURMELO_TEST_KEYRING_PER_TEST
        forgetProgramSecrets();
#endif
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        platform::Preferences::setInstance(nullptr);
        useHome(m_programHome);
        m_testHome.reset();
    }

private:
#ifdef MURMELO_TEST_KEYRING_PER_TEST
    // The program keeps its secrets in the test services' keyring, which
    // outlives every test: a sign-in one test left would change what the next
    // one's program shows. Another process may have added items since this
    // one last looked, so a store of its own reads their list anew.
    static void forgetProgramSecrets()
    {
        try {
            runTask(platform::makeSystemSecretStore()->removeAll());
        } catch (...) {
            // Without a keyring the tests that need one say so themselves.
        }
        platform::SecretStore::setInstance(nullptr);
        AuthTokenManager::forgetMemoryCopy();
    }
#endif

    QString m_programHome;
    std::unique_ptr<QTemporaryDir> m_testHome;
};

#ifdef MURMELO_TEST_KEYRING_PER_TEST
constexpr bool clearsTheKeyring = true;
#else
constexpr bool clearsTheKeyring = false;
#endif

}

// Every test program gets its own HOME and XDG folders, so preferences, models
// and recordings of one run never meet another's; each test gets its own below.
int main(int argc, char **argv)
{
    std::unique_ptr<QTemporaryDir> home = makeHome();
    // Started by hand from a desktop, the tests would use its keyring, display,
    // clipboard and sound server: there they run not at all, and say how to.
    // The exit code is the usual one for "skipped": nothing was checked.
    const QString outside = testservices::whyOutside(clearsTheKeyring);
    if (!outside.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmelo"));
    QApplication::setOrganizationName(QStringLiteral("Murmelo"));
    QApplication::setQuitOnLastWindowClosed(false);

    ::testing::InitGoogleMock(&argc, argv);
    if (!outside.isEmpty() && !GTEST_FLAG_GET(list_tests)) {
        std::fputs(qPrintable(testservices::howToRun(QCoreApplication::applicationFilePath(), outside)), stderr);
        return testservices::skippedExitCode;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest(home->path()));
    return RUN_ALL_TESTS();
}
