#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

struct pa_context;
struct pa_threaded_mainloop;
struct pa_time_event;

// One input source as the sound server names and describes it.
struct SoundSource
{
    QByteArray name;
    QString description;

    bool operator==(const SoundSource &) const = default;
};

// The sound server's input sources, kept current over a connection of its own
// that follows the server. Qt 6.4's device list gives up on a server that went
// away, so a microphone plugged in after it came back would never be listed;
// here, while no server answers, a new connection is tried every second. The
// connection's thread keeps the list; the UI thread reads it under a lock and
// hears of changes through queued signals, never waiting for the server: one
// that hangs must not hold up the UI thread. Monitors of outputs are left out,
// as Qt's list left them out: stored device numbers were counted without them.
class PulseSourceList final : public QObject
{
    Q_OBJECT

public:
    explicit PulseSourceList(QObject *parent = nullptr);
    ~PulseSourceList() override;

    // The sources in the server's order; nothing until the server's first
    // listing came, or while no server is connected. `session`, when given,
    // takes the number of the connection they came from, read with them: the
    // connections the server has taken are counted.
    std::optional<QList<SoundSource>> sources(quint64 *session = nullptr);
    // Asks the server whether `name` is one of its sources now; `answered`
    // tells, unless no server answers.
    void ask(const QByteArray &name);

signals:
    void changed();
    void answered(QByteArray name, bool present);

private:
    void connectToServer();
    void dropContext();
    void serverLost();
    void requestList();
    void publish(std::optional<QList<SoundSource>> sources);
    void countSession();
    // The sound server's callbacks, on the connection's thread.
    struct Callbacks;
    friend struct Callbacks;

    // Owned by the connection's thread (or by whoever holds its lock).
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_time_event *m_retry = nullptr;
    QList<std::pair<uint32_t, SoundSource>> m_listing;
    std::deque<QByteArray> m_asked;
    bool m_askFound = false;

    // Shared with the UI thread.
    mutable std::mutex m_mutex;
    bool m_settled = false;
    std::optional<QList<SoundSource>> m_sources;
    quint64 m_session = 0;
};
