#include "platform/signal_awaiter.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace {

class Ticker : public QObject
{
    Q_OBJECT

signals:
    void ticked();
};

QCoro::Task<> waitTwice(Ticker *ticker, int *woken)
{
    for (int i = 0; i < 2; ++i) {
        auto ticked = platform::nextSignal(ticker, &Ticker::ticked);
        co_await ticked;
        ++*woken;
    }
}

}

// A signal emitted several times before the event loop runs wakes the waiter
// once per wait, and the extra queued calls find nothing to resume.
TEST(SignalAwaiter, EmissionsBeforeDeliveryWakeTheWaiterOnce)
{
    Ticker ticker;
    int woken = 0;
    waitTwice(&ticker, &woken);
    emit ticker.ticked();
    emit ticker.ticked();
    emit ticker.ticked();
    EXPECT_EQ(woken, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, 1);

    emit ticker.ticked();
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, 2);
}

#include "signal_awaiter_test.moc"
