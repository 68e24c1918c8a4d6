#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

// Where a dragged card lands, in the list's convention: the number of cards
// whose middle lies above `y`, counted in the list before the move (a card
// dragged below its place gets one more than its final index).
int modeDropIndex(const QList<int> &cardMiddles, int y);

// The column of mode cards; a card dragged by its handle and dropped elsewhere
// reports its old index and the drop index.
class ModeCardList : public QWidget
{
    Q_OBJECT

public:
    // What a dragged card carries: its index as decimal text.
    static inline const QString mimeType = QStringLiteral("application/x-murmelo-mode-card");

    explicit ModeCardList(std::function<void(int oldIndex, int newIndex)> onReorder, QWidget *parent = nullptr);

    // Replaces every card; a card starts a drag with startDrag(its index).
    void setCards(const QList<QWidget *> &cards);
    void startDrag(int index);
    const QList<QWidget *> &cards() const { return m_cards; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int dropIndexAt(int y) const;

    std::function<void(int, int)> m_onReorder;
    QVBoxLayout *m_layout;
    QList<QWidget *> m_cards;
    // Where the drop line is drawn while a card hovers; -1 when none.
    int m_hoverIndex = -1;
};
