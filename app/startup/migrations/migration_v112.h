#pragma once

#include <QCoro/QCoroTask>

// Rewrites every secret-store item of the app with the store's current options.
// Each item is written over its old copy in place, so a failure half-way leaves
// every item readable with its value. Never fails.
class MigrationV112
{
public:
    static QCoro::Task<> migrate();
};
