// Draws the two sprite strips and the window icon and writes them as PNG files.
//
//   draw_sprites [folder]     (default: assets)
//
// Writes imagelist1.png, imagelist2.png and icon.png into the folder, and the icon for the
// desktop's icon theme at 64, 128 and 256 pixels (icon-64.png...). The game builds the first
// three in as resources and installs the icons; run this only when the art changes, and commit
// what it writes.
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

// Colours are kept at 5 bits a channel, as the art was made; widening copies the top bits down
// so that 31 becomes 255 and 0 stays 0.
constexpr int Widen(int v) { return (v << 3) | (v >> 2); }
constexpr QRgb Rgb5(int r, int g, int b) { return qRgb(Widen(r), Widen(g), Widen(b)); }

constexpr QRgb Clear = 0;  // transparent; only the arrow and the icon use it
constexpr QRgb Black = Rgb5(0, 0, 0);
constexpr QRgb White = Rgb5(31, 31, 31);
constexpr QRgb Yellow = Rgb5(31, 31, 0);
constexpr QRgb Grey = Rgb5(16, 16, 16);
constexpr QRgb PipeBlue = Rgb5(0, 0, 31);
constexpr QRgb PipeCyan = Rgb5(0, 31, 31);
constexpr QRgb PipeDark = Rgb5(0, 0, 16);
constexpr QRgb ArrowRed = Rgb5(31, 0, 0);
constexpr QRgb ArrowBand = Rgb5(16, 0, 0);

constexpr int Block = 3;        // pixels per block side in the strips
constexpr int IconBlock = 2;    // pixels per block side in the icon
constexpr int IconBlocks = 16;  // the icon is 16 by 16 blocks
constexpr int CellBlocks = 12;  // an ImageList1 image is 12 by 12 blocks
constexpr int LabelBlocksX = 24;
constexpr int LabelBlocksY = 12;

// A picture on the block grid; every block is one colour.
class BlockArt {
public:
    BlockArt(int w, int h, QRgb fill) : w_(w), h_(h), blocks_(static_cast<size_t>(w * h), fill) {}
    int width() const { return w_; }
    int height() const { return h_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    QRgb at(int x, int y) const { return blocks_[index(x, y)]; }
    void set(int x, int y, QRgb c) {
        if (contains(x, y))
            blocks_[index(x, y)] = c;
    }
    void fillRow(int y, int x0, int x1, QRgb c) {
        for (int x = x0; x <= x1; ++x)
            set(x, y, c);
    }
    // Expands every block to a square of `scale` pixels.
    QImage toImage(int scale) const {
        QImage img(w_ * scale, h_ * scale, QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, at(x / scale, y / scale));
        return img;
    }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y * w_ + x); }
    int w_, h_;
    std::vector<QRgb> blocks_;
};

// --- Vases and marker -------------------------------------------------------------------------

// First and last filled block of each block row of the vase silhouette.
struct Span {
    int first, last;
};
constexpr std::array<Span, CellBlocks> VaseRows = {{
    {3, 8},  // lip
    {2, 9},
    {1, 10},  // rim
    {2, 9},   // neck
    {1, 10},
    {1, 10},
    {1, 10},
    {1, 10},
    {1, 10},
    {1, 10},  // shoulder and body
    {2, 9},
    {3, 8},  // base
}};

struct VaseColours {
    QRgb outline, light, body, mid, dark;
};

// Shade of the inside block (x, y) of a vase: bright under the lip and at the neck, dark across
// the rim, mid-tone at the shoulder; the body is brightest in its middle and darkens toward its
// sides and its base.
QRgb VaseShade(const VaseColours& c, int x, int y) {
    switch (y) {
    case 1: return c.light;
    case 2: return c.dark;
    case 3: return c.light;
    case 4: return c.mid;
    case 10: return c.dark;
    default: break;
    }
    const int fromCentre = x < 6 ? 5 - x : x - 6;  // 0 for the two middle columns
    if (y == 9)
        return fromCentre >= 3 ? c.dark : c.mid;
    if (fromCentre == 0 && y <= 6)
        return c.light;  // a glint high on the body
    if (fromCentre <= 1)
        return c.body;
    if (fromCentre == 2)
        return c.mid;
    return c.dark;
}

BlockArt Vase(const VaseColours& c) {
    BlockArt art(CellBlocks, CellBlocks, Black);
    for (int y = 0; y < CellBlocks; ++y) {
        const Span s = VaseRows[static_cast<size_t>(y)];
        for (int x = s.first; x <= s.last; ++x) {
            const bool outline = y == 0 || y == CellBlocks - 1 || x == s.first || x == s.last;
            art.set(x, y, outline ? c.outline : VaseShade(c, x, y));
        }
    }
    return art;
}

BlockArt Marker() {
    BlockArt art(CellBlocks, CellBlocks, Black);
    for (int y = 0; y < CellBlocks; ++y) {
        const Span s = VaseRows[static_cast<size_t>(y)];
        art.fillRow(y, s.first, s.last, White);
    }
    return art;
}

// --- Pipes ------------------------------------------------------------------------------------

// The pipe's cross-section on the block grid: blocks 2 to 9 of the tile (pixels 6 to 29).
constexpr std::array<QRgb, 8> PipeLayers = {PipeBlue, PipeCyan, PipeDark, PipeDark,
                                            PipeDark, PipeDark, PipeCyan, PipeBlue};
constexpr int PipeFirst = 2;

QRgb PipeLayer(int layer) {
    if (layer < 0 || layer >= static_cast<int>(PipeLayers.size()))
        return Black;
    return PipeLayers[static_cast<size_t>(layer)];
}

BlockArt StraightPipe(bool vertical) {
    BlockArt art(CellBlocks, CellBlocks, Black);
    for (int y = 0; y < CellBlocks; ++y)
        for (int x = 0; x < CellBlocks; ++x)
            art.set(x, y, PipeLayer((vertical ? x : y) - PipeFirst));
    return art;
}

// An elbow bends around one corner of the tile. Its layers are rings around that corner at
// distance max(dx, dy), with the outer corner cut diagonally so it steps one block at a time.
// At the two edges it meets, the rings run straight, so the cross-section there matches the
// straight pipe and neighbouring tiles join without a seam.
BlockArt Elbow(bool pivotRight, bool pivotBottom) {
    constexpr int Cut = 7;  // larger cuts less of the outer corner
    BlockArt art(CellBlocks, CellBlocks, Black);
    for (int y = 0; y < CellBlocks; ++y) {
        for (int x = 0; x < CellBlocks; ++x) {
            const int dx = pivotRight ? CellBlocks - x : x + 1;
            const int dy = pivotBottom ? CellBlocks - y : y + 1;
            const int d = std::max({dx, dy, dx + dy - Cut});
            // d = 10 is the outer blue layer (block 2 of a straight pipe), d = 3 the inner one.
            art.set(x, y, PipeLayer(CellBlocks - PipeFirst - d));
        }
    }
    return art;
}

// --- Arrow ------------------------------------------------------------------------------------

// Block columns of the arrow's rows: three full rows, then one block narrower each side a row.
constexpr std::array<Span, 7> ArrowRows = {{
    {0, 9},
    {0, 9},
    {0, 9},
    {1, 8},
    {2, 7},
    {3, 6},
    {4, 5},
}};

bool InArrow(int x, int y) {
    if (y < 0 || y >= static_cast<int>(ArrowRows.size()))
        return false;
    const Span s = ArrowRows[static_cast<size_t>(y)];
    return x >= s.first && x <= s.last;
}

// White where a side neighbour lies outside the triangle, dark red one block further in, red
// in the middle; transparent everywhere else.
BlockArt Arrow() {
    BlockArt art(CellBlocks, CellBlocks, Clear);
    auto onEdge = [](int x, int y) {
        return !InArrow(x - 1, y) || !InArrow(x + 1, y) || !InArrow(x, y - 1) || !InArrow(x, y + 1);
    };
    for (int y = 0; y < CellBlocks; ++y) {
        for (int x = 0; x < CellBlocks; ++x) {
            if (!InArrow(x, y))
                continue;
            if (onEdge(x, y)) {
                art.set(x, y, White);
                continue;
            }
            const bool nextToEdge =
                onEdge(x - 1, y) || onEdge(x + 1, y) || onEdge(x, y - 1) || onEdge(x, y + 1);
            art.set(x, y, nextToEdge ? ArrowBand : ArrowRed);
        }
    }
    return art;
}

// --- Labels -----------------------------------------------------------------------------------

// Capital letters five blocks tall; '#' is a stroke.
struct Glyph {
    char letter;
    std::array<const char*, 5> rows;
};
constexpr std::array<Glyph, 13> Font = {{
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'C', {"###", "#..", "#..", "#..", "###"}},
    {'E', {"###", "#..", "###", "#..", "###"}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"#", "#", "#", "#", "#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {"###", "#.#", "#.#", "#.#", "###"}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {"###", "#..", "###", "..#", "###"}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'X', {"#..#", "#..#", ".##.", "#..#", "#..#"}},
}};

const Glyph* FindGlyph(char letter) {
    for (const Glyph& g : Font)
        if (g.letter == letter)
            return &g;
    return nullptr;
}

int GlyphWidth(const Glyph& g) {
    return static_cast<int>(std::char_traits<char>::length(g.rows[0]));
}

constexpr int LetterTop = 4;  // block rows 4 to 8

// A label: dark-blue outer border, cyan inner border, blue field, and the word written from
// block column `first` (its first shadow column). Every stroke casts a one-block black shadow
// to its left, and each letter is preceded by the column that holds its left stroke's shadow.
BlockArt Label(const char* word, int first, QRgb letters) {
    BlockArt art(LabelBlocksX, LabelBlocksY, PipeDark);
    for (int y = 1; y < LabelBlocksY - 1; ++y)
        art.fillRow(y, 1, LabelBlocksX - 2, PipeCyan);
    for (int y = 2; y < LabelBlocksY - 2; ++y)
        art.fillRow(y, 2, LabelBlocksX - 3, PipeBlue);

    BlockArt strokes(LabelBlocksX, LabelBlocksY, Clear);
    int x = first + 1;
    for (const char* p = word; *p != '\0'; ++p) {
        const Glyph* g = FindGlyph(*p);
        if (g == nullptr)
            continue;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < GlyphWidth(*g); ++col)
                if (g->rows[static_cast<size_t>(row)][col] == '#')
                    strokes.set(x + col, LetterTop + row, letters);
        x += GlyphWidth(*g) + 1;
    }
    for (int y = 0; y < LabelBlocksY; ++y) {
        for (int bx = 0; bx < LabelBlocksX; ++bx) {
            if (strokes.at(bx, y) != Clear)
                art.set(bx, y, letters);
            else if (strokes.contains(bx + 1, y) && strokes.at(bx + 1, y) != Clear)
                art.set(bx, y, Black);
        }
    }
    return art;
}

// --- Icon -------------------------------------------------------------------------------------

// The icon keeps to a 16-colour palette.
constexpr QRgb IconGreen = qRgb(0, 255, 0);
constexpr QRgb IconDarkGreen = qRgb(0, 128, 0);
constexpr QRgb IconOlive = qRgb(128, 128, 0);
constexpr QRgb IconGrey = qRgb(128, 128, 128);
constexpr QRgb IconSilver = qRgb(192, 192, 192);
constexpr QRgb IconBlack = qRgb(0, 0, 0);

// A green vase of 8 by 10 blocks, placed at blocks (4, 3) of the 16 by 16 block icon so that it
// covers pixels 8 to 23 across and 6 to 25 down; a one-block black border follows its outline.
BlockArt Icon() {
    constexpr int G = 1, D = 2, O = 3, A = 4, S = 5,
                  K = 6;  // green, dark, olive, grey, silver, black
    constexpr std::array<const char*, 10> Rows = {
        ".SKKKKS.",  // lip, the mouth black inside
        "..GGGG..",  // neck
        ".AAAAAA.",  // shoulder
        "AGGGGGGA", "AGGSGGGA", "AGGGGGGA", "AGGGGGDA", "ODGGGGDO", "ODDGGDDO",
        ".OODDOO.",  // base
    };
    auto colour = [](char ch) -> int {
        switch (ch) {
        case 'G': return G;
        case 'D': return D;
        case 'O': return O;
        case 'A': return A;
        case 'S': return S;
        case 'K': return K;
        default: return 0;
        }
    };
    constexpr std::array<QRgb, 7> Palette = {Clear,    IconGreen,  IconDarkGreen, IconOlive,
                                             IconGrey, IconSilver, IconBlack};
    constexpr int Left = 4, Top = 3;
    BlockArt art(IconBlocks, IconBlocks, Clear);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 8; ++x)
            art.set(Left + x, Top + y,
                    Palette[static_cast<size_t>(colour(Rows[static_cast<size_t>(y)][x]))]);
    BlockArt bordered = art;
    for (int y = 0; y < IconBlocks; ++y) {
        for (int x = 0; x < IconBlocks; ++x) {
            if (art.at(x, y) != Clear)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (art.contains(x + dx, y + dy) && art.at(x + dx, y + dy) != Clear)
                        near = true;
            if (near)
                bordered.set(x, y, IconBlack);
        }
    }
    return bordered;
}

// --- Sheets -----------------------------------------------------------------------------------

// Lays the images out four to a row in index order.
QImage Sheet(const std::vector<QImage>& images) {
    const int w = images.front().width(), h = images.front().height();
    const int count = static_cast<int>(images.size());
    const int rows = (count + 3) / 4;
    QImage sheet(4 * w, rows * h, QImage::Format_ARGB32);
    // The unused places of the last row are no images; keep them opaque black so that the file
    // itself shows transparency only where the arrow has it.
    sheet.fill(Black);
    for (int i = 0; i < count; ++i) {
        const QImage& img = images[static_cast<size_t>(i)];
        const int ox = (i % 4) * w, oy = (i / 4) * h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sheet.setPixel(ox + x, oy + y, img.pixel(x, y));
    }
    return sheet;
}

bool Save(QImage image, const QString& path) {
    // A fixed resolution (96 per inch) keeps the files the same whatever screen is about.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "draw_sprites: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // no display needed
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");

    const VaseColours yellow = {Rgb5(16, 16, 0), Rgb5(31, 31, 20), Yellow, Rgb5(25, 25, 0),
                                Rgb5(20, 20, 0)};
    const VaseColours red = {Rgb5(11, 7, 7), Rgb5(31, 20, 20), Rgb5(31, 7, 7), Rgb5(25, 5, 5),
                             Rgb5(19, 3, 3)};
    const VaseColours blue = {Rgb5(0, 0, 16), Rgb5(16, 16, 31), Rgb5(0, 0, 31), Rgb5(0, 0, 26),
                              Rgb5(0, 0, 21)};
    const VaseColours green = {Rgb5(7, 11, 7), Rgb5(20, 31, 20), Rgb5(0, 31, 0), Rgb5(0, 25, 0),
                               Rgb5(0, 19, 0)};

    std::vector<QImage> list1 = {
        BlockArt(CellBlocks, CellBlocks, Black).toImage(Block),  // 0 empty
        Vase(yellow).toImage(Block),                             // 1
        Vase(red).toImage(Block),                                // 2
        Vase(blue).toImage(Block),                               // 3
        Vase(green).toImage(Block),                              // 4
        StraightPipe(true).toImage(Block),                       // 5 top to bottom
        Elbow(true, false).toImage(Block),                       // 6 top and right
        StraightPipe(false).toImage(Block),                      // 7 left to right
        Elbow(false, false).toImage(Block),                      // 8 top and left
        Elbow(true, true).toImage(Block),                        // 9 right and bottom
        Elbow(false, true).toImage(Block),                       // 10 left and bottom
        Arrow().toImage(Block),                                  // 11
        Marker().toImage(Block),                                 // 12
    };
    std::vector<QImage> list2 = {
        Label("NEXT", 3, Yellow).toImage(Block),  Label("LV", 13, Yellow).toImage(Block),
        Label("SCORE", 2, Yellow).toImage(Block), Label("CHAIN", 2, Yellow).toImage(Block),
        Label("CHAIN", 2, Grey).toImage(Block),
    };

    bool ok = Save(Sheet(list1), folder + QStringLiteral("/imagelist1.png"));
    ok = Save(Sheet(list2), folder + QStringLiteral("/imagelist2.png")) && ok;
    const BlockArt icon = Icon();
    ok = Save(icon.toImage(IconBlock), folder + QStringLiteral("/icon.png")) && ok;
    // Menus and docks show the icon bigger than 32 pixels; bigger blocks keep its edges hard
    // where the desktop would blur the small picture.
    for (int size : {64, 128, 256}) {
        const QString path = folder + QStringLiteral("/icon-%1.png").arg(size);
        ok = Save(icon.toImage(size / IconBlocks), path) && ok;
    }
    return ok ? 0 : 1;
}
