#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

// A picture of a keyboard's left part with the keys of a hotkey preset lit.
class KeyboardVisualizer : public QWidget
{
    Q_OBJECT

public:
    explicit KeyboardVisualizer(QWidget *parent = nullptr);

    void setPreset(const QString &preset);
    // The key names the preset presses ("Fn", "Ctrl", "Alt", "Shift", "Esc").
    static QSet<QString> keysOf(const QString &preset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSet<QString> m_lit;
};
