/*
 * Builds the labelled keyboard SVG. loadResources parses the layout file into key labels.
 * enrichSvgWithKeyLabels then walks the drawing's keycap groups in order and pairs the n-th group
 * with the n-th label. It tags each group with a data-key attribute, recolours the group when
 * highlightedKeys names it and adds a centred text element. The Linux subclass supplies those key
 * names from the preset's modifiers.
 */
#include "app/ui/widgets/keyboard/keyboard_visualizer_state.h"

#include "platform/exception.h"
#include "platform/log.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString readAsset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Unable to load asset: ") + path);
    return QString::fromUtf8(file.readAll());
}

double boxNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The pattern allows any run of digits and dots, so "1.2.3" can match and still fail here.
    if (!ok)
        throw Exception(QStringLiteral("Invalid double: ") + text);
    return value;
}

// Shortest exact form; a whole number keeps one decimal place ("25.0").
QString coordinate(double value)
{
    // 25 becomes "25.0" and 12.5 stays "12.5".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString cleanLabel(const QString &raw)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    // Only the last line counts, with tags removed and then trimmed: "Num\n<b>Lock</b> " gives
    // "Lock". A label without a line break is kept whole.
    QString label = raw.mid(raw.lastIndexOf(QLatin1Char('\n')) + 1);
    label.remove(markup);
    return label.trimmed();
}

QString recoloured(QString group)
{
    static const QRegularExpression outer(QStringLiteral("<rect([^>]*)fill=\"#cccccc\"([^>]*)>"));
    static const QRegularExpression inner(QStringLiteral("<rect([^>]*)fill=\"#fcfcfc\"([^>]*)>"));
    // The \1 and \2 groups keep the rect's other attributes, so only the fill changes.
    const QString replacement = QStringLiteral("<rect\\1fill=\"%1\"\\2>")
                                    .arg(QLatin1String(KeyboardVisualizerBaseState::highlightColor));
    group.replace(outer, replacement);
    group.replace(inner, replacement);
    return group;
}

}

KeyboardVisualizerBaseState::KeyboardVisualizerBaseState(HotkeyPreset preset, QString layoutPath, QString drawingPath)
    : m_preset(preset), m_layoutPath(std::move(layoutPath)), m_drawingPath(std::move(drawingPath))
{
}

void KeyboardVisualizerBaseState::setPreset(HotkeyPreset preset)
{
    // The asset paths do not depend on the preset, but the highlighted keys do, so a new preset
    // rebuilds the drawing.
    if (preset == m_preset)
        return;
    m_preset = preset;
    loadResources();
}

void KeyboardVisualizerBaseState::loadResources()
{
    try {
        KeyboardLayoutModel model;
        model.parseLayout(readAsset(m_layoutPath));
        // The new model must be in place before enriching, which reads layoutModel. If enriching
        // fails, the previous model is restored so the model and drawing still match.
        const KeyboardLayoutModel previous = std::exchange(layoutModel, model);
        try {
            QString svg = enrichSvgWithKeyLabels(readAsset(m_drawingPath));
            enrichedSvg = std::move(svg);
        } catch (...) {
            layoutModel = previous;
            throw;
        }
        // Set only when both steps succeed. A failure leaves isLoaded and enrichedSvg as they
        // were.
        isLoaded = true;
    } catch (const std::exception &error) {
        platform::debugLog(QStringLiteral("Error loading keyboard resources: ") + exceptionText(error));
    }
}

QString KeyboardVisualizerBaseState::enrichSvgWithKeyLabels(const QString &svg) const
{
    static const QRegularExpression boxPattern(
        QStringLiteral(R"re(<rect x="([\d.]+)" y="([\d.]+)"\s+width="([\d.]+)" height="([\d.]+)")re"));
    const QString marker = QLatin1String(keycapMarker);
    const QStringList pieces = svg.split(marker);
    // No marker means no keycaps, so the drawing is returned unchanged.
    if (pieces.size() == 1) {
        platform::debugLog(QStringLiteral("Warning: No keycap groups found"));
        return svg;
    }

    const QStringList highlighted = highlightedKeys();
    QString out = pieces.first();
    qsizetype labelIndex = 0;
    for (qsizetype p = 1; p < pieces.size(); ++p) {
        const QString &piece = pieces[p];
        const qsizetype groupEnd = piece.indexOf(QLatin1String("</g>"));
        // A piece without a closing group tag is copied unchanged and uses no label.
        if (groupEnd < 0) {
            out += marker + piece;
            continue;
        }
        const QString group = piece.left(groupEnd + 4);
        const QString tail = piece.mid(groupEnd + 4);
        const QRegularExpressionMatch box = labelIndex < layoutModel.keys.size()
                                                ? boxPattern.match(group)
                                                : QRegularExpressionMatch();
        // A group with no matching box is copied unchanged but still uses up a label, so later
        // groups stay paired with their own labels. Once labels run out, every later group is
        // copied unchanged.
        if (!box.hasMatch()) {
            out += marker + piece;
            ++labelIndex;
            continue;
        }

        const QString &raw = layoutModel.keys[labelIndex].label;
        const double x = boxNumber(box.captured(1));
        const double y = boxNumber(box.captured(2));
        const double width = boxNumber(box.captured(3));
        const double height = boxNumber(box.captured(4));
        const QString clean = cleanLabel(raw);
        const QString shown = QString(clean).remove(QStringLiteral("_right"));
        // The match is exact, against the raw label or the cleaned one. "_right" is dropped only
        // from the shown text.
        const bool highlight = highlighted.contains(raw) || highlighted.contains(clean);

        // The piece begins with the rest of the opening tag, so its first '>' closes that tag. The
        // content is what lies between that '>' and "</g>".
        const qsizetype tagEnd = piece.indexOf(QLatin1Char('>'));
        const QString content = group.mid(tagEnd + 1, group.size() - 4 - (tagEnd + 1));
        // The text goes at the box centre, 3 units lower: a box at x 10, y 20, width 30, height 20
        // gives x "25.0", y "33.0".
        out += marker + QStringLiteral(" data-key='") + escapeXml(shown) + QLatin1Char('\'') + piece.left(tagEnd + 1)
               + (highlight ? recoloured(content) : content) + QStringLiteral("\n  <text x=\"") + coordinate(x + width / 2)
               + QStringLiteral("\" y=\"") + coordinate(y + height / 2 + 3)
               + QStringLiteral("\" font-family=\"Arial, sans-serif\" font-size=\"")
               + (shouldUseSmallerFont(shown) ? QStringLiteral("8") : QStringLiteral("10"))
               + QStringLiteral("\" fill=\"#333\" text-anchor=\"middle\">") + shown + QStringLiteral("</text>\n</g>")
               + tail;
        ++labelIndex;
    }
    return out;
}

QString KeyboardVisualizerBaseState::escapeXml(const QString &text)
{
    // '&' goes first so the entities added after it are not escaped again.
    return QString(text)
        .replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('\''), QStringLiteral("&apos;"));
}

bool KeyboardVisualizerBaseState::shouldUseSmallerFont(const QString &label)
{
    // Small font for more than five characters, or for a modifier word anywhere in the label:
    // "Insert" and "Ctrl" are small, "Alt" is not.
    if (label.size() > 5)
        return true;
    const QString lower = label.toLower();
    for (const char *word : {"control", "option", "command", "ctrl", "shift", "delete", "return", "caps", "tab"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

KeyboardVisualizerLinuxState::KeyboardVisualizerLinuxState(HotkeyPreset preset, QString layoutPath, QString drawingPath)
    : KeyboardVisualizerBaseState(preset, std::move(layoutPath), std::move(drawingPath))
{
}

QStringList KeyboardVisualizerLinuxState::highlightedKeys() const
{
    const std::optional<HotkeyConfig> config = constants::getHotkeyConfig(preset());
    // A preset with no configuration highlights nothing.
    if (!config)
        return {};
    QStringList keys;
    for (const QString &modifier : config->modifiers) {
        const QString name = modifier.toLower();
        if (name == QLatin1String("control"))
            keys.append(QStringLiteral("ctrl"));
        else if (name == QLatin1String("shift"))
            keys.append(QStringLiteral("shift"));
        else if (name == QLatin1String("alt") || name == QLatin1String("option"))
            keys.append(QStringLiteral("alt"));
        else if (name == QLatin1String("meta") || name == QLatin1String("command") || name == QLatin1String("fn")
                 || name == QLatin1String("function"))
            keys.append(QStringLiteral("super"));
    }
    // Modifier names other than those above are dropped. Esc is added when the preset's key is the
    // escape key.
    if (config->keyCode == constants::escapeKeyCode && !keys.contains(QStringLiteral("esc")))
        keys.append(QStringLiteral("esc"));
    return keys;
}
