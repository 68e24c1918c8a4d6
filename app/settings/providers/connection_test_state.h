#pragma once

#include "app/transcription/providers/connection_test_result.h"
#include "app/transcription/providers/provider.h"
#include "app/transcription/providers/provider_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace platform {
class Clock;
}

// The connection test of the provider and model editors: untested -> testing ->
// tested with success or failure; any change of an input returns to untested.
// A test that does not answer within the time limit counts as failed, so the
// editor never stays in "Testing..." for good.
class ConnectionTestState : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds timeLimit{30};

    explicit ConnectionTestState(platform::Clock &clock, QObject *parent = nullptr);

    bool isTesting() const { return m_isTesting; }
    bool hasTested() const { return m_hasTested; }
    bool succeeded() const { return m_succeeded; }
    std::optional<QString> error() const { return m_error; }

    // The state an existing model opens in.
    void markSucceeded();
    // Any change of an input value.
    void clear();

    // Tests `apiKey` against the service; answers whether it succeeded. The
    // answer of a test that outlived its editor is dropped with this object.
    QCoro::Task<bool> run(QString apiKey, ProviderModel model, Provider provider);
    // Whether a save may start: never while testing, and something new only
    // after a successful test; `warn` gets the reason it may not.
    bool maySave(bool isNew, const std::function<void(const QString &)> &warn) const;
    // The test ends before it could start (no key stored).
    void fail(const QString &error);

signals:
    void changed();

private:
    void begin();
    void finish(bool succeeded, std::optional<QString> error);

    platform::Clock &m_clock;
    bool m_isTesting = false;
    bool m_hasTested = false;
    bool m_succeeded = false;
    std::optional<QString> m_error;
};
