/*
 * Checks the file-backed Preferences store. Values keep their kind, and keys are saved under a
 * prefix in a JSON object. Reload picks up changes made to the file from outside. A file that will
 * not parse is copied aside next to the original and then replaced, while an empty file or a
 * folder is reported but left in place. A write that cannot finish leaves the old bytes, is
 * reported once to the write-failure handler and still holds in memory.
 */
#include "platform/preferences.h"
#include "support/coro.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using platform::Preferences;

TEST(Preferences, KeepsKindsAndWritesThePrefixOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    Preferences prefs(path);
    runTask(prefs.setString("app_language", "de"));
    runTask(prefs.setBool("onboarding_completed", true));
    runTask(prefs.setInt("model_unload_timeout", 5));

    EXPECT_EQ(runTask(prefs.getString("app_language")), QString("de"));
    EXPECT_EQ(runTask(prefs.getBool("onboarding_completed")), true);
    EXPECT_EQ(runTask(prefs.getInt("model_unload_timeout")), 5);
    // Another kind under the same key answers nothing.
    EXPECT_EQ(runTask(prefs.getBool("app_language")), std::nullopt);
    EXPECT_EQ(runTask(prefs.getString("model_unload_timeout")), std::nullopt);
    EXPECT_EQ(runTask(prefs.getInt("onboarding_completed")), std::nullopt);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject onDisk = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(onDisk.value("murmelo.app_language").toString(), "de");
    EXPECT_TRUE(onDisk.value("murmelo.onboarding_completed").toBool());
    // Only the prefixed name is on disk, and the bare key is never written.
    EXPECT_FALSE(onDisk.contains("app_language"));

    runTask(prefs.remove("app_language"));
    EXPECT_FALSE(runTask(prefs.containsKey("app_language")));
    // Three keys were set and one was removed, which leaves two.
    EXPECT_EQ(runTask(prefs.keys()).size(), 2);
}

TEST(Preferences, ReloadSeesAnotherWritersChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    Preferences reader(path);
    runTask(reader.setString("active_mode_id", "a"));

    // Another process rewrites the file behind the reader's back.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is written with prefixed names. Reading back by bare names shows that reload strips
    // the prefix and also takes keys this reader never set.
    file.write(R"({"murmelo.active_mode_id": "b", "murmelo.AccessibilityPermissionDialogDontShow": true})");
    file.close();

    runTask(reader.reload());
    EXPECT_EQ(runTask(reader.getString("active_mode_id")), QString("b"));
    EXPECT_EQ(runTask(reader.getBool("AccessibilityPermissionDialogDontShow")), true);
}

namespace {

// Returns an empty array when the file cannot be opened, so a copy that was never made compares
// unequal to the non-empty case bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper ends only this helper, not the calling test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A store as a user's would be after a while: modes, the active mode, flags.
QByteArray usedStore()
{
    // Keys are prefixed as on disk, saved_modes is held as a JSON string inside the object, and
    // the output is indented so the bytes span several lines.
    QJsonObject object;
    object.insert("murmelo.onboarding_completed", true);
    object.insert("murmelo.active_mode_id", "mode-1");
    object.insert("murmelo.saved_modes", R"([{"id":"mode-1","name":"Default","transcriptionMode":"cloud"}])");
    object.insert("murmelo.app_language", "de");
    object.insert("murmelo.model_unload_timeout", 5);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

}

TEST(Preferences, AFileThatDoesNotReadIsKeptAsideAndNeverWrittenOver)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray used = usedStore();
    // "cut short" keeps the first 60% of the bytes, for example 60 of 100, so the object is never
    // closed.
    const Case cases[] = {
        {"cut short", used.left(used.size() * 6 / 10)},
        {"garbage", QByteArray("\x7f\x01 not json at all \xff\xfe", 22)},
        {"not an object", QByteArray(R"(["murmelo.app_language", "de"])")},
    };
    // Each case gets its own temporary folder, so a copy set aside in one case cannot be found in
    // another.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        writeAll(path, c.bytes);
        {
            Preferences prefs(path);
            ASSERT_TRUE(prefs.openingProblem().has_value());
            EXPECT_EQ(prefs.openingProblem()->kind, Preferences::OpeningProblem::Kind::unreadable);
            // For the unreadable kind, the path names the copy that was set aside, not the
            // original file.
            const QString copy = prefs.openingProblem()->path;
            EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(path).absolutePath());
            EXPECT_TRUE(QFileInfo(copy).fileName().startsWith("preferences.unreadable-"));
            EXPECT_TRUE(runTask(prefs.keys()).isEmpty()) << "the store starts from the defaults";
            // A write after opening must not touch the copy: it still has to match the case bytes
            // exactly.
            runTask(prefs.setBool("auto_start_configured", true));
            EXPECT_EQ(readAll(copy), c.bytes);
        }
        // Once prefs is gone, the file holds only the one key written since opening. The old keys
        // do not come back.
        const QJsonObject written = QJsonDocument::fromJson(readAll(path)).object();
        EXPECT_EQ(written.keys(), QStringList{"murmelo.auto_start_configured"});
        // The store that the defaults went to reads again: nothing more is set aside.
        Preferences again(path);
        EXPECT_FALSE(again.openingProblem().has_value());
        EXPECT_EQ(runTask(again.getBool("auto_start_configured")), true);
    }
}

TEST(Preferences, AWriteThatCannotFinishLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    writeAll(path, usedStore());
    const QByteArray before = readAll(path);
    {
        Preferences prefs(path);
        // Caps file size at the old size plus 64 bytes, so the 4096-character value cannot fit
        // while the limit object lives.
        const testsupport::FileSizeLimit limit(before.size() + 64);
        runTask(prefs.setString("saved_providers", QString(4096, QLatin1Char('x'))));
        EXPECT_EQ(readAll(path), before);
    }
    // Reopening reports no problem, so the failed write left no partial content behind.
    EXPECT_FALSE(Preferences(path).openingProblem().has_value());
}

// Empty files and files of only blanks count as empty, and a directory counts as folder. In each
// case the problem's path is the original path and no copy is made.
TEST(Preferences, AnEmptyFileOrAFolderInItsPlaceIsSaidAndLeftWhereItIs)
{
    using Kind = Preferences::OpeningProblem::Kind;
    struct Case
    {
        const char *name;
        Kind kind;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", Kind::empty, {}},
        {"only blanks", Kind::empty, "\n  \n"},
        {"folder", Kind::folder, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        // For the folder case, a directory is made at the file's own path.
        if (c.kind == Kind::folder)
            ASSERT_TRUE(QDir().mkpath(path));
        else
            writeAll(path, c.bytes);
        Preferences prefs(path);
        ASSERT_TRUE(prefs.openingProblem().has_value());
        EXPECT_EQ(prefs.openingProblem()->kind, c.kind);
        EXPECT_EQ(prefs.openingProblem()->path, path);
        EXPECT_TRUE(runTask(prefs.keys()).isEmpty());
        // The folder still holds only the original entry, which shows nothing was set aside.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"preferences.json"})
            << "nothing is set aside";
        // A folder takes no write; the value holds for the session all the same.
        runTask(prefs.setString("active_mode_id", "mode-2"));
        EXPECT_EQ(runTask(prefs.getString("active_mode_id")), QString("mode-2"));
        // The path is still a directory after the write in the folder case, and still a file
        // otherwise.
        EXPECT_EQ(QFileInfo(path).isDir(), c.kind == Kind::folder);
    }
}

TEST(Preferences, AWriteThatFailsIsToldOnceWithItsReasonAndHoldsForTheSession)
{
    struct Case
    {
        const char *name;
        // fail returns an owner whose lifetime holds the failure in place. Dropping it at the end
        // of the inner block lifts the failure.
        std::function<std::shared_ptr<void>(const QString &folder)> fail;
    };
    const Case cases[] = {
        {"read-only folder",
         [](const QString &folder) { return std::make_shared<testsupport::ReadOnlyFolder>(folder); }},
        {"full disk", [](const QString &) { return std::make_shared<testsupport::FileSizeLimit>(1024); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        writeAll(path, usedStore());
        Preferences prefs(path);
        QStringList reasons;
        // Collects every reason the store passes to the handler.
        prefs.setWriteFailureHandler([&](QString reason) { reasons.append(reason); });
        runTask(prefs.setString("app_language", "fr"));
        EXPECT_TRUE(reasons.isEmpty()) << "a write that lands is not told";
        // The snapshot is taken after the successful write, so it includes app_language set to fr.
        const QByteArray before = readAll(path);
        {
            // Four changes are made under the failure, and only one reason may be reported for all
            // of them.
            const auto failing = c.fail(dir.path());
            runTask(prefs.setString("saved_providers", QString(4096, QLatin1Char('x'))));
            runTask(prefs.setString("active_mode_id", "mode-2"));
            runTask(prefs.setBool("auto_maximize_input_volume", false));
            runTask(prefs.remove("model_unload_timeout"));
        }
        // On a count mismatch, the joined reasons are printed.
        ASSERT_EQ(reasons.size(), 1) << reasons.join(" | ").toStdString();
        EXPECT_FALSE(reasons.first().isEmpty());
        // The file still holds the bytes from before the failure.
        EXPECT_EQ(readAll(path), before);
        // Values from the failed writes still read back for this session.
        EXPECT_EQ(runTask(prefs.getString("active_mode_id")), QString("mode-2"));
        EXPECT_EQ(runTask(prefs.getBool("auto_maximize_input_volume")), false);
    }
}
