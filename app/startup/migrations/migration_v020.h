#pragma once

#include <QCoro/QCoroTask>

// Versions 0.1.x used Control+Option without storing it; newer versions default
// to another preset, so a 0.1.x user's hotkey is written down explicitly.
class MigrationV020
{
public:
    static QCoro::Task<> migrate();
};
