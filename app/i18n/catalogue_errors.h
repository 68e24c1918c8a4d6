#pragma once

#include "platform/exception.h"

// A language file that is missing, unreadable or not a well-formed catalogue.
class CatalogueLoadException : public Exception
{
public:
    using Exception::Exception;
};

// A language whose file has not been loaded yet was asked for synchronously.
class CatalogueNotLoadedException : public Exception
{
public:
    using Exception::Exception;
};

// A text function was called without one of its named arguments, or with one
// it does not have.
class CatalogueArgumentException : public Exception
{
public:
    using Exception::Exception;
};

// TranslationProvider::of found no provider above the asking widget.
class TranslationProviderMissingException : public Exception
{
public:
    using Exception::Exception;
};
