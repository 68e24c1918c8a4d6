/*
 * Turns anything thrown into text: an Exception gives its text() form, another std::exception its
 * what() decoded as UTF-8, and anything else a fixed fallback.
 */
#include "platform/exception.h"

QString exceptionText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->text();
    return QString::fromUtf8(error.what());
}

QString currentExceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
