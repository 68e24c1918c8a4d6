#pragma once

#include <QWidget>

class HomePageState;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class UsageInstructionsCard;

// The first page of the settings: the quick start guide for the saved hotkey.
class HomePage : public QWidget
{
    Q_OBJECT

public:
    explicit HomePage(QWidget *parent = nullptr);

    HomePageState &state() const { return *m_state; }
    UsageInstructionsCard *card() const { return m_card; }

private:
    void redraw();

    HomePageState *m_state;
    QStackedLayout *m_layers;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_title;
    UsageInstructionsCard *m_card = nullptr;
};
