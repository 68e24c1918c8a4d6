#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class StartupSteps;

namespace startup {

inline const QString multiWindowArgument = QStringLiteral("multi_window");
inline const QString welcomeWindowName = QStringLiteral("Windows.welcome");
inline const QString modePickerWindowName = QStringLiteral("Windows.modePicker");

// Tells the main window (no "multi_window" first argument) from an extra window
// and runs the matching start-up to its end. An extra window whose argument
// names no known window fails with "Window name "<name>" not found".
QCoro::Task<> runEngine(std::shared_ptr<StartupSteps> steps, QStringList arguments);

// An extra window's JSON argument as a map; empty text, text that is not JSON
// and JSON that is not an object all give an empty map.
QVariantMap parseWindowArgument(const QString &argument);

}
