#pragma once

#include "platform/exception.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class StartupSteps;

namespace startup {

inline const QString multiWindowArgument = QStringLiteral("multi_window");
inline const QString welcomeWindowName = QStringLiteral("Windows.welcome");
inline const QString modePickerWindowName = QStringLiteral("Windows.modePicker");

// An extra window's entry arguments begin with "multi_window".
bool isExtraWindow(const QStringList &arguments);

// Tells the main window (no "multi_window" first argument) from an extra window
// and runs the matching start-up to its end. An extra window whose argument
// names no known window fails with "Window name "<name>" not found".
QCoro::Task<> runEngine(std::shared_ptr<StartupSteps> steps, QStringList arguments);

// An extra window's argument that is not the JSON text of an object.
class WindowArgumentTypeError : public Exception
{
public:
    using Exception::Exception;
    QString text() const override { return QStringLiteral("TypeError: ") + message(); }
};

// An extra window's JSON argument as a map; empty text is an empty map, and
// anything but the JSON text of an object throws WindowArgumentTypeError.
QVariantMap parseWindowArgument(const QString &argument);

}
