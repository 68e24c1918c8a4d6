/*
 * Installs one static handler that appends each Qt message to the live LogCapture's lines and does
 * not pass it on; destruction restores the previous handler. Only the newest instance records.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects every line written through Qt's message handler while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::capture);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        // Clears the slot even when an outer capture is still alive, which then stops receiving.
        current() = nullptr;
    }

    QStringList lines;

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void capture(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->lines.append(message);
    }

    QtMessageHandler m_previous = nullptr;
};

}
