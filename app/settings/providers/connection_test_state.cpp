/*
 * Runs a connection test against a time limit and records the outcome in flags read by the
 * editors. run starts two detached coroutines that share one Race. Whichever finishes first fills
 * result or failure and completes the Completer, and the later one sees isDone and leaves the race
 * untouched. begin, finish, clear and markSucceeded each set the flags and emit changed.
 */
#include "app/settings/providers/connection_test_state.h"

#include "app/i18n/current_translations.h"
#include "app/support/completer.h"
#include "app/transcription/providers/provider_factory.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"

#include <QPointer>
#include <memory>

namespace {

// Whichever ends first, the test or the time limit, settles the race.
struct Race
{
    std::optional<ConnectionTestResult> result;
    std::optional<QString> failure;
    Completer settled;
};

// The race is shared, so it stays alive for both coroutines even if the state object is destroyed
// while they run.
QCoro::Task<> runTest(std::shared_ptr<Race> race, QString apiKey, ProviderModel model, Provider provider)
{
    try {
        auto testing = TranscriptionProviderFactory::testConnection(std::move(apiKey), std::move(model),
                                                                    std::move(provider));
        ConnectionTestResult result = co_await testing;
        if (!race->settled.isDone())
            race->result = std::move(result);
    } catch (...) {
        if (!race->settled.isDone())
            race->failure = currentExceptionText(std::current_exception());
    }
    if (!race->settled.isDone())
        race->settled.complete();
}

QCoro::Task<> limitTime(std::shared_ptr<Race> race, platform::Clock &clock)
{
    // Waits timeLimit (30 seconds) on the injected clock; if the test settled first, nothing is
    // changed.
    co_await clock.sleep(ConnectionTestState::timeLimit);
    if (race->settled.isDone())
        co_return;
    race->result = ConnectionTestResult::failed(QStringLiteral("Network error: The server did not answer in time"));
    race->settled.complete();
}

}

ConnectionTestState::ConnectionTestState(platform::Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
}

void ConnectionTestState::markSucceeded()
{
    m_hasTested = true;
    m_succeeded = true;
    m_error.reset();
    emit changed();
}

void ConnectionTestState::clear()
{
    m_hasTested = false;
    m_succeeded = false;
    m_error.reset();
    emit changed();
}

void ConnectionTestState::begin()
{
    m_isTesting = true;
    m_error.reset();
    emit changed();
}

void ConnectionTestState::finish(bool succeeded, std::optional<QString> error)
{
    m_isTesting = false;
    m_hasTested = true;
    m_succeeded = succeeded;
    m_error = succeeded ? std::nullopt : std::move(error);
    emit changed();
}

// Warns at most once. A new model that is untested gets the first message, and one whose test
// failed gets the second. An existing model, or a successful test, may be saved.
bool ConnectionTestState::maySave(bool isNew, const std::function<void(const QString &)> &warn) const
{
    if (m_isTesting)
        return false;
    if (isNew && !m_hasTested)
        warn(t.provider.testConnectionRequired());
    else if (isNew && !m_succeeded)
        warn(t.provider.connectionMustSucceed());
    else
        return true;
    return false;
}

void ConnectionTestState::fail(const QString &error)
{
    finish(false, error);
}

QCoro::Task<bool> ConnectionTestState::run(QString apiKey, ProviderModel model, Provider provider)
{
    QPointer self(this);
    begin();
    const auto race = std::make_shared<Race>();
    platform::startDetached(runTest(race, std::move(apiKey), std::move(model), std::move(provider)),
                            QStringLiteral("Connection test: "));
    platform::startDetached(limitTime(race, m_clock), QStringLiteral("Connection test time limit: "));
    // Resumes as soon as either coroutine completes the race.
    co_await race->settled.settled();
    // The object may have been destroyed while waiting; in that case the answer is dropped.
    if (!self)
        co_return false;
    if (race->failure) {
        finish(false, race->failure);
        co_return false;
    }
    // Each coroutine sets result or failure before it settles the race, so result is present
    // whenever failure is not.
    finish(race->result->success, race->result->displayError());
    co_return race->result->success;
}
