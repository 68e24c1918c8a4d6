#pragma once

#include "app/welcome/welcome_page_state.h"

#include <QWidget>

class QCheckBox;

// The welcome window's greeting card in fixed English, with the box that
// stops it from showing at the start.
class WelcomePage : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomePage(WelcomePageState::MainHandlerCall call, QWidget *parent = nullptr);

    WelcomePageState &state() { return m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WelcomePageState m_state;
    QCheckBox *m_box;
};
