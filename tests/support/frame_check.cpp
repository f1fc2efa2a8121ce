// Reads screenshots for the window tests, with the game's own renderer:
//   frame_check SHOT              which frame it shows, where and at what scale (exit 0), or
//                                 "none: WHY" (exit 1)
//   frame_check colours SHOT      the number of different colours in it
//   frame_check icon PNG VALUES   whether the window icon in VALUES (the numbers of
//                                 _NET_WM_ICON, one a line) is the picture PNG (exit 0) or not (1)
//   frame_check enlarged SMALL BIG  whether BIG is SMALL enlarged by a whole factor with hard
//                                 edges (exit 0) or not (1)
//   frame_check crop SHOT X Y W H OUT  writes the part of SHOT at (X, Y), W by H, to OUT as PNG
//                                 (as much of it as lies inside SHOT)
//   frame_check differ A B         the number of pixels in which A and B differ (exit 0 when none)
// SHOT is an XWD, PPM or PNG file, or "-" for the standard input. Exit 2: unreadable or misused.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QTextStream>
#include <cstdio>

#include "frame_reader.h"
#include "screenshot.h"

namespace {

constexpr int Found = 0, NotFound = 1, Unusable = 2;

int say(const QString& line, int code) {
    std::fputs(qPrintable(line + u'\n'), code == Unusable ? stderr : stdout);
    return code;
}

bool readBytes(const QString& path, QByteArray& bytes) {
    QFile file;
    const bool opened = path == QStringLiteral("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        return false;
    bytes = file.readAll();
    return true;
}

QImage screenshot(const QString& path, QString& why) {
    QByteArray bytes;
    if (!readBytes(path, bytes)) {
        why = QStringLiteral("cannot read %1").arg(path);
        return {};
    }
    return testsupport::readScreenshot(bytes, why);
}

// Fully transparent pixels are told by their transparency alone, whatever colour they keep.
bool samePixel(QRgb a, QRgb b) { return a == b || (qAlpha(a) == 0 && qAlpha(b) == 0); }

int frame(const QString& path) {
    QString why;
    const QImage shot = screenshot(path, why);
    if (shot.isNull())
        return say(why, Unusable);
    testsupport::FrameReader reader;
    const testsupport::FrameReading reading = reader.read(shot);
    return say(testsupport::describe(reading),
               reading.kind == testsupport::FrameReading::Kind::None ? NotFound : Found);
}

int colours(const QString& path) {
    QString why;
    const QImage shot = screenshot(path, why);
    if (shot.isNull())
        return say(why, Unusable);
    QSet<QRgb> seen;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            seen.insert(shot.pixel(x, y));
    return say(QString::number(seen.size()), Found);
}

int icon(const QString& png, const QString& values) {
    const QImage want = QImage(png).convertToFormat(QImage::Format_ARGB32);
    QFile file(values);
    if (want.isNull() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return say(QStringLiteral("cannot read %1 or %2").arg(png, values), Unusable);
    QTextStream in(&file);
    qulonglong width = 0, height = 0;
    in >> width >> height;
    if (width != static_cast<qulonglong>(want.width()) ||
        height != static_cast<qulonglong>(want.height()))
        return say(QStringLiteral("the icon is %1 by %2, the picture %3 by %4")
                       .arg(width)
                       .arg(height)
                       .arg(want.width())
                       .arg(want.height()),
                   NotFound);
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            qulonglong value = 0;
            in >> value;
            if (in.status() != QTextStream::Ok)
                return say(QStringLiteral("the icon ends before pixel (%1, %2)").arg(x).arg(y),
                           NotFound);
            const auto got = static_cast<QRgb>(value);
            if (!samePixel(got, want.pixel(x, y)))
                return say(QStringLiteral("the icon's pixel (%1, %2) is %3, the picture's %4")
                               .arg(x)
                               .arg(y)
                               .arg(got, 8, 16, QChar(u'0'))
                               .arg(want.pixel(x, y), 8, 16, QChar(u'0')),
                           NotFound);
        }
    in >> Qt::ws;
    if (!in.atEnd())
        return say(QStringLiteral("the icon holds more than one picture"), NotFound);
    return say(QStringLiteral("the icon is the picture"), Found);
}

// The pixels of big that differ from small enlarged factor times (1: the same size).
int differingPixels(const QImage& big, const QImage& small, int factor) {
    int differing = 0;
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            differing += !samePixel(big.pixel(x, y), small.pixel(x / factor, y / factor));
    return differing;
}

int enlarged(const QString& smallPath, const QString& bigPath) {
    const QImage small = QImage(smallPath).convertToFormat(QImage::Format_ARGB32);
    const QImage big = QImage(bigPath).convertToFormat(QImage::Format_ARGB32);
    if (small.isNull() || big.isNull())
        return say(QStringLiteral("cannot read %1 or %2").arg(smallPath, bigPath), Unusable);
    const int factor = big.width() / small.width();
    if (factor < 1 || big.size() != small.size() * factor)
        return say(QStringLiteral("%1 by %2 is no whole multiple of %3 by %4")
                       .arg(big.width())
                       .arg(big.height())
                       .arg(small.width())
                       .arg(small.height()),
                   NotFound);
    const int differing = differingPixels(big, small, factor);
    if (differing > 0)
        return say(QStringLiteral("%1 pixels differ from the small picture enlarged %2 times")
                       .arg(differing)
                       .arg(factor),
                   NotFound);
    return say(QStringLiteral("enlarged %1 times").arg(factor), Found);
}

int crop(const QString& path, const QStringList& box, const QString& out) {
    QString why;
    const QImage shot = screenshot(path, why);
    if (shot.isNull())
        return say(why, Unusable);
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = box[i].toInt(&ok);
        if (!ok)
            return say(QStringLiteral("not a number: %1").arg(box[i]), Unusable);
    }
    // What of the part lies inside the picture: a window near the screen's edge is cut there.
    const QRect part =
        QRect(numbers[0], numbers[1], numbers[2], numbers[3]).intersected(shot.rect());
    if (part.isEmpty())
        return say(QStringLiteral("the part is not inside the %1 by %2 picture")
                       .arg(shot.width())
                       .arg(shot.height()),
                   NotFound);
    if (!shot.copy(part).save(out, "PNG"))
        return say(QStringLiteral("cannot write %1").arg(out), Unusable);
    return Found;
}

int differ(const QString& first, const QString& second) {
    QString why;
    const QImage a = screenshot(first, why).convertToFormat(QImage::Format_ARGB32);
    const QImage b = screenshot(second, why).convertToFormat(QImage::Format_ARGB32);
    if (a.isNull() || b.isNull())
        return say(why, Unusable);
    if (a.size() != b.size())
        return say(QStringLiteral("%1 by %2 against %3 by %4")
                       .arg(a.width())
                       .arg(a.height())
                       .arg(b.width())
                       .arg(b.height()),
                   NotFound);
    const int differing = differingPixels(a, b, 1);
    return say(QString::number(differing), differing == 0 ? Found : NotFound);
}

}  // namespace

int main(int argc, char** argv) {
    // The frames are drawn off screen, whatever display the test runs on; what Qt says of its
    // environment there (no runtime folder, say) would only get in the way of the answer.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    if (args.size() == 1)
        return frame(args[0]);
    if (args.size() == 2 && args[0] == QStringLiteral("colours"))
        return colours(args[1]);
    if (args.size() == 3 && args[0] == QStringLiteral("icon"))
        return icon(args[1], args[2]);
    if (args.size() == 3 && args[0] == QStringLiteral("enlarged"))
        return enlarged(args[1], args[2]);
    if (args.size() == 7 && args[0] == QStringLiteral("crop"))
        return crop(args[1], args.mid(2, 4), args[6]);
    if (args.size() == 3 && args[0] == QStringLiteral("differ"))
        return differ(args[1], args[2]);
    return say(QStringLiteral("usage: frame_check SHOT | colours SHOT | icon PNG VALUES | "
                              "enlarged SMALL BIG | crop SHOT X Y W H OUT | differ A B"),
               Unusable);
}
