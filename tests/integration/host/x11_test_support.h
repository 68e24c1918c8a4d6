#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

// Tests against the test services' X server and window manager.
namespace x11test {

inline bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

inline bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline QString xprop(const QString &windowId, const QString &property)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, property});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Another X client with one text field, run as this test program with a
// filter: it prints "text:<content>" whenever its text changes and "escape"
// for every Escape it receives, one line each.
class TextFieldClient
{
public:
    static constexpr const char *title = "murmelo-test-field";

    TextFieldClient()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MURMELO_TEST_TEXT_FIELD"), QStringLiteral("1"));
        // Registers with the accessibility bus when there is one.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TextFieldClient.*")});
    }
    // Closing its input ends it as a test program ends, removing its folders.
    ~TextFieldClient()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for the field's window and gives it the focus.
    bool focus()
    {
        if (!QTest::qWaitFor([&] { return !(m_window = windowId()).isEmpty(); }, 30000))
            return false;
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    }

    const QString &window() const { return m_window; }

    // Every line the client printed so far.
    QStringList lines()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForLine(const QString &line, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return lines().contains(line); }, timeoutMs);
    }

private:
    QString windowId()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QString::fromLatin1(title)});
        search.waitForFinished(20000);
        return QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    }

    QProcess m_process;
    QString m_window;
    QString m_output;
};

}

#define REQUIRE_X11()                                                                                                  \
    if (!x11test::onX11())                                                                                             \
    GTEST_SKIP() << "needs the test services' X server"
