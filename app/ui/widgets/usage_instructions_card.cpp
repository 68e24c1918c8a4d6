/*
 * Builds a white rounded card with a soft shadow, holding seven numbered instruction rows and a
 * tip box. The constructor adds the rows in order, and buildInstructionStep makes each one: a
 * round number badge beside the translated text, with an optional widget under the text, such as
 * hotkey caps built from the stored preset. The tip turns a translated rich sentence into labels
 * and an inline caps widget in one horizontal row. Texts and preset are read once, at
 * construction.
 */
#include "app/ui/widgets/usage_instructions_card.h"

#include "app/i18n/current_translations.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QColor seedColor = QColor::fromRgba(0xFF61D7E2);
const QColor darkAmber = QColor::fromRgba(0xFFFF8F00);

// Makes a word-wrapping label of the given point size. The style sheet writes the colour with its
// alpha and clears background and border, so the label shows whatever lies behind it.
QLabel *textLabel(const QString &text, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(size);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name(QColor::HexArgb)));
    return label;
}

// A light-bulb outline: a round glass over a short screw base.
class LightBulb : public QWidget
{
public:
    explicit LightBulb(QWidget *parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(darkAmber, 1.5));
        painter.drawEllipse(QRectF(4, 1.5, 10, 10));
        painter.drawLine(QPointF(7, 13.5), QPointF(11, 13.5));
        painter.drawLine(QPointF(7.5, 16), QPointF(10.5, 16));
    }
};

}

UsageInstructionsCard::UsageInstructionsCard(HotkeyPreset preset, QWidget *parent)
    : QFrame(parent), m_preset(preset)
{
    setObjectName(QStringLiteral("usageCard"));
    // The selector targets this frame by object name, so the white background and rounding do not
    // cascade into the child rows and labels.
    setStyleSheet(QStringLiteral("#usageCard { background: white; border-radius: 12px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 40));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(buildInstructionStep(1, t.home.step1()));
    // Steps 2 and 4 show the preset's caps, and step 6 shows the fixed paste shortcut. They are
    // parented to the card here, and buildInstructionStep moves them into their row.
    column->addWidget(buildInstructionStep(2, t.home.step2(), buildHotkeyDisplay(this)));
    column->addWidget(buildInstructionStep(3, t.home.step3()));
    column->addWidget(buildInstructionStep(4, t.home.step4(), buildHotkeyDisplay(this)));
    column->addWidget(buildInstructionStep(5, t.home.step5()));
    column->addWidget(buildInstructionStep(
        6, t.home.step6(), new HotkeyDisplay(QString::fromLatin1(pasteShortcut), 24, 10, false, {}, {}, this)));
    column->addWidget(buildInstructionStep(7, t.home.step7(t.home.trayPositionTop())));
    column->addSpacing(8);
    column->addWidget(buildModeSwitchingTip());
}

HotkeyDisplay *UsageInstructionsCard::buildHotkeyDisplay(QWidget *parent, double fontSize, double keySize) const
{
    return HotkeyDisplay::fromPreset(m_preset, fontSize, keySize, false, {}, parent);
}

// A given below widget is reparented into the row and placed left-aligned under the text. The text
// column gets stretch 1, so it takes all the width the badge leaves.
QWidget *UsageInstructionsCard::buildInstructionStep(int number, const QString &text, QWidget *below)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("step%1").arg(number));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *badge = new QLabel(QString::number(number), row);
    badge->setObjectName(QStringLiteral("stepNumber"));
    // A 24×24 label with a 12 px border radius renders as a circle.
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    QFont badgeFont = badge->font();
    badgeFont.setPointSize(12);
    badgeFont.setBold(true);
    badge->setFont(badgeFont);
    badge->setStyleSheet(QStringLiteral("#stepNumber { background: %1; color: white; border-radius: 12px; }")
                             .arg(seedColor.name()));
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *label = textLabel(text, 13, QColor::fromRgbF(0, 0, 0, 0.87f), row);
    label->setObjectName(QStringLiteral("stepText"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texts->addWidget(label);
    if (below) {
        below->setParent(row);
        texts->addWidget(below, 0, Qt::AlignLeft);
    }
    layout->addLayout(texts, 1);
    return row;
}

QWidget *UsageInstructionsCard::buildModeSwitchingTip()
{
    auto *tip = new QFrame(this);
    tip->setObjectName(QStringLiteral("modeSwitchingTip"));
    tip->setStyleSheet(QStringLiteral("#modeSwitchingTip { background: #FFF8E1; border: 1px solid #FFCA28; border-radius: 8px; }"));
    auto *row = new QHBoxLayout(tip);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new LightBulb(tip), 0, Qt::AlignVCenter);

    HotkeyDisplay *caps = buildHotkeyDisplay(tip, 9, 22);
    // The caps widget enters the sentence as an inline span, with its key labels joined by '+' as
    // its plain-text form.
    const RichText sentence = t.home.modeSwitchingTipRich(InlineSpan{caps, caps->labels().join(QLatin1Char('+'))});
    // The last text takes the rest of the row, so it wraps only when the row is full.
    for (qsizetype i = 0; i < sentence.children.size(); ++i) {
        const RichText::Child &child = sentence.children[i];
        if (const auto *text = std::get_if<QString>(&child)) {
            const int stretch = i + 1 == sentence.children.size() ? 1 : 0;
            row->addWidget(textLabel(*text, 12, QColor::fromRgba(0xFF424242), tip), stretch);
        } else {
            // A non-text child is the span's widget, the caps built above; adding it to the row
            // moves it into the tip.
            row->addWidget(std::get<InlineSpan>(child).widget, 0, Qt::AlignVCenter);
        }
    }
    return tip;
}
