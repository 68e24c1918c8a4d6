#include "app/account/auth_token_manager.h"
#include "app/account/token_refresh_service.h"
#include "platform/linux/keychain_secret_store.h"
#include "support/coro.h"
#include "support/test_services.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using platform::KeychainSecretStore;
using platform::SecretStoreUnavailableException;

namespace {

// Each test writes under its own service name, so runs never see each other's items.
class KeychainSecretStoreTest : public ::testing::Test
{
protected:
    void TearDown() override { runTask(KeychainSecretStore(service).removeAll()); }

    const QString service = QStringLiteral("Murmelo-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainSecretStore store{service};
};

TEST_F(KeychainSecretStoreTest, WritesOverwritesAndDeletesAnItem)
{
    EXPECT_EQ(runTask(store.read("murmelo_access_token")), std::nullopt);

    runTask(store.write("murmelo_access_token", "first"));
    EXPECT_EQ(runTask(store.read("murmelo_access_token")), QString("first"));

    runTask(store.write("murmelo_access_token", "second"));
    EXPECT_EQ(runTask(store.read("murmelo_access_token")), QString("second"));
    EXPECT_EQ(runTask(store.readAll()).keys(), QStringList{"murmelo_access_token"});

    runTask(store.remove("murmelo_access_token"));
    EXPECT_EQ(runTask(store.read("murmelo_access_token")), std::nullopt);
    EXPECT_TRUE(runTask(store.readAll()).isEmpty());
    EXPECT_NO_THROW(runTask(store.remove("murmelo_access_token")));
}

TEST_F(KeychainSecretStoreTest, KeepsEveryValueExactly)
{
    const QStringList values = {
        QStringLiteral("sk-proj-abc123"),
        QString(),
        QStringLiteral("ünïcødé ✓ 日本語 🎙️ Ελληνικά"),
        QStringLiteral("two\nlines\tand \"quotes\" \\ "),
        QString(4096, QChar(u'x')),
    };
    for (int i = 0; i < values.size(); ++i) {
        const QString key = QStringLiteral("provider_api_key_%1").arg(i);
        runTask(store.write(key, values[i]));
        EXPECT_EQ(runTask(store.read(key)), values[i]) << "value " << i;
    }
}

TEST_F(KeychainSecretStoreTest, ReadsAndDeletesAllItemsAcrossInstances)
{
    const QMap<QString, QString> items = {
        {"murmelo_access_token", "a"},
        {"murmelo_refresh_token", "b"},
        {"provider_api_key_42", "ключ"},
    };
    for (auto it = items.begin(); it != items.end(); ++it)
        runTask(store.write(it.key(), it.value()));

    // A fresh instance knows nothing in memory: the list comes from the keyring.
    KeychainSecretStore other(service);
    EXPECT_EQ(runTask(other.readAll()), items);

    // An item deleted through another instance leaves this one's list as well.
    runTask(other.remove("murmelo_refresh_token"));
    QMap<QString, QString> remaining = items;
    remaining.remove("murmelo_refresh_token");
    EXPECT_EQ(runTask(store.readAll()), remaining);

    runTask(store.removeAll());
    EXPECT_TRUE(runTask(store.readAll()).isEmpty());
    EXPECT_TRUE(runTask(KeychainSecretStore(service).readAll()).isEmpty());
    for (auto it = items.begin(); it != items.end(); ++it)
        EXPECT_EQ(runTask(other.read(it.key())), std::nullopt) << it.key().toStdString();
}

TEST_F(KeychainSecretStoreTest, KeepsOtherServicesItemsApart)
{
    KeychainSecretStore neighbour(service + QStringLiteral("-neighbour"));
    runTask(neighbour.write("murmelo_access_token", "theirs"));
    runTask(store.write("murmelo_access_token", "ours"));

    runTask(store.removeAll());

    EXPECT_EQ(runTask(neighbour.read("murmelo_access_token")), QString("theirs"));
    runTask(neighbour.removeAll());
}

TEST_F(KeychainSecretStoreTest, RefusesTheIndexNameAsAnItemKey)
{
    EXPECT_THROW(runTask(store.write(KeychainSecretStore::indexKey(), "x")), Exception);
    EXPECT_THROW(runTask(store.read(KeychainSecretStore::indexKey())), Exception);
}

// The system store keeps secrets in the Secret Service under "Murmelo" and never
// in a file of ours.
TEST_F(KeychainSecretStoreTest, SystemStoreWritesToTheSecretServiceOnly)
{
    const QString secret = QStringLiteral("secret-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto system = platform::makeSystemSecretStore();
    runTask(system->write("murmelo_test_item", secret));

    QProcess lookup;
    lookup.start("secret-tool", {"lookup", "server", "Murmelo", "user", "murmelo_test_item"});
    ASSERT_TRUE(lookup.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(lookup.readAllStandardOutput()).trimmed(), secret);

    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
    }

    runTask(system->remove("murmelo_test_item"));
    EXPECT_EQ(runTask(system->read("murmelo_test_item")), std::nullopt);
}

// The start-up's sign-in check reads the access token first; its failure here
// is the one the check takes for a keyring to wait for, not for a signed-out user.
void expectStartUpWaitsForTheKeyring(std::unique_ptr<platform::SecretStore> store)
{
    platform::SecretStore::setInstance(std::move(store));
    AuthTokenManager::forgetMemoryCopy();
    try {
        runTask(AuthTokenManager::hasValidAccessToken());
        ADD_FAILURE() << "a token was read without a keyring";
    } catch (...) {
        EXPECT_TRUE(TokenRefreshService::isKeychainLockedError(std::current_exception()));
    }
    platform::SecretStore::setInstance(std::make_unique<platform::MemorySecretStore>());
}

// Runs a test of this program again in a child process, in a process group of
// its own so that a hang ends with every daemon it started, and expects it to pass.
void expectPassesInChild(const QProcessEnvironment &environment, const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] { ::setsid(); });
    child.start(program, arguments);
    // A hang here is a fault under test; the bound only ends the run.
    const bool finished = child.waitForFinished(60000);
    const QString output = QString::fromUtf8(child.readAll());
    if (!finished) {
        ::kill(-pid_t(child.processId()), SIGKILL);
        child.waitForFinished(5000);
    }
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Runs the tests of this program that `filter` names again in a child process
// on a private session bus with an unlocked keyring of its own; `marker` tells
// the child it is that child.
void expectPassesWithAKeyringOfItsOwn(const QString &marker, const QString &filter)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(marker, "1");
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Without a display the keyring's unlock prompt fails at once instead
    // of waiting for a user.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    expectPassesInChild(environment, "dbus-run-session",
                        {"--", "sh", "-c",
                         "echo -n own-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null"
                         " && exec \"$0\" \"--gtest_filter=$1\"",
                         QCoreApplication::applicationFilePath(), filter});
}

// The message an unavailable keyring gives the user, or "" when the operation
// did not fail as unavailable.
std::string unavailableMessage(QCoro::Task<> operation)
{
    try {
        runTask(std::move(operation));
    } catch (const SecretStoreUnavailableException &failure) {
        return failure.message().toStdString();
    }
    return {};
}

const std::string noServiceMessage = "The keyring is unavailable: no keyring service (Secret Service) runs in this session";

// Without a reachable Secret Service every operation fails with the typed failure
// (not "not found"). Runs in a child process whose session bus points nowhere,
// since this process already holds a bus connection.
TEST(KeychainWithoutServiceTest, EveryOperationFailsAsUnavailable)
{
    if (!qEnvironmentVariableIsSet("MURMELO_KEYCHAIN_WITHOUT_SERVICE")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MURMELO_KEYCHAIN_WITHOUT_SERVICE", "1");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/murmelo-test-bus");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        expectPassesInChild(environment, QCoreApplication::applicationFilePath(),
                            {"--gtest_filter=KeychainWithoutServiceTest.EveryOperationFailsAsUnavailable"});
        return;
    }

    KeychainSecretStore store(QStringLiteral("Murmelo-test-unreachable"));
    EXPECT_THROW(runTask(store.read("murmelo_access_token")), SecretStoreUnavailableException);
    EXPECT_THROW(runTask(store.write("murmelo_access_token", "x")), SecretStoreUnavailableException);
    EXPECT_THROW(runTask(store.remove("murmelo_access_token")), SecretStoreUnavailableException);
    EXPECT_THROW(runTask(store.readAll()), SecretStoreUnavailableException);
    EXPECT_THROW(runTask(store.removeAll()), SecretStoreUnavailableException);
    EXPECT_EQ(unavailableMessage(store.write("murmelo_access_token", "x")), noServiceMessage);
    expectStartUpWaitsForTheKeyring(std::make_unique<KeychainSecretStore>(QStringLiteral("Murmelo-test-unreachable")));
}

// A desktop session whose bus has no Secret Service, running or to be started:
// the failure tells the user there is no keyring, not the bus's own words, and
// is still the one the start-up waits out. Runs in a child process on a private
// bus that knows no services.
TEST(KeychainWithoutServiceTest, ASessionBusWithoutASecretServiceSaysThereIsNoKeyring)
{
    if (!qEnvironmentVariableIsSet("MURMELO_KEYCHAIN_BUS_WITHOUT_SERVICE")) {
        QTemporaryDir dir;
        QFile config(dir.filePath("session.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir="
                     + QFile::encodeName(dir.path())
                     + "</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                     "</busconfig>\n");
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MURMELO_KEYCHAIN_BUS_WITHOUT_SERVICE", "1");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        expectPassesInChild(environment, "dbus-run-session",
                            {"--config-file=" + config.fileName(), "--", QCoreApplication::applicationFilePath(),
                             "--gtest_filter=KeychainWithoutServiceTest.ASessionBusWithoutASecretServiceSaysThereIsNoKeyring"});
        return;
    }

    KeychainSecretStore store(QStringLiteral("Murmelo-test-no-service"));
    EXPECT_EQ(unavailableMessage(store.write("murmelo_access_token", "x")), noServiceMessage);
    EXPECT_EQ(unavailableMessage(store.remove("murmelo_access_token")), noServiceMessage);
    EXPECT_THROW(runTask(store.read("murmelo_access_token")), SecretStoreUnavailableException);
    expectStartUpWaitsForTheKeyring(std::make_unique<KeychainSecretStore>(QStringLiteral("Murmelo-test-no-service")));
}

// A locked keyring is unavailable, never empty: a lookup there finds nothing
// and a delete deletes nothing, which must not pass for "no such item". Runs in
// a child process on a private bus with its own keyring, so that locking it
// leaves the shared one alone.
TEST(KeychainLockedTest, ALockedKeyringIsUnavailableNotEmpty)
{
    if (!qEnvironmentVariableIsSet("MURMELO_KEYCHAIN_PRIVATE_BUS")) {
        expectPassesWithAKeyringOfItsOwn("MURMELO_KEYCHAIN_PRIVATE_BUS", "KeychainLockedTest.*");
        return;
    }

    KeychainSecretStore store(QStringLiteral("Murmelo-test-locked"));
    runTask(store.write("murmelo_refresh_token", "kept"));
    ASSERT_EQ(runTask(store.read("murmelo_refresh_token")), QString("kept"));

    QProcess lock;
    lock.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                             "org.freedesktop.Secret.Service.Lock",
                             "array:objpath:/org/freedesktop/secrets/aliases/default"});
    ASSERT_TRUE(lock.waitForFinished(20000));
    ASSERT_EQ(lock.exitCode(), 0) << lock.readAllStandardError().toStdString();

    EXPECT_THROW(runTask(store.read("murmelo_refresh_token")), SecretStoreUnavailableException);
    EXPECT_THROW(runTask(store.read("murmelo_never_written")), SecretStoreUnavailableException);
    const std::string lockedWrite = unavailableMessage(store.write("murmelo_access_token", "x"));
    EXPECT_FALSE(lockedWrite.empty()) << "a write to a locked keyring did not fail as unavailable";
    EXPECT_NE(lockedWrite, noServiceMessage) << "a locked keyring is there to unlock";
    EXPECT_THROW(runTask(store.remove("murmelo_refresh_token")), SecretStoreUnavailableException);
    EXPECT_THROW(runTask(KeychainSecretStore(QStringLiteral("Murmelo-test-locked")).readAll()),
                 SecretStoreUnavailableException);
    expectStartUpWaitsForTheKeyring(std::make_unique<KeychainSecretStore>(QStringLiteral("Murmelo-test-locked")));
}

// A contributor's desktop keeps their own Murmelo sign-in in its keyring. An
// end-to-end test program, which clears the keyring it runs against before
// each test, started from there by hand runs no test, says how to run it and
// leaves every item there as it was: whether it names no test services at all
// or names some but sits on another session bus.
TEST(KeychainOfAnotherSessionTest, AnEndToEndProgramStartedThereLeavesItsItemsAlone)
{
    if (!qEnvironmentVariableIsSet("MURMELO_KEYCHAIN_OTHER_SESSION")) {
        expectPassesWithAKeyringOfItsOwn("MURMELO_KEYCHAIN_OTHER_SESSION", "KeychainOfAnotherSessionTest.*");
        return;
    }

    for (const bool servicesNamed : {false, true}) {
        SCOPED_TRACE(servicesNamed ? "test services named" : "no test services");
        // This child runs on the other session's bus, not the test services'.
        runTask(platform::makeSystemSecretStore()->write("murmelo_refresh_token", "the desktop's sign-in"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!servicesNamed)
            environment.remove("MURMELO_TEST_SERVICES");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(MURMELO_BINARY_DIR "/tests/test_e2e_host_program",
                      {"--gtest_filter=HostProgram.WithoutAnXServerItSaysSoInOneLineAndFails"});
        ASSERT_TRUE(program.waitForFinished(120000));
        const std::string output = program.readAll().toStdString();
        EXPECT_EQ(program.exitCode(), testservices::skippedExitCode) << output;
        EXPECT_THAT(output, ::testing::HasSubstr("no test run")) << output;
        EXPECT_THAT(output, ::testing::HasSubstr("scripts/test-services run ")) << output;

        // Read anew: what another process wrote or removed counts.
        const QMap<QString, QString> items = runTask(platform::makeSystemSecretStore()->readAll());
        EXPECT_EQ(items.keys().join(' ').toStdString(), "murmelo_refresh_token");
        EXPECT_EQ(items.value("murmelo_refresh_token").toStdString(), "the desktop's sign-in");
    }
}

}
