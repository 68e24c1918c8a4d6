#pragma once

#include "platform/exception.h"

// A file that could not be opened or read.
class FileSystemException : public Exception
{
public:
    using Exception::Exception;
    QString text() const override { return QStringLiteral("FileSystemException: ") + message(); }
};
