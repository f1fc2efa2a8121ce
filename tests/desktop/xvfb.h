// An Xvfb of a desktop test's own, on a display it picks itself; and the tail of a program's log,
// for the message when something does not start.
#pragma once

#include <QString>

#include "process.h"

namespace desktoptest {

// Starts Xvfb with one screen of screen ("1280x1024x24") and sets display once it listens.
bool startXvfb(Process& xvfb, const QString& folder, const QString& screen, QString& display,
               QString& why);
QString readLog(const QString& path);

}  // namespace desktoptest
