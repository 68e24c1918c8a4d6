#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The worker process's loop: sends WorkerReadyResponse, then answers each
// request frame read from `input` with exactly one reply frame on `output`, in
// order, until a DisposeRequest or the end of `input`. Answers the exit status.
int transcriptionWorkerEntryPoint(int input, int output, std::optional<QString> engineLibrary);

// The worker program's main: takes "--engine-library <path>" and "--debug-log",
// keeps standard output for the replies alone (anything the engine prints goes
// to standard error) and runs the loop on standard input and output.
int transcriptionWorkerMain(const QStringList &arguments);
