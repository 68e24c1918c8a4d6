#pragma once

#include <QObject>

// The picker window's "ready" report, waited for once: `settled` fires when it
// is completed or when the wait for it gives up.
class PickerReadySignal : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isCompleted() const { return m_completed; }
    void complete()
    {
        if (m_completed)
            return;
        m_completed = true;
        emit settled();
    }
    void giveUp() { emit settled(); }

signals:
    void settled();

private:
    bool m_completed = false;
};
