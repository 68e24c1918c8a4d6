#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// Three pulsing violet-to-cyan bars: a "voice" sign that needs no input.
class WaveAnimation : public QWidget
{
    Q_OBJECT

public:
    explicit WaveAnimation(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Started by the first frame; the bars' phases count from it.
    QElapsedTimer m_sinceFirstFrame;
    QTimer m_frames;
};
