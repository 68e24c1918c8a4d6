/*
 * Checks that keyboard-reachable controls of every settings page, the provider editor and the
 * language step carry accessible names. It also checks that the coloured product logo reads as one
 * plain name with no child parts.
 */
#include "app/onboarding/language_step.h"
#include "app/settings/providers/edit_provider_page.h"
#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_page.h"
#include "app/ui/theme.h"
#include "fakes/fake_clock.h"
#include "support/main_handler_fixture.h"
#include "support/unnamed_controls.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every control a keyboard reaches carries a name a screen reader can read.
class AccessibleNamesTest : public ::testing::Test
{
protected:
    void expectAllNamed(QWidget *screen, const QString &what)
    {
        // The screen is shown at a settings-sized window and given a short wait, so it is laid out
        // before its controls are scanned.
        screen->resize(900, 700);
        screen->show();
        QTest::qWait(50);
        const QStringList unnamed = testsupport::unnamedControls(screen);
        EXPECT_TRUE(unnamed.isEmpty()) << what.toStdString() << ": " << unnamed.join(", ").toStdString();
    }

    testsupport::MainHandlerFixture main;
    fakes::FakeClock clock;
};

TEST_F(AccessibleNamesTest, EverySettingsPageTheProviderEditorAndTheLanguageList)
{
    SettingsPage settings([] {}, [] {});
    // Each page is selected in turn so the scan sees the controls of the page now shown.
    for (int page = 0; page < SettingsFrameState::pageCount; ++page) {
        settings.state().select(page);
        expectAllNamed(&settings, QStringLiteral("settings page %1").arg(page));
    }

    // With std::nullopt the editor has no provider to load.
    EditProviderPage provider(std::nullopt, clock);
    expectAllNamed(&provider, QStringLiteral("provider editor"));

    LanguageStep languages([] {}, [] {});
    expectAllNamed(&languages, QStringLiteral("language step"));
}

// The product name is drawn in three coloured pieces but read as one word.
TEST_F(AccessibleNamesTest, TheProductNameIsReadAsOneWord)
{
    QWidget holder;
    QAccessibleInterface *logo = QAccessible::queryAccessibleInterface(textLogoColored(&holder));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->text(QAccessible::Name), QStringLiteral("Murmelo"));
    // Zero children means a screen reader meets no separate coloured pieces inside the name.
    EXPECT_EQ(logo->childCount(), 0);
}

}
