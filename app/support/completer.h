#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <exception>

// One outcome that any number of coroutines wait for: the first to start some
// work makes a Completer, later callers wait on it and share its result.
class Completer : public QObject
{
    Q_OBJECT

public:
    bool isDone() const { return m_done; }

    void complete();
    void fail(std::exception_ptr error);

    // Completes when the outcome is known; rethrows its failure.
    QCoro::Task<> wait();
    // Completes when the outcome is known, whatever it was.
    QCoro::Task<> settled();

signals:
    void done();

private:
    bool m_done = false;
    std::exception_ptr m_error;
};
