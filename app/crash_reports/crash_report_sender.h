#pragma once

#include <QJsonObject>
#include <QString>

// Posts one crash report as JSON to the crash-report service, not waited for.
// A public key in the address's user part travels in a header instead of the
// address; a failure to send is dropped quietly.
void sendCrashReport(const QString &serviceUrl, const QJsonObject &report);
