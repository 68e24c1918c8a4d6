/*
 * Tests the settings view: the frame state that chooses pages and decides when the rail is wide,
 * the navigator whose pushed sub-pages resolve with a result when popped, back and Escape
 * handling, the rail's icons, the version text and the home page's hotkey guide. A
 * MainHandlerFixture member answers the main-window calls the pages make, and its mainWindow
 * fields script the saved preset and failures. TearDown clears the cached package version so a
 * value set by one test does not leak into the next.
 */
#include "app/settings/home_page.h"
#include "app/settings/home_page_state.h"
#include "app/settings/remote_config_manager.h"
#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_navigator.h"
#include "app/settings/settings_page.h"
#include "app/settings/settings_rail.h"
#include "app/startup/package_version.h"
#include "app/hotkey/hotkey_presets.h"
#include "app/i18n/current_translations.h"
#include "app/i18n/interface_language.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "app/ui/widgets/usage_instructions_card.h"
#include "support/main_handler_fixture.h"

#include <QAccessible>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using platform::Value;

namespace {

class SettingsFrameTest : public ::testing::Test
{
protected:
    void TearDown() override { PackageVersion::cachedVersion.reset(); }

    testsupport::MainHandlerFixture main;
    // Counts calls of the close callback passed as the view's first constructor argument.
    int closes = 0;
};

}

TEST_F(SettingsFrameTest, OpensOnHomeAndKeepsEveryPageWhileSwitching)
{
    SettingsPage view([this] { ++closes; }, [] {});
    EXPECT_EQ(view.state().selectedIndex(), SettingsFrameState::homeIndex);
    EXPECT_EQ(view.currentPage()->objectName(), QString("HomePage"));

    // The page pointer is taken before switching so the test can show that the same widget comes
    // back rather than a rebuilt one.
    QWidget *providers = view.page(2);
    view.state().select(2);
    EXPECT_EQ(view.currentPage(), providers);
    view.state().select(3);
    view.state().select(2);
    EXPECT_EQ(view.currentPage(), providers);
    // An index the view has no page for leaves the selection at 2.
    view.state().select(6);
    EXPECT_EQ(view.state().selectedIndex(), 2);

    // A second view starts on home again, so the selection is not shared between instances.
    SettingsPage reopened([] {}, [] {});
    EXPECT_EQ(reopened.state().selectedIndex(), SettingsFrameState::homeIndex);
}

// A screen reader toggles a rail entry, the keyboard presses it with Space:
// either way the page changes, not only the entry's colour.
TEST_F(SettingsFrameTest, TheRailChangesThePageByKeyboardAndByAccessibilityActions)
{
    SettingsPage view([] {}, [] {});
    view.show();
    const QList<QToolButton *> entries = view.rail().findChildren<QToolButton *>();
    ASSERT_GT(entries.size(), 3);

    QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(entries[2]);
    ASSERT_TRUE(entry && entry->actionInterface());
    // The toggle action is what an assistive tool sends, and the selected page must follow it, not
    // only the button's checked look.
    entry->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(view.state().selectedIndex(), 2);
    EXPECT_EQ(view.currentPage(), view.page(2));

    entries[3]->setFocus();
    QTest::keyClick(entries[3], Qt::Key_Space);
    EXPECT_EQ(view.state().selectedIndex(), 3);
    EXPECT_EQ(view.currentPage(), view.page(3));
}

TEST_F(SettingsFrameTest, BackPopsTheSubPageFirstThenClosesTheView)
{
    SettingsPage view([this] { ++closes; }, [] {});
    std::optional<Value> result;
    // The coroutine suspends at push until the navigator pops, so waiting holds it mid-flight.
    auto editor = [&]() -> QCoro::Task<> { result = co_await view.navigator().push(new QLabel("editor")); };
    auto waiting = editor();
    EXPECT_TRUE(view.navigator().canPop());

    // The first back pops the sub-page instead of closing, and the pushed task then finishes with
    // an invalid Value.
    view.onWillPop();
    runTask(std::move(waiting));
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->isValid());
    EXPECT_FALSE(view.navigator().canPop());

    // With the stack empty, back now reaches the close callback.
    view.onWillPop();
    EXPECT_EQ(closes, 1);
}

// The settings just opened: the window has the keyboard, no field of them has.
TEST_F(SettingsFrameTest, EscapeIsTheBackRequestWhereverTheFocusIsInTheWindow)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The view sits inside a plain window so Escape arrives at the window, not at a field of the
    // view.
    layout->addWidget(new SettingsPage([this] { ++closes; }, [] {}, settingsPages(), &window));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(SettingsFrameTest, ASubPageHandsItsResultToThePageThatPushedIt)
{
    SettingsPage view([] {}, [] {});
    auto *editor = new QLabel("editor");
    auto pushed = view.navigator().push(editor);
    // Popping with a value resolves the pushed task with that same value.
    view.navigator().pop(QString("provider-1"));
    EXPECT_EQ(runTask(std::move(pushed)), QString("provider-1"));
}

TEST_F(SettingsFrameTest, RailIsExtendedFromSevenHundredThirtyPoints)
{
    // The boundary is at 730: 730 is extended, 729 is not.
    const std::pair<int, bool> cases[] = {{900, true}, {730, true}, {729, false}, {500, false}};
    for (const auto &[width, extended] : cases)
        EXPECT_EQ(SettingsFrameState::isRailExtended(width), extended) << width;

    SettingsPage view([] {}, [] {});
    view.resize(900, 700);
    view.show();
    EXPECT_TRUE(view.rail().isExtended());
    EXPECT_GE(view.rail().width(), SettingsFrameState::extendedRailMinWidth);
    // Shrinking the live view to 600 collapses the rail, so the rail follows resizes.
    view.resize(600, 700);
    EXPECT_FALSE(view.rail().isExtended());
}

namespace {

// The opaque colours an icon is drawn in at the rail's size.
QSet<QRgb> drawnColours(const QIcon &icon, QIcon::State state)
{
    // Rendered at 22x22 and converted to ARGB32 so every pixel reads back in one format with
    // alpha; partly transparent edge pixels are left out.
    const QImage image = icon.pixmap(QSize(22, 22), QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    return colours;
}

}

TEST_F(SettingsFrameTest, RailIconsAreOurOwnAndTheSelectedOneTakesTheColourOfItsLabel)
{
    SettingsPage view([] {}, [] {});
    const QList<QToolButton *> buttons = view.rail().findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 6);
    QList<QImage> pictures;
    for (const QToolButton *button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        // Each icon uses one colour per state: purple when On, the button's text colour when Off.
        EXPECT_EQ(drawnColours(button->icon(), QIcon::On), QSet<QRgb>{ThemeColors::purple.rgba()});
        EXPECT_EQ(drawnColours(button->icon(), QIcon::Off), QSet<QRgb>{button->palette().color(QPalette::ButtonText).rgba()});
        const QImage picture = button->icon().pixmap(QSize(22, 22)).toImage();
        // Comparing the pictures catches two entries drawn with the same icon.
        EXPECT_FALSE(pictures.contains(picture));
        pictures.append(picture);
    }
    // The checked destination shows the On state: the selected icon is purple.
    view.state().select(4);
    // Selecting page 4 checks button 4 and unchecks button 0, so for these two the rail order
    // matches the page indices.
    EXPECT_TRUE(buttons[4]->isChecked());
    EXPECT_FALSE(buttons[0]->isChecked());
}

TEST_F(SettingsFrameTest, VersionTextBeforeAndAfterTheVersionWasRead)
{
    // Reset first so the fallback text is read with no version cached.
    PackageVersion::cachedVersion.reset();
    EXPECT_EQ(SettingsFrameState::versionText(), QString("Version Unknown"));
    PackageVersion::cachedVersion = QString("0.4.2");
    EXPECT_EQ(SettingsFrameState::versionText(), QString("Version 0.4.2"));
}

TEST_F(SettingsFrameTest, HomeGuideShowsTheSavedPresetOrFnCtrl)
{
    struct Case
    {
        QString saved;
        bool failing;
        QString shown;
    };
    // A known preset is shown as saved, an unknown name falls back to fnCtrl, and a failing main
    // window also gives fnCtrl.
    const Case cases[] = {{"ctrlShift", false, "ctrlShift"}, {"retiredPreset", false, "fnCtrl"}, {"ctrlShift", true, "fnCtrl"}};
    for (const Case &row : cases) {
        main.mainWindow.savedPreset = row.saved;
        main.mainWindow.failing = row.failing;
        // A fresh config and state per row, so a preset loaded in an earlier row cannot carry
        // over.
        RemoteConfigManager config;
        HomePageState home(config);
        EXPECT_TRUE(home.isLoading());
        runTask(home.loadSettings());
        EXPECT_FALSE(home.isLoading());
        EXPECT_EQ(home.currentHotkeyPreset().preset, row.shown) << row.saved.toStdString();
    }
}

// The guide is the usage card for the saved preset, with caps that name the
// keys as a Linux user presses them after steps 2 and 4, also once the
// interface has turned German.
TEST_F(SettingsFrameTest, HomeGuideIsTheUsageCardWithTheSavedKeysInEveryLanguage)
{
    // The presets are replaced by the built-in list so each saved name in the cases resolves to a
    // known preset.
    main.mainWindow.presets.clear();
    for (const HotkeyConfig &config : constants::availableHotkeyPresets())
        main.mainWindow.presets.append({constants::hotkeyPresetName(config.preset), config.hotkeyDisplayName});
    struct Case
    {
        QString saved;
        HotkeyPreset shown;
        QStringList caps;
    };
    // The retired name falls back to fnCtrl, whose caps read Super and Ctrl.
    const Case cases[] = {{"ctrlOption", HotkeyPreset::ctrlOption, {"Ctrl", "Alt"}},
                          {"fnEscape", HotkeyPreset::fnEscape, {"Super", "Esc"}},
                          {"retiredPreset", HotkeyPreset::fnCtrl, {"Super", "Ctrl"}}};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.saved.toStdString());
        main.mainWindow.savedPreset = row.saved;
        // The window's root hands the language switch down to the page.
        QWidget root;
        // Both the provider and the page are owned by root and are destroyed with it at the end of
        // each row.
        new TranslationProvider(LocaleSettings::instance(), &root);
        auto &page = *new HomePage(&root);
        runTask(page.state().loadSettings());
        for (const QString language : {"en", "de"}) {
            runTask(locale::setLanguage(language));
            ASSERT_NE(page.card(), nullptr);
            EXPECT_EQ(page.card()->preset(), row.shown);
            // Each step's label must equal the current translation, so after the switch to German
            // it must have been redrawn.
            for (const auto &[step, text] : {std::pair{"step2", t.home.step2()}, std::pair{"step4", t.home.step4()}}) {
                const QWidget *stepRow = page.card()->findChild<QWidget *>(QString::fromLatin1(step));
                ASSERT_NE(stepRow, nullptr);
                EXPECT_EQ(stepRow->findChild<QLabel *>(QStringLiteral("stepText"))->text(), text);
                const auto *caps = stepRow->findChild<HotkeyDisplay *>();
                ASSERT_NE(caps, nullptr) << step << " " << language.toStdString();
                EXPECT_EQ(caps->labels(), row.caps);
            }
        }
        // Back to English so later tests start in the default language.
        runTask(locale::setLanguage(QStringLiteral("en")));
    }
}
