#include "platform/preferences.h"
#include "support/coro.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    EXPECT_FALSE(onDisk.contains("app_language"));

    runTask(prefs.remove("app_language"));
    EXPECT_FALSE(runTask(prefs.containsKey("app_language")));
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
    file.write(R"({"murmelo.active_mode_id": "b", "murmelo.AccessibilityPermissionDialogDontShow": true})");
    file.close();

    runTask(reader.reload());
    EXPECT_EQ(runTask(reader.getString("active_mode_id")), QString("b"));
    EXPECT_EQ(runTask(reader.getBool("AccessibilityPermissionDialogDontShow")), true);
}
