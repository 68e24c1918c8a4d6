#include "host/permission_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Without XTest nothing on a Linux desktop grants the paste: the dialog says
// what is missing, that the text stays on the clipboard, and offers only to
// close, with or without "Don't show again". Closing it goes on with the
// dictation, as it says.
TEST(PermissionDialog, SaysXTestIsMissingAndOffersNoButtonThatDoesNothing)
{
    for (const bool tick : {false, true}) {
        QString text;
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(alert, nullptr);
            text = alert->text() + QLatin1Char('\n') + alert->informativeText();
            for (QAbstractButton *button : alert->buttons())
                buttons.append(button->text());
            alert->checkBox()->setChecked(tick);
            alert->buttons().constFirst()->click();
        });
        const host::PermissionPrompt::Choice choice = host::PermissionDialog().ask();
        EXPECT_FALSE(choice.openSettings);
        EXPECT_EQ(choice.dontShowAgain, tick);
        EXPECT_TRUE(choice.goOnWithout);
        EXPECT_EQ(buttons.size(), 1) << buttons.join(", ").toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("XTest"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("clipboard"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("System Preferences"))) << text.toStdString();
    }
}

}
