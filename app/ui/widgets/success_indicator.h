#pragma once

#include <QWidget>

// A green tick in a green circle: something has succeeded.
class SuccessIndicator : public QWidget
{
    Q_OBJECT

public:
    static constexpr int diameter = 120;

    explicit SuccessIndicator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
