// Finds a sprite in a screenshot, for the desktop tests that must first find the game's window:
// prints "X Y" for every place where all the sprite's opaque pixels are the screenshot's.
// Usage: find_sprite SCREENSHOT STRIP INDEX WIDTH HEIGHT   (four sprites to a row of the strip)
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int SpritesPerRow = 4;

struct Pixel {
    int x, y;
    QRgb colour;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: find_sprite SCREENSHOT STRIP INDEX WIDTH HEIGHT\n");
        return 2;
    }
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage strip =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_ARGB32);
    const int index = std::atoi(argv[3]), width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    if (shot.isNull() || strip.isNull() || width <= 0 || height <= 0) {
        std::fprintf(stderr, "find_sprite: cannot read the pictures\n");
        return 2;
    }
    const int left = index % SpritesPerRow * width, top = index / SpritesPerRow * height;
    std::vector<Pixel> opaque;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (const QRgb p = strip.pixel(left + x, top + y); qAlpha(p) != 0)
                opaque.push_back({x, y, p | 0xff000000u});
    for (int y = 0; y + height <= shot.height(); ++y)
        for (int x = 0; x + width <= shot.width(); ++x) {
            bool same = true;
            for (const Pixel& p : opaque)
                if (shot.pixel(x + p.x, y + p.y) != p.colour) {
                    same = false;
                    break;
                }
            if (same)
                std::printf("%d %d\n", x, y);
        }
    return 0;
}
