#include "app/transcription/local/transcription_worker_process.h"
#include "platform/exception.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <cstdio>

// Asks an engine worker program, as it is installed, to load a model and
// transcribe one recording, and prints each answer on a line of its own, for
// the scripts that check a worker over an engine they built:
//   murmelo_ask_worker <worker> <model> <voice-activity model> <recording> [worker argument...]
// Prints "initialized", then "text: <text>"; or "error: <text>" and exits with 1.
namespace {

void print(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

std::optional<QString> errorOf(const TranscriptionWorkerResponse &reply)
{
    if (const auto *initialized = std::get_if<InitializedResponse>(&reply))
        return initialized->success ? std::nullopt
                                    : std::optional(initialized->error.value_or(QStringLiteral("no error text")));
    if (const auto *transcription = std::get_if<TranscriptionResponse>(&reply))
        return transcription->error;
    if (const auto *error = std::get_if<ErrorResponse>(&reply))
        return error->error;
    return QStringLiteral("unexpected reply");
}

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 5) {
        print(QStringLiteral("usage: murmelo_ask_worker <worker> <model> <voice-activity model> <recording> [worker argument...]"));
        return 2;
    }
    TranscriptionWorkerProcess worker;
    try {
        runTask(worker.start(arguments.at(1), arguments.mid(5)));
        const TranscriptionWorkerResponse loaded = runTask(worker.send(InitializeRequest{arguments.at(2), arguments.at(3)}));
        if (const auto error = errorOf(loaded)) {
            print(QStringLiteral("error: ") + *error);
            return 1;
        }
        print(QStringLiteral("initialized"));
        const TranscriptionWorkerResponse heard = runTask(worker.send(TranscribeRequest{arguments.at(4), QStringLiteral("en")}));
        if (const auto error = errorOf(heard)) {
            print(QStringLiteral("error: ") + *error);
            return 1;
        }
        print(QStringLiteral("text: ") + std::get<TranscriptionResponse>(heard).text.value_or(QString()));
        runTask(worker.send(DisposeRequest{}));
    } catch (...) {
        print(QStringLiteral("error: ") + currentExceptionText(std::current_exception()));
        return 1;
    }
    return 0;
}
