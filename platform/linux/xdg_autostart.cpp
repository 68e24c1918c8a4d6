#include "platform/linux/xdg_autostart.h"

#include "platform/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QFileInfo>
#include <algorithm>

namespace platform {
namespace {

// The desktop-entry keys of the [Desktop Entry] group that decide whether the
// entry runs.
bool entryRuns(const QByteArray &contents)
{
    bool inMainGroup = false;
    bool runs = true;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Hidden" && value == "true")
            runs = false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            runs = false;
    }
    return runs;
}

}

XdgAutostart::XdgAutostart(QString executable) : m_executable(std::move(executable)) {}

QString XdgAutostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/murmelo.desktop");
}

QString XdgAutostart::execValue(const QString &executable)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = executable;
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const bool needsQuotes = std::any_of(argument.cbegin(), argument.cend(),
                                         [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        QString quoted;
        for (QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The value is a desktop-entry string, with its own escapes.
    QString value;
    for (QChar c : argument) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QCoro::Task<bool> XdgAutostart::isEnabled()
{
    QFile entry(entryPath());
    if (!entry.exists())
        co_return false;
    if (!entry.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Could not read the autostart entry: ") + entry.errorString());
    co_return entryRuns(entry.readAll());
}

QCoro::Task<> XdgAutostart::enable()
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Exception(QStringLiteral("Could not create the autostart folder"));
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Could not write the autostart entry: ") + entry.errorString());
    const QString contents = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Murmelo\n"
                                            "Comment=Dictation in any application\n"
                                            "Exec=%1\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(execValue(m_executable));
    entry.write(contents.toUtf8());
    if (!entry.commit())
        throw Exception(QStringLiteral("Could not write the autostart entry: ") + entry.errorString());
    co_return;
}

QCoro::Task<> XdgAutostart::disable()
{
    QFile entry(entryPath());
    if (entry.exists() && !entry.remove())
        throw Exception(QStringLiteral("Could not remove the autostart entry: ") + entry.errorString());
    co_return;
}

std::unique_ptr<Autostart> makeSystemAutostart()
{
    return std::make_unique<XdgAutostart>(QCoreApplication::applicationFilePath());
}

}
