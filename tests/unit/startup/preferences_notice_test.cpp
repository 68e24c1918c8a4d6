/*
 * Checks how PreferencesNotice tells the user about preferences problems, with a fresh preferences
 * store in a temporary folder for each test. The first test sends each opening-problem kind
 * through reportOpeningProblem and expects the matching translated text in a visible, non-modal,
 * stay-on-top message. The second test makes the folder read-only while two changes are saved. It
 * expects a single message under the window that gives a permission reason, and the last changed
 * value still reads back for the session.
 */
#include "app/i18n/current_translations.h"
#include "app/startup/preferences_notice.h"
#include "platform/preferences.h"
#include "support/coro.h"
#include "support/read_only_folder.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class PreferencesNoticeTest : public ::testing::Test
{
protected:
    // Points the process-wide preferences store at a file inside the temporary folder, so each
    // test starts with no saved settings; TearDown clears the instance again before the folder is
    // removed.
    void SetUp() override
    {
        path = dir.filePath("preferences.json");
        platform::Preferences::setInstance(std::make_unique<platform::Preferences>(path));
    }
    void TearDown() override { platform::Preferences::setInstance(nullptr); }

    // Only notices parented to window are found, so messages shown elsewhere are not counted.
    QList<QMessageBox *> messages() const { return window.findChildren<QMessageBox *>(); }

    // Declared before path and window, so it exists before SetUp builds the file path inside it.
    QTemporaryDir dir;
    QString path;
    QWidget window;
};

}

TEST_F(PreferencesNoticeTest, EachOpeningProblemIsSaidInItsOwnWords)
{
    using Kind = platform::Preferences::OpeningProblem::Kind;
    PreferencesNotice notice(&window);
    const QString place = dir.filePath("preferences.unreadable-2026-01-01-000000.json");
    const std::pair<Kind, QString> cases[] = {
        {Kind::unreadable, t.settingsUnreadable(place)},
        {Kind::empty, t.settingsEmpty(place)},
        {Kind::folder, t.settingsFolder(place)},
    };
    // One notice handles every kind; each message is closed before the next report, so every later
    // report must show a visible message again.
    for (const auto &[kind, text] : cases) {
        notice.reportOpeningProblem({kind, place});
        ASSERT_NE(notice.message(), nullptr);
        EXPECT_EQ(notice.message()->text(), text);
        EXPECT_TRUE(notice.message()->isVisible());
        EXPECT_EQ(notice.message()->windowModality(), Qt::NonModal) << "it holds no other window's input";
        EXPECT_TRUE(notice.message()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        notice.message()->close();
    }
}

TEST_F(PreferencesNoticeTest, AChangeThatCannotBeSavedIsSaidOnceWithTheReason)
{
    PreferencesNotice notice(&window);
    platform::Preferences &store = platform::Preferences::instance();
    // A save that succeeds shows nothing.
    runTask(store.setString("active_mode_id", "mode-1"));
    EXPECT_TRUE(messages().isEmpty());
    {
        // While the folder is read-only both saves fail, yet only one message may appear for the
        // two failures.
        const testsupport::ReadOnlyFolder readOnly(dir.path());
        runTask(store.setString("active_mode_id", "mode-2"));
        runTask(store.setString("active_mode_id", "mode-3"));
    }
    ASSERT_EQ(messages().size(), 1);
    const QString text = messages().first()->text();
    // Only the text before the first '(' of the translated template is compared, so the reason
    // filled in after it does not affect the check.
    EXPECT_TRUE(text.startsWith(t.settingNotSaved(QString()).section(QLatin1Char('('), 0, 0))) << text.toStdString();
    // Matching "ermission" accepts both "Permission" and "permission".
    EXPECT_TRUE(text.contains(QStringLiteral("ermission"))) << "the reason: " << text.toStdString();
    EXPECT_EQ(runTask(store.getString("active_mode_id")), QString("mode-3")) << "the change holds for the session";
}
