#pragma once

#include <QString>

// The test services of scripts/test-services: an X server, a session bus with
// a keyring, a sound server and a home of their own. Test programs run only
// inside them, so that nothing of the session they are started from is touched.
namespace testservices {

// Empty when this process runs inside live test services; else why it does
// not. With `sessionBusChecked`, also when its session bus is not theirs: the
// keyring there is what a test may clear.
QString whyOutside(bool sessionBusChecked);

// A test program started outside them runs no test and ends with this code.
constexpr int skippedExitCode = 77;

// What to tell a user who started the test program at `program` outside them.
QString howToRun(const QString &program, const QString &whyOutside);

}
