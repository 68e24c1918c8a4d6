/*
 * Checks the clipboard service from two sides: the static rule that decides whether a focused
 * element takes text, and the channel methods an app client calls. The fixture builds a service on
 * an engine's messenger with a fake accessibility backend and a fake permission prompt. Both fakes
 * write into fixture fields, so a test sets system and then reads system, dialogsShown and the
 * fake clock after each call. makeService must run before any app.call. A "don't show again"
 * answer persists in the preferences store across services.
 */
#include "fake_host_backends.h"
#include "fakes/fake_clock.h"
#include "host/clipboard_service.h"
#include "platform/engine.h"
#include "platform/platform_exception.h"
#include "support/host_channel_client.h"
#include "support/temp_preferences.h"

#include <gtest/gtest.h>

namespace {

using host::FocusedElement;
using platform::ValueMap;
using Outcome = FocusedElement::Outcome;

TEST(FocusedElementRule, TextInputsAcceptTextAndFailuresCountAsYes)
{
    // Among the outcomes other than Found, only Failed counts as accepting, so a lookup that
    // failed is answered yes while NoElement and NoValue refuse.
    struct Case
    {
        FocusedElement element;
        bool accepts;
    };
    const Case cases[] = {
        {{Outcome::Found, "AXTextField"}, true},
        {{Outcome::Found, "AXTextArea"}, true},
        {{Outcome::Found, "AXComboBox"}, true},
        {{Outcome::Found, "AXSearchField"}, true},
        {{Outcome::Found, "AXSecureTextField"}, true},
        {{Outcome::Found, "AXWebArea", "AXContentEditable"}, true},
        {{Outcome::Found, "AXGroup", "AXSearchTextField"}, true},
        {{Outcome::Found, "AXButton"}, false},
        {{Outcome::Found, "AXButton", "AXToggle"}, false},
        {{Outcome::Found, std::nullopt, "ContentEditable"}, false},
        {{Outcome::NoElement}, false},
        {{Outcome::NoValue}, false},
        {{Outcome::Failed}, true},
    };
    for (const Case &c : cases) {
        // Rows without a role all show up as (no role), so four rows share that label.
        SCOPED_TRACE(c.element.role.value_or("(no role)").toStdString());
        EXPECT_EQ(host::ClipboardService::acceptsText(c.element), c.accepts);
    }
}

class ClipboardServiceTest : public ::testing::Test
{
protected:
    // Resetting first destroys the old service before the new one is built; plain assignment would
    // construct the new one while the old still holds the channel.
    void makeService(host::PermissionPrompt::Choice choice)
    {
        // One service per channel: the old one leaves it when it goes.
        service.reset();
        service = std::make_unique<host::ClipboardService>(
            engine.messenger(), std::make_unique<hostfakes::FakeAccessibility>(system),
            std::make_unique<hostfakes::FakePermissionPrompt>(choice, dialogsShown), clock);
    }

    bool storedDontShow()
    {
        // An answer that was never stored reads as false.
        return runTask(preferences.store().getBool(host::ClipboardService::dontShowKey)).value_or(false);
    }
    // Removing the key lets each case start as if the dialog had never been answered.
    void forgetDontShow() { runTask(preferences.store().remove(host::ClipboardService::dontShowKey)); }

    platform::Value copyAndPaste(const platform::Value &arguments) { return app.call("copyAndPaste", arguments); }

    // Members are destroyed in reverse order, so app and service go before the engine whose
    // messenger they use, and preferences outlives them all.
    testsupport::TempPreferences preferences;
    platform::Engine engine{0, {}};
    fakes::FakeClock clock;
    // Every FakeAccessibility built by makeService refers to this state, so tests change it
    // between calls, and assigning a fresh State resets it for the live service too.
    hostfakes::FakeAccessibility::State system;
    // Raised by the fake prompt each time the service asks.
    int dialogsShown = 0;
    std::unique_ptr<host::ClipboardService> service;
    testsupport::HostChannelClient app{QStringLiteral("clipboard_service"), engine.messenger()};
};

TEST_F(ClipboardServiceTest, AnswersTheFocusAndPermissionQuestions)
{
    makeService({});
    system.focused = {Outcome::Found, "AXTextField"};
    EXPECT_EQ(app.call("isEditableElementFocused"), platform::Value(true));
    system.focused = {Outcome::NoValue};
    EXPECT_EQ(app.call("isEditableElementFocused"), platform::Value(false));
    EXPECT_EQ(app.call("hasAccessibilityPermissions"), platform::Value(false));
    // The NonSandbox request answers with the current trust state and shows no dialog, as the zero
    // count below confirms.
    EXPECT_EQ(app.call("requestAccessibilityPermissionsNonSandbox"), platform::Value(false));
    system.trusted = true;
    EXPECT_EQ(app.call("hasAccessibilityPermissions"), platform::Value(true));
    EXPECT_EQ(app.call("requestAccessibilityPermissionsNonSandbox"), platform::Value(true));
    EXPECT_EQ(dialogsShown, 0);
    // A method the service does not handle comes back as NotImplementedException.
    EXPECT_THROW(app.call("paste"), platform::NotImplementedException);
}

TEST_F(ClipboardServiceTest, ThePermissionRequestShowsTheDialogUntilToldNotTo)
{
    struct Case
    {
        const char *name;
        host::PermissionPrompt::Choice choice;
        bool storesChoice;
    };
    // The braces fill openSettings first and goOnWithout third; in every row the middle value
    // matches storesChoice.
    const Case cases[] = {
        {"open settings", {true, false}, false},
        {"cancel and don't show again", {false, true}, true},
        // Where nothing grants it the user goes on, told the text stays on the clipboard.
        {"go on without", {false, false, true}, false},
        {"go on without and don't show again", {false, true, true}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no stored answer, settings closed and a zero dialog count, and
        // gets a new service with its own prompt choice.
        forgetDontShow();
        system.settingsOpened = false;
        dialogsShown = 0;
        makeService(c.choice);
        // A stored "don't show again" answers without the dialog, and the
        // recording reads the stored choice itself.
        for (const char *method : {"requestAccessibilityPermissions", "requestAccessibilityPermissionsSandbox"}) {
            // For a storing case, the first method sees dialogsShown 0 and expects goOnWithout;
            // the second sees 1 and expects false, because no dialog is asked. A non-storing case
            // expects goOnWithout both times.
            const bool dialogShown = !c.storesChoice || dialogsShown == 0;
            EXPECT_EQ(app.call(method), platform::Value(dialogShown && c.choice.goOnWithout)) << method;
        }
        // settingsOpened only records that settings opened at least once, not how often.
        EXPECT_EQ(system.settingsOpened, c.choice.openSettings);
        EXPECT_EQ(storedDontShow(), c.storesChoice);
        // Once the choice is stored, no dialog is shown any more.
        EXPECT_EQ(dialogsShown, c.storesChoice ? 1 : 2);
    }

    // The last case left don't-show-again stored; with trust granted the request answers true and
    // asks nothing.
    system.trusted = true;
    dialogsShown = 0;
    EXPECT_EQ(app.call("requestAccessibilityPermissions"), platform::Value(true));
    EXPECT_EQ(dialogsShown, 0);
}

TEST_F(ClipboardServiceTest, PastesWithTheSequencesWaits)
{
    makeService({});
    // With auto-advance on, the service's waits go through the fake clock, which lists them in
    // sleeps().
    clock.setAutoAdvance(true);
    EXPECT_EQ(copyAndPaste(ValueMap{{"text", "Grüße"}}), platform::Value(true));
    // The non-ASCII text shows the string reaches the clipboard unchanged.
    EXPECT_EQ(system.clipboard, QStringLiteral("Grüße"));
    EXPECT_EQ(system.pastesPosted, 1);
    using namespace std::chrono_literals;
    // The three waits appear in the order the service took them.
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::milliseconds>{100ms, 100ms, 200ms}));
}

TEST_F(ClipboardServiceTest, PasteFailuresStopAtTheirStep)
{
    makeService({});
    clock.setAutoAdvance(true);
    // Null, an empty map, a non-string text and a bare string all end in the same argument error.
    for (const platform::Value &arguments : {platform::Value(), platform::Value(ValueMap{}),
                                             platform::Value(ValueMap{{"text", 5}}), platform::Value("text")}) {
        try {
            copyAndPaste(arguments);
            ADD_FAILURE() << "expected an error answer";
        } catch (const platform::PlatformException &error) {
            EXPECT_EQ(error.code, "INVALID_ARGUMENTS");
            EXPECT_EQ(error.message, "Text is required");
        }
    }

    struct Case
    {
        const char *message;
        std::function<void(hostfakes::FakeAccessibility::State &)> breakIt;
    };
    // Each row breaks one step of the paste, and the message names the step where the service
    // stopped.
    const Case cases[] = {
        {"Failed to copy text to clipboard", [](auto &s) { s.clipboardRefuses = true; }},
        {"Failed to create event source", [](auto &s) { s.eventSource = false; }},
        {"Failed to create key down event", [](auto &s) { s.pasteEvents = host::PasteEvents::NoKeyDown; }},
        {"Failed to create key up event", [](auto &s) { s.pasteEvents = host::PasteEvents::NoKeyUp; }},
    };
    for (const Case &c : cases) {
        // Resetting the shared state gives the live service a working system again before the next
        // step is broken.
        system = {};
        c.breakIt(system);
        try {
            copyAndPaste(ValueMap{{"text", "hello"}});
            ADD_FAILURE() << c.message;
        } catch (const platform::PlatformException &error) {
            EXPECT_EQ(error.code, "PASTE_ERROR");
            EXPECT_EQ(error.message, c.message);
            // A paste error carries no details.
            EXPECT_FALSE(error.details.isValid());
        }
        // No paste events are posted when any step fails, the clipboard check included.
        EXPECT_EQ(system.pastesPosted, 0) << c.message;
    }
}

}
