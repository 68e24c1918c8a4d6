#pragma once

#include <QString>

namespace platform::device {

QString appVersion();      // the project version, "1.2.0"
QString platformName();    // "linux"
QString osName();          // the distribution's pretty name
QString osVersion();       // its version
QString cpuArchitecture(); // "x86_64", "arm64", ...

}
