/*
 * Decides whether this test program runs inside the test services named by the
 * MURMELO_TEST_SERVICES variable, and builds the message for a user who started it elsewhere.
 * whyOutside checks three things in order and returns the first reason found: that the variable is
 * set, that the folder still holds its env file, and, if asked, that this process's session bus
 * address equals the one exported there. howToRun turns that reason into a ctest command and a
 * script command.
 */
#include "support/test_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace testservices {

namespace {

// A variable the services exported (`export NAME='value'` in their env file).
QString exported(const QString &envFile, const QString &name)
{
    QFile file(envFile);
    // An unreadable file reads as an unset variable, which whyOutside treats as a bus that is not
    // theirs.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The name is escaped so that any special characters in it match literally. The capture is
    // greedy up to the last quote on the line, so a value may itself hold quotes.
    const QRegularExpression line(QStringLiteral("^export %1='(.*)'$").arg(QRegularExpression::escape(name)));
    while (!file.atEnd()) {
        // Lines are trimmed so that the trailing newline does not defeat the anchored pattern. The
        // first matching line wins.
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(file.readLine()).trimmed());
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

}

QString whyOutside(bool sessionBusChecked)
{
    const QString folder = qEnvironmentVariable("MURMELO_TEST_SERVICES");
    if (folder.isEmpty())
        return QStringLiteral("this program was started outside them");
    const QString envFile = QDir(folder).filePath(QStringLiteral("env"));
    if (!QFileInfo::exists(envFile))
        return QStringLiteral("the test services it names (%1) no longer run").arg(folder);
    if (sessionBusChecked) {
        const QString theirs = exported(envFile, QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // An empty exported address counts as a mismatch, even when this process's own variable is
        // empty too.
        if (theirs.isEmpty() || qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") != theirs)
            return QStringLiteral("its session bus is not theirs");
    }
    return {};
}

QString howToRun(const QString &program, const QString &whyOutside)
{
    // test_e2e_tray is ctest's e2e.tray.
    QString test = QFileInfo(program).fileName();
    test.remove(QRegularExpression(QStringLiteral("^test_")));
    // Only the first underscore becomes a dot, so test_e2e_tray_menu gives e2e.tray_menu. A name
    // without an underscore, or one starting with an underscore, stays as it is.
    if (const qsizetype kindEnd = test.indexOf(QLatin1Char('_')); kindEnd > 0)
        test[kindEnd] = QLatin1Char('.');
    return QStringLiteral("%1: no test run: the tests run only inside the test services (an X server, "
                          "a session bus with a keyring, a sound server and a home of their own), never in the "
                          "session they are started from, and %2.\n"
                          "Run them with ctest, which starts the services for them:\n"
                          "  ctest --test-dir %3 -R %4\n"
                          "or this program alone inside services of its own:\n"
                          "  %5/scripts/test-services run %6 [arguments]\n")
        .arg(QFileInfo(program).fileName(), whyOutside, QStringLiteral(MURMELO_BINARY_DIR), test,
             QStringLiteral(MURMELO_SOURCE_DIR), QFileInfo(program).absoluteFilePath());
}

}
