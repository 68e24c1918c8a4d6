/*
 * Checks the content of the usage card for a given hotkey preset. Each of its seven steps is found
 * by object name. Steps 2 and 4 carry the preset's key caps, step 6 the Ctrl+V caps, and the rest
 * have none. Further tests check step 7's closing words and that the mode-switching tip puts small
 * caps between its two text runs.
 */
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "app/ui/widgets/usage_instructions_card.h"

#include <QLabel>
#include <QLayout>
#include <gtest/gtest.h>

namespace {

QList<HotkeyDisplay *> capsIn(const QWidget *parent)
{
    return parent->findChildren<HotkeyDisplay *>();
}

QStringList textsIn(const QWidget *parent)
{
    QStringList texts;
    // Direct children only, so the labels inside the key caps are not counted.
    for (const QLabel *label : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        texts.append(label->text());
    return texts;
}

TEST(UsageInstructionsCard, StepsCarryTheHotkeysCapsAndThePasteShortcut)
{
    UsageInstructionsCard card(HotkeyPreset::ctrlOption);
    const struct
    {
        int step;
        QStringList caps;
        int keySize;
    } cases[] = {
        {1, {}, 0}, {2, {"Ctrl", "Alt"}, 32}, {3, {}, 0}, {4, {"Ctrl", "Alt"}, 32},
        {5, {}, 0}, {6, {"Ctrl", "V"}, 24}, {7, {}, 0},
    };
    for (const auto &c : cases) {
        const QWidget *step = card.findChild<QWidget *>(QStringLiteral("step%1").arg(c.step));
        ASSERT_NE(step, nullptr) << c.step;
        EXPECT_EQ(step->findChild<QLabel *>(QStringLiteral("stepNumber"))->text(), QString::number(c.step));
        const QList<HotkeyDisplay *> caps = capsIn(step);
        ASSERT_EQ(caps.size(), c.caps.isEmpty() ? 0 : 1) << c.step;
        if (caps.isEmpty())
            continue;
        EXPECT_EQ(caps.first()->labels(), c.caps) << c.step;
        EXPECT_EQ(caps.first()->findChild<QLabel *>(QStringLiteral("keyCap"))->minimumWidth(), c.keySize) << c.step;
    }
    for (const HotkeyDisplay *caps : capsIn(&card)) {
        // Caps on this card are display only: they ignore taps and keep the arrow cursor.
        EXPECT_FALSE(caps->reactsToTaps());
        EXPECT_EQ(caps->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST(UsageInstructionsCard, StepSevenQuotesTheSettingsWordAfterTheTrayPosition)
{
    UsageInstructionsCard card(HotkeyPreset::fnCtrl);
    const QString text =
        card.findChild<QWidget *>(QStringLiteral("step7"))->findChild<QLabel *>(QStringLiteral("stepText"))->text();
    EXPECT_TRUE(text.endsWith(QStringLiteral("in the system tray at the top right and selecting \"Settings\"")))
        << text.toStdString();
}

TEST(UsageInstructionsCard, TipHoldsTheSmallCapsInsideItsSentence)
{
    UsageInstructionsCard card(HotkeyPreset::ctrlOption);
    const QWidget *tip = card.findChild<QWidget *>(QStringLiteral("modeSwitchingTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(textsIn(tip), (QStringList{"Hold ", " to quickly switch between modes"}));
    const QList<HotkeyDisplay *> caps = capsIn(tip);
    ASSERT_EQ(caps.size(), 1);
    EXPECT_EQ(caps.first()->labels(), (QStringList{"Ctrl", "Alt"}));
    // The caps in the tip are smaller still, with 22-pixel keys.
    EXPECT_EQ(caps.first()->findChild<QLabel *>(QStringLiteral("keyCap"))->minimumWidth(), 22);
    // The caps stand between the two text runs.
    const auto *row = tip->layout();
    // Direct labels are "Hold " and the closing text; the caps' layout index must fall between
    // theirs.
    EXPECT_LT(row->indexOf(tip->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).first()), row->indexOf(caps.first()));
    EXPECT_LT(row->indexOf(caps.first()), row->indexOf(tip->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).last()));
}

}
