/*
 * A child program for the host tests: a Qt line edit that writes each text change as a "text:"
 * line and each Escape press as "escape" to its standard output. It flushes after each line so the
 * parent reading the pipe sees it as it happens.
 */
#include "x11_test_support.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <cstdio>

#include <unistd.h>

namespace {

class EscapeReporter : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            std::printf("escape\n");
            std::fflush(stdout);
        }
        // Returning false lets the Escape go on to the line edit; the filter only reports it.
        return false;
    }
};

// Runs only as the child process of TextFieldClient.
TEST(TextFieldClient, ShowsAFieldAndReportsWhatReachesIt)
{
    if (qEnvironmentVariableIsEmpty("MURMELO_TEST_TEXT_FIELD"))
        GTEST_SKIP() << "runs only as another X client of the host tests";
    QLineEdit field;
    field.setWindowTitle(QString::fromLatin1(x11test::TextFieldClient::title));
    field.resize(400, 40);
    EscapeReporter escapes;
    field.installEventFilter(&escapes);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("text:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    field.show();
    // Ends when the test closes this program's input, or is gone.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    bool inputClosed = false;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        // A read of zero is end of input and a negative one is an error; either ends the wait
        // below.
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            inputClosed = true;
            input.setEnabled(false);
        }
    });
    static_cast<void>(QTest::qWaitFor([&] { return inputClosed; }, 120000));
}

}
