/*
 * Keeps the user's providers and their models as two JSON arrays in the platform preference store,
 * and offers reads, lookups, saves, updates and deletes on them. Each operation reads the whole
 * array through readEntries, where every element becomes an Entry holding either a parsed record
 * or its raw JSON. Each change writes the whole array back through writeEntries, so elements that
 * failed to parse are written out again unchanged. keyOf picks the preference key from the record
 * type, and readable fills in unset timestamps before a write. Nothing is cached: every call reads
 * the store again.
 */
#include "app/transcription/providers/provider_storage.h"

#include "app/support/preference_keys.h"
#include "app/transcription/providers/provider_json.h"
#include "app/support/ordered_json.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <QJsonDocument>

namespace {

// Both keys are resolved once; keyOf and the delete calls use them, so reads and writes of one
// record type always reach the same key.
const QString providersKey = prefkeys::customProviders.key();
const QString modelsKey = prefkeys::providerModels.key();

// One stored record: read, or kept as raw JSON because it could not be read.
template<typename Record>
struct Entry
{
    // Set when the element parsed; raw is then an empty QJsonValue and is not used.
    std::optional<Record> record;
    QJsonValue raw;

    // For a raw {"id":"x"}, the one-element array encodes as [{"id":"x"}]; chopped(1) drops the
    // closing bracket and mid(1) drops the opening one, leaving {"id":"x"}.
    QByteArray encoded() const
    {
        if (record)
            return record->toJson();
        // QJsonDocument cannot write a bare value; take it out of a one-element
        // array.
        return QJsonDocument(QJsonArray{raw}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    }
    // The raw record's string field, for removing records by id.
    QString rawField(const QString &key) const { return raw.toObject().value(key).toString(); }
};

template<typename Record>
QCoro::Task<QList<Entry<Record>>> readEntries(QString key)
{
    // A missing key gives an empty list. An array that fails to decode is logged and also gives an
    // empty list, while an element that fails on its own is kept raw.
    const std::optional<QString> stored = co_await platform::Preferences::instance().getString(key);
    QList<Entry<Record>> entries;
    if (!stored)
        co_return entries;
    QJsonArray array;
    try {
        array = json::asArray(json::decode(stored->toUtf8()), key);
    } catch (const Exception &error) {
        platform::debugLog(QStringLiteral("Error loading %1: %2").arg(key, error.text()));
        co_return entries;
    }
    for (const QJsonValue &value : array) {
        Entry<Record> entry;
        try {
            entry.record = Record::fromJson(json::asObject(value, key));
        } catch (const Exception &error) {
            platform::debugLog(QStringLiteral("Error loading %1: %2").arg(key, error.text()));
            // Kept so that the next write puts this element back instead of dropping it.
            entry.raw = value;
        }
        entries.append(entry);
    }
    co_return entries;
}

template<typename Record>
QCoro::Task<> writeEntries(QString key, QList<Entry<Record>> entries)
{
    QList<QByteArray> encoded;
    // Each element is encoded by itself: parsed records through their toJson, raw ones through
    // Entry::encoded.
    for (const Entry<Record> &entry : entries)
        encoded.append(entry.encoded());
    const QString text = QString::fromUtf8(jsonArrayOf(encoded));
    co_await platform::Preferences::instance().setString(key, text);
}

template<typename Record>
QList<Record> recordsOf(const QList<Entry<Record>> &entries)
{
    QList<Record> records;
    for (const Entry<Record> &entry : entries) {
        if (entry.record)
            records.append(*entry.record);
    }
    return records;
}

// Only declared; Provider and ProviderModel have specializations, and any other record type fails
// to link.
template<typename Record>
QString keyOf();
template<>
QString keyOf<Provider>()
{
    return providersKey;
}
template<>
QString keyOf<ProviderModel>()
{
    return modelsKey;
}

// A timestamp that was never set has no stored form that reads back; it takes
// the time of the write instead of making the record unreadable.
ProviderTimestamp orNow(const ProviderTimestamp &stamp)
{
    // An invalid, default-built timestamp becomes the current local time, with zero extra
    // microseconds, as fromDateTime sets them.
    return stamp.isValid() ? stamp : ProviderTimestamp::fromDateTime(QDateTime::currentDateTime());
}

Provider readable(Provider provider)
{
    // Providers need both stamps filled; models have only createdAt.
    provider.createdAt = orNow(provider.createdAt);
    provider.updatedAt = orNow(provider.updatedAt);
    return provider;
}

ProviderModel readable(ProviderModel model)
{
    model.createdAt = orNow(model.createdAt);
    return model;
}

enum class Write { append, replaceFirst };

// Appends the record, or replaces the first record with its id (writing
// nothing when none has it).
template<typename Record>
QCoro::Task<> writeRecord(Record record, Write how)
{
    const QString key = keyOf<Record>();
    // Filled before the read, so appended and replacing records alike carry valid timestamps.
    record = readable(std::move(record));
    QList<Entry<Record>> entries = co_await readEntries<Record>(key);
    if (how == Write::append) {
        // Added at the end, which keeps the array in creation order.
        entries.append(Entry<Record>{std::move(record), {}});
        co_await writeEntries(key, entries);
        co_return;
    }
    for (Entry<Record> &entry : entries) {
        // Only parsed entries are compared, so a raw entry with the same id is left alone, and
        // only the first parsed match is replaced.
        if (entry.record && entry.record->id == record.id) {
            entry.record = record;
            co_await writeEntries(key, entries);
            co_return;
        }
    }
}

const QString idField = QStringLiteral("id");
const QString providerIdField = QStringLiteral("providerId");

// Providers are only ever removed by id, so the field name is not looked at.
QString fieldOf(const Provider &provider, const QString &)
{
    return provider.id;
}

QString fieldOf(const ProviderModel &model, const QString &field)
{
    // Any field name other than "providerId" selects the model's own id.
    return field == providerIdField ? model.providerId : model.id;
}

// Removes every record whose field (read or raw) equals the value, and writes
// the list also when nothing was removed.
template<typename Record>
QCoro::Task<> removeRecords(QString key, QString field, QString value)
{
    QList<Entry<Record>> entries = co_await readEntries<Record>(key);
    entries.removeIf([&](const Entry<Record> &entry) {
        // Raw entries match on their JSON field, so deleting provider "p1" also removes an
        // unparsed model whose stored providerId is "p1".
        return (entry.record ? fieldOf(*entry.record, field) : entry.rawField(field)) == value;
    });
    co_await writeEntries(key, entries);
}

template<typename Record>
QCoro::Task<QList<Record>> readRecords()
{
    const QList<Entry<Record>> entries = co_await readEntries<Record>(keyOf<Record>());
    co_return recordsOf(entries);
}

template<typename Record>
QCoro::Task<std::optional<Record>> findById(QString id)
{
    // Scans in stored order and answers the first match, so a later duplicate id is never
    // returned.
    const QList<Record> records = co_await readRecords<Record>();
    for (const Record &record : records) {
        if (record.id == id)
            co_return record;
    }
    co_return std::nullopt;
}

}

QCoro::Task<QList<Provider>> ProviderStorage::getProviders() { return readRecords<Provider>(); }
QCoro::Task<QList<ProviderModel>> ProviderStorage::getModels() { return readRecords<ProviderModel>(); }
QCoro::Task<std::optional<Provider>> ProviderStorage::getProviderById(QString id) { return findById<Provider>(std::move(id)); }
QCoro::Task<std::optional<ProviderModel>> ProviderStorage::getModelById(QString id) { return findById<ProviderModel>(std::move(id)); }

QCoro::Task<QList<ProviderModel>> ProviderStorage::getModelsByProviderId(QString providerId)
{
    // Filters after a full read; the matching models stay in stored order.
    QList<ProviderModel> models = co_await getModels();
    models.removeIf([&](const ProviderModel &model) { return model.providerId != providerId; });
    co_return models;
}

// Two full reads, then a nested scan of providers times models.
QCoro::Task<QList<ProviderWithModels>> ProviderStorage::getProvidersWithModels()
{
    const QList<Provider> providers = co_await getProviders();
    const QList<ProviderModel> models = co_await getModels();
    QList<ProviderWithModels> result;
    for (const Provider &provider : providers) {
        ProviderWithModels item{provider, {}};
        for (const ProviderModel &model : models) {
            // A model whose providerId matches no provider ends up in no item.
            if (model.providerId == provider.id)
                item.models.append(model);
        }
        result.append(item);
    }
    co_return result;
}

// Saving and updating differ only in where the record goes.
QCoro::Task<> ProviderStorage::saveProvider(Provider provider) { return writeRecord(std::move(provider), Write::append); }
QCoro::Task<> ProviderStorage::saveModel(ProviderModel model) { return writeRecord(std::move(model), Write::append); }
QCoro::Task<> ProviderStorage::updateProvider(Provider provider) { return writeRecord(std::move(provider), Write::replaceFirst); }
QCoro::Task<> ProviderStorage::updateModel(ProviderModel model) { return writeRecord(std::move(model), Write::replaceFirst); }

QCoro::Task<> ProviderStorage::deleteProvider(QString id)
{
    // The models' write finishes before the provider's removal starts, because the two calls are
    // awaited in turn.
    co_await removeRecords<ProviderModel>(modelsKey, providerIdField, id);
    co_await removeRecords<Provider>(providersKey, idField, id);
}

QCoro::Task<> ProviderStorage::deleteModel(QString id)
{
    co_await removeRecords<ProviderModel>(modelsKey, idField, id);
}
