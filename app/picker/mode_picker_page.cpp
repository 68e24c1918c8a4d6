/*
 * Draws the mode picker window and turns its keys and clicks into calls on ModePickerPageState.
 * The page lays out a header with the title, a scroll area holding ModePickerRows, and a footer
 * with two key sentences above ModePickerCountdownBar. The rows and the bar paint straight from
 * the state each time they are drawn. The state's changed, countdownTicked, scrollToSelected and
 * shown signals drive repaints, scrolling and focus. The footer texts are rebuilt whole when the
 * language, the hotkey label or the width changes.
 */
#include "app/picker/mode_picker_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "app/i18n/translations.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor grey = QColor::fromRgba(0xFF757575);
const QColor lightGrey = QColor::fromRgba(0xFFE0E0E0);
const QColor textColor = QColor::fromRgba(0xFF212121);

// Each label gets its own point size, weight and colour; the style sheet also makes its background
// transparent.
QLabel *label(const QString &text, int pointSize, const QColor &color, QWidget *parent, bool semiBold = false)
{
    auto *made = new QLabel(text, parent);
    QFont font = made->font();
    font.setPointSize(pointSize);
    if (semiBold)
        font.setWeight(QFont::DemiBold);
    made->setFont(font);
    made->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return made;
}

// One line of the footer: the sentence's text runs around its key caps.
QWidget *sentenceRow(const RichText &sentence, QWidget *parent)
{
    // A stretch on both sides centres the sentence. Text pieces are trimmed, because the layout's
    // 4-point spacing already separates them, and blank pieces are dropped.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addStretch(1);
    for (const RichText::Child &child : sentence.children) {
        if (const auto *text = std::get_if<QString>(&child)) {
            if (!text->trimmed().isEmpty())
                layout->addWidget(label(text->trimmed(), 11, grey, row), 0, Qt::AlignVCenter);
        } else {
            // Every non-text child is taken as an InlineSpan. Its widget is re-parented into this
            // row, so it is destroyed with the row.
            QWidget *caps = std::get<InlineSpan>(child).widget;
            caps->setParent(row);
            layout->addWidget(caps, 0, Qt::AlignVCenter);
        }
    }
    layout->addStretch(1);
    return row;
}

// Long languages get a smaller type rather than a cut line: the window has a
// fixed width.
void shrinkToFit(QWidget *row, int available)
{
    // Direct children only, so labels inside the key caps keep their size.
    const QList<QLabel *> texts = row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    // Steps down one point per pass while the row is wider than available: the first pass sets 10
    // points and the last sets 7. After that the loop stops, even if the row is still too wide.
    for (int size = 11; size >= 8 && row->sizeHint().width() > available; --size) {
        for (QLabel *text : texts) {
            QFont font = text->font();
            font.setPointSize(size - 1);
            text->setFont(font);
        }
        // Invalidated so the next sizeHint measures the new fonts.
        row->layout()->invalidate();
    }
}

}

// The rows of the list, drawn in one widget: the selected one tinted, with a
// bar on its left and a check mark on its right.
class ModePickerRows : public QWidget
{
public:
    explicit ModePickerRows(ModePickerPageState *state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        // Takes no focus, so the keys stay with the page, which passes them to the state.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

    // The height follows the mode count at 40 per row, so 12 modes make 480 and the scroll area
    // scrolls once the rows outgrow it.
    QSize sizeHint() const override { return {300, int(m_state->modes().size()) * ModePickerPage::rowHeight}; }
    // The minimum height is the full list, so the resizable scroll area never squeezes the rows
    // below their height.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // The selected row gets a light purple fill, a 3-point bar at its left, a check mark at its
    // right and semibold purple text. The check mark takes 24 points off the text's width. Names
    // too long for their row end in an ellipsis.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QStringList &modes = m_state->modes();
        for (int i = 0; i < modes.size(); ++i) {
            const QRect row(0, i * ModePickerPage::rowHeight, width(), ModePickerPage::rowHeight);
            const bool selected = i == m_state->selectedIndex();
            QFont font = this->font();
            font.setPointSize(13);
            int right = row.right() - 16;
            if (selected) {
                QColor tint = ThemeColors::purple;
                tint.setAlphaF(0.08);
                painter.fillRect(row, tint);
                painter.fillRect(QRect(row.left(), row.top(), 3, row.height()), ThemeColors::purple);
                font.setWeight(QFont::DemiBold);
                drawCheckMark(painter, QRect(right - 16, row.center().y() - 8, 16, 16));
                right -= 24;
            }
            painter.setFont(font);
            painter.setPen(selected ? ThemeColors::purple : textColor);
            const QRect textRect(row.left() + 16, row.top() + 10, right - row.left() - 16, row.height() - 20);
            painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                             QFontMetrics(font).elidedText(modes.at(i), Qt::ElideRight, textRect.width()));
        }
    }

    // Rows have a fixed height, so the row is the click's y divided by 40; a click at y=95 hits
    // row 2. Clicks below the last row do nothing.
    void mousePressEvent(QMouseEvent *event) override
    {
        const int index = int(event->position().y()) / ModePickerPage::rowHeight;
        if (index >= 0 && index < m_state->modes().size())
            m_state->onModeTapped(index);
    }

private:
    // The three points are shares of the box, so the mark scales with the box it is given.
    static void drawCheckMark(QPainter &painter, const QRect &box)
    {
        QPainterPath path;
        path.moveTo(box.left() + box.width() * 0.15, box.top() + box.height() * 0.55);
        path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.8);
        path.lineTo(box.left() + box.width() * 0.88, box.top() + box.height() * 0.25);
        painter.setPen(QPen(ThemeColors::purple, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }

    ModePickerPageState *m_state;
};

// The countdown as a shrinking bar with rounded ends.
class ModePickerCountdownBar : public QWidget
{
public:
    explicit ModePickerCountdownBar(ModePickerPageState *state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        setFixedHeight(4);
    }

protected:
    // A grey track, then a purple part for the share of the countdown left, clamped to 0..1. For
    // example, 1.5 of 3.0 remaining on a 320-wide bar fills 160. A zero total draws only the
    // track.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lightGrey);
        painter.drawRoundedRect(rect(), 2, 2);
        const double total = m_state->countdownTotal();
        const double share = total > 0 ? std::clamp(m_state->countdownRemaining() / total, 0.0, 1.0) : 0.0;
        const int filled = int(width() * share);
        if (filled <= 0)
            return;
        painter.setBrush(ThemeColors::purple);
        painter.drawRoundedRect(QRect(0, 0, filled, height()), 2, 2);
    }

private:
    ModePickerPageState *m_state;
};

ModePickerPage::ModePickerPage(ModePickerPageState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    // The page owns the state from here on, so both are destroyed together; StrongFocus lets
    // keyPressEvent receive the keys.
    state->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 6, 16, 6);
    headerRow->setSpacing(8);
    auto *logo = new QLabel(header);
    logo->setPixmap(QIcon(QStringLiteral(":/assets/icon.svg")).pixmap(14, 14));
    headerRow->addWidget(logo);
    m_title = label(QString(), 14, textColor, header, true);
    headerRow->addWidget(m_title, 1);
    column->addWidget(header);
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(lightGrey.name()));
    column->addWidget(line);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_rows = new ModePickerRows(state, m_scroll);
    m_scroll->setWidget(m_rows);
    column->addWidget(m_scroll, 1);

    auto *footer = new QWidget(this);
    m_footerLayout = new QVBoxLayout(footer);
    m_footerLayout->setContentsMargins(10, 2, 10, 6);
    m_footerLayout->setSpacing(3);
    m_footerTexts = new QWidget(footer);
    m_footerLayout->addWidget(m_footerTexts);
    m_bar = new ModePickerCountdownBar(state, footer);
    m_footerLayout->addWidget(m_bar);
    column->addWidget(footer);

    // Built once now, and rebuilt later on a language, hotkey label or width change.
    buildTexts();
    // Each change resizes the rows to the new mode count and repaints them. The footer is rebuilt
    // only when the hotkey label differs, because rebuilding replaces its widgets.
    connect(state, &ModePickerPageState::changed, this, [this] {
        m_rows->updateGeometry();
        m_rows->adjustSize();
        m_rows->update();
        if (m_state->hotkeyDisplayName() != m_footerHotkey)
            buildTexts();
    });
    // A tick repaints only the bar.
    connect(state, &ModePickerPageState::countdownTicked, m_bar, qOverload<>(&QWidget::update));
    connect(state, &ModePickerPageState::scrollToSelected, this, &ModePickerPage::scrollToSelected);
    connect(state, &ModePickerPageState::shown, this, [this] {
        // Once the shown window is drawn.
        QTimer::singleShot(0, this, [this] {
            scrollToSelected();
            takeKeyboardFocus();
        });
    });
}

const TranslationKeys &ModePickerPage::texts() const
{
    if (m_provider)
        return m_provider->translations();
    return t;
}

// The provider is looked up on show rather than in the constructor. A failed lookup is silent and
// tried again on the next show. Once it is found, each language change rebuilds the texts.
void ModePickerPage::watchLanguage()
{
    if (m_provider)
        return;
    try {
        m_provider = &TranslationProvider::of(this);
    } catch (...) {
        return;
    }
    connect(m_provider, &TranslationProvider::translationsChanged, this, &ModePickerPage::buildTexts);
    buildTexts();
}

// Builds a new footer block and swaps it in for the old one, which is deleted. m_footerHotkey
// records the label it was built with, for the check on each change.
void ModePickerPage::buildTexts()
{
    m_title->setText(texts().modePicker.selectMode());
    m_footerHotkey = m_state->hotkeyDisplayName();
    auto *fresh = new QWidget(this);
    // The window's width is set by the main window; the texts fit into it.
    fresh->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *lines = new QVBoxLayout(fresh);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    // Made without a parent; sentenceRow re-parents each one into the row where its sentence
    // places it.
    auto *caps = new HotkeyDisplay(m_footerHotkey, 20, 9, false);
    const QString arrowKeys = QStringLiteral("↑+↓");
    auto *arrows = new HotkeyDisplay(arrowKeys, 18, 9, false);
    // The page's width less the footer margins; a 340-wide page leaves 320 for each row.
    const int available = width() - m_footerLayout->contentsMargins().left() - m_footerLayout->contentsMargins().right();
    for (QWidget *row : {sentenceRow(texts().modePicker.hotkeyToCycleRich(InlineSpan{caps, m_footerHotkey}), fresh),
                         sentenceRow(texts().modePicker.orArrowsRich(InlineSpan{arrows, arrowKeys}), fresh)}) {
        shrinkToFit(row, available);
        lines->addWidget(row);
    }
    // Replaced in the layout before deletion, so the new block takes the old one's place above the
    // bar.
    m_footerLayout->replaceWidget(m_footerTexts, fresh);
    delete m_footerTexts;
    m_footerTexts = fresh;
}

void ModePickerPage::keyPressEvent(QKeyEvent *event)
{
    // Keys the state uses are accepted here; the rest go on to QWidget.
    if (m_state && m_state->handleKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModePickerPage::showEvent(QShowEvent *event)
{
    watchLanguage();
    QWidget::showEvent(event);
}

void ModePickerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width decides whether the sentences fit, so height changes rebuild nothing.
    if (event->oldSize().width() != width())
        buildTexts();
}

void ModePickerPage::paintEvent(QPaintEvent *)
{
    // The page paints its own white background, since autoFillBackground is off.
    QPainter(this).fillRect(rect(), Qt::white);
}

// Scrolls only when the list overflows and the selected row is not wholly in view, then animates
// to centre that row within the scroll range. For example, row 7 in a 200-high viewport has its
// top at 280, giving a target of 280-100+20 = 200.
void ModePickerPage::scrollToSelected()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (!bar || bar->maximum() <= bar->minimum())
        return;
    const int top = int(m_state->selectedIndex()) * rowHeight;
    const int visible = m_scroll->viewport()->height();
    if (top >= bar->value() && top + rowHeight <= bar->value() + visible)
        return;
    const int target = std::clamp(top - visible / 2 + rowHeight / 2, bar->minimum(), bar->maximum());
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ModePickerPage::takeKeyboardFocus()
{
    // The window is activated before focus is set, so the keys come to this page rather than to
    // the application active before.
    clearFocus();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}
