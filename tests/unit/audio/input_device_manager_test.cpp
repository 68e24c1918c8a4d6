/*
 * Tests InputDeviceManager, which lists capture devices from the capture library, keys each one by
 * a hash of its label, and keeps the user's chosen device in two preferences, an id and a label.
 * Refreshes rebuild the device list. The selection follows its label's hash across renumbering and
 * survives failed listings. It turns into Auto, clearing both preferences, when a successful
 * listing lacks it. After the sound server restarts, a chosen device missing from the new
 * connection's listings gets a grace period, measured on the injected clock, before it is dropped.
 */
#include "app/support/preference_keys.h"
#include "support/wait_until.h"
#include "app/audio/input_device_manager.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_clock.h"
#include "platform/preferences.h"
#include "support/coro.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using platform::Preferences;

namespace {

class InputDeviceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a preferences file of its own, installed as the shared instance that the
        // manager reads and writes.
        Preferences::setInstance(std::make_unique<Preferences>(dir.filePath("prefs.json")));
    }
    // Writes only the values given, so a test can store an id without a label or the reverse.
    void store(std::optional<QString> id, std::optional<QString> label)
    {
        if (id)
            runTask(Preferences::instance().setString(prefkeys::selectedInputDeviceId.key(), *id));
        if (label)
            runTask(Preferences::instance().setString(prefkeys::selectedInputDeviceLabel.key(), *label));
    }
    // A choice counts as stored if either key exists, so a half-removed choice still shows.
    bool choiceStored() { return runTask(Preferences::instance().containsKey(prefkeys::selectedInputDeviceId.key())) ||
                                 runTask(Preferences::instance().containsKey(prefkeys::selectedInputDeviceLabel.key())); }

    // The sound server goes and comes back listing `devices`, each step seen
    // by a refresh.
    void serverRestarts(QList<CaptureDevice> devices)
    {
        // The failed refresh marks the server as gone, so the next successful refresh is the new
        // connection's first listing.
        capture.listingFailure = "The sound server does not answer";
        runTask(manager.refreshAvailableDevices());
        capture.listingFailure.reset();
        capture.devices = std::move(devices);
        runTask(manager.refreshAvailableDevices());
    }

    QTemporaryDir dir;
    fakes::FakeAudioCapture capture;
    fakes::FakeClock clock;
    // Declared after capture and clock, so both already exist when the manager is built from them.
    InputDeviceManager manager{capture, clock};
};

// The hash of the label that every grace test chooses.
const QString headsetHash = InputDeviceManager::generateDeviceHash("Headset");

}

TEST(InputDeviceHash, HashesTheUtf8BytesOfTheLabel)
{
    // The short cases follow h = 31 * h + byte over the label's UTF-8 bytes. "ab" gives 97 * 31 +
    // 98 = 3105, é (bytes 0xC3 0xA9) gives 195 * 31 + 169 = 6214, and the empty label gives 0.
    const std::pair<QString, QString> cases[] = {
        {"", "0"}, {"a", "97"}, {"ab", "3105"}, {QString::fromUtf8("é"), "6214"},
        {"Built-in Microphone", "241783286"},
        {"Virtual Source test_mic on Monitor of Null Output", "1545899906"},
        {QString::fromUtf8("Микрофон"), "291861257"},
    };
    for (const auto &[label, hash] : cases)
        EXPECT_EQ(InputDeviceManager::generateDeviceHash(label), hash) << label.toStdString();
}

TEST_F(InputDeviceManagerTest, ListsOneDevicePerNameInTheLibrarysOrder)
{
    // Two devices share the name Mic; only the first one, id 0, is listed, and the library's order
    // is kept.
    capture.devices = {{0, "Mic"}, {1, "USB Headset"}, {2, "Mic"}};
    QSignalSpy changed(&manager, &InputDeviceManager::changed);
    runTask(manager.refreshAvailableDevices());

    ASSERT_EQ(manager.availableDevices().size(), 2);
    EXPECT_EQ(manager.availableDevices()[0], (AudioDevice{"0", "Mic", InputDeviceManager::generateDeviceHash("Mic")}));
    EXPECT_EQ(manager.availableDevices()[1].id, "1");
    EXPECT_EQ(manager.getDeviceByHash(InputDeviceManager::generateDeviceHash("Mic"))->id, "0");
    EXPECT_EQ(manager.getDeviceByHash("12345"), std::nullopt);
    // One refresh emits changed once.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(InputDeviceManagerTest, FollowsARenumberedDeviceWithoutRewritingTheChoice)
{
    // Stored under id 2, the headset is listed under 3; the lookup goes by the label's hash, and
    // the stored id is not rewritten.
    store("2", "USB Headset");
    runTask(manager.loadSelectedDevice());
    capture.devices = {{0, "Mic"}, {3, "USB Headset"}};
    runTask(manager.refreshAvailableDevices());

    EXPECT_EQ(manager.getSelectedDevice()->id, "3");
    EXPECT_EQ(manager.getSelectedDeviceHash(), InputDeviceManager::generateDeviceHash("USB Headset"));
    EXPECT_EQ(runTask(Preferences::instance().getString(prefkeys::selectedInputDeviceId.key())), QString("2"));
}

TEST_F(InputDeviceManagerTest, OnlyOneStoredPreferenceMeansAuto)
{
    for (const auto &[id, label] : {std::pair<std::optional<QString>, std::optional<QString>>{"1", std::nullopt},
                                    {std::nullopt, "Mic"}}) {
        // A separate preferences file per case, so the key stored in one case is absent in the
        // other.
        Preferences::setInstance(std::make_unique<Preferences>(dir.filePath(id ? "a.json" : "b.json")));
        store(id, label);
        // Built without a clock, unlike the fixture's manager.
        InputDeviceManager fresh(capture);
        runTask(fresh.loadSelectedDevice());
        // With only one of the two keys stored, loading gives no selection.
        EXPECT_EQ(fresh.selectedDevice(), std::nullopt);
    }
}

TEST_F(InputDeviceManagerTest, AnUnpluggedChoiceTurnsIntoAutoAtTheNextRefresh)
{
    capture.devices = {{0, "Mic"}, {1, "USB Headset"}};
    runTask(manager.refreshAvailableDevices());
    runTask(manager.saveSelectedDevice(manager.availableDevices()[1]));
    ASSERT_TRUE(choiceStored());

    // The device disappears: the capture library says so and the manager refreshes by itself.
    QSignalSpy changed(&manager, &InputDeviceManager::changed);
    // After setDevices the manager refreshes on its own; the wait covers a refresh that has not
    // finished when setDevices returns.
    capture.setDevices({{0, "Mic"}});
    if (changed.isEmpty()) {
        ASSERT_TRUE(changed.wait(2000));
    }
    EXPECT_EQ(manager.selectedDevice(), std::nullopt);
    EXPECT_FALSE(choiceStored());
}

TEST_F(InputDeviceManagerTest, ALookupAloneForgetsAMissingDeviceOnlyInMemory)
{
    store("1", "USB Headset");
    runTask(manager.loadSelectedDevice());
    capture.devices = {{0, "Mic"}};
    // Without a refresh the map is empty: the lookup forgets the device but keeps the preferences.
    EXPECT_EQ(manager.getSelectedDevice(), std::nullopt);
    EXPECT_TRUE(choiceStored());
}

TEST_F(InputDeviceManagerTest, SavingNoneRemovesBothPreferences)
{
    runTask(manager.saveSelectedDevice(AudioDevice{"0", "Mic", InputDeviceManager::generateDeviceHash("Mic")}));
    EXPECT_EQ(runTask(Preferences::instance().getString(prefkeys::selectedInputDeviceLabel.key())), QString("Mic"));
    // Saving none removes both keys, not only the label.
    runTask(manager.saveSelectedDevice(std::nullopt));
    EXPECT_FALSE(choiceStored());
}

TEST_F(InputDeviceManagerTest, AFailedListingEmptiesTheList)
{
    capture.devices = {{0, "Mic"}};
    runTask(manager.refreshAvailableDevices());
    capture.listingFailure = "no audio server";
    // A failed listing leaves no stale devices behind: the list is empty and lookups by hash fail.
    runTask(manager.refreshAvailableDevices());
    EXPECT_TRUE(manager.availableDevices().isEmpty());
    EXPECT_EQ(manager.getDeviceByHash(InputDeviceManager::generateDeviceHash("Mic")), std::nullopt);
}

TEST_F(InputDeviceManagerTest, AFailedListingKeepsTheChoiceUntilAListingWithoutItComes)
{
    capture.devices = {{0, "Mic"}, {1, "Headset"}};
    runTask(manager.refreshAvailableDevices());
    const AudioDevice headset = *manager.getDeviceByHash(InputDeviceManager::generateDeviceHash("Headset"));
    runTask(manager.saveSelectedDevice(headset));

    // The sound server is away: nothing is known of the headset either way.
    capture.listingFailure = "The sound server does not answer";
    runTask(manager.refreshAvailableDevices());
    // During the failure the stored choice is still returned, even though the list is empty.
    EXPECT_EQ(manager.getSelectedDevice(), headset);
    EXPECT_EQ(manager.getSelectedDeviceHash(), headset.hash);
    EXPECT_TRUE(choiceStored());

    // Back, renumbered: followed to its new number.
    capture.listingFailure.reset();
    capture.devices = {{0, "Headset"}, {1, "Mic"}};
    runTask(manager.refreshAvailableDevices());
    // value_or turns a missing selection into a failed comparison instead of a crash.
    EXPECT_EQ(manager.getSelectedDevice().value_or(AudioDevice{}).id, "0");
    EXPECT_TRUE(choiceStored());

    // A listing that succeeds without it clears the choice.
    capture.devices = {{0, "Mic"}};
    runTask(manager.refreshAvailableDevices());
    EXPECT_EQ(manager.getSelectedDevice(), std::nullopt);
    EXPECT_FALSE(choiceStored());
}

TEST_F(InputDeviceManagerTest, AServerBackWithoutTheChosenDeviceGivesItAGraceAndItIsTheChoiceWhenItComes)
{
    capture.devices = {{0, "Mic"}, {1, "Headset"}};
    runTask(manager.refreshAvailableDevices());
    runTask(manager.saveSelectedDevice(manager.getDeviceByHash(headsetHash)));

    // The session manager adds the headset a moment after the server's first listing.
    serverRestarts({{0, "Mic"}});
    // One second short of the grace, the headset is still awaited.
    clock.advance(InputDeviceManager::devicesGrace - std::chrono::seconds(1));
    runTask(manager.refreshAvailableDevices());
    EXPECT_TRUE(manager.awaitingDevices());
    EXPECT_EQ(manager.getSelectedDevice(), std::nullopt) << "the default input records meanwhile";
    EXPECT_EQ(manager.getSelectedDeviceHash(), std::nullopt);
    // selectedDevice still holds the stored choice while getSelectedDevice and its hash answer
    // none, so recording uses the default input without losing the choice.
    EXPECT_EQ(manager.selectedDevice().value_or(AudioDevice{}).hash, headsetHash);
    EXPECT_TRUE(choiceStored());

    QSignalSpy changed(&manager, &InputDeviceManager::changed);
    capture.setDevices({{0, "Mic"}, {1, "Headset"}});
    // qWaitFor spins the event loop until changed is seen or soonLimitMs has passed, giving the
    // manager's own refresh time to run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, soonLimitMs));
    EXPECT_FALSE(manager.awaitingDevices());
    EXPECT_EQ(manager.getSelectedDevice().value_or(AudioDevice{}).hash, headsetHash);
    EXPECT_EQ(manager.getSelectedDeviceHash(), headsetHash);
    EXPECT_TRUE(choiceStored());

    // Listed once, it is a device like any other: unplugged, it turns into Auto at once.
    runTask(manager.refreshAvailableDevices());
    capture.devices = {{0, "Mic"}};
    runTask(manager.refreshAvailableDevices());
    EXPECT_EQ(manager.selectedDevice(), std::nullopt);
    EXPECT_FALSE(choiceStored());
}

TEST_F(InputDeviceManagerTest, AServerBackBeforeItsAbsenceWasSeenStillGivesTheChosenDeviceAGrace)
{
    capture.devices = {{0, "Mic"}, {1, "Headset"}};
    runTask(manager.refreshAvailableDevices());
    runTask(manager.saveSelectedDevice(manager.getDeviceByHash(headsetHash)));

    // The UI thread was busy while the server went and came back: the first
    // listing it reads is the new connection's, without the headset yet.
    ++capture.session;
    capture.devices = {{0, "Mic"}};
    runTask(manager.refreshAvailableDevices());
    EXPECT_TRUE(manager.awaitingDevices());
    EXPECT_TRUE(choiceStored());

    capture.devices = {{0, "Mic"}, {1, "Headset"}};
    runTask(manager.refreshAvailableDevices());
    EXPECT_EQ(manager.getSelectedDeviceHash(), headsetHash);
    EXPECT_TRUE(choiceStored());
}

TEST_F(InputDeviceManagerTest, AListingKeepsTheConnectionItCameFromWhenTheServerRestartsAsItIsRead)
{
    capture.devices = {{0, "Mic"}, {1, "Headset"}};
    runTask(manager.refreshAvailableDevices());
    runTask(manager.saveSelectedDevice(manager.getDeviceByHash(headsetHash)));

    // The old server's listing is taken; the server restarts before it is
    // filed, and the new server's first listing, read next, lacks the headset.
    capture.afterListing = [this] {
        ++capture.session;
        capture.devices = {{0, "Mic"}};
    };
    runTask(manager.refreshAvailableDevices());
    runTask(manager.refreshAvailableDevices());
    // If the first listing were filed under the new session, the second would not be the new
    // connection's first, and no grace would start.
    EXPECT_TRUE(manager.awaitingDevices()) << "the new server's first listing got no grace";
    EXPECT_TRUE(choiceStored());

    capture.devices = {{0, "Mic"}, {1, "Headset"}};
    runTask(manager.refreshAvailableDevices());
    EXPECT_EQ(manager.getSelectedDeviceHash(), headsetHash);
    EXPECT_TRUE(choiceStored());
}

TEST_F(InputDeviceManagerTest, AChosenDeviceThatTheServerDoesNotListWithinTheGraceTurnsIntoAuto)
{
    // With listings during the grace that still lack it, and without any.
    for (const bool listingsMeanwhile : {true, false}) {
        SCOPED_TRACE(listingsMeanwhile ? "listings meanwhile" : "no listing meanwhile");
        capture.devices = {{0, "Mic"}, {1, "Headset"}};
        runTask(manager.refreshAvailableDevices());
        runTask(manager.saveSelectedDevice(manager.getDeviceByHash(headsetHash)));
        serverRestarts({{0, "Mic"}});
        ASSERT_TRUE(manager.awaitingDevices());
        testsupport::LogCapture log;
        QSignalSpy changed(&manager, &InputDeviceManager::changed);
        if (listingsMeanwhile) {
            // Halfway through the grace, a listing that still lacks the headset does not end the
            // wait.
            clock.advance(InputDeviceManager::devicesGrace / 2);
            runTask(manager.refreshAvailableDevices());
            EXPECT_TRUE(manager.awaitingDevices());
            EXPECT_TRUE(choiceStored());
        }

        // Passes a full grace beyond this point; in the pass without listings no refresh is called
        // by the test, so the manager must drop the choice within soonLimitMs on its own.
        clock.advance(InputDeviceManager::devicesGrace);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !choiceStored(); }, soonLimitMs)) << "the choice outlived the grace";
        EXPECT_FALSE(manager.awaitingDevices());
        EXPECT_EQ(manager.selectedDevice(), std::nullopt);
        EXPECT_GE(changed.count(), 1);
        // The log line is the one written when the choice turns into Auto.
        EXPECT_TRUE(log.lines.contains("Selected device no longer available, switched to Auto"));
    }
}

TEST_F(InputDeviceManagerTest, AtStartTheStoredChoiceIsAwaitedFromTheServersFirstListing)
{
    store("1", "Headset");
    // A choice loaded at start gets the same grace as one after a restart: the first listing is
    // treated as a new connection's first.
    runTask(manager.loadSelectedDevice());
    capture.devices = {{0, "Mic"}};
    runTask(manager.refreshAvailableDevices());
    EXPECT_TRUE(manager.awaitingDevices());
    EXPECT_EQ(manager.getSelectedDevice(), std::nullopt);
    EXPECT_TRUE(choiceStored());

    capture.devices = {{0, "Mic"}, {1, "Headset"}};
    runTask(manager.refreshAvailableDevices());
    // Once it is listed, the stored choice is selected under this listing's id.
    EXPECT_EQ(manager.getSelectedDevice(), (AudioDevice{"1", "Headset", headsetHash}));
}
