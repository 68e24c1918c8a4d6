#pragma once

#include <QObject>

// A broadcast source of input levels in [0, 1]: every listener gets every
// value until the source is closed, which ends it for all of them.
class LevelStream : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void add(double level)
    {
        if (!m_closed)
            emit value(level);
    }
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        emit ended();
    }
    bool isClosed() const { return m_closed; }

signals:
    void value(double level);
    void ended();

private:
    bool m_closed = false;
};
