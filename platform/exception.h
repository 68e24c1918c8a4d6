#pragma once

#include <QString>
#include <exception>
#include <string>

// A failure with an English message. Its text form follows one rule everywhere:
// a plain failure reads "Exception: " + message; subclasses give their own.
// Other code matches on these texts, so they must stay exact.
class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toStdString())
    {
    }

    const QString &message() const { return m_message; }
    virtual QString text() const { return QStringLiteral("Exception: ") + m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The text form of whatever was thrown, for messages that embed an inner failure.
QString exceptionText(const std::exception &error);
QString currentExceptionText(std::exception_ptr error);
