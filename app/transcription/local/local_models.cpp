/*
 * Keeps the fixed table of on-device models and derives from each entry its download address,
 * local path, displayed size and languages, plus a size check for downloaded files. The table is
 * built on the first call to availableModels() and shared by findLocalModel afterwards. Paths are
 * built from the application-support folder passed in, so nothing here touches the disk.
 */
#include "app/transcription/local/local_models.h"

#include "app/i18n/languages.h"
#include "build_config.h"

#include <cmath>

QString LocalModelInfo::formattedSize() const
{
    // Below one decimal gigabyte the size is rounded to whole megabytes: 874188075 bytes gives
    // 874.188075, which shows as "874 MB". From 1e9 up it shows one decimal, so 1624555275 gives
    // "1.6 GB".
    if (sizeInBytes < 1'000'000'000)
        return QString::number(std::llround(double(sizeInBytes) / 1e6)) + QStringLiteral(" MB");
    return QString::number(double(sizeInBytes) / 1e9, 'f', 1) + QStringLiteral(" GB");
}

QStringList LocalModelInfo::supportedLanguages() const
{
    if (englishOnly)
        return {QStringLiteral("en")};
    return languages::allLanguageCodes();
}

QString modelRepositoryUrl(const QString &modelHubUrl)
{
    return modelHubUrl + QStringLiteral("/ggerganov/whisper.cpp/resolve/main");
}

const QList<LocalModelInfo> &availableModels()
{
    // The function-local static is built once, on the first call, and shared afterwards. Every
    // entry gets the same base address, derived from the build's hub.
    static const QList<LocalModelInfo> models = [] {
        const QString base = modelRepositoryUrl(QString::fromUtf8(buildconfig::modelHubUrl));
        return QList<LocalModelInfo>{
            {"ultra", "Ultra", "ggml-large-v3.bin", base, 3095033483, false},
            {"ultra-light", "Ultra Light", "ggml-large-v3-q5_0.bin", base, 1081140203, false},
            {"pro", "Pro", "ggml-large-v3-turbo.bin", base, 1624555275, false},
            {"pro-light", "Pro Light", "ggml-large-v3-turbo-q8_0.bin", base, 874188075, false},
            {"standard", "Standard", "ggml-small.bin", base, 487601967, false},
            {"standard-en", "Standard English", "ggml-small.en.bin", base, 487614201, true},
        };
    }();
    return models;
}

std::optional<LocalModelInfo> findLocalModel(const QString &modelKey)
{
    // This is a linear search by key in table order. The first match is returned as a copy, and a
    // key not in the table gives nullopt.
    for (const LocalModelInfo &model : availableModels())
        if (model.modelKey == modelKey)
            return model;
    return std::nullopt;
}

QString modelsFolder(const QString &applicationSupportFolder)
{
    return applicationSupportFolder + QStringLiteral("/models");
}

QString modelFilePath(const QString &applicationSupportFolder, const LocalModelInfo &model)
{
    return modelsFolder(applicationSupportFolder) + QLatin1Char('/') + model.localFileName();
}

bool isPlausibleModelSize(qint64 actualBytes, qint64 expectedBytes)
{
    // |actual - expected| <= expected / 20, in whole numbers so the boundary is exact.
    const qint64 difference = actualBytes > expectedBytes ? actualBytes - expectedBytes : expectedBytes - actualBytes;
    // For expected 1000, actual 1050 gives 50 * 20 = 1000 <= 1000, so it is accepted. Actual 1051
    // gives 1020 > 1000, so it is rejected.
    return difference * 20 <= expectedBytes;
}

bool runsLocalModels(const QString &architecture)
{
    // The names are compared exactly and case-sensitively; any other name returns false.
    return architecture == QLatin1String("arm64") || architecture == QLatin1String("x86_64");
}
