// How the window starts its clock and learns whether it runs.
#pragma once

#include <QTimer>

namespace shell {

// A real start cannot be made to fail here, so tests put a failing one in its place. Qt 6.4 calls
// a timer whose start failed active; only its id, then 0, tells.
using ClockStart = bool (*)(QTimer& timer);
inline ClockStart clockStart = [](QTimer& timer) {
    timer.start();
    return timer.timerId() > 0;
};

}  // namespace shell
