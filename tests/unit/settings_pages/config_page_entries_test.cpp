/*
 * Checks the fixed choices the configuration page offers: the interface languages, the model
 * unload times and the recording window close behaviours, each in its order and with its labels.
 * It also checks which hotkey preset is shown when the saved preset is missing, unknown or not
 * offered.
 */
#include "app/settings/pages/config_page_state.h"
#include "app/settings/pages/hotkey_presets.h"

#include <gtest/gtest.h>

TEST(ConfigPageEntries, LanguagesStartWithSystemThenSortedByName)
{
    const auto entries = ConfigPageState::languageEntries();
    ASSERT_EQ(entries.size(), 16);
    EXPECT_EQ(entries.first().code, std::nullopt);
    EXPECT_EQ(entries.first().label, QStringLiteral("System"));
    // Starting at 2 compares entries 1 and 2 first, so the leading "System" entry stays out of the
    // alphabetical check. The strict less-than also rules out two languages with the same label.
    for (int index = 2; index < entries.size(); ++index)
        EXPECT_LT(entries[index - 1].label, entries[index].label);
    const auto german = std::find_if(entries.begin(), entries.end(), [](const auto &e) { return e.code == QStringLiteral("de"); });
    ASSERT_NE(german, entries.end());
    EXPECT_EQ(german->label, QStringLiteral("German"));
}

TEST(ConfigPageEntries, UnloadAndCloseBehaviourMenus)
{
    QStringList unload;
    QList<int> minutes;
    for (const auto &entry : ConfigPageState::unloadEntries()) {
        unload.append(entry.label);
        minutes.append(entry.minutes);
    }
    // The value 0 stands for the "Never (keep loaded)" choice, which comes last even though it is
    // the smallest number.
    EXPECT_EQ(minutes, (QList<int>{1, 2, 5, 10, 0}));
    EXPECT_EQ(unload, (QStringList{"1 minute", "2 minutes", "5 minutes", "10 minutes", "Never (keep loaded)"}));
    QStringList behaviors;
    for (const auto &entry : ConfigPageState::closeBehaviorEntries())
        behaviors.append(entry.label);
    EXPECT_EQ(behaviors, (QStringList{"Auto-detect (Experimental)", "Always Close", "Always Keep Open"}));
}

TEST(ConfigPageEntries, PresetNoLongerOfferedShowsFnCtrl)
{
    const QList<HotkeyPresetEntry> offered{{QStringLiteral("fnCtrl"), QStringLiteral("Fn + Ctrl")},
                                           {QStringLiteral("fnShift"), QStringLiteral("Fn + Shift")}};
    EXPECT_EQ(hotkey_presets::entryOrFallback(offered, QStringLiteral("fnShift")).displayName, QStringLiteral("Fn + Shift"));
    // An unknown name, no name at all and an empty offer list all end on fnCtrl. In the empty-list
    // case, fnCtrl cannot have come from the list.
    EXPECT_EQ(hotkey_presets::entryOrFallback(offered, QStringLiteral("gone")).preset, QStringLiteral("fnCtrl"));
    EXPECT_EQ(hotkey_presets::entryOrFallback(offered, std::nullopt).preset, QStringLiteral("fnCtrl"));
    EXPECT_EQ(hotkey_presets::entryOrFallback({}, QStringLiteral("fnShift")).preset, QStringLiteral("fnCtrl"));
}
