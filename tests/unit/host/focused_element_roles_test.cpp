/*
 * Checks that the Linux reader turns AT-SPI role numbers and state bits into the role names the
 * channel reports, and that the clipboard service's text rule agrees with each result.
 */
#include "host/clipboard_service.h"
#include "host/linux/focused_element_reader.h"

#include <gtest/gtest.h>

namespace {

using host::AtSpiFocusedElement;

// Single state bits, combined per case with a bitwise or.
constexpr quint64 editable = quint64(1) << 7;
constexpr quint64 focusedOnly = quint64(1) << 12;

// AT-SPI role numbers as the bus sends them, and what the auto-detect close
// behaviour makes of them.
TEST(AtSpiRoles, TextRolesAcceptTextButATerminalNever)
{
    struct Case
    {
        const char *name;
        uint role;
        quint64 states;
        const char *channelRole;
        bool accepts;
    };
    // entry is accepted with the editable bit and edit bar without it, terminal is refused despite
    // it, and two rows that both map to AXUnknown differ, so the outcome rests on role and states
    // together.
    const Case cases[] = {
        {"entry", 79, focusedOnly | editable, "AXTextField", true},
        {"edit bar", 77, focusedOnly, "AXTextField", true},
        {"text", 61, focusedOnly | editable, "AXTextArea", true},
        {"password text", 40, focusedOnly, "AXSecureTextField", true},
        {"combo box", 11, focusedOnly, "AXComboBox", true},
        // Terminals call themselves editable; Ctrl+V does not paste into them.
        {"terminal", 60, focusedOnly | editable, "AXTerminal", false},
        {"tear-off menu item", 59, focusedOnly, "AXUnknown", false},
        {"editable document frame", 82, focusedOnly | editable, "AXUnknown", true},
        {"push button", 43, focusedOnly, "AXUnknown", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const host::FocusedElement element = AtSpiFocusedElement::describe(c.role, c.states);
        EXPECT_EQ(element.role.value_or("none"), QString::fromLatin1(c.channelRole));
        EXPECT_EQ(host::ClipboardService::acceptsText(element), c.accepts);
    }
}

}
