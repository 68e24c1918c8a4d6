/*
 * Records app events as breadcrumbs on the shared crash-report client, each under a fixed
 * category: recording, window, input or auth.
 */
#include "app/crash_reports/breadcrumbs.h"

#include "app/crash_reports/crash_report_client.h"

namespace {

void add(const char *category, const QString &message)
{
    CrashReportClient::instance().addBreadcrumb(QString::fromLatin1(category), message);
}

}

void SentryBreadcrumbs::recordingStarted()
{
    add("recording", QStringLiteral("Recording started"));
}

void SentryBreadcrumbs::recordingStopped()
{
    add("recording", QStringLiteral("Recording stopped"));
}

void SentryBreadcrumbs::windowEvent(const QString &text)
{
    add("window", text);
}

void SentryBreadcrumbs::hotkeyTriggered()
{
    add("input", QStringLiteral("Hotkey triggered"));
}

void SentryBreadcrumbs::loginStateChanged(bool signedIn)
{
    // The flag chooses between the logged-in and logged-out messages.
    add("auth", signedIn ? QStringLiteral("User logged in") : QStringLiteral("User logged out"));
}
