#pragma once

#include "app/modes/mode.h"
#include "app/transcription/providers/provider_storage.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class RemoteModeManager;

// The modes page's rules: the card texts of each mode, when a mode may be
// deleted, and the first load of the modes and of the providers that name the
// engine of a "custom" mode.
class ModesPageState : public QObject
{
    Q_OBJECT

public:
    explicit ModesPageState(RemoteModeManager &modeManager, QObject *parent = nullptr);

    // The providers are read once; a provider added later is not named.
    QCoro::Task<> loadModes();
    bool isLoading() const { return m_isLoading; }
    const QList<Mode> &modes() const;
    // Never the last mode.
    bool canDelete() const { return modes().size() >= 2; }

    // The list's convention: newIndex counts the dragged card's old place.
    void reorderModes(int oldIndex, int newIndex);
    // Refuses the last mode with `notice`; otherwise deletes once `confirm` says yes.
    QCoro::Task<> deleteMode(QString id, std::function<QCoro::Task<bool>()> confirm,
                             std::function<void(QString)> notice);

    QString providerNameForMode(const Mode &mode) const;
    // The small grey lines under a card's title.
    QStringList cardLines(const Mode &mode) const;

signals:
    void changed();

private:
    RemoteModeManager &m_modeManager;
    bool m_isLoading = true;
    QList<ProviderWithModels> m_providersWithModels;
};

// "Auto-detect", "Don't translate", a language's name, or the code itself when unknown.
QString languageDisplayText(const QString &code);
// The first 50 characters and "..." when longer.
QString instructionPreview(const QString &prompt);
