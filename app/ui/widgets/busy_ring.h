#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A spinning arc: something is awaited.
class BusyRing : public QWidget
{
    Q_OBJECT

public:
    BusyRing(int size, int stroke, QColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // It turns only while shown: a hidden ring costs no frames.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_stroke;
    QColor m_color;
    int m_angle = 0;
    QTimer m_frames;
};
