#pragma once

#include "platform/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace platform {

// One window's world: its top-level widget and its own channel messenger.
// Engines share nothing but the preference store, the secret store and
// channel calls.
class Engine : public QObject
{
    Q_OBJECT

public:
    Engine(qint64 id, QStringList entryArguments, QObject *parent = nullptr);
    ~Engine() override;

    qint64 id() const { return m_id; }
    const QStringList &entryArguments() const { return m_entryArguments; }
    BinaryMessenger *messenger() { return &m_messenger; }

    QWidget *window() const;
    void setWindow(QWidget *window);

private:
    qint64 m_id;
    QStringList m_entryArguments;
    BinaryMessenger m_messenger;
    QPointer<QWidget> m_window;
};

}
