#include "app/host_channels/clipboard_service.h"
#include "platform/key_poster.h"
#include "support/coro.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

// Runs against the real X server and window manager of the test services: the
// text goes to the clipboard and Ctrl+V is posted through XTest to the focused
// text field.
TEST(PasteX11, TheTextLandsInTheFocusedTextFieldAndStaysOnTheClipboard)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
    ASSERT_TRUE(platform::makeSystemKeyPoster()->canPostKeyEvents());

    QLineEdit field;
    field.setWindowTitle("paste target");
    field.resize(400, 40);
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field, 30000));
    field.setFocus();

    const QString text = QStringLiteral("Grüße, dictated at 09:41 – ok?");
    EXPECT_TRUE(runTask(ClipboardService::copyAndPaste(text)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == text; }, 30000)) << field.text().toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}
