/*
 * Checks that MessageBoxDialogs, asked to confirm cancelDownload, shows the translated
 * cancel-and-record answer with its ampersand and gives no button a keyboard mnemonic.
 * whenQuestionShows hooks the box as it opens, records each button's text and rejects the box, so
 * confirm resolves to false.
 */
#include "app/dictation/message_box_dialogs.h"
#include "app/i18n/current_translations.h"
#include "support/coro.h"
#include "support/question_shown.h"

#include <QKeySequence>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The recording window's questions show their answers as written: "Cancel &
// Record" keeps its ampersand instead of turning R into a shortcut.
TEST(MessageBoxDialogsTest, AnswersShowTheirTextsWhole)
{
    QWidget window;
    MessageBoxDialogs dialogs(&window);
    QStringList shown;
    QStringList shortcuts;
    testsupport::whenQuestionShows(&window, [&](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons()) {
            // A literal ampersand is stored as a doubled one, so collapsing the pair gives the
            // text the user sees; a single one would mark a mnemonic, which the next check
            // catches.
            shown.append(QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")));
            if (!QKeySequence::mnemonic(button->text()).isEmpty())
                shortcuts.append(button->text());
        }
        box->reject();
    });
    EXPECT_FALSE(runTask(dialogs.confirm(ConfirmDialogs::Question::cancelDownload)));
    EXPECT_TRUE(shown.contains(t.mode.cancelAndRecord())) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shortcuts.isEmpty()) << shortcuts.join(QStringLiteral(" | ")).toStdString();
}

}
