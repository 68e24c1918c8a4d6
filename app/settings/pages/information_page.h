#pragma once

#include <QWidget>

class InformationPageState;
class QLabel;

// The "Information" page: contact, the mobile apps and the changelog.
class InformationPage : public QWidget
{
    Q_OBJECT

public:
    explicit InformationPage(QWidget *parent = nullptr);

    InformationPageState &state() const { return *m_state; }

private:
    QWidget *contactCard(QWidget *parent);
    QWidget *mobileCard(QWidget *parent);
    QWidget *changelogCard(QWidget *parent);
    void redraw();

    InformationPageState *m_state;
    QLabel *m_copyMark = nullptr;
};
