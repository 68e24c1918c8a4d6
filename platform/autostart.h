#pragma once

#include <QCoro/QCoroTask>
#include <memory>

namespace platform {

// Launch at login of this application.
class Autostart
{
public:
    virtual ~Autostart() = default;

    virtual QCoro::Task<bool> isEnabled() = 0;
    // Throw Exception when the system refuses the change.
    virtual QCoro::Task<> enable() = 0;
    virtual QCoro::Task<> disable() = 0;
};

// Launch at login of the running executable; defined by the platform backend.
std::unique_ptr<Autostart> makeSystemAutostart();

}
