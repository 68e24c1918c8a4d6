#pragma once

#include <QCoro/QCoroTask>

// Older versions left their temporary recordings behind; this removes every WAV
// file directly inside the recordings folder. Never fails.
class MigrationV040
{
public:
    static QCoro::Task<> migrate();
};
