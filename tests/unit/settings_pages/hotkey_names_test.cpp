/*
 * Checks that the configuration page and the hotkey page name keys as a Linux keyboard shows them
 * (Super, Alt), while the stored preset keeps its table name. The fixture fills the fake main
 * window's preset list from the real preset table. Each case then builds a ConfigPage for one
 * saved preset, reads its key caps and clicks them to open the hotkey page.
 */
#include "app/hotkey/hotkey_presets.h"
#include "app/settings/pages/config_page.h"
#include "app/settings/pages/hotkey_config_page.h"
#include "app/settings/settings_navigator.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "support/main_handler_fixture.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

// The settings name a hotkey's keys as a Linux user presses them; the stored
// preset names stay those of the preset table.
namespace {

// Pumps a fixed 50 rounds of events so that queued coroutine steps and layouts have time to run.
// It does not wait for any condition.
void settle()
{
    for (int round = 0; round < 50; ++round)
        QCoreApplication::processEvents();
}

class HotkeyNamesTest : public ::testing::Test
{
protected:
    HotkeyNamesTest()
    {
        // Replaces the fixture's presets with the real table, keyed by the stored preset name.
        main.mainWindow.presets.clear();
        for (const HotkeyConfig &config : constants::availableHotkeyPresets())
            main.mainWindow.presets.append({constants::hotkeyPresetName(config.preset), config.hotkeyDisplayName});
    }

    testsupport::MainHandlerFixture main;
    QStackedWidget stack;
    SettingsNavigator navigator{&stack};
};

}

TEST_F(HotkeyNamesTest, ConfigurationCapsShowTheLinuxKeysAndOpenTheHotkeyPage)
{
    // altZ is not among the offered presets, so the caps fall back to fnCtrl's keys.
    const std::pair<QString, QStringList> cases[] = {{"fnCtrl", {"Super", "Ctrl"}},
                                                     {"ctrlOption", {"Ctrl", "Alt"}},
                                                     {"fnEscape", {"Super", "Esc"}},
                                                     {"altZ", {"Super", "Ctrl"}}};
    for (const auto &[saved, caps] : cases) {
        SCOPED_TRACE(saved.toStdString());
        main.mainWindow.savedPreset = saved;
        // A new page for each case makes it load the saved preset just set.
        ConfigPage page(SettingsPageContext{&navigator, {}});
        page.resize(700, 700);
        page.show();
        settle();
        ASSERT_NE(page.hotkeyCaps(), nullptr);
        EXPECT_EQ(page.hotkeyCaps()->labels(), caps);
        EXPECT_TRUE(page.hotkeyCaps()->reactsToTaps());

        QTest::mouseClick(page.hotkeyCaps(), Qt::LeftButton);
        settle();
        // The click pushes the hotkey page one level deep. popAll resets the navigator for the
        // next case.
        EXPECT_EQ(navigator.depth(), 1);
        navigator.popAll();
        settle();
    }
}

TEST_F(HotkeyNamesTest, HotkeyPageChipsNameTheLinuxKeysAndSaveTheStoredName)
{
    HotkeyConfigPage page(&navigator);
    settle();
    QStringList chips;
    for (QPushButton *chip : page.findChildren<QPushButton *>()) {
        if (chip->isCheckable())
            chips.append(chip->text());
    }
    // The checkable buttons are the preset chips, listed in the table's order.
    EXPECT_EQ(chips, (QStringList{"Super+Ctrl", "Ctrl+Alt", "Super+Shift", "Super+Esc", "Ctrl+Esc"}));

    // The chips are found by object name, which is the stored preset name.
    page.findChild<QPushButton *>(QStringLiteral("ctrlOption"))->click();
    page.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    settle();
    EXPECT_EQ(main.mainWindow.savedPreset, QStringLiteral("ctrlOption"));
}
