#pragma once

#include <QObject>
#include <QString>
#include <functional>

class SettingsNavigator;

// The settings view's rules without pixels: which page is shown, the rail's
// width, and what a back request does.
class SettingsFrameState : public QObject
{
    Q_OBJECT

public:
    static constexpr int pageCount = 6;
    static constexpr int homeIndex = 0;
    // The rail shows labels beside its icons from this width of the view on.
    static constexpr int extendedRailMinViewWidth = 730;
    static constexpr int extendedRailMinWidth = 200;

    SettingsFrameState(SettingsNavigator &navigator, std::function<void()> onClose, QObject *parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    void select(int index);

    // A back request that reached the view: closes the top sub-page, or the view
    // when none is open. Answers whether the view itself may go: never.
    bool onWillPop();

    static bool isRailExtended(int viewWidth);
    // "Version " and the application's version, or "Version Unknown" before it was read.
    static QString versionText();

signals:
    void changed();

private:
    SettingsNavigator &m_navigator;
    std::function<void()> m_onClose;
    int m_selectedIndex = homeIndex;
};
