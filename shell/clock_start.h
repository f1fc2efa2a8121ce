// How the window starts its clock, and how it tells that the start worked.
#pragma once

#include <QTimer>

namespace shell {

// A real start cannot be made to fail here, so tests put a failing one in its place.
using ClockStart = void (*)(QTimer& timer);
inline ClockStart clockStart = [](QTimer& timer) { timer.start(); };

// Qt 6.4 calls a timer whose start failed active; only its id, then 0, tells.
inline bool clockRunning(const QTimer& timer) { return timer.timerId() > 0; }

}  // namespace shell
