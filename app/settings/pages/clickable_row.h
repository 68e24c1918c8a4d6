#pragma once

#include <QWidget>

// A row that reacts to a click anywhere on it, with the pointer cursor.
class ClickableRow : public QWidget
{
    Q_OBJECT

public:
    explicit ClickableRow(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
