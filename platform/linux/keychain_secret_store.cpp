#include "platform/linux/keychain_secret_store.h"
#include "platform/signal_awaiter.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <qt6keychain/keychain.h>

namespace platform {
namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename Job>
using JobPointer = std::unique_ptr<Job, DeleteLater>;

template<typename Job>
JobPointer<Job> makeJob(const QString &service, const QString &key)
{
    JobPointer<Job> job(new Job(service));
    job->setAutoDelete(false);
    // A keyring that cannot be reached is a failure, never a file in the clear.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs a job to its end; a job may finish inside start() when it fails early.
QCoro::Task<> run(QKeychain::Job *job)
{
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished) {
        auto signal = platform::nextSignal(job, &QKeychain::Job::finished);
        co_await signal;
    }
}

// Sends `call` on the session bus and waits for its reply, without blocking;
// an invalid message when no bus answers.
QCoro::Task<QDBusMessage> sessionBusReply(QDBusMessage call)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return QDBusMessage();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    if (!watcher.isFinished()) {
        auto signal = platform::nextSignal(&watcher, &QDBusPendingCallWatcher::finished);
        co_await signal;
    }
    co_return watcher.reply();
}

// The first value the bus daemon answers to `method`; invalid when it does not.
QCoro::Task<QVariant> busDaemonAnswer(QString method, QVariantList arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    auto asking = sessionBusReply(call);
    const QDBusMessage reply = co_await asking;
    co_return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
}

// Whether the session has a Secret Service, running or to be started on demand.
QCoro::Task<bool> secretServiceExists()
{
    const QString name = QStringLiteral("org.freedesktop.secrets");
    auto asking = busDaemonAnswer(QStringLiteral("NameHasOwner"), {name});
    const QVariant owned = co_await asking;
    if (owned.toBool())
        co_return true;
    auto listing = busDaemonAnswer(QStringLiteral("ListActivatableNames"), {});
    const QVariant activatable = co_await listing;
    co_return activatable.toStringList().contains(name);
}

// Every failure but a refused delete means the keyring cannot serve us now
// (locked, no Secret Service, access denied), which callers treat as "try later".
// Without any Secret Service the user has a keyring to install, not to unlock:
// the text says so instead of passing on the bus's words.
QCoro::Task<> throwFailure(QKeychain::Error error, QString reason)
{
    if (error == QKeychain::CouldNotDeleteEntry)
        throw Exception(QStringLiteral("Could not delete the keyring item: ") + reason);
    auto asking = secretServiceExists();
    if (!co_await asking)
        reason = QStringLiteral("no keyring service (Secret Service) runs in this session");
    throw SecretStoreUnavailableException(QStringLiteral("The keyring is unavailable: ") + reason);
}

// Whether the Secret Service's default collection, where new items go, is
// locked. A locked collection hides its items from a lookup, which then looks
// like "not found", and a delete finds nothing to delete. False where no Secret
// Service answers: the keyring job reports that itself.
QCoro::Task<bool> defaultCollectionLocked()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    auto asking = sessionBusReply(get);
    const QDBusMessage reply = co_await asking;
    co_return reply.type() == QDBusMessage::ReplyMessage
        && qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
}

QCoro::Task<> throwIfLocked()
{
    auto asking = defaultCollectionLocked();
    if (co_await asking)
        throw SecretStoreUnavailableException(QStringLiteral("The keyring is locked"));
}

void refuseIndexKey(const QString &key)
{
    if (key == KeychainSecretStore::indexKey())
        throw Exception(QStringLiteral("The keyring item name ") + key + QStringLiteral(" is reserved"));
}

}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QString KeychainSecretStore::indexKey()
{
    return QStringLiteral(".index");
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::readItem(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        auto checking = throwIfLocked();
        co_await checking;
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        auto failing = throwFailure(job->error(), job->errorString());
        co_await failing;
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::writeItem(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        auto failing = throwFailure(job->error(), job->errorString());
        co_await failing;
    }
}

QCoro::Task<> KeychainSecretStore::removeItem(QString key)
{
    auto checking = throwIfLocked();
    co_await checking;
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        auto failing = throwFailure(job->error(), job->errorString());
        co_await failing;
    }
}

QCoro::Task<> KeychainSecretStore::loadIndex()
{
    if (m_index)
        co_return;
    auto pending = readItem(indexKey());
    const std::optional<QString> stored = co_await pending;
    // Another call may have loaded (and changed) the index meanwhile.
    if (m_index)
        co_return;
    QStringList keys;
    if (stored) {
        const QJsonArray names = QJsonDocument::fromJson(stored->toUtf8()).array();
        for (const QJsonValue &name : names) {
            if (name.isString() && !keys.contains(name.toString()))
                keys.append(name.toString());
        }
    }
    m_index = keys;
}

QCoro::Task<> KeychainSecretStore::storeIndex()
{
    if (m_index->isEmpty()) {
        auto pending = removeItem(indexKey());
        co_await pending;
        co_return;
    }
    const QString names = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(*m_index)).toJson(QJsonDocument::Compact));
    auto pending = writeItem(indexKey(), names);
    co_await pending;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    refuseIndexKey(key);
    auto pending = readItem(key);
    co_return co_await pending;
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value)
{
    refuseIndexKey(key);
    auto writing = writeItem(key, value);
    co_await writing;
    auto loading = loadIndex();
    co_await loading;
    if (m_index->contains(key))
        co_return;
    m_index->append(key);
    auto storing = storeIndex();
    co_await storing;
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    refuseIndexKey(key);
    auto removing = removeItem(key);
    co_await removing;
    auto loading = loadIndex();
    co_await loading;
    if (!m_index->removeAll(key))
        co_return;
    auto storing = storeIndex();
    co_await storing;
}

QCoro::Task<QMap<QString, QString>> KeychainSecretStore::readAll()
{
    auto loading = loadIndex();
    co_await loading;
    QMap<QString, QString> items;
    QStringList gone;
    const QStringList keys = *m_index;
    for (const QString &key : keys) {
        auto reading = readItem(key);
        const std::optional<QString> value = co_await reading;
        if (value)
            items.insert(key, *value);
        else
            gone.append(key);
    }
    // Items deleted behind our back leave the index too.
    if (!gone.isEmpty()) {
        for (const QString &key : gone)
            m_index->removeAll(key);
        auto storing = storeIndex();
        co_await storing;
    }
    co_return items;
}

QCoro::Task<> KeychainSecretStore::removeAll()
{
    auto loading = loadIndex();
    co_await loading;
    const QStringList keys = *m_index;
    for (const QString &key : keys) {
        auto removing = removeItem(key);
        co_await removing;
        m_index->removeAll(key);
    }
    auto storing = storeIndex();
    co_await storing;
}

std::unique_ptr<SecretStore> makeSystemSecretStore()
{
    return std::make_unique<KeychainSecretStore>();
}

}
