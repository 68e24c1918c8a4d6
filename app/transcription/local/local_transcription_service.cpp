/*
 * Manages the on-device model files: resolving their paths from the static table, checking whether
 * they are present, deleting them, and downloading them through the owned DownloadClient. The
 * static helpers read the application-support folder on each call and keep no state. downloadModel
 * uses this instance's repository address and client. It refuses to start when the DownloadClaim
 * on the target is not held, and it turns every outcome into one of its callbacks. cancelDownload
 * ends all of the client's transfers; the token passed to downloadModel ends that one download.
 */
#include "app/transcription/local/local_transcription_service.h"

#include "app/i18n/current_translations.h"
#include "app/transcription/local/download_claim.h"
#include "app/transcription/local/local_models.h"
#include "build_config.h"
#include "platform/download_client.h"
#include "platform/exception.h"
#include "platform/folders.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

// A null client is replaced by a default one and an empty hub address by the build's. So m_client
// is never null, and the later dereferences in downloadModel, cancelDownload and isDownloading
// need no check.
LocalTranscriptionService::LocalTranscriptionService(std::unique_ptr<platform::DownloadClient> client,
                                                     QString modelHubUrl, QObject *parent)
    : QObject(parent),
      m_client(client ? std::move(client) : std::make_unique<platform::DownloadClient>()),
      m_repositoryUrl(modelRepositoryUrl(modelHubUrl.isEmpty() ? QString::fromUtf8(buildconfig::modelHubUrl) : modelHubUrl))
{
}

LocalTranscriptionService::~LocalTranscriptionService()
{
    // Each running download ends here, while the members it touches live.
    cancelDownload();
}

QCoro::Task<QString> LocalTranscriptionService::getModelsDirectoryPath()
{
    co_return modelsFolder(platform::folders::applicationSupport());
}

QCoro::Task<QString> LocalTranscriptionService::getModelPath(QString modelKey)
{
    const std::optional<LocalModelInfo> model = findLocalModel(modelKey);
    // This throws instead of returning, so an awaiting caller sees the failure. isModelDownloaded
    // turns it into false, and deleteModel rethrows it with its own prefix.
    if (!model)
        throw Exception(QStringLiteral("Unknown model: ") + modelKey);
    co_return modelFilePath(platform::folders::applicationSupport(), *model);
}

QCoro::Task<bool> LocalTranscriptionService::isModelDownloaded(QString modelKey)
{
    try {
        auto pathTask = getModelPath(modelKey);
        const QString path = co_await pathTask;
        co_return QFileInfo::exists(path);
    } catch (...) {
        platform::consoleLog(QStringLiteral("Error checking model %1: %2")
                                 .arg(modelKey, currentExceptionText(std::current_exception())));
        co_return false;
    }
}

QCoro::Task<QList<QPair<QString, bool>>> LocalTranscriptionService::checkAllModels()
{
    QList<QPair<QString, bool>> present;
    for (const LocalModelInfo &model : availableModels()) {
        // Each check is awaited before the next one starts, so the list is built strictly in table
        // order.
        auto check = isModelDownloaded(model.modelKey);
        const bool downloaded = co_await check;
        present.append({model.modelKey, downloaded});
    }
    co_return present;
}

QCoro::Task<> LocalTranscriptionService::deleteModel(QString modelKey)
{
    try {
        auto pathTask = getModelPath(modelKey);
        const QString path = co_await pathTask;
        QFile file(path);
        // A missing file passes silently. Only a failed removal of an existing file throws,
        // carrying the file's error text.
        if (file.exists() && !file.remove())
            throw Exception(QStringLiteral("Could not delete %1: %2").arg(path, file.errorString()));
    } catch (...) {
        const QString text = currentExceptionText(std::current_exception());
        platform::consoleLog(QStringLiteral("Error deleting model %1: %2").arg(modelKey, text));
        // Every failure, including an unknown key, is logged and then rethrown as one new
        // Exception with the prefix "Failed to delete model: ".
        throw Exception(QStringLiteral("Failed to delete model: ") + text);
    }
}

QCoro::Task<> LocalTranscriptionService::downloadModel(QString modelKey, std::function<void()> onCancelled,
                                                       ErrorCallback onError, std::function<void(double)> onProgress,
                                                       platform::CancelToken token)
{
    // The task can outlive the service. self is checked after the presence await and before any
    // member is used.
    QPointer self(this);
    std::optional<LocalModelInfo> model = findLocalModel(modelKey);
    if (!model) {
        onError(QStringLiteral("Unknown model: ") + modelKey, false);
        co_return;
    }
    auto presence = isModelDownloaded(modelKey);
    // An existing file, whatever its size, ends the call at once with full progress. In that case
    // no claim is taken and nothing is transferred.
    if (co_await presence) {
        onProgress(1.0);
        co_return;
    }
    if (!self)
        co_return;

    const QString folder = modelsFolder(platform::folders::applicationSupport());
    QDir().mkpath(folder);
    const QString target = modelFilePath(platform::folders::applicationSupport(), *model);
    // The table's address is replaced by the one this instance was built with, so url() points at
    // the configured hub.
    model->baseUrl = m_repositoryUrl;
    // The claim lives until the coroutine ends. When the claim is not held, the user gets the
    // "already downloading" text with transferFailed false, and no transfer starts.
    const DownloadClaim claim(target);
    if (!claim.isHeld()) {
        onError(t.mode.modelAlreadyDownloading(), false);
        co_return;
    }

    try {
        // Progress is sent only when the total is known; with a total of 0 or less nothing is
        // reported until the final 1.0. For example, 437 MB received of 874 MB gives 0.5.
        auto progress = [onProgress](qint64 received, qint64 total) {
            if (total > 0)
                onProgress(double(received) / double(total));
        };
        auto download = m_client->download(QUrl(model->url()), target, progress, token);
        co_await download;
        onProgress(1.0);
    } catch (...) {
        // The exception is captured and rethrown so that HTTP failures can be sorted by type,
        // while any other failure keeps its own text for the user.
        const std::exception_ptr failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const platform::HttpException &error) {
            // Cancellation is checked first, whatever status the error carries. After that: a 404
            // means the file is absent from the hub; any other status means the server refused
            // (false); a timeout or any other status-less error counts as a failed transfer
            // (true).
            if (token.isCancelled() || error.kind() == platform::HttpException::Kind::Cancelled)
                onCancelled();
            else if (error.status() == 404)
                onError(t.mode.modelFileMissing(), false);
            else if (error.status())
                // The server answered: the connection is not at fault.
                onError(t.mode.downloadFailedWithStatus(error.status()), false);
            else if (error.kind() == platform::HttpException::Kind::Timeout)
                onError(t.mode.serverNoAnswer(), true);
            else
                onError(error.message().isEmpty() ? QStringLiteral("Download failed") : error.message(), true);
        } catch (...) {
            if (token.isCancelled())
                onCancelled();
            else
                onError(currentExceptionText(failure), true);
        }
        // Only the partly written file goes: the model file itself is written
        // by the final rename alone, so one there now is whole (another
        // download may have just finished it).
        QFile::remove(target + QStringLiteral(".part"));
    }
}

void LocalTranscriptionService::cancelDownload()
{
    // This ends every transfer of the client, not just one download. The destructor relies on it.
    m_client->cancelAll(QStringLiteral("Download cancelled by user"));
}
