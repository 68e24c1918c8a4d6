/*
 * Tests the keyboard picture and the hotkey caption widget. KeyboardLayoutModel turns layout JSON
 * into key labels. The visualizer state pairs those labels with the keycap groups of an SVG
 * drawing, adds a data-key attribute and a text label to each group, and recolours the preset's
 * keys. The helpers build a tiny drawing and layout, and KeyboardAssets writes them to a temporary
 * folder. Each state test builds a state on those paths, calls loadResources, then splits
 * enrichedSvg at the keycap marker to check each group. Files can be rewritten under an existing
 * state, and the next loadResources reads the new contents.
 */
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "app/ui/widgets/keyboard/keyboard_layout_model.h"
#include "app/ui/widgets/keyboard/keyboard_visualizer.h"
#include "app/ui/widgets/keyboard/keyboard_visualizer_state.h"
#include "platform/exception.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds one keycap group with two rects: the outer box with the given geometry and the grey fill,
// and a fixed inner rect with a lighter fill. Tests can then check that highlighting recolours
// both and that plain caps keep both. Width defaults to 30 and height to 40.
QString cap(const QString &x, const QString &y, const QString &width = QStringLiteral("30"),
            const QString &height = QStringLiteral("40"))
{
    // The outer rect lists x, y, width and height in that order; the noBox cap in
    // PairsLabelsWithCapsByPosition shows that another order is not read as a box.
    return QStringLiteral("<g class='  keycap' id='k'>\n<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                          "fill=\"#cccccc\"/>\n<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" fill=\"#fcfcfc\"/>\n</g>\n")
        .arg(x, y, width, height);
}

// With no separators between the caps, the enriched output begins with "<svg>\n" and then the
// first group.
QString drawing(const QStringList &caps)
{
    return QStringLiteral("<svg>\n") + caps.join(QString()) + QStringLiteral("</svg>\n");
}

// Produces a one-row layout: a metadata object first, then a row of quoted labels. Only newlines
// are escaped, as the JSON sequence \n, so a label must not contain a double quote or a backslash.
QString layout(const QStringList &labels)
{
    QStringList quoted;
    for (const QString &label : labels)
        quoted.append(QLatin1Char('"') + QString(label).replace(QLatin1String("\n"), QLatin1String("\\n")) + QLatin1Char('"'));
    return QStringLiteral("[{\"name\": \"test\"}, [") + quoted.join(QLatin1Char(',')) + QStringLiteral("]]");
}

// Test assets in a folder of their own; the state reads them like the bundled ones.
class KeyboardAssets
{
public:
    // Writes both files at construction, so the paths already hold content before any state is
    // built on them.
    KeyboardAssets(const QString &layoutText, const QString &svgText) { write(layoutText, svgText); }

    // Overwrites both files in place; tests call it again to change what an existing state reads
    // on its next loadResources.
    void write(const QString &layoutText, const QString &svgText)
    {
        writeFile(layoutPath(), layoutText);
        writeFile(drawingPath(), svgText);
    }
    QString layoutPath() const { return m_dir.filePath(QStringLiteral("layout.json")); }
    QString drawingPath() const { return m_dir.filePath(QStringLiteral("drawing.svg")); }

private:
    // ASSERT_TRUE in a void helper only returns from writeFile when the open fails; the calling
    // test records the failure and keeps running.
    static void writeFile(const QString &path, const QString &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // QTemporaryDir deletes the folder and its files when the object is destroyed, so each test's
    // assets disappear with it.
    QTemporaryDir m_dir;
};

// Splits at the keycap marker and drops the text before the first cap. Element i is the text that
// followed the i-th marker, so it starts with whatever the state inserted there, for example "
// data-key='super'". Tests that check an untouched group put the marker back in front of it.
QStringList groupsOf(const QString &svg)
{
    QStringList groups = svg.split(QLatin1String(KeyboardVisualizerBaseState::keycapMarker));
    groups.removeFirst();
    return groups;
}

// Labels come out in file order across rows. The leading metadata object, geometry objects such as
// {"x": 1, "w": 1.5}, null and bare numbers are all skipped, and "<br>" is kept as written.
TEST(KeyboardLayoutModel, ReadsLabelsInOrderSkippingMetadataAndGeometry)
{
    KeyboardLayoutModel model;
    model.parseLayout(QStringLiteral(R"([{"name": "pc"}, ["esc", {"x": 1, "w": 1.5}, "f1"], [null, 3, "a<br>b"]])"));
    QStringList labels;
    for (const KeyData &key : model.keys)
        labels.append(key.label);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("esc"), QStringLiteral("f1"), QStringLiteral("a<br>b")}));
}

TEST(KeyboardLayoutModel, RejectsMalformedLayouts)
{
    // Each text must throw an Exception whose message contains the listed phrase. A top-level
    // object or string is an unknown format, and a non-list item after a row is reported as a row.
    // Truncated JSON surfaces as a FormatException.
    const struct
    {
        const char *text;
        const char *failure;
    } cases[] = {
        {R"({"name": "pc"})", "Unknown keyboard layout format"},
        {R"("esc")", "Unknown keyboard layout format"},
        {R"([["esc"], "f1"])", "Keyboard row is not a list"},
        {R"([["esc", {"w": "wide"}]])", "Geometry value \"w\" is not a number"},
        {R"([["esc")", "FormatException"},
    };
    for (const auto &c : cases) {
        KeyboardLayoutModel model;
        try {
            model.parseLayout(QString::fromUtf8(c.text));
            // Reached only when parseLayout returned without throwing.
            ADD_FAILURE() << c.text;
        } catch (const Exception &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.failure))) << c.text << error.what();
        }
    }
}

// On the PC layout the "fn" part of a preset becomes super and "option" becomes alt. altZ
// highlights no key at all.
TEST(KeyboardVisualizerState, HighlightsThePresetsKeysOnAPcKeyboard)
{
    const struct
    {
        HotkeyPreset preset;
        QStringList keys;
    } cases[] = {
        {HotkeyPreset::fnCtrl, {QStringLiteral("super"), QStringLiteral("ctrl")}},
        {HotkeyPreset::ctrlOption, {QStringLiteral("ctrl"), QStringLiteral("alt")}},
        {HotkeyPreset::fnShift, {QStringLiteral("super"), QStringLiteral("shift")}},
        {HotkeyPreset::fnEscape, {QStringLiteral("super"), QStringLiteral("esc")}},
        {HotkeyPreset::ctrlEscape, {QStringLiteral("ctrl"), QStringLiteral("esc")}},
        {HotkeyPreset::altZ, {}},
    };
    // The preset's name goes into the failure message to identify the row.
    for (const auto &c : cases)
        EXPECT_EQ(KeyboardVisualizerLinuxState(c.preset).highlightedKeys(), c.keys) << constants::hotkeyPresetName(c.preset).toStdString();
}

// Six labels over six caps with fnEscape, so super and esc are highlighted. The other four check
// shorter fonts, side suffixes, multi-line labels, escaping and markup.
TEST(KeyboardVisualizerState, LabelsEachCapAndRecoloursOnlyTheHotkeysKeys)
{
    KeyboardAssets assets(layout({QStringLiteral("super"), QStringLiteral("esc"), QStringLiteral("ctrl"),
                                  QStringLiteral("shift_right"), QStringLiteral("top\nR&D's"), QStringLiteral("<b></b>")}),
                          drawing({cap("10", "20"), cap("50", "20", "40.5"), cap("0", "0"), cap("0", "0"),
                                   cap("0", "0"), cap("0", "0")}));
    KeyboardVisualizerLinuxState state(HotkeyPreset::fnEscape, assets.layoutPath(), assets.drawingPath());
    state.loadResources();
    ASSERT_TRUE(state.isLoaded);
    ASSERT_TRUE(state.enrichedSvg);
    // data-key is inserted right after the class attribute and before id, and the class value
    // keeps its leading spaces.
    EXPECT_TRUE(state.enrichedSvg->startsWith(QStringLiteral("<svg>\n<g class='  keycap' data-key='super' id='k'>")));
    const QStringList groups = groupsOf(*state.enrichedSvg);
    ASSERT_EQ(groups.size(), 6);

    // Worked example: the cap at x 10 with width 30 centres its text at 10 + 30/2 = 25.0, and y 20
    // with height 40 gives 43.0. "super" keeps font size 10.
    EXPECT_TRUE(groups[0].contains(QStringLiteral(
        "<text x=\"25.0\" y=\"43.0\" font-family=\"Arial, sans-serif\" font-size=\"10\" fill=\"#333\" "
        "text-anchor=\"middle\">super</text>\n</g>\n")));
    // The second cap, at x 50 with width 40.5, centres at 50 + 40.5/2 = 70.25, so fractional
    // widths are kept.
    EXPECT_TRUE(groups[1].contains(QStringLiteral("<text x=\"70.25\" y=\"43.0\"")));
    for (int highlighted : {0, 1}) {
        // Both rects of a highlighted cap take the highlight colour (hence the count of 2), and
        // the grey fill is gone.
        EXPECT_EQ(groups[highlighted].count(QStringLiteral("fill=\"#D67DFF\"")), 2);
        EXPECT_FALSE(groups[highlighted].contains(QStringLiteral("#cccccc")));
    }
    // The four caps that are not in the preset keep both of their original fills.
    for (int plain : {2, 3, 4, 5}) {
        EXPECT_FALSE(groups[plain].contains(QStringLiteral("#D67DFF")));
        EXPECT_TRUE(groups[plain].contains(QStringLiteral("fill=\"#cccccc\"")));
        EXPECT_TRUE(groups[plain].contains(QStringLiteral("fill=\"#fcfcfc\"")));
    }
    // "ctrl" is one of the labels shouldUseSmallerFont picks, so it gets size 8 instead of 10.
    EXPECT_TRUE(groups[2].contains(QStringLiteral("font-size=\"8\" fill=\"#333\" text-anchor=\"middle\">ctrl<")));
    // The label "shift_right" becomes key "shift" in both the attribute and the text, so the side
    // suffix is dropped.
    EXPECT_TRUE(groups[3].startsWith(QStringLiteral(" data-key='shift'")));
    EXPECT_TRUE(groups[3].contains(QStringLiteral("font-size=\"8\" fill=\"#333\" text-anchor=\"middle\">shift<")));
    // Only the last line of the multi-line label "top\nR&D's" is used, and the attribute value is
    // escaped with escapeXml.
    EXPECT_TRUE(groups[4].startsWith(QStringLiteral(" data-key='R&amp;D&apos;s'")));
    EXPECT_TRUE(groups[4].contains(QStringLiteral("text-anchor=\"middle\">R&D's</text>")));
    // The label "<b></b>" ends up as an empty key and an empty text, so tags are stripped from
    // labels.
    EXPECT_TRUE(groups[5].startsWith(QStringLiteral(" data-key=''")));
    EXPECT_TRUE(groups[5].contains(QStringLiteral("text-anchor=\"middle\"></text>")));
}

// Labels are matched to keycap groups one by one in document order, and these four cases cover
// counts that differ and groups that cannot take a label.
TEST(KeyboardVisualizerState, PairsLabelsWithCapsByPosition)
{
    // The rect lists width and height before x and y, so no box is found. The group stays as
    // written but still uses up its label.
    const QString noBox = QStringLiteral("<g class='  keycap'><rect width=\"1\" height=\"1\" x=\"0\" y=\"0\"/></g>\n");
    // The group has no closing tag. It is left alone and does not use up a label, so its label
    // goes to the next group.
    const QString unclosed = QStringLiteral("<g class='  keycap'><rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>\n");
    const QStringList five{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")};
    // A surplus label is dropped, and a surplus cap stays as written.
    const struct
    {
        const char *name;
        QStringList labels;
        QStringList caps;
        QStringList expectedKeys; // data-key per group, "-" for a group left as in the file
    } cases[] = {
        {"surplus labels", five, {cap("0", "0"), cap("0", "0"), cap("0", "0")}, {"a", "b", "c"}},
        {"surplus caps", {"a", "b", "c"}, {cap("0", "0"), cap("0", "0"), cap("0", "0"), cap("1", "0"), cap("2", "0")},
         {"a", "b", "c", "-", "-"}},
        {"cap without a box uses up its label", five, {cap("0", "0"), noBox, cap("0", "0")}, {"a", "-", "c"}},
        {"unclosed cap takes no label", five, {unclosed, cap("0", "0"), cap("0", "0")}, {"-", "a", "b"}},
    };
    for (const auto &c : cases) {
        KeyboardAssets assets(layout(c.labels), drawing(c.caps));
        KeyboardVisualizerLinuxState state(HotkeyPreset::fnCtrl, assets.layoutPath(), assets.drawingPath());
        state.loadResources();
        ASSERT_TRUE(state.enrichedSvg) << c.name;
        const QStringList groups = groupsOf(*state.enrichedSvg);
        ASSERT_EQ(groups.size(), c.expectedKeys.size()) << c.name;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            // An untouched group, with the marker put back, must start with the cap exactly as
            // generated and must carry no data-key.
            if (c.expectedKeys[i] == QLatin1String("-"))
                EXPECT_TRUE((QLatin1String(KeyboardVisualizerBaseState::keycapMarker) + groups[i]).startsWith(c.caps[i])
                            && !groups[i].contains(QStringLiteral("data-key")))
                    << c.name << i;
            else
                EXPECT_TRUE(groups[i].startsWith(QStringLiteral(" data-key='%1'").arg(c.expectedKeys[i]))) << c.name << i;
        }
    }
}

// A failed load discards nothing. Before any good load, isLoaded and enrichedSvg stay empty. After
// a good load, broken layouts leave the earlier SVG and key list in place.
TEST(KeyboardVisualizerState, FailedLoadKeepsWhatTheStateHad)
{
    KeyboardAssets assets(layout({QStringLiteral("esc")}), drawing({cap("0", "0")}));
    KeyboardVisualizerLinuxState state(HotkeyPreset::fnEscape, assets.layoutPath(), assets.drawingPath());

    // The state already exists, so loadResources reads this rewritten drawing; "1.2.3" is not a
    // number, so the load fails.
    assets.write(layout({QStringLiteral("esc")}), drawing({cap("1.2.3", "0")}));
    state.loadResources();
    EXPECT_FALSE(state.isLoaded);
    EXPECT_FALSE(state.enrichedSvg);

    assets.write(layout({QStringLiteral("esc")}), drawing({cap("0", "0")}));
    state.loadResources();
    ASSERT_TRUE(state.enrichedSvg);
    const QString shown = *state.enrichedSvg;

    // "{}" is an unknown layout format and [["a"], 1] has a row that is not a list, so parseLayout
    // throws for both.
    for (const QString &brokenLayout : {QStringLiteral("{}"), QStringLiteral("[[\"a\"], 1]")}) {
        assets.write(brokenLayout, drawing({cap("0", "0")}));
        state.loadResources();
        EXPECT_TRUE(state.isLoaded);
        EXPECT_EQ(*state.enrichedSvg, shown);
        // The key count is still 1 (the earlier "esc"), so a failing parse does not leave a partly
        // filled model behind.
        EXPECT_EQ(state.layoutModel.keys.size(), 1);
    }
}

TEST(KeyboardVisualizerState, DrawingWithoutCapsIsShownUnchanged)
{
    // The group's class lacks the leading spaces that cap() writes, so it does not count as a cap
    // and the drawing comes back exactly as read.
    KeyboardAssets assets(layout({QStringLiteral("esc")}), QStringLiteral("<svg><g class='keycap'></g></svg>"));
    KeyboardVisualizerLinuxState state(HotkeyPreset::fnEscape, assets.layoutPath(), assets.drawingPath());
    state.loadResources();
    EXPECT_EQ(state.enrichedSvg, QStringLiteral("<svg><g class='keycap'></g></svg>"));
}

TEST(KeyboardVisualizer, BundledKeyboardFollowsThePreset)
{
    // Built without asset paths, the widget shows the bundled drawing; the key count must equal
    // the number of cap groups found in it.
    KeyboardVisualizer picture(nullptr, HotkeyPreset::fnCtrl);
    ASSERT_TRUE(picture.state().enrichedSvg);
    // A key counts as highlighted when its group starts with its data-key and holds the highlight
    // colour anywhere.
    const auto highlighted = [&picture](const QString &key) {
        for (const QString &group : groupsOf(*picture.state().enrichedSvg)) {
            if (group.startsWith(QStringLiteral(" data-key='%1'").arg(key)) && group.contains(QStringLiteral("#D67DFF")))
                return true;
        }
        return false;
    };
    EXPECT_EQ(picture.state().layoutModel.keys.size(), groupsOf(*picture.state().enrichedSvg).size());
    EXPECT_TRUE(highlighted(QStringLiteral("super")));
    EXPECT_TRUE(highlighted(QStringLiteral("ctrl")));
    EXPECT_FALSE(highlighted(QStringLiteral("alt")));

    // setPreset takes the preset's name as text and rebuilds the picture, so the highlighted keys
    // follow at once.
    picture.setPreset(QStringLiteral("ctrlOption"));
    EXPECT_FALSE(highlighted(QStringLiteral("super")));
    EXPECT_TRUE(highlighted(QStringLiteral("ctrl")));
    EXPECT_TRUE(highlighted(QStringLiteral("alt")));
    EXPECT_EQ(picture.state().preset(), HotkeyPreset::ctrlOption);

    // An unknown name does not keep ctrlOption: the preset falls back to fnCtrl.
    picture.setPreset(QStringLiteral("noSuchPreset"));
    EXPECT_EQ(picture.state().preset(), HotkeyPreset::fnCtrl);
}

TEST(KeyboardVisualizerState, FontSizeAndEscaping)
{
    // escapeXml replaces all five XML special characters.
    EXPECT_EQ(KeyboardVisualizerBaseState::escapeXml(QStringLiteral("a&<>\"'")),
              QStringLiteral("a&amp;&lt;&gt;&quot;&apos;"));
    const struct
    {
        const char *label;
        bool smaller;
    } cases[] = {{"esc", false}, {"super", false}, {"shift", true}, {"Ctrl", true}, {"tab", true},
                 {"backspace", true}, {"caps", true}, {"f12", false}};
    // The shorter font is chosen for shift, Ctrl, tab, backspace and caps, and the normal size
    // stays for esc, super and f12.
    for (const auto &c : cases)
        EXPECT_EQ(KeyboardVisualizerBaseState::shouldUseSmallerFont(QString::fromUtf8(c.label)), c.smaller) << c.label;
}

// The text is split at '+' and each part is trimmed; multibyte arrows stay whole caps.
TEST(HotkeyDisplay, SplitsTheTextIntoCaps)
{
    const struct
    {
        const char *text;
        QStringList caps;
    } cases[] = {
        {"Fn+Control", {"Fn", "Control"}},
        {"Ctrl+V", {"Ctrl", "V"}},
        {"↑+↓", {"↑", "↓"}},
        {" Super +  Ctrl ", {"Super", "Ctrl"}},
        {"Esc", {"Esc"}},
    };
    for (const auto &c : cases) {
        HotkeyDisplay display(QString::fromUtf8(c.text), 32, 12, false);
        EXPECT_EQ(display.labels(), c.caps) << c.text;
        QStringList shown;
        // Caps are the QLabel children named "keyCap", in display order.
        for (QLabel *label : display.findChildren<QLabel *>(QStringLiteral("keyCap")))
            shown.append(label->text());
        EXPECT_EQ(shown, c.caps) << c.text;
        // There is one extra label between each pair of caps, so n caps give 2n - 1 labels:
        // Super+Ctrl gives 3.
        EXPECT_EQ(display.findChildren<QLabel *>().size(), 2 * c.caps.size() - 1) << c.text;
    }
    // altZ gives the same text as fnCtrl.
    EXPECT_EQ(HotkeyDisplay::presetText(HotkeyPreset::fnCtrl), QStringLiteral("Super+Ctrl"));
    EXPECT_EQ(HotkeyDisplay::presetText(HotkeyPreset::ctrlEscape), QStringLiteral("Ctrl+Esc"));
    EXPECT_EQ(HotkeyDisplay::presetText(HotkeyPreset::altZ), QStringLiteral("Super+Ctrl"));
}

// A tap runs the given action whatever clickable says. Without an action, a clickable display
// emits hotkeyPageRequested, and an inert one does nothing.
TEST(HotkeyDisplay, TapRunsItsOwnActionOrAsksForTheHotkeyPage)
{
    const struct
    {
        const char *name;
        bool clickable;
        bool withAction;
        int actions;
        int pageRequests;
    } cases[] = {
        {"inert", false, false, 0, 0},
        {"clickable", true, false, 0, 1},
        {"clickable with action", true, true, 1, 0},
        {"action only", false, true, 1, 0},
    };
    for (const auto &c : cases) {
        int actions = 0;
        HotkeyDisplay display(QStringLiteral("Super+Ctrl"), 32, 12, c.clickable,
                              c.withAction ? std::function<void()>([&actions] { ++actions; }) : std::function<void()>());
        // The widget must be shown for the simulated click to reach the cap.
        display.show();
        QSignalSpy pageRequests(&display, &HotkeyDisplay::hotkeyPageRequested);
        QTest::mouseClick(display.findChild<QLabel *>(QStringLiteral("keyCap")), Qt::LeftButton);
        EXPECT_EQ(actions, c.actions) << c.name;
        EXPECT_EQ(pageRequests.size(), c.pageRequests) << c.name;
        // The pointing-hand cursor appears exactly when a tap does something.
        EXPECT_EQ(display.cursor().shape(), c.actions + c.pageRequests ? Qt::PointingHandCursor : Qt::ArrowCursor) << c.name;
    }
}

}
