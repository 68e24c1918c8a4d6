#pragma once

#include <QColor>
#include <QWidget>

// A square symbol drawn by the app itself, so no icon font or theme is needed.
class Symbol : public QWidget
{
    Q_OBJECT

public:
    enum class Shape {
        tickCircle,
        microphone,
        accessibility,
        celebration,
        chevronRight,
        logo,
        microphoneOff,
        errorSign,
        keyboard,
        personSpeaking,
    };

    Symbol(Shape shape, int size, QColor color, QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
    QColor m_color;
};
