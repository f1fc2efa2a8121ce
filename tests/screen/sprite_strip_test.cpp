// The built-in pictures keep the shapes and colours the game relies on, a damaged picture is the
// game's own error, and SpriteStrip::Draw copies exactly the opaque pixels of an image, clipped to
// the canvas.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game_error.h"
#include "sprite_strip.h"

namespace {

using screen::SpriteStrip;

constexpr int Widen(int v) { return (v << 3) | (v >> 2); }
constexpr QRgb Rgb5(int r, int g, int b) { return qRgb(Widen(r), Widen(g), Widen(b)); }

constexpr QRgb Black = Rgb5(0, 0, 0);
constexpr QRgb White = Rgb5(31, 31, 31);
constexpr QRgb Yellow = Rgb5(31, 31, 0);
constexpr QRgb Grey = Rgb5(16, 16, 16);
constexpr QRgb Blue = Rgb5(0, 0, 31);
constexpr QRgb Cyan = Rgb5(0, 31, 31);
constexpr QRgb DarkBlue = Rgb5(0, 0, 16);
constexpr QRgb Red = Rgb5(31, 0, 0);
constexpr QRgb DarkRed = Rgb5(16, 0, 0);

constexpr int Arrow = 11;
constexpr int Marker = 12;

const SpriteStrip& List1() {
    static const SpriteStrip strip = screen::loadImageList1();
    return strip;
}
const SpriteStrip& List2() {
    static const SpriteStrip strip = screen::loadImageList2();
    return strip;
}

bool Opaque(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) == 255; }

// Every image of both strips, with a name for failure messages.
struct Named {
    QString name;
    QImage image;
};
std::vector<Named> AllImages() {
    std::vector<Named> all;
    for (int i = 0; i < List1().count(); ++i)
        all.push_back({QStringLiteral("ImageList1[%1]").arg(i), List1().image(i)});
    for (int i = 0; i < List2().count(); ++i)
        all.push_back({QStringLiteral("ImageList2[%1]").arg(i), List2().image(i)});
    return all;
}

// The vase silhouette, by pixel row: first and last filled pixel column.
std::pair<int, int> VaseSpan(int y) {
    switch (y / 3) {
    case 0:
    case 11: return {9, 26};
    case 1:
    case 3:
    case 10: return {6, 29};
    default: return {3, 32};  // rim, shoulder and body
    }
}
bool InVase(int x, int y) {
    const auto [first, last] = VaseSpan(y);
    return x >= first && x <= last;
}

// The arrow's triangle: rows 0 to 8 span columns 0 to 29, each later band of three rows is three
// pixels narrower on each side, down to columns 12 to 17 at rows 18 to 20.
bool InArrow(int x, int y) {
    if (y < 0 || y > 20)
        return false;
    const int inset = y < 9 ? 0 : 3 * ((y - 9) / 3 + 1);
    return x >= inset && x <= 29 - inset;
}

// A pipe's colour at `across` pixels from one side of the tile.
QRgb PipeProfile(int across) {
    if (across < 6 || across > 29)
        return Black;
    if (across < 9 || across > 26)
        return Blue;
    if (across < 12 || across > 23)
        return Cyan;
    return DarkBlue;
}

// The pixels joined to (x, y) through pixels of its colour, sides and corners counting; the
// result is opaque where reached.
QImage Reach(const QImage& img, int x0, int y0) {
    QImage reached(img.size(), QImage::Format_ARGB32);
    reached.fill(0);
    const QRgb colour = img.pixel(x0, y0);
    std::vector<QPoint> todo = {QPoint(x0, y0)};
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        if (!img.rect().contains(p) || img.pixel(p) != colour || reached.pixel(p) != 0)
            continue;
        reached.setPixel(p, 0xffffffffu);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                todo.push_back(p + QPoint(dx, dy));
    }
    return reached;
}

// --- The pictures ----------------------------------------------------------------------------

TEST(Pictures, HaveTheirSizesAndCounts) {
    EXPECT_EQ(List1().width(), 36);
    EXPECT_EQ(List1().height(), 36);
    EXPECT_EQ(List1().count(), 13);
    EXPECT_EQ(List2().width(), 72);
    EXPECT_EQ(List2().height(), 36);
    EXPECT_EQ(List2().count(), 5);
    for (const Named& n : AllImages()) {
        EXPECT_FALSE(n.image.isNull()) << qPrintable(n.name);
        EXPECT_EQ(n.image.format(), QImage::Format_ARGB32) << qPrintable(n.name);
    }
    EXPECT_EQ(screen::loadWindowIcon().size(), QSize(32, 32));
}

TEST(Pictures, MaskIsOneBitAndOnlyTheArrowHasTransparency) {
    for (int i = 0; i < List1().count(); ++i) {
        const QImage img = List1().image(i);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 36; ++x) {
                const int a = qAlpha(img.pixel(x, y));
                ASSERT_TRUE(a == 0 || a == 255) << i << " at " << x << "," << y;
                const bool transparent = i == Arrow && !InArrow(x, y);
                ASSERT_EQ(a == 0, transparent) << "ImageList1[" << i << "] at " << x << "," << y;
            }
        }
    }
    for (int i = 0; i < List2().count(); ++i) {
        const QImage img = List2().image(i);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 72; ++x)
                ASSERT_TRUE(Opaque(img, x, y)) << "ImageList2[" << i << "] at " << x << "," << y;
    }
}

TEST(Pictures, EveryThreeByThreeBlockIsUniform) {
    for (const Named& n : AllImages()) {
        const QImage& img = n.image;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(img.pixel(x, y), img.pixel(x - x % 3, y - y % 3))
                    << qPrintable(n.name) << " at " << x << "," << y;
    }
}

TEST(Pictures, ColoursAreWidenedFiveBitValues) {
    auto fiveBit = [](int c) { return c == Widen(c >> 3); };
    for (const Named& n : AllImages()) {
        const QImage& img = n.image;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (qAlpha(p) == 0)
                    continue;
                ASSERT_TRUE(fiveBit(qRed(p)) && fiveBit(qGreen(p)) && fiveBit(qBlue(p)))
                    << qPrintable(n.name) << " at " << x << "," << y;
            }
        }
    }
}

TEST(Pictures, EmptyCellIsSolidBlack) {
    const QImage img = List1().image(0);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x)
            ASSERT_EQ(img.pixel(x, y), Black) << x << "," << y;
}

// The four vases and the marker share one silhouette: black outside, never black inside, so a
// matched vase keeps its shape and loses only its colour.
TEST(Pictures, VasesAndMarkerShareTheSilhouette) {
    for (int i : {1, 2, 3, 4, Marker}) {
        const QImage img = List1().image(i);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 36; ++x) {
                const QRgb p = img.pixel(x, y);
                if (InVase(x, y)) {
                    ASSERT_NE(p, Black) << "ImageList1[" << i << "] at " << x << "," << y;
                } else {
                    ASSERT_EQ(p, Black) << "ImageList1[" << i << "] at " << x << "," << y;
                }
                if (i == Marker && InVase(x, y)) {
                    ASSERT_EQ(p, White) << x << "," << y;
                }
            }
        }
    }
}

TEST(Pictures, VasesHaveTheirOutlineAndBodyColours) {
    struct Row {
        int index;
        QRgb body, outline;
    };
    const std::array<Row, 4> vases = {{{1, Rgb5(31, 31, 0), Rgb5(16, 16, 0)},
                                       {2, Rgb5(31, 7, 7), Rgb5(11, 7, 7)},
                                       {3, Rgb5(0, 0, 31), Rgb5(0, 0, 16)},
                                       {4, Rgb5(0, 31, 0), Rgb5(7, 11, 7)}}};
    for (const Row& v : vases) {
        SCOPED_TRACE(v.index);
        const QImage img = List1().image(v.index);
        for (int y = 0; y < 36; ++y) {
            const auto [first, last] = VaseSpan(y);
            EXPECT_EQ(img.pixel(first, y), v.outline) << "row " << y;
            EXPECT_EQ(img.pixel(last, y), v.outline) << "row " << y;
            if (y < 3 || y >= 33) {
                for (int x = first; x <= last; ++x)
                    EXPECT_EQ(img.pixel(x, y), v.outline) << x << "," << y;
            }
        }
        // The body colour is the main colour of the body; the inside uses several shades.
        int bodyPixels = 0;
        std::vector<QRgb> shades;
        for (int y = 3; y < 33; ++y) {
            const auto [first, last] = VaseSpan(y);
            for (int x = first + 3; x <= last - 3; ++x) {
                const QRgb p = img.pixel(x, y);
                bodyPixels += p == v.body;
                if (std::find(shades.begin(), shades.end(), p) == shades.end())
                    shades.push_back(p);
            }
        }
        EXPECT_GT(bodyPixels, 0);
        EXPECT_GE(shades.size(), 4u);
        EXPECT_LE(shades.size(), 5u);
    }
}

TEST(Pictures, StraightPipesHaveTheCrossSectionFromEdgeToEdge) {
    const QImage vertical = List1().image(5), horizontal = List1().image(7);
    for (int along = 0; along < 36; ++along) {
        for (int across = 0; across < 36; ++across) {
            ASSERT_EQ(vertical.pixel(across, along), PipeProfile(across)) << across << "," << along;
            ASSERT_EQ(horizontal.pixel(along, across), PipeProfile(across))
                << along << "," << across;
        }
    }
}

// An elbow's two open edges carry the pipe's cross-section, so it joins a straight pipe or
// another elbow without a seam; its two closed edges are black; its corner away from the joined
// edges is cut off (black), and the corner between them is black too.
TEST(Pictures, ElbowsJoinTheirTwoEdgesSeamlessly) {
    enum Edge { Top, Right, Bottom, Left };
    struct Row {
        int index;
        Edge a, b;
    };
    const std::array<Row, 4> elbows = {
        {{6, Top, Right}, {8, Top, Left}, {9, Right, Bottom}, {10, Left, Bottom}}};
    auto edgePixel = [](const QImage& img, Edge e, int i) {
        switch (e) {
        case Top: return img.pixel(i, 0);
        case Bottom: return img.pixel(i, 35);
        case Left: return img.pixel(0, i);
        case Right: return img.pixel(35, i);
        }
        return QRgb{};
    };
    for (const Row& row : elbows) {
        SCOPED_TRACE(row.index);
        const QImage img = List1().image(row.index);
        for (Edge e : {Top, Right, Bottom, Left}) {
            const bool open = e == row.a || e == row.b;
            for (int i = 0; i < 36; ++i)
                ASSERT_EQ(edgePixel(img, e, i), open ? PipeProfile(i) : Black)
                    << "edge " << e << " at " << i;
        }
        // The inner corner lies where the two open edges meet, the outer one opposite it.
        const bool right = row.a == Right || row.b == Right;
        const bool bottom = row.a == Bottom || row.b == Bottom;
        const int innerX = right ? 35 : 0, innerY = bottom ? 35 : 0;
        EXPECT_EQ(img.pixel(innerX, innerY), Black);
        const int outerX = right ? 6 : 29,
                  outerY = bottom ? 6 : 29;  // the run's outer corner pixel
        EXPECT_EQ(img.pixel(outerX, outerY), Black) << "outer corner is cut";
        // Every band of the cross-section runs unbroken from one open edge round to the other.
        for (int across : {7, 10, 17, 25, 28}) {
            const int x = row.a == Top ? across : (row.a == Left ? 0 : 35);
            const int y = row.a == Top ? 0 : across;
            const QImage reached = Reach(img, x, y);
            bool arrives = false;
            for (int i = 0; i < 36; ++i)
                arrives |= qAlpha(edgePixel(reached, row.b, i)) != 0;
            EXPECT_TRUE(arrives) << "band at " << across << " does not reach the other edge";
        }
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 36; ++x) {
                const QRgb p = img.pixel(x, y);
                ASSERT_TRUE(p == Black || p == Blue || p == Cyan || p == DarkBlue) << x << "," << y;
            }
        }
    }
}

TEST(Pictures, ArrowIsWhiteOutlinedRedTriangle) {
    const QImage img = List1().image(Arrow);
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(img.pixel(x, 0), White) << "top edge at " << x;
    for (int x = 12; x < 18; ++x)
        EXPECT_EQ(img.pixel(x, 20), White) << "tip at " << x;
    for (int y = 0; y < 9; ++y) {
        EXPECT_EQ(img.pixel(0, y), White) << "left edge at " << y;
        EXPECT_EQ(img.pixel(29, y), White) << "right edge at " << y;
    }
    EXPECT_EQ(img.pixel(3, 3), DarkRed);    // one block inside the upper-left corner
    EXPECT_EQ(img.pixel(14, 17), DarkRed);  // one block above the tip
    EXPECT_EQ(img.pixel(14, 8), Red);       // the middle
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 36; ++x) {
            if (!InArrow(x, y))
                continue;
            const QRgb p = img.pixel(x, y);
            ASSERT_TRUE(p == White || p == DarkRed || p == Red) << x << "," << y;
            // A pixel next to the outside of the triangle is in the white outline.
            const bool edge = !InArrow(x - 1, y) || !InArrow(x + 1, y) || !InArrow(x, y - 1) ||
                              !InArrow(x, y + 1);
            if (edge) {
                ASSERT_EQ(p, White) << x << "," << y;
            }
        }
    }
}

TEST(Pictures, LabelsHaveTheirFrameAndField) {
    for (int i = 0; i < List2().count(); ++i) {
        SCOPED_TRACE(i);
        const QImage img = List2().image(i);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 72; ++x) {
                const int ring =
                    std::min({x, y, 71 - x, 35 - y}) / 3;  // block distance to the edge
                const QRgb p = img.pixel(x, y);
                if (ring == 0) {
                    ASSERT_EQ(p, DarkBlue) << x << "," << y;
                } else if (ring == 1) {
                    ASSERT_EQ(p, Cyan) << x << "," << y;
                } else if (y < 12 || y > 26) {
                    ASSERT_EQ(p, Blue) << "field outside the lettering " << x << "," << y;
                }
            }
        }
    }
}

// The lettering: which block columns it spans (shadows included), its colour, and a black shadow
// on the left of every stroke and nowhere else.
TEST(Pictures, LabelLetteringHasItsColumnsColourAndShadow) {
    struct Row {
        int index;
        int first, last;  // block columns
        QRgb letters;
    };
    const std::array<Row, 5> labels = {{{0, 3, 20, Yellow},
                                        {1, 13, 20, Yellow},
                                        {2, 2, 21, Yellow},
                                        {3, 2, 20, Yellow},
                                        {4, 2, 20, Grey}}};
    for (const Row& row : labels) {
        SCOPED_TRACE(row.index);
        const QImage img = List2().image(row.index);
        auto block = [&](int bx, int by) { return img.pixel(3 * bx, 3 * by); };
        int first = 99, last = -1, strokes = 0;
        for (int by = 4; by <= 8; ++by) {
            for (int bx = 2; bx <= 21; ++bx) {
                const QRgb p = block(bx, by);
                ASSERT_TRUE(p == Blue || p == Black || p == row.letters) << bx << "," << by;
                if (p != Blue) {
                    first = std::min(first, bx);
                    last = std::max(last, bx);
                }
                if (p == row.letters) {
                    ++strokes;
                    ASSERT_NE(block(bx - 1, by), Blue)
                        << "stroke without shadow at " << bx << "," << by;
                }
                if (p == Black) {
                    ASSERT_EQ(block(bx + 1, by), row.letters)
                        << "stray black at " << bx << "," << by;
                }
            }
        }
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
        EXPECT_GT(strokes, 0);
        for (int by = 4; by <= 8; ++by) {
            bool rowHasStroke = false;
            for (int bx = 2; bx <= 21; ++bx)
                rowHasStroke |= block(bx, by) == row.letters;
            EXPECT_TRUE(rowHasStroke) << "letters are five blocks tall; row " << by << " is empty";
        }
    }
}

TEST(Pictures, ChainLabelsDifferOnlyInTheLettersColour) {
    const QImage lit = List2().image(3), unlit = List2().image(4);
    int letterPixels = 0;
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 72; ++x) {
            if (lit.pixel(x, y) == Yellow) {
                ASSERT_EQ(unlit.pixel(x, y), Grey) << x << "," << y;
                ++letterPixels;
            } else {
                ASSERT_EQ(unlit.pixel(x, y), lit.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(letterPixels, 0);
}

// The icon: a vase within pixels 8 to 23 across and 6 to 25 down, on 2 by 2 blocks, ringed in
// black and transparent beyond.
TEST(Pictures, IconIsABlockyGreenVaseOnTransparency) {
    const QImage icon = screen::loadWindowIcon().convertToFormat(QImage::Format_ARGB32);
    int minX = 99, maxX = -1, minY = 99, maxY = -1, green = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb p = icon.pixel(x, y);
            ASSERT_TRUE(qAlpha(p) == 0 || qAlpha(p) == 255) << x << "," << y;
            ASSERT_EQ(p, icon.pixel(x - x % 2, y - y % 2)) << "2 by 2 block at " << x << "," << y;
            if (qAlpha(p) == 0 || (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0))
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            green += qGreen(p) > 200 && qRed(p) < 100 && qBlue(p) < 100;
        }
    }
    EXPECT_EQ(minX, 8);
    EXPECT_EQ(maxX, 23);
    EXPECT_EQ(minY, 6);
    EXPECT_EQ(maxY, 25);
    EXPECT_GT(green, 16 * 20 / 3) << "mostly bright green";
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(qAlpha(icon.pixel(i, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(0, i)), 0);
    }
    // Every vase pixel at the silhouette's edge meets black before it meets transparency.
    for (int y = 1; y < 31; ++y) {
        for (int x = 1; x < 31; ++x) {
            const QRgb p = icon.pixel(x, y);
            if (qAlpha(p) == 0 || p == qRgb(0, 0, 0))
                continue;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                ASSERT_NE(qAlpha(icon.pixel(x + dx, y + dy)), 0) << x << "," << y;
        }
    }
}

// --- Damaged pictures ------------------------------------------------------------------------

std::string PictureError(const std::function<void()>& load) {
    try {
        load();
    } catch (const highscore::GameError& error) {
        return error.what();
    }
    return "no error";
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A picture that is missing, not a picture, cut short or of another size is the game's own error,
// which names the file, so that the player's box says what broke.
TEST(DamagedPictures, AreTheGamesErrorNamingTheFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString sound = folder.filePath(QStringLiteral("sound.png"));
    QImage vase(32, 32, QImage::Format_ARGB32);
    vase.fill(qRgba(0, 255, 0, 255));
    ASSERT_TRUE(vase.save(sound, "PNG"));
    QFile soundFile(sound);
    ASSERT_TRUE(soundFile.open(QIODevice::ReadOnly));
    const QByteArray png = soundFile.readAll();
    WriteFile(folder.filePath(QStringLiteral("garbage.png")), "not a picture at all");
    WriteFile(folder.filePath(QStringLiteral("cut.png")), png.left(png.size() / 2));
    ASSERT_EQ(screen::loadPicture(sound, QSize(32, 32)).size(), QSize(32, 32))
        << "the loader refuses a sound picture";

    struct Case {
        const char* file;
        QSize size;
    };
    for (const Case& c : {Case{"missing.png", {32, 32}}, Case{"garbage.png", {32, 32}},
                          Case{"cut.png", {32, 32}}, Case{"sound.png", {36, 36}}}) {
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        EXPECT_EQ(PictureError([&] { screen::loadPicture(path, c.size); }),
                  "画像 " + std::string(c.file) + " を読み込めません")
            << c.file;
    }

    // The built-in loaders go through it as well.
    WriteFile(folder.filePath(QStringLiteral("icon.png")), png.left(png.size() / 2));
    const QByteArray where = folder.path().toUtf8();
    screen::PictureFolder = where.constData();
    const std::string iconError = PictureError([] { screen::loadWindowIcon(); });
    const std::string listError = PictureError([] { screen::loadImageList1(); });
    screen::PictureFolder = ":/assets";
    EXPECT_EQ(iconError, "画像 icon.png を読み込めません");
    EXPECT_EQ(listError, "画像 imagelist1.png を読み込めません");
}

// --- Draw ------------------------------------------------------------------------------------

constexpr QRgb Paper = qRgb(200, 100, 50);  // a canvas colour no picture uses

// What Draw must leave: the image's opaque pixels inside the canvas, the old canvas elsewhere.
void ExpectDrawn(const QImage& canvas, const QImage& before, const QImage& img, int x0, int y0) {
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const int ix = x - x0, iy = y - y0;
            const bool inImage = ix >= 0 && iy >= 0 && ix < img.width() && iy < img.height();
            const QRgb expected =
                inImage && Opaque(img, ix, iy) ? img.pixel(ix, iy) : before.pixel(x, y);
            ASSERT_EQ(canvas.pixel(x, y) | 0xff000000u, expected | 0xff000000u)
                << "canvas " << x << "," << y << " drawn at " << x0 << "," << y0;
        }
    }
}

TEST(Draw, OpaqueImageReplacesEverythingUnderIt) {
    QImage canvas(360, 360, QImage::Format_RGB32);
    canvas.fill(Paper);
    List1().Draw(canvas, 252, 36, 5);  // a wall tile
    const QImage wall = canvas.copy();
    List1().Draw(canvas, 270, 36, 3);  // a vase half over it
    ExpectDrawn(canvas, wall, List1().image(3), 270, 36);
    EXPECT_EQ(canvas.pixel(271, 37), Black) << "the vase's black corner hides the wall";
    EXPECT_EQ(canvas.pixel(269, 40), PipeProfile(17)) << "the wall left of the vase stays";
}

TEST(Draw, MaskedPixelsKeepTheCanvas) {
    QImage canvas(360, 360, QImage::Format_RGB32);
    canvas.fill(Paper);
    List2().Draw(canvas, 288, 0, 0);   // the NEXT label
    List1().Draw(canvas, 288, 36, 9);  // the next box's corner
    const QImage before = canvas.copy();
    List1().Draw(canvas, 309, 30, Arrow);
    ExpectDrawn(canvas, before, List1().image(Arrow), 309, 30);
    EXPECT_EQ(canvas.pixel(309 + 35, 30 + 35), before.pixel(344, 65));
}

// Clipped at every edge, for negative places and places past the canvas, on both canvas
// formats and on a canvas whose lines are longer than its width.
TEST(Draw, ClipsAtTheCanvasEdges) {
    struct Place {
        int x, y;
    };
    const std::array<Place, 12> places = {{{0, 0},
                                           {-10, 5},
                                           {5, -10},
                                           {-35, -35},
                                           {-36, 0},
                                           {0, -36},
                                           {30, 20},
                                           {45, 5},
                                           {5, 25},
                                           {49, 39},
                                           {50, 0},
                                           {-100, 100}}};
    constexpr int W = 50, H = 40, Stride = 4 * W + 24;
    std::vector<uchar> memory(static_cast<size_t>(Stride * H));
    for (QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (int index : {4, Arrow}) {
            const QImage img = List1().image(index);
            for (const Place& at : places) {
                QImage plain(W, H, format);
                QImage padded(memory.data(), W, H, Stride, format);
                for (QImage* canvas : {&plain, &padded}) {
                    canvas->fill(Paper);
                    const QImage before = canvas->copy();
                    List1().Draw(*canvas, at.x, at.y, index);
                    ExpectDrawn(*canvas, before, img, at.x, at.y);
                }
                // Nothing written past the padded canvas's width.
                for (int y = 0; y < H; ++y)
                    for (int b = 4 * W; b < Stride; ++b)
                        ASSERT_EQ(memory[static_cast<size_t>(y * Stride + b)], 0) << "row " << y;
                std::fill(memory.begin(), memory.end(), uchar{0});
            }
        }
    }
}

TEST(Draw, AddressesImagesFourToARowInIndexOrder) {
    // A sheet of 6 images of 3 by 2, each a colour of its own.
    QImage sheet(12, 4, QImage::Format_ARGB32);
    sheet.fill(0);
    for (int i = 0; i < 6; ++i)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                sheet.setPixel((i % 4) * 3 + x, (i / 4) * 2 + y, qRgb(10 * i + 10, 0, 0));
    const SpriteStrip strip(sheet, 3, 2, 6);
    for (int i = 0; i < 6; ++i) {
        QImage canvas(3, 2, QImage::Format_RGB32);
        canvas.fill(Paper);
        strip.Draw(canvas, 0, 0, i);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(canvas.pixel(x, y), qRgb(10 * i + 10, 0, 0)) << i;
    }
}

TEST(Draw, IndexOutsideTheStripDrawsNothing) {
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Paper);
    const QImage before = canvas.copy();
    for (int index : {-1, 13, 16, 1000})
        List1().Draw(canvas, 0, 0, index);
    EXPECT_EQ(canvas, before);
    EXPECT_TRUE(List1().image(13).isNull());
}

TEST(Draw, LeavesCopiesOfTheCanvasAlone) {
    QImage canvas(72, 36, QImage::Format_RGB32);
    canvas.fill(Paper);
    const QImage shared = canvas;  // shares the pixels until one of them is written
    List2().Draw(canvas, 0, 0, 2);
    EXPECT_EQ(shared.pixel(10, 10), Paper);
    ExpectDrawn(canvas, shared, List2().image(2), 0, 0);
}

}  // namespace
