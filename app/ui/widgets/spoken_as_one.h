#pragma once

#include <QWidget>

// A row of pieces that a screen reader reads as one text: the product name
// drawn in three colours, a sentence laid out one word a label. Its pieces are
// kept out of the accessibility tree, so the text is not read piece by piece.
class SpokenAsOne : public QWidget
{
    Q_OBJECT

public:
    SpokenAsOne(const QString &spoken, QWidget *parent = nullptr);
};
