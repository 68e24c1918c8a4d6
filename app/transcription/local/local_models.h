#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One on-device model: a Whisper model file in the ggml format, kept locally as
// "<modelKey>.bin" in the folder "models" of the application-support folder.
struct LocalModelInfo
{
    QString modelKey;
    QString name;
    QString remoteFileName;
    QString baseUrl;  // the model repository's download folder
    qint64 sizeInBytes = 0;
    bool englishOnly = false;

    QString localFileName() const { return modelKey + QStringLiteral(".bin"); }
    QString url() const { return baseUrl + QLatin1Char('/') + remoteFileName; }
    // "874 MB", "1.6 GB"
    QString formattedSize() const;
    // ["en"] for an English-only model, else every dictation language code.
    QStringList supportedLanguages() const;
    bool supportsLanguage(const QString &code) const { return supportedLanguages().contains(code); }
};

// Whether the on-device engine runs on a processor: arm64, and on Linux also
// x86_64, for which the engine library is built as well.
bool runsLocalModels(const QString &architecture);

// The download folder of the model repository on the hub at `modelHubUrl`.
QString modelRepositoryUrl(const QString &modelHubUrl);

// The six models, in the order the screens list them, downloaded from the
// build's model hub.
const QList<LocalModelInfo> &availableModels();
std::optional<LocalModelInfo> findLocalModel(const QString &modelKey);

// <applicationSupport>/models and <applicationSupport>/models/<key>.bin
QString modelsFolder(const QString &applicationSupportFolder);
QString modelFilePath(const QString &applicationSupportFolder, const LocalModelInfo &model);

// A file within 5 % of the expected size (the boundary included) is taken as intact.
bool isPlausibleModelSize(qint64 actualBytes, qint64 expectedBytes);
