// Screenshots as the X and Wayland tools write them: XWD (xwd), PPM and PNG (grim).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace testsupport {

// The picture in the bytes, Format_RGB32; a null image, and the reason in why, when they hold
// no picture that can be read.
QImage readScreenshot(const QByteArray& bytes, QString& why);

// An XWD dump of a true-colour window or screen; its header says how the pixels are packed.
QImage readXwd(const QByteArray& bytes, QString& why);

}  // namespace testsupport
