#pragma once

#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace testsupport {

// Hands the question box to `act` once one shows in `window`. It runs from a
// timer, so a box that spins a nested loop of its own gets it inside that
// loop, where a hotkey press arrives too.
inline void whenQuestionShows(QWidget *window, std::function<void(QMessageBox *)> act)
{
    auto *poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, window, act = std::move(act)] {
        for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
            if (box->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(box);
                return;
            }
        }
    });
    poll->start(5);
}

}
