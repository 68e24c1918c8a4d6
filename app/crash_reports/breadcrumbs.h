#pragma once

#include <QString>

// The breadcrumbs the app leaves for crash reports.
class SentryBreadcrumbs
{
public:
    static void recordingStarted();
    static void recordingStopped();
    // "Settings opened" or "Settings closed".
    static void windowEvent(const QString &text);
    static void hotkeyTriggered();
    static void loginStateChanged(bool signedIn);
};
