/*
 * Builds the shared pieces of the settings pages: scroll columns, labels in three sizes, cards, a
 * timed notice, an animated scroll and a layout clear. The out-parameters of scrollColumn,
 * columnContent and card hand back the layout the caller fills, and scrollColumn is simply
 * scrollArea plus columnContent. showNotice parents a label to the page, places it once, then
 * attaches a NoticePlacement that places it again whenever the page or footer is resized, moved,
 * shown or hidden. The placement is a child of the notice, so the timer that deletes the notice
 * also removes the placement and its event filters.
 */
#include "app/settings/pages/page_parts.h"

#include "app/ui/theme.h"
#include "app/ui/widgets/busy_ring.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace page_parts {

QWidget *spinner(QWidget *parent)
{
    // The holder's layout centres the ring in whatever space the holder is given.
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->addWidget(new BusyRing(32, 3, ThemeColors::purple, holder), 0, Qt::AlignCenter);
    return holder;
}

QScrollArea *scrollColumn(QWidget *parent, QVBoxLayout **column)
{
    QScrollArea *scroll = scrollArea(parent);
    scroll->setWidget(columnContent(column));
    return scroll;
}

QScrollArea *scrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The bar is always shown, so the width left to the column stays the same whether or not the
    // content overflows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QWidget *columnContent(QVBoxLayout **column)
{
    // Created without a parent: QScrollArea::setWidget takes ownership of it, so a caller swapping
    // columns must hand the new one to setWidget as well.
    auto *inner = new QWidget;
    *column = new QVBoxLayout(inner);
    (*column)->setContentsMargins(24, 24, 24, 24);
    (*column)->setSpacing(16);
    return inner;
}

namespace {

// Shared by title, heading and hint: it copies the label's default font, changes only size and
// weight, and turns on word wrap.
QLabel *label(QWidget *parent, int pointSize, bool bold)
{
    auto *text = new QLabel(parent);
    QFont font = text->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    text->setFont(font);
    text->setWordWrap(true);
    return text;
}

}

QLabel *title(QWidget *parent)
{
    return label(parent, 16, true);
}

QLabel *heading(QWidget *parent)
{
    return label(parent, 12, true);
}

QLabel *hint(QWidget *parent)
{
    QLabel *text = label(parent, 9, false);
    text->setStyleSheet(QStringLiteral("color: #757575;"));
    return text;
}

QFrame *card(QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("settingsCard"));
    frame->setStyleSheet(QStringLiteral(
        "QFrame#settingsCard { background: white; border: 1px solid #e0e0e0; border-radius: 12px; }"));
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(16, 16, 16, 16);
    (*layout)->setSpacing(8);
    return frame;
}

namespace {

void placeNotice(QLabel *notice, const QWidget *page, const QWidget *footer)
{
    // Width is the page width minus 32, capped at 560 and floored at 200. For example, a 400-pixel
    // page gives 368, a 1000-pixel page gives 560, and a 150-pixel page gives 200.
    notice->setFixedWidth(qMax(qMin(page->width() - 32, 560), 200));
    // Run after the width is fixed, so the height fits the wrapped text.
    notice->adjustSize();
    // The bottom edge sits 8 pixels above the footer's top when a visible footer is given,
    // otherwise 16 pixels above the page's bottom. The notice is centred horizontally.
    const int bottom = footer && footer->isVisible() ? footer->mapTo(page, QPoint(0, 0)).y() - 8
                                                    : page->height() - 16;
    notice->move((page->width() - notice->width()) / 2, bottom - notice->height());
}

// Keeps a notice at the foot of its page when the page changes size, as the
// main window does when it turns from the settings to the login screen, and
// above the footer wherever the page's layout moves it.
class NoticePlacement final : public QObject
{
public:
    NoticePlacement(QLabel *notice, QWidget *page, QWidget *footer)
        : QObject(notice), m_notice(notice), m_page(page), m_footer(footer)
    {
        page->installEventFilter(this);
        if (footer)
            footer->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            placeNotice(m_notice, m_page, m_footer);
            break;
        default:
            break;
        }
        // Returning false lets the page and footer still handle the event themselves.
        return false;
    }

private:
    QLabel *m_notice;
    QWidget *m_page;
    QPointer<QWidget> m_footer;
};

}

void showNotice(QWidget *page, const QString &text, bool failure, int milliseconds)
{
    // Red for a failure, green otherwise, with no footer.
    showNotice(page, text, failure ? QStringLiteral("#c62828") : QStringLiteral("#2e7d32"), milliseconds);
}

void showNotice(QWidget *page, const QString &text, const QString &background, int milliseconds,
                QWidget *footer)
{
    auto *notice = new QLabel(text, page);
    notice->setObjectName(QStringLiteral("pageNotice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(
        QStringLiteral("background: %1; color: white; padding: 10px; border-radius: 6px;").arg(background));
    // Laid out first, so the footer stands where the page shows it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Placed before it is shown, so it never appears at a stale position.
    placeNotice(notice, page, footer);
    new NoticePlacement(notice, page, footer);
    notice->show();
    // Raised above the page's other children, so it is drawn over them.
    notice->raise();
    // The notice is the context object, so if it is destroyed earlier the timer never fires.
    QTimer::singleShot(milliseconds, notice, &QObject::deleteLater);
}

QPropertyAnimation *scrollIntoView(QScrollArea *scroll, QWidget *target, int milliseconds)
{
    // The content may have just been rebuilt: lay it out before measuring.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Offset of the target inside the content widget. This matches the vertical bar's value when
    // that widget starts at the top.
    const int top = target->mapTo(scroll->widget(), QPoint(0, 0)).y();
    auto *animation = new QPropertyAnimation(bar, "value", scroll);
    animation->setObjectName(QStringLiteral("scrollIntoView"));
    animation->setDuration(milliseconds);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (0.58, 1) give the common ease-in-out cubic curve.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(easeInOut);
    animation->setStartValue(bar->value());
    // Clamped to the bar's range. For example, with a maximum of 300 a target at 450 scrolls only
    // to 300.
    animation->setEndValue(qBound(bar->minimum(), top, bar->maximum()));
    // Deleted when finished, so the returned pointer holds only while it runs. It is also a child
    // of the scroll area.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void clear(QVBoxLayout *layout)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Hidden at once: until it is deleted it must not be drawn over the new content.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout is deleted at once, unlike widgets, which wait for deleteLater.
        if (QLayout *inner = item->layout())
            delete inner;
        delete item;
    }
}

}
