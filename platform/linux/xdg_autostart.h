#pragma once

#include "platform/autostart.h"

#include <QString>

namespace platform {

// Launch at login through an XDG autostart entry, murmelo.desktop in
// $XDG_CONFIG_HOME/autostart. An entry that the desktop's own settings switched
// off (Hidden=true, X-GNOME-Autostart-enabled=false) counts as disabled.
class XdgAutostart final : public Autostart
{
public:
    explicit XdgAutostart(QString executable);

    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<> enable() override;
    QCoro::Task<> disable() override;

    static QString entryPath();
    // The entry's Exec value for an executable path, quoted and escaped as the
    // Desktop Entry format requires.
    static QString execValue(const QString &executable);

private:
    QString m_executable;
};

}
