#pragma once

#include <QString>

// One input device. `id` is the capture library's device number in decimal,
// which changes when devices come and go; `hash` is derived from the label and
// follows the device across such changes.
struct AudioDevice
{
    QString id;
    QString label;
    QString hash;

    bool operator==(const AudioDevice &) const = default;
};
