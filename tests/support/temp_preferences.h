#pragma once

#include "platform/preferences.h"

#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// Points the shared preference store at a fresh file for the life of this
// object, so each test starts from an empty store.
class TempPreferences
{
public:
    TempPreferences()
    {
        platform::Preferences::setInstance(std::make_unique<platform::Preferences>(m_dir.filePath("prefs.json")));
    }
    ~TempPreferences() { platform::Preferences::setInstance(nullptr); }

    platform::Preferences &store() { return platform::Preferences::instance(); }

private:
    QTemporaryDir m_dir;
};

}
