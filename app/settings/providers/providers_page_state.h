#pragma once

#include "app/transcription/providers/provider_storage.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class LocalTranscriptionService;

// The providers page's rules: the load of providers, model files and processor,
// the expanded cards, and the deletions it refuses while modes depend on them.
class ProvidersPageState : public QObject
{
    Q_OBJECT

public:
    // Answers the processor architecture ("arm64", "x86_64"...).
    using Architecture = std::function<QString()>;

    explicit ProvidersPageState(Architecture architecture = {}, QObject *parent = nullptr);

    // The main window's download service, which the recording window asks
    // before it closes the settings.
    LocalTranscriptionService &localService() const;
    bool isLoading() const { return m_isLoading; }
    const QList<ProviderWithModels> &providersWithModels() const { return m_providersWithModels; }
    bool isDownloaded(const QString &modelKey) const { return m_downloadedModels.value(modelKey, false); }
    bool showsLocalModels() const { return m_runsLocalModels; }
    bool localModelsExpanded() const { return m_localModelsExpanded; }
    bool isProviderExpanded(const QString &providerId) const { return m_expandedProviders.value(providerId, false); }
    // The last model of a provider cannot be deleted.
    bool canDeleteModelOf(const QString &providerId) const;

    void toggleLocalModels();
    void toggleProvider(const QString &providerId);

    // The cloud card's third line from the cached account figures; none when
    // the account is known but has no monthly figure. `italic` marks the
    // signed-out text.
    static std::optional<QString> cloudQuotaLine(bool *italic);

    QCoro::Task<> loadProviders();

    // What the page asks the user.
    struct Dialogs
    {
        // The names of the modes that stop a deletion.
        std::function<QCoro::Task<>(QStringList modeNames)> refuse;
        std::function<QCoro::Task<bool>()> confirm;
    };
    QCoro::Task<> deleteProvider(Provider provider, Dialogs dialogs);
    QCoro::Task<> deleteModel(ProviderModel model, Dialogs dialogs);
    // `failed` gets the red notice's text.
    QCoro::Task<> deleteLocalModel(QString modelKey, std::function<QCoro::Task<bool>()> confirm,
                                   std::function<void(QString)> failed);

signals:
    void changed();

private:
    // Refuses while a mode uses one of the models (only "custom" modes when
    // `customModesOnly`), else asks, runs `remove` and reloads.
    QCoro::Task<> deleteUnlessUsed(QStringList modelIds, bool customModesOnly, Dialogs dialogs,
                                   std::function<QCoro::Task<>()> remove);

    Architecture m_architecture;
    bool m_isLoading = true;
    QList<ProviderWithModels> m_providersWithModels;
    QHash<QString, bool> m_downloadedModels;
    bool m_localModelsExpanded = false;
    QHash<QString, bool> m_expandedProviders;
    bool m_runsLocalModels = false;
};
