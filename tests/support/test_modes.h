#pragma once

#include "app/modes/mode.h"

namespace testsupport {

// A mode with automatic input and unchanged output language; named by its id
// unless a name is given.
inline Mode testMode(const QString &id, const QString &engine = QStringLiteral("cloud"), const QString &name = {})
{
    Mode made;
    made.id = id;
    made.name = name.isEmpty() ? id : name;
    made.transcriptionMode = engine;
    made.inputLanguage = QStringLiteral("auto");
    made.outputLanguage = QStringLiteral("same");
    return made;
}

}
