#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QPixmap;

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
        keyboard,
        language,
        refresh,
        microphoneOff,
        errorSign,
        personSpeaking,
    };

    Symbol(Shape shape, int size, QColor color, QWidget *parent = nullptr);

    // The same drawing for a button's icon.
    static QPixmap pixmap(Shape shape, int size, QColor color);

    Shape shape() const { return m_shape; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void draw(QPainter &painter, Shape shape, qreal size, const QColor &color);

    Shape m_shape;
    QColor m_color;
};
