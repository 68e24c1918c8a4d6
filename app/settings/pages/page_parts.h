#pragma once

#include <QString>

class QFrame;
class QPropertyAnimation;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The pieces every settings page is built of, so the pages look alike.
namespace page_parts {

// A centred busy indicator filling its holder.
QWidget *spinner(QWidget *parent);
// A scroll area with an always visible scroll bar, and the column inside it.
QScrollArea *scrollColumn(QWidget *parent, QVBoxLayout **column);
// Its two halves, for a page that keeps the scroll area and swaps the column.
QScrollArea *scrollArea(QWidget *parent);
QWidget *columnContent(QVBoxLayout **column);
QLabel *title(QWidget *parent);
QLabel *heading(QWidget *parent);
// Grey, wrapped explanation under a label.
QLabel *hint(QWidget *parent);
// A white, rounded card; its layout is answered through `layout`.
QFrame *card(QWidget *parent, QVBoxLayout **layout);
// A short notice at the foot of `page`, gone after `milliseconds`; it stays at
// the foot while `page` is resized.
void showNotice(QWidget *page, const QString &text, bool failure, int milliseconds = 4000);
// The same in a colour of the caller's, e.g. orange for a warning. With
// `footer` (a row of buttons inside `page`) it stands above that row, never
// over it.
void showNotice(QWidget *page, const QString &text, const QString &background, int milliseconds = 4000,
                QWidget *footer = nullptr);
// Scrolls `scroll` so that `target` (inside it) starts at the top, as far as
// the content allows, in `milliseconds` with an ease-in-out curve.
QPropertyAnimation *scrollIntoView(QScrollArea *scroll, QWidget *target, int milliseconds);
// Removes and deletes every item of `layout`.
void clear(QVBoxLayout *layout);

}
