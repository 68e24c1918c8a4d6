#include "app/settings/pages/page_parts.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace page_parts {

QWidget *spinner(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    auto *busy = new QProgressBar(holder);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(120);
    layout->addWidget(busy, 0, Qt::AlignCenter);
    return holder;
}

QScrollArea *scrollColumn(QWidget *parent, QVBoxLayout **column)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    *column = new QVBoxLayout(inner);
    (*column)->setContentsMargins(24, 24, 24, 24);
    (*column)->setSpacing(16);
    scroll->setWidget(inner);
    return scroll;
}

namespace {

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

void showNotice(QWidget *page, const QString &text, bool failure, int milliseconds)
{
    showNotice(page, text, failure ? QStringLiteral("#c62828") : QStringLiteral("#2e7d32"), milliseconds);
}

void showNotice(QWidget *page, const QString &text, const QString &background, int milliseconds)
{
    auto *notice = new QLabel(text, page);
    notice->setObjectName(QStringLiteral("pageNotice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 10px; border-radius: 6px;").arg(background));
    const int width = qMin(page->width() - 32, 560);
    notice->setFixedWidth(qMax(width, 200));
    notice->adjustSize();
    notice->move((page->width() - notice->width()) / 2, page->height() - notice->height() - 16);
    notice->show();
    notice->raise();
    QTimer::singleShot(milliseconds, notice, &QObject::deleteLater);
}

void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        if (QLayout *inner = item->layout())
            delete inner;
        delete item;
    }
}

}
