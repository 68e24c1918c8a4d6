#pragma once

#include "app/settings/settings_pages.h"

#include <QList>
#include <QWidget>
#include <functional>

class QStackedWidget;
class SettingsFrameState;
class SettingsNavigator;
class SettingsRail;

// The settings view, shown in the main window in place of the recording form:
// the title, the rail of six pages and the selected page. Every page is made
// once with the view and keeps its state while the user switches pages.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    // `onClose` closes the settings view; `onLogout` signs the main window out.
    SettingsPage(std::function<void()> onClose, std::function<void()> onLogout,
                 const QList<SettingsPageEntry> &pages = settingsPages(), QWidget *parent = nullptr);
    ~SettingsPage() override;

    SettingsFrameState &state() const { return *m_state; }
    SettingsNavigator &navigator() const { return *m_navigator; }
    SettingsRail &rail() const { return *m_rail; }
    QWidget *page(int index) const { return m_pages.value(index); }
    QWidget *currentPage() const;

    // A back request (Esc, or one the window forwards): see SettingsFrameState::onWillPop.
    void onWillPop();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSelectedPage();

    QStackedWidget *m_stack;
    SettingsNavigator *m_navigator;
    SettingsFrameState *m_state;
    SettingsRail *m_rail;
    QStackedWidget *m_content;
    QList<QWidget *> m_pages;
};
