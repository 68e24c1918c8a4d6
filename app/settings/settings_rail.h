#pragma once

#include "app/settings/settings_pages.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QToolButton;

// The settings view's navigation rail: one destination per page, labels beside
// the icons when extended, the version at its foot.
class SettingsRail : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsRail(const QList<SettingsPageEntry> &pages, QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    void setExtended(bool extended);
    bool isExtended() const { return m_extended; }
    // Reads the labels and the version again from the current catalogue.
    void retranslate();

signals:
    void destinationSelected(int index);

private:
    int narrowWidth() const;

    QList<SettingsPageEntry> m_pages;
    QList<QToolButton *> m_buttons;
    QButtonGroup *m_group;
    QLabel *m_version;
    bool m_extended = true;
};
