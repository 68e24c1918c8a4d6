#pragma once

#include "app/modes/mode.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

// The user's ordered list of dictation modes, kept as one JSON array under the
// preference "saved_modes". Every change rewrites the whole list; every operation
// reads the store afresh. Nothing is caught: a corrupt stored list fails the
// reading operations before anything is written, and store failures pass on.
class ModeStorage
{
public:
    static const Mode &defaultMode();

    // The stored modes; stores and answers the default mode alone when the value
    // is absent or an empty array.
    static QCoro::Task<QList<Mode>> getModes();
    static QCoro::Task<QList<Mode>> createDefaultMode();
    static QCoro::Task<> saveMode(Mode mode);
    // Replaces the first mode with the same id; writes nothing when there is none.
    static QCoro::Task<> updateMode(Mode mode);
    // Removes every mode with the id and writes the list, also when none matched.
    static QCoro::Task<> deleteMode(QString modeId);
    // Writes the given list as it is, without reading the stored one.
    static QCoro::Task<> reorderModes(QList<Mode> modes);
    // One mode per language, then one per ordered pair of different languages.
    static QCoro::Task<> createModesFromSelectedLanguages(QStringList languageCodes);

private:
    static QCoro::Task<> writeModes(QList<Mode> modes);
};
