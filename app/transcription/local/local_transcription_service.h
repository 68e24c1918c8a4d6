#pragma once

#include "platform/download_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The local model files: where they live, whether they are there, downloading
// them from the model hub with progress and cancel, and deleting them. The
// main window's one instance (transcription_service::localTranscriptionService)
// runs every download the user starts, so whoever closes the settings can ask
// it whether one runs and cancel it.
class LocalTranscriptionService : public QObject
{
    Q_OBJECT

public:
    // `modelHubUrl`: the hub's base address; the build's when empty.
    explicit LocalTranscriptionService(std::unique_ptr<platform::DownloadClient> client = {},
                                       QString modelHubUrl = {}, QObject *parent = nullptr);
    ~LocalTranscriptionService() override;

    // <application support>/models
    static QCoro::Task<QString> getModelsDirectoryPath();
    // Fails with "Unknown model: <key>" for a key outside the table.
    static QCoro::Task<QString> getModelPath(QString modelKey);
    // Whether the file exists, whatever its size; false on any failure.
    static QCoro::Task<bool> isModelDownloaded(QString modelKey);
    // Every model of the table, in table order.
    static QCoro::Task<QList<QPair<QString, bool>>> checkAllModels();
    // No file is no failure.
    static QCoro::Task<> deleteModel(QString modelKey);

    // A failure's text for the user, and whether the transfer itself failed
    // (so the connection may be at fault) rather than being refused.
    using ErrorCallback = std::function<void(QString text, bool transferFailed)>;

    // Ends when the download has ended in any way; reports through the
    // callbacks and never fails itself. `cancel` ends this download alone.
    QCoro::Task<> downloadModel(QString modelKey, std::function<void()> onCancelled, ErrorCallback onError,
                                std::function<void(double)> onProgress, platform::CancelToken cancel = {});
    // Cancels every running download; nothing when none runs.
    void cancelDownload();
    bool isDownloading() const { return m_client->isDownloading(); }

private:
    std::unique_ptr<platform::DownloadClient> m_client;
    QString m_repositoryUrl;
};
