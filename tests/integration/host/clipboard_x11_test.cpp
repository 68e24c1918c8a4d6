/*
 * Runs the clipboard service and the focused element reader against the test X server and a real
 * text field in another process. The service is driven as the app would drive it, through a
 * channel client on the engine's messenger. The field's own report of its text is what shows that
 * the paste landed.
 */
#include "host/clipboard_service.h"
#include "host/linux/focused_element_reader.h"
#include "host/linux/x11_accessibility.h"
#include "host/linux/x11_display.h"
#include "host/permission_dialog.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "support/host_channel_client.h"
#include "support/temp_preferences.h"
#include "x11_test_support.h"

namespace {

TEST(ClipboardOnX11, APasteLandsInAnotherClientsTextField)
{
    REQUIRE_X11();
    std::shared_ptr<host::X11Display> display = host::X11Display::open();
    ASSERT_TRUE(display);
    testsupport::TempPreferences preferences;
    platform::Engine engine(0, {});
    // The service gets X11 accessibility backed by the AT-SPI focus reader, a permission dialog
    // and the system clock.
    host::ClipboardService service(engine.messenger(),
                                   std::make_unique<host::X11Accessibility>(
                                       display, std::make_unique<host::AtSpiFocusedElement>()),
                                   std::make_unique<host::PermissionDialog>(), platform::Clock::system());
    testsupport::HostChannelClient app(QStringLiteral("clipboard_service"), engine.messenger());

    // XTest is the permission; without it nothing could be pasted.
    EXPECT_EQ(app.call("hasAccessibilityPermissions"), platform::Value(true));
    EXPECT_EQ(app.call("requestAccessibilityPermissions"), platform::Value(true));

    x11test::TextFieldClient field;
    ASSERT_TRUE(field.focus());
    // Umlauts, ß and an en dash check that the whole text reaches the field unchanged, not only
    // its ASCII part.
    const QString text = QStringLiteral("Grüße aus Murmelo – 42");
    EXPECT_EQ(app.call("copyAndPaste", platform::ValueMap{{"text", text}}), platform::Value(true));
    EXPECT_TRUE(field.waitForLine(QStringLiteral("text:") + text)) << field.lines().join('\n').toStdString();
}

TEST(FocusedElementOnX11, AFocusedTextFieldAcceptsText)
{
    REQUIRE_X11();
    x11test::TextFieldClient field;
    ASSERT_TRUE(field.focus());
    host::AtSpiFocusedElement reader;
    host::FocusedElement element;
    // The field registers with the accessibility bus shortly after it shows.
    QTest::qWaitFor([&] { return (element = reader.read()).outcome == host::FocusedElement::Outcome::Found; }, 30000);
    // The wait's own result is not asserted; when the field never registers, this check is what
    // fails, with the outcome seen last.
    EXPECT_EQ(element.outcome, host::FocusedElement::Outcome::Found);
    // Qt calls a line edit "text", which is a text area here.
    EXPECT_EQ(element.role.value_or("none"), "AXTextArea");
    EXPECT_TRUE(host::ClipboardService::acceptsText(element));
}

}
