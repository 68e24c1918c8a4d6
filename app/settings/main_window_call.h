#pragma once

#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QString>

// The settings run in the main window, yet reach its state over the
// inter-window channel like every other window, so both take the same road.
QCoro::Task<platform::Value> callMainWindow(QString method, platform::Value arguments = {});
