#pragma once

#include <QWidget>

class HomePageState;
class QLabel;
class QStackedLayout;

// The first page of the settings: the quick start guide for the saved hotkey.
class HomePage : public QWidget
{
    Q_OBJECT

public:
    explicit HomePage(QWidget *parent = nullptr);

    HomePageState &state() const { return *m_state; }

private:
    void redraw();

    HomePageState *m_state;
    QStackedLayout *m_layers;
    QLabel *m_title;
    QLabel *m_steps;
};
