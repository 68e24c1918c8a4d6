/*
 * Keeps the mode list as one JSON string in preferences. Each change reads the whole list through
 * getModes, edits it in memory and writes it back through writeModes. getModes stores the default
 * mode whenever the value is absent or an empty array, so every read returns at least one mode and
 * may also write. Languages chosen in onboarding become cloud modes, and any mode an earlier run
 * already made is skipped.
 */
#include "app/modes/mode_storage.h"

#include "app/i18n/languages.h"
#include "app/support/preference_keys.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <algorithm>

namespace {

const QString cloudMode = QStringLiteral("cloud");
// Separates the input and output language in generated names and in log lines.
const QString arrow = QStringLiteral(" \u2192 ");

// The name the dictation language list shows for the code, else the code.
QString displayName(const QList<languages::LanguageEntry> &names, const QString &code)
{
    for (const languages::LanguageEntry &entry : names) {
        if (entry.code == code)
            return entry.name;
    }
    return code;
}

QString nowMillis()
{
    // Text of the current epoch milliseconds, appended to generated ids; within one call the ids
    // still differ by their language codes even when the clock value repeats.
    return QString::number(platform::Clock::system().now().toMSecsSinceEpoch());
}

// A plain cloud mode between the same languages: what set-up makes, so running
// set-up again (Back, then Continue) finds it already there.
bool sameSetupMode(const Mode &a, const Mode &b)
{
    // Ids and names are ignored, so a rerun's fresh time-stamped ids and names do not count as
    // differences.
    return a.transcriptionMode == b.transcriptionMode && a.inputLanguage == b.inputLanguage
        && a.outputLanguage == b.outputLanguage && a.prompt == b.prompt && a.localModel == b.localModel
        && a.providerModelId == b.providerModelId;
}

Mode cloudModeFor(QString id, QString name, QString input, QString output)
{
    return Mode{std::move(id), std::move(name), cloudMode, std::move(input), std::move(output), QString(), std::nullopt,
                std::nullopt};
}

}

const Mode &ModeStorage::defaultMode()
{
    // Built once on first use; the function-local static keeps the returned reference valid for
    // every caller.
    static const Mode mode = cloudModeFor(QStringLiteral("default"), QStringLiteral("Automatic Mode"),
                                          languages::autoDetectCode, languages::sameLanguageCode);
    return mode;
}

QCoro::Task<> ModeStorage::writeModes(QList<Mode> modes)
{
    co_await platform::Preferences::instance().setString(prefkeys::savedModes.key(),
                                                         QString::fromUtf8(Mode::listToJsonText(modes)));
}

QCoro::Task<QList<Mode>> ModeStorage::getModes()
{
    const std::optional<QString> stored = co_await platform::Preferences::instance().getString(prefkeys::savedModes.key());
    // An absent value and a stored empty array both reset the list to the default mode, which is
    // written before it is returned; a corrupt value throws from listFromJsonText instead.
    if (!stored)
        co_return co_await createDefaultMode();
    QList<Mode> modes = Mode::listFromJsonText(stored->toUtf8());
    if (modes.isEmpty())
        co_return co_await createDefaultMode();
    co_return modes;
}

QCoro::Task<QList<Mode>> ModeStorage::createDefaultMode()
{
    const QList<Mode> modes{defaultMode()};
    co_await writeModes(modes);
    platform::consoleLog(QStringLiteral("Created mode: ") + defaultMode().toString());
    co_return modes;
}

QCoro::Task<> ModeStorage::saveMode(Mode mode)
{
    QList<Mode> modes = co_await getModes();
    // Appends without checking ids, so saving a mode whose id is already stored leaves two entries
    // with that id.
    modes.append(mode);
    co_await writeModes(modes);
}

QCoro::Task<> ModeStorage::updateMode(Mode mode)
{
    QList<Mode> modes = co_await getModes();
    for (Mode &stored : modes) {
        if (stored.id == mode.id) {
            // Only the first match is replaced; any later entry with the same id keeps its old
            // fields.
            stored = mode;
            co_await writeModes(modes);
            co_return;
        }
    }
}

QCoro::Task<> ModeStorage::deleteMode(QString modeId)
{
    QList<Mode> modes = co_await getModes();
    modes.removeIf([&modeId](const Mode &mode) { return mode.id == modeId; });
    // Deleting the last mode writes an empty array, which the next getModes turns back into the
    // default mode.
    co_await writeModes(modes);
}

QCoro::Task<> ModeStorage::reorderModes(QList<Mode> modes)
{
    co_await writeModes(modes);
}

QCoro::Task<> ModeStorage::createModesFromSelectedLanguages(QStringList languageCodes)
{
    const QList<languages::LanguageEntry> names = languages::supportedLanguages();
    QList<Mode> created;
    // For the codes en and de this makes en→same and de→same, then en→de and de→en: n + n·(n−1)
    // modes, so four for two codes.
    for (const QString &code : languageCodes) {
        created.append(cloudModeFor(QStringLiteral("mode_") + code + QStringLiteral("_same_") + nowMillis(),
                                    displayName(names, code), code, languages::sameLanguageCode));
    }
    for (const QString &from : languageCodes) {
        for (const QString &to : languageCodes) {
            if (from == to)
                continue;
            created.append(cloudModeFor(from + u'_' + to + u'_' + nowMillis(), displayName(names, from) + arrow + displayName(names, to),
                                        from, to));
        }
    }
    // With no codes there is nothing to create, and returning here also skips the read, which
    // could otherwise write the default mode.
    if (created.isEmpty())
        co_return;
    auto read = getModes();
    // The stored list is read only once and the modes saved in this loop are not added to it, so a
    // code listed twice gets two same-language modes.
    const QList<Mode> stored = co_await read;
    for (const Mode &mode : created) {
        if (std::any_of(stored.begin(), stored.end(), [&mode](const Mode &old) { return sameSetupMode(old, mode); }))
            continue;
        // Each save reads and rewrites the whole list, so n new modes cost n writes.
        auto save = saveMode(mode);
        co_await save;
        platform::consoleLog(QStringLiteral("Created mode: ") + mode.name + QStringLiteral(" (") + mode.inputLanguage + arrow
                             + mode.outputLanguage + u')');
    }
}
