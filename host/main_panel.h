#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace host {

// The main window as the host runs it: a panel that shows without taking the
// focus until it is allowed to (the settings and login screens).
class MainPanel : public QObject
{
    Q_OBJECT

public:
    explicit MainPanel(QWidget *window, QObject *parent = nullptr);

    QWidget *window() const { return m_window; }
    bool allowFocus() const { return m_allowFocus; }
    void setAllowFocus(bool allowFocus);
    bool isVisible() const;

    // A second start of the program: brings the window back when it is hidden
    // or minimised, to the front, and takes the focus only while that is allowed.
    void reopen();

signals:
    void visibilityChanged(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_allowFocus = false;
};

}
