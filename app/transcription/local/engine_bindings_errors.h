#pragma once

#include "platform/exception.h"

// A failure reported by the engine library; its text form is the library's own text.
class EngineException : public Exception
{
public:
    using Exception::Exception;
    QString text() const override { return message(); }
};

// The bindings were used in a state that does not allow the call.
class EngineBindingsStateError : public Exception
{
public:
    using Exception::Exception;
};
