#pragma once

#include "app/i18n/languages.h"
#include "app/modes/mode.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/providers/provider_storage.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class RemoteModeManager;
namespace platform {
class Clock;
}

// What the mode editor asks of its window: the dialogs, the provider editor,
// the short notices and leaving the page. Tests answer for the user.
class EditModePageUi
{
public:
    enum class Notice { plain, warning, failure };

    virtual ~EditModePageUi() = default;
    virtual QCoro::Task<bool> confirmDownload(LocalModelInfo model) = 0;
    // The progress dialog: true when the file is complete.
    virtual QCoro::Task<bool> downloadWithProgress(LocalModelInfo model) = 0;
    virtual QCoro::Task<bool> confirmDeleteModel(LocalModelInfo model) = 0;
    // The provider editor for a new provider: its id, or none when left unsaved.
    virtual QCoro::Task<std::optional<QString>> createProvider() = 0;
    virtual void showNotice(QString text, Notice kind) = 0;
    virtual void leave() = 0;
};

// One entry of the engine field.
struct EngineEntry
{
    enum class Kind { choice, separator, createProvider };

    QString value;
    QString label;
    Kind kind = Kind::choice;
};

// The mode editor's form and rules: the engine, model and language choices,
// local model downloads and deletions, validation and the save. Nothing is
// stored before a save that passed every check.
class EditModePageState : public QObject
{
    Q_OBJECT

public:
    static constexpr int nameLimit = 64;
    static inline const QString separatorValue = QStringLiteral("_separator");
    static inline const QString createProviderValue = QStringLiteral("_create_provider");

    EditModePageState(std::optional<Mode> mode, RemoteModeManager &modeManager, EditModePageUi &ui,
                      platform::Clock &clock, QObject *parent = nullptr);

    // For tests on another processor; the device's own by default.
    void setCpuArchitectureReader(std::function<QString()> read) { m_cpuArchitecture = std::move(read); }
    // Starts both loaders without waiting.
    void start();
    QCoro::Task<> loadDownloadedModels();
    QCoro::Task<> loadProvidersWithModels();

    bool isEditMode() const { return m_mode.has_value(); }
    bool isLocalMode() const;
    bool isCustomMode() const;
    std::optional<Provider> selectedProvider() const;
    QList<ProviderModel> selectedProviderModels() const;
    // An edited "custom" mode whose provider model no longer exists.
    bool isProviderMissing() const;

    QString name() const { return m_name; }
    // Keeps at most nameLimit UTF-16 units, never half a surrogate pair.
    void setName(const QString &name);
    QString instructions() const { return m_instructions; }
    void setInstructions(const QString &text) { m_instructions = text; }

    QString selectedTranscriptionMode() const { return m_selectedTranscriptionMode; }
    QString selectedInputLanguage() const { return m_selectedInputLanguage; }
    QString selectedOutputLanguage() const { return m_selectedOutputLanguage; }
    std::optional<QString> selectedLocalModel() const { return m_selectedLocalModel; }
    std::optional<QString> selectedProviderModelId() const { return m_selectedProviderModelId; }
    bool isModelDownloaded(const QString &key) const { return m_downloadedModels.value(key); }
    bool isDownloading() const { return m_isDownloading; }
    bool isLoadingModels() const { return m_isLoadingModels; }
    bool isLoadingProviders() const { return m_isLoadingProviders; }
    bool showsLocalModels() const { return m_runsLocalModels; }

    QList<EngineEntry> engineEntries() const;
    // What the closed engine field shows when the value has no entry.
    QString engineFallbackLabel() const;
    QString engineInfoText() const;
    QString localModelHint() const;
    QList<languages::LanguageEntry> inputLanguageEntries() const;
    QList<languages::LanguageEntry> outputLanguageEntries() const;
    bool showsOutputRows() const { return !isLocalMode() && !isCustomMode(); }
    QString title() const;
    QString saveButtonText() const;
    bool canSave() const { return !m_isDownloading && !m_isLoadingProviders; }

    // Validation errors under their fields; set by a save.
    std::optional<QString> nameError() const { return m_nameError; }
    // Stands from the start: a mode whose provider is gone says so before any save.
    std::optional<QString> engineError() const;
    std::optional<QString> modelError() const { return m_modelError; }

    QCoro::Task<> onTranscriptionModeChanged(QString value);
    QCoro::Task<> onLocalModelChosen(QString key);
    void onProviderModelChosen(const QString &id);
    void onInputLanguageChosen(const QString &code);
    void onOutputLanguageChosen(const QString &code);
    QCoro::Task<> deleteModel(QString key);
    QCoro::Task<> saveMode();

signals:
    void changed();

private:
    QCoro::Task<bool> downloadModel(QString key);
    void resetInputLanguageIfNeeded(const QString &key);
    bool validate();
    Mode buildMode() const;

    std::optional<Mode> m_mode;
    RemoteModeManager &m_modeManager;
    EditModePageUi &m_ui;
    platform::Clock &m_clock;
    std::function<QString()> m_cpuArchitecture;
    QString m_name;
    QString m_instructions;
    QString m_selectedTranscriptionMode;
    QString m_selectedInputLanguage;
    QString m_selectedOutputLanguage;
    std::optional<QString> m_selectedLocalModel;
    std::optional<QString> m_selectedProviderModelId;
    QHash<QString, bool> m_downloadedModels;
    QList<ProviderWithModels> m_providersWithModels;
    bool m_isDownloading = false;
    bool m_isLoadingModels = true;
    bool m_isLoadingProviders = true;
    bool m_runsLocalModels = false;
    std::optional<QString> m_nameError;
    std::optional<QString> m_modelError;
};
