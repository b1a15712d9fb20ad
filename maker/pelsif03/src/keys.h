#pragma once
// Virtual-key codes of keyboard messages, as Qt keys.

#include <QString>

#include "pelx/wintypes.h"

namespace pelx::sif {

struct QtKey {
    int key = 0;  // 0: no such key
    QString text;
};

QtKey qtKeyOf(WPARAM virtualKey);

}  // namespace pelx::sif
