// Frames composed from set-up states, checked pixel by pixel against the real sprite strips.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <optional>
#include <stdexcept>
#include <utility>

#include "counting_allocator.h"
#include "frame_renderer.h"
#include "reference_frames.h"

namespace {

using namespace rules;
using screen::FrameRenderer;
using screen::Picture;
using screen::SpriteStrip;
using testsupport::drawReferenceText;

constexpr QRgb Black = 0xff000000u, White = 0xffffffffu;
const QRect PresentRect(0, 0, 360, 396);

const SpriteStrip& imageList1() {
    static const SpriteStrip strip = screen::loadImageList1();
    return strip;
}

const SpriteStrip& imageList2() {
    static const SpriteStrip strip = screen::loadImageList2();
    return strip;
}

// The well with its walls and floor, a column falling from the spawn cell, nothing cleared.
GameState playState() {
    GameState state;
    state.Mode = ModePlaying;
    state.InitGameState();  // the walls and the floor
    state.Piece[0] = VaseYellow, state.Piece[1] = VaseRed, state.Piece[2] = VaseBlue;
    state.NextPiece[0] = VaseGreen, state.NextPiece[1] = VaseBlue, state.NextPiece[2] = VaseRed;
    state.PieceX = SpawnColumn, state.PieceY = 0;
    state.Level = 1, state.Score = 0, state.Chain = 1;
    return state;
}

// Pixels of `frame` in the rectangle at (x, y) that differ from the opaque pixels of `image`,
// leaving out `hidden` (what later drawing covers).
int differences(const QImage& frame, const QImage& image, int x, int y,
                const QRegion& hidden = {}) {
    int count = 0;
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i) {
            const QPoint at(x + i, y + j);
            if (!frame.rect().contains(at) || hidden.contains(at) || qAlpha(image.pixel(i, j)) == 0)
                continue;
            if ((frame.pixel(at) | 0xff000000u) != (image.pixel(i, j) | 0xff000000u))
                ++count;
        }
    return count;
}

// The opaque pixels of an image placed at (x, y).
QRegion opaquePart(const QImage& image, int x, int y) {
    QRegion region;
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i)
            if (qAlpha(image.pixel(i, j)) != 0)
                region += QRect(x + i, y + j, 1, 1);
    return region;
}

// Columns and rows that hold a non-black pixel inside `area`.
struct Ink {
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    bool empty() const { return left > right; }
};

Ink inkIn(const QImage& frame, const QRect& area) {
    Ink ink;
    const QRect inside = area & frame.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if ((frame.pixel(x, y) & 0xffffffu) != 0) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

QFont gameFont() {
    QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
    font.setPixelSize(35);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

class FrameTest : public ::testing::Test {
protected:
    FrameTest()
        : renderer(imageList1(), imageList2(), [this] {
              ++records;
              if (record)
                  record();
          }) {}

    const QImage& draw(const GameState& state) {
        renderer.Redraw(state, Image1, Image2, PresentRect);
        return Image2.canvas();
    }

    QImage cell(int index) const { return imageList1().image(index); }
    QImage label(int index) const { return imageList2().image(index); }

    Picture Image1, Image2;
    int records = 0;
    std::function<void()> record;  // what the game-over frame's call does besides counting
    FrameRenderer renderer;
};

TEST_F(FrameTest, TextUsesAJapaneseGothicStandIn) {
    const QString family = QFontInfo(gameFont()).family();
    EXPECT_TRUE(
        QStringList({"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic"})
            .contains(family))
        << family.toStdString();
    EXPECT_EQ(QFontInfo(gameFont()).pixelSize(), 35);
}

// Two set-ups between them uncover every cell: one with the column waiting beside the well,
// one with it falling at the left of the well.
TEST_F(FrameTest, EveryBoardCellShowsTheImageOfItsCode) {
    const int codes[] = {CellEmpty, VaseYellow,    VaseRed,   VaseBlue,       VaseGreen,
                         WallSide,  WallFloorLeft, WallFloor, WallFloorRight, CellCleared};
    GameState state = playState();
    for (int c = 0; c < BoardColumns; ++c)
        for (int r = 0; r <= FloorRow; ++r)
            state.Board[c][r] = codes[(c + 3 * r) % 10];

    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "column waiting" : "column falling");
        state.Clearing = waiting ? 1 : 0;
        state.PieceX = 1, state.PieceY = 2;
        const QRect column = waiting ? QRect(270, 54, 36, 108) : QRect(36, 72, 36, 108);
        const QImage& frame = draw(state);
        for (int c = 0; c < BoardColumns; ++c)
            for (int r = 0; r <= FloorRow; ++r) {
                const QRect place(36 * c, 36 * r, 36, 36);
                if (place.intersects(column))
                    continue;
                EXPECT_EQ(differences(frame, cell(state.Board[c][r]), place.x(), place.y()), 0)
                    << "cell " << c << "," << r;
            }
    }
}

TEST_F(FrameTest, PanelPiecesStandAtTheirPlaces) {
    const QImage& frame = draw(playState());
    // The arrow and the next column are drawn over the panel afterwards.
    const QRegion later = opaquePart(cell(11), 309, 30) + QRect(306, 54, 36, 108);
    struct Piece {
        bool label;
        int index, x, y;
    };
    const Piece pieces[] = {{true, 0, 288, 0},    {true, 1, 288, 180},  {true, 2, 288, 252},
                            {false, 9, 288, 36},  {false, 10, 324, 36}, {false, 5, 288, 72},
                            {false, 5, 324, 72},  {false, 5, 288, 108}, {false, 5, 324, 108},
                            {false, 6, 288, 144}, {false, 8, 324, 144}, {false, 11, 309, 30},
                            {true, 4, 288, 324}};
    for (const Piece& p : pieces) {
        const QImage image = p.label ? label(p.index) : cell(p.index);
        const QRegion hidden = p.index == 11 && !p.label ? QRegion(306, 54, 36, 108) : later;
        EXPECT_EQ(differences(frame, image, p.x, p.y, hidden), 0)
            << (p.label ? "label " : "cell ") << p.index << " at " << p.x << "," << p.y;
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(differences(frame, cell(playState().NextPiece[k]), 306, 54 + 36 * k), 0)
            << "next vase " << k;
}

// Outside its triangle the arrow shows the NEXT label and the box's upper corners; the next
// column's vases, opaque to their edges, replace the box (black included) where they stand.
TEST_F(FrameTest, ArrowKeepsWhatLiesOutsideItsTriangleAndVasesReplaceIt) {
    GameState state = playState();
    const QImage& frame = draw(state);
    const QImage arrow = cell(11), next = label(0), corner[] = {cell(9), cell(10)};
    ASSERT_GT(opaquePart(arrow, 0, 0).rectCount(), 0);
    int kept = 0;
    for (int j = 0; j < 36; ++j)
        for (int i = 0; i < 36; ++i) {
            const int x = 309 + i, y = 30 + j;
            if (qAlpha(arrow.pixel(i, j)) != 0 || x >= 360 || y >= 54)
                continue;
            const QRgb under =
                y < 36 ? next.pixel(x - 288, y) : corner[x < 324 ? 0 : 1].pixel(x % 36, y - 36);
            EXPECT_EQ(frame.pixel(x, y) | 0xff000000u, under | 0xff000000u) << x << "," << y;
            ++kept;
        }
    EXPECT_GT(kept, 0);

    const QImage vase = cell(state.NextPiece[0]);
    int black = 0;
    for (int j = 0; j < 36; ++j)
        for (int i = 0; i < 36; ++i)
            black += (vase.pixel(i, j) & 0xffffffu) == 0 ? 1 : 0;
    ASSERT_GT(black, 0) << "a vase has black round its silhouette";
    EXPECT_EQ(differences(frame, vase, 306, 54), 0);
}

// The column with its white one-pixel outline, vases inside it; row 6 is as low as it can stand.
TEST_F(FrameTest, FallingColumnStandsInTheWellWithItsOutline) {
    GameState state = playState();
    state.PieceX = 2, state.PieceY = 6;
    state.Board[2][6] = VaseGreen;  // covered by the column
    const QImage& frame = draw(state);
    const QRect outline(72, 216, 36, 108);
    EXPECT_EQ(outline.bottom(), 323);
    for (int y = outline.top(); y <= outline.bottom(); ++y)
        for (int x = outline.left(); x <= outline.right(); ++x) {
            const bool edge = x == outline.left() || x == outline.right() || y == outline.top() ||
                              y == outline.bottom();
            const QRgb vase = cell(state.Piece[(y - 216) / 36]).pixel(x - 72, (y - 216) % 36);
            ASSERT_EQ(frame.pixel(x, y), edge ? White : (vase | 0xff000000u)) << x << "," << y;
        }
    EXPECT_EQ(differences(frame, cell(WallFloor), 72, 324), 0) << "the floor stays under it";
    EXPECT_EQ(differences(frame, cell(CellEmpty), 72, 180), 0) << "nothing above it";
}

TEST_F(FrameTest, ColumnWaitsBesideTheWellThroughoutACascade) {
    struct Phase {
        int cascadePhase, clearing;
    };
    for (const Phase phase : {Phase{0, 1}, Phase{1, 0}, Phase{2, 0}, Phase{1, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "CascadePhase " << phase.cascadePhase << ", Clearing " << phase.clearing);
        GameState state = playState();
        state.CascadePhase = phase.cascadePhase, state.Clearing = phase.clearing;
        state.Board[3][4] = CellCleared;
        state.PieceX = 3, state.PieceY = 4;  // ignored while waiting
        const QImage& frame = draw(state);
        const QRect outline(270, 54, 36, 108);
        for (int y = outline.top(); y <= outline.bottom(); ++y)
            for (int x = outline.left(); x <= outline.right(); ++x) {
                const bool edge = x == outline.left() || x == outline.right() ||
                                  y == outline.top() || y == outline.bottom();
                const QRgb vase = cell(state.Piece[(y - 54) / 36]).pixel(x - 270, (y - 54) % 36);
                ASSERT_EQ(frame.pixel(x, y), edge ? White : (vase | 0xff000000u)) << x << "," << y;
            }
        EXPECT_EQ(differences(frame, cell(CellCleared), 108, 144), 0) << "the marker shows";
        EXPECT_EQ(differences(frame, cell(WallSide), 252, 0), 0) << "wall above the place";
    }

    GameState landed = playState();
    const QImage& frame = draw(landed);
    EXPECT_EQ(differences(frame, cell(WallSide), 252, 72), 0) << "no cascade: the wall is whole";
    EXPECT_EQ(differences(frame, cell(landed.Piece[0]).copy(1, 1, 34, 35), 109, 1), 0)
        << "the column inside its outline in the well";
}

TEST_F(FrameTest, ChainIndicatorLightsAboveOne) {
    for (const int chain : {1, 2, 7}) {
        GameState state = playState();
        state.Chain = chain;
        EXPECT_EQ(differences(draw(state), label(chain > 1 ? 3 : 4), 288, 324), 0)
            << "Chain " << chain;
    }
    EXPECT_GT(differences(label(3), label(4), 0, 0), 0) << "lit and unlit differ";
}

// At x = 360 - 18n, each digit in its 18 pixels: the letters start just right of x, reach into the
// last digit's place and stay whole inside the window.
TEST_F(FrameTest, NumbersStandAt18PixelsPerDigitEndingAtTheEdge) {
    const int ascent = QFontMetrics(gameFont()).ascent();
    struct Row {
        int32_t value;
        int x;
    };
    for (const Row row : {Row{1, 342}, Row{0, 342}, Row{42, 324}, Row{999, 306}, Row{9999, 288},
                          Row{1000, 288}, Row{4444, 288}}) {
        GameState state = playState();
        state.Level = row.value, state.Score = row.value;
        const QImage& frame = draw(state);
        const auto digits = static_cast<int>(QString::number(row.value).size());
        for (const int y : {216, 288}) {
            SCOPED_TRACE(testing::Message() << row.value << " at y " << y);
            // Below y + 36 the next label or the chain indicator covers the cell.
            const Ink ink = inkIn(frame, QRect(288, y, 72, 36));
            ASSERT_FALSE(ink.empty());
            EXPECT_GE(ink.left, row.x);
            EXPECT_LE(ink.left, row.x + 5);
            EXPECT_GT(ink.right, row.x + 18 * (digits - 1));
            EXPECT_LT(ink.right, 359) << "the last digit is not cut off";
            EXPECT_GT(ink.top, y);
            EXPECT_LE(ink.bottom, y + ascent + 1);
        }
    }
}

// The panel's digits are the game's face when they fit 18 pixels, or else its half-width sibling
// (IPAPGothic's digits are 22 pixels wide).
QFont panelDigitFont() {
    QFont font = gameFont();
    if (QFontMetrics(font).horizontalAdvance(QChar(u'0')) > 18)
        font.setFamilies({QStringLiteral("IPAGothic")});
    return font;
}

// Level and Score as a player reads them, against what Qt itself draws for each digit of the
// value at 18 pixels per character from x = 360 - 18n on its own row: a swapped row or a wrong
// digit shows.
TEST_F(FrameTest, PanelShowsLevelAndScoreOnTheirRows) {
    const QFont font = panelDigitFont();
    ASSERT_EQ(QFontMetrics(font).horizontalAdvance(QChar(u'0')), 18)
        << QFontInfo(font).family().toStdString();
    const int ascent = QFontMetrics(font).ascent();
    struct Row {
        int32_t level, score;
    };
    for (const Row row : {Row{1, 0}, Row{37, 9876}, Row{9999, 4321}}) {
        SCOPED_TRACE(testing::Message() << "Level " << row.level << ", Score " << row.score);
        GameState state = playState();
        state.Level = row.level, state.Score = row.score;
        const QImage& frame = draw(state);

        QImage expected(360, 360, QImage::Format_RGB32);
        expected.fill(Black);
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (const auto& [value, y] : {std::pair{row.level, 216}, std::pair{row.score, 288}}) {
            const QString digits = QString::number(value);
            const auto n = static_cast<int>(digits.size());
            for (int i = 0; i < n; ++i)
                painter.drawText(QPoint(360 - 18 * n + 18 * i, y + ascent), digits.mid(i, 1));
        }
        painter.end();

        // Rows 6 and 8 of the panel hold nothing but the numbers.
        for (const int y : {216, 288})
            EXPECT_EQ(differences(frame, expected.copy(288, y, 72, 36), 288, y), 0) << "row " << y;
    }
}

TEST_F(FrameTest, TitleFrameHoldsItsTextsAndTheGreenVaseOnBlack) {
    GameState state;  // as at start-up
    const QImage& frame = draw(state);
    const QImage expected = testsupport::titleFrameReference(imageList1());
    EXPECT_EQ(differences(frame, expected, 0, 0), 0);
    EXPECT_EQ(differences(frame, cell(VaseGreen), 162, 162), 0);
    EXPECT_LT(inkIn(frame, QRect(0, 252, 360, 36)).right, 359) << "the notice fits the window";
    EXPECT_EQ(records, 0);
}

TEST_F(FrameTest, GameOverFrameHoldsOnlyItsLine) {
    struct Row {
        int32_t score, bestAtStart;
        const char* text;
        int x;
    };
    for (const Row row : {Row{250, 100, "HIGH SCORE", 80}, Row{100, 100, "GAME OVER", 84},
                          Row{0, 100, "GAME OVER", 84}, Row{0, -1, "HIGH SCORE", 80}}) {
        SCOPED_TRACE(testing::Message()
                     << "Score " << row.score << ", BestAtStart " << row.bestAtStart);
        GameState state = playState();  // a full board that must not show
        state.Mode = ModeGameOver;
        state.Score = row.score, state.BestAtStart = row.bestAtStart;
        state.BestScore = row.score;
        QImage expected(360, 360, QImage::Format_RGB32);
        expected.fill(Black);
        drawReferenceText(expected, row.x, 162, row.text);
        EXPECT_EQ(differences(draw(state), expected, 0, 0), 0);
    }
    EXPECT_EQ(records, 4) << "every game-over frame offers the score";
}

TEST_F(FrameTest, ThrowingRecordLeavesThePreviousFramePresented) {
    GameState state = playState();
    state.Score = 4321;
    const QImage play = draw(state).copy();
    record = [] { throw std::runtime_error("ファイル score.dat を作成できません"); };
    state.Mode = ModeGameOver;
    EXPECT_THROW(draw(state), std::runtime_error);
    EXPECT_EQ(differences(Image2.canvas(), play, 0, 0), 0);
}

// PresentRect reaches 36 rows below the pictures; only their 360 by 360 pixels move.
TEST_F(FrameTest, PresentingCopiesTheWholePictureOnly) {
    const QImage& frame = draw(playState());
    EXPECT_EQ(frame.size(), QSize(360, 360));
    EXPECT_EQ(frame.format(), QImage::Format_RGB32);
    EXPECT_EQ(differences(frame, Image1.canvas(), 0, 0), 0);
}

// Once the first frame is drawn, no frame allocates: not the same frame again, nor one whose
// numbers, pieces or chain have changed.
TEST_F(FrameTest, FramesAllocateNothingAfterTheFirst) {
    GameState busy = playState();
    for (int c = 1; c < BoardColumns - 1; ++c)
        for (int r = 0; r < FloorRow; ++r)
            busy.Board[c][r] = 1 + (c + r) % 4;
    busy.Score = 9876, busy.Level = 12, busy.Chain = 3;
    GameState title;
    GameState over = busy;
    over.Mode = ModeGameOver;

    for (const GameState* state : {&title, &busy, &over}) {
        draw(*state);
        const long before = testsupport::allocations.load();
        draw(*state);
        EXPECT_EQ(testsupport::allocations.load() - before, 0) << "Mode " << state->Mode;
    }

    GameState changed = busy;
    const long before = testsupport::allocations.load();
    for (int step = 0; step < 50; ++step) {
        changed.Score = 37 * step, changed.Level = 1 + step, changed.Chain = 1 + step % 3;
        changed.Clearing = step % 2, changed.PieceY = step % 7;
        draw(changed);
    }
    EXPECT_EQ(testsupport::allocations.load() - before, 0);
}

// Start-up lays out the title frame alone; once the rest is prepared, as the window does at the
// first key, not even the first play or game-over frame allocates.
TEST(PreparedRenderer, AllocatesNothingFromTheFirstFrameOfPlayOn) {
    FrameRenderer renderer(imageList1(), imageList2(), [] {});
    Picture Image1, Image2;
    renderer.Redraw(GameState{}, Image1, Image2, PresentRect);
    renderer.prepareOtherFrames();

    GameState play = playState();
    play.Score = 9876, play.Level = 1234, play.Chain = 2;
    GameState over = play;
    over.Mode = ModeGameOver;
    for (const GameState* state : {&play, &over}) {
        const long before = testsupport::allocations.load();
        renderer.Redraw(*state, Image1, Image2, PresentRect);
        EXPECT_EQ(testsupport::allocations.load() - before, 0) << "Mode " << state->Mode;
    }
}

}  // namespace
