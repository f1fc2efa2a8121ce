// The screenshot reader of the window tests: frames drawn by the game's renderer, placed and
// enlarged as a window shows them, are told apart exactly, and anything else is not taken for one.
#include <gtest/gtest.h>

#include <QBuffer>
#include <cstring>
#include <vector>

#include "frame_reader.h"
#include "screenshot.h"

namespace {

using namespace rules;
using testsupport::FrameReader;
using testsupport::FrameReading;

// Built on the first call and shared by the tests below. The reader needs a QApplication, so it
// must not be an object at namespace scope: that would be constructed before main has made one.
FrameReader& reader() {
    static FrameReader instance;
    return instance;
}

// The frame enlarged by scale with hard edges, its corner at `at` on black of the given size.
QImage shown(const QImage& frame, int scale, QPoint at, QSize size) {
    // The enlarged frame has to fit at its place: at scale 3 a 360-pixel frame covers 1080 pixels,
    // so from x = 260 it ends before 1340 of 1600. setPixel writes nothing outside the image, so a
    // frame placed too far out would lose its edge.
    QImage shot(size, QImage::Format_RGB32);
    shot.fill(Qt::black);
    for (int y = 0; y < frame.height() * scale; ++y)
        for (int x = 0; x < frame.width() * scale; ++x)
            shot.setPixel(at.x() + x, at.y() + y, frame.pixel(x / scale, y / scale));
    return shot;
}

// A play state in which a mix-up would show: the stack holds all four vase colours, cleared cells
// and empty ones, and the falling and the next column each have three different colours.
GameState lateGame() {
    GameState s = FrameReader::freshPlay();
    const char* const rows[] = {"..G...", ".*RB..", "Y*BRG.", "G*YYRB"};
    for (int i = 0; i < 4; ++i)
        for (int c = WellLeft; c <= WellRight; ++c) {
            // Each text has one character per well column from WellLeft, and the last text lands
            // in the row just above FloorRow. The G in "..G..." becomes VaseGreen at WellLeft + 2
            // and is expected back as the 4 in "..4...".
            const char cell = rows[i][c - WellLeft];
            s.Board[c][FloorRow - 4 + i] = cell == 'Y'   ? VaseYellow
                                           : cell == 'R' ? VaseRed
                                           : cell == 'B' ? VaseBlue
                                           : cell == 'G' ? VaseGreen
                                           : cell == '*' ? CellCleared
                                                         : CellEmpty;
        }
    s.Piece[0] = VaseGreen, s.Piece[1] = VaseRed, s.Piece[2] = VaseBlue;
    s.NextPiece[0] = VaseBlue, s.NextPiece[1] = VaseYellow, s.NextPiece[2] = VaseGreen;
    s.PieceX = 5, s.PieceY = 2;
    // A reading tells only whether the chain label is lit, so the 3 comes back as chain=lit and
    // the count is lost.
    s.Level = 37, s.Score = 4096, s.Chain = 3;
    return s;
}

TEST(FrameReader, TellsEachFrameWhereverAndHoweverLargeItIsShown) {
    GameState over;
    over.Mode = ModeGameOver;
    // Which end screen is drawn depends on these two numbers: 5 against a best of 9 is expected as
    // gameover, while the 10 set below beats 9 and is expected as highscore.
    over.Score = 5, over.BestAtStart = 9;
    GameState record = over;
    record.Score = 10;
    GameState waiting = lateGame();
    // In this phase the expected reading has column=wait and row=wait, so the position that
    // lateGame sets is not reported, though the colours of the piece still are.
    waiting.CascadePhase = 2;
    GameState bottom = FrameReader::freshPlay();
    // PieceY is the row of the column's top cell; the column is three cells long, so WellBottom -
    // 2 puts its lowest cell on the last row.
    bottom.PieceX = WellRight, bottom.PieceY = WellBottom - 2, bottom.Level = 9999,
    bottom.Score = 7;
    struct Case {
        const char* what;
        GameState state;
        int scale;
        QPoint at;
        QSize size;
        const char* reading;
    };
    // The offsets are those of a centred frame: (500 - 360) / 2 = 70 for the title, and (1600 -
    // 1080) / 2 = 260 with (1200 - 1080) / 2 = 60 for the late game at scale 3. The expected texts
    // follow the format of describe to the letter, so a change of that format has to be made here
    // too.
    const std::vector<Case> cases = {
        {"title in its window", GameState{}, 1, {0, 0}, {360, 360}, "title 0 0 1 360x360"},
        {"title centred in a larger window",
         GameState{},
         1,
         {70, 70},
         {500, 500},
         "title 70 70 1 500x500"},
        {"title doubled", GameState{}, 2, {0, 0}, {720, 720}, "title 0 0 2 720x720"},
        {"game over", over, 1, {0, 0}, {360, 360}, "gameover 0 0 1 360x360"},
        {"high score", record, 1, {0, 0}, {360, 360}, "highscore 0 0 1 360x360"},
        {"fresh game",
         FrameReader::freshPlay(),
         1,
         {0, 0},
         {360, 360},
         "play 0 0 1 360x360 column=3 row=0 piece=1,1,1 next=1,1,1 level=1 score=0 chain=unlit "
         "well=empty"},
        {"late game, fullscreen",
         lateGame(),
         3,
         {260, 60},
         {1600, 1200},
         "play 260 60 3 1600x1200 column=5 row=2 piece=4,2,3 next=3,1,4 level=37 score=4096 "
         "chain=lit "
         "well=....../....../....../....../....../..4.../.*23../1*324./4*1123"},
        {"column waiting during a cascade",
         waiting,
         1,
         {0, 0},
         {360, 360},
         "play 0 0 1 360x360 column=wait row=wait piece=4,2,3 next=3,1,4 level=37 score=4096 "
         "chain=lit well=....../....../....../....../....../..4.../.*23../1*324./4*1123"},
        {"column on the floor, largest level",
         bottom,
         2,
         {0, 0},
         {720, 720},
         "play 0 0 2 720x720 column=6 row=6 piece=1,1,1 next=1,1,1 level=9999 score=7 chain=unlit "
         "well=empty"},
    };
    for (const Case& c : cases) {
        // The same reader draws the frame and then reads it, so the picture is copied out first:
        // read draws candidates of its own, and draw returns only a reference.
        const QImage shot = shown(reader().draw(c.state).copy(), c.scale, c.at, c.size);
        EXPECT_EQ(testsupport::describe(reader().read(shot)).toStdString(), c.reading) << c.what;
    }
}

TEST(FrameReader, FindsNoFrameInWhatNoFrameDraws) {
    const QImage title = reader().draw(GameState{}).copy();
    const QImage play = reader().draw(lateGame()).copy();
    QImage black(360, 360, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage touched = play;
    // Flipping the lowest bit changes blue by exactly one whatever its value was, the smallest
    // change a pixel can have. It shows that the comparison allows no tolerance.
    touched.setPixel(200, 200, touched.pixel(200, 200) ^ 0x000001u);  // one step of blue
    // Row y of the title goes to row y + 1, so the top row stays black and the title's last row is
    // dropped to keep the size. A frame starting at row 1 would need 361 rows, hence the reason
    // expected below.
    QImage textMoved(360, 360, QImage::Format_RGB32);
    textMoved.fill(Qt::black);
    for (int y = 0; y < 359; ++y)
        for (int x = 0; x < 360; ++x)
            textMoved.setPixel(x, y + 1, title.pixel(x, y));
    QImage speck = shown(title, 1, {70, 70}, {500, 500});
    // The title covers 70 to 429 in both directions, so this dark blue pixel lies in the margin,
    // where only pure black is accepted.
    speck.setPixel(10, 490, qRgb(0, 0, 40));
    QImage blurred = shown(title, 2, {0, 0}, {720, 720});
    // Frame pixel (162, 180) is shown as the block from (324, 360) to (325, 361); only its lower
    // right pixel changes, so the block no longer has a single colour.
    blurred.setPixel(2 * 162 + 1, 2 * 180 + 1, qRgb(1, 2, 3));  // one pixel of a block of the vase
    struct Case {
        const char* what;
        QImage shot;
        const char* because;  // a part of the reason given
    };
    const std::vector<Case> cases = {
        {"all black", black, "all black"},
        {"one pixel of a play frame changed", touched, "no play state draws it"},
        {"title a pixel lower", textMoved,
         "title at (0, 1) scale 1: it would reach out of the picture"},
        {"a speck beside the frame", speck, "not black round it, at (10, 490)"},
        {"a block that is not one colour", blurred, "not in sharp blocks"},
        {"a frame cut short", title.copy(0, 0, 360, 359), "smaller than a frame"},
    };
    for (const Case& c : cases) {
        const FrameReading reading = reader().read(c.shot);
        EXPECT_EQ(reading.kind, FrameReading::Kind::None) << c.what;
        // The reason is checked as well as the kind, since a picture refused on the wrong ground
        // would otherwise pass unnoticed.
        EXPECT_TRUE(reading.why.contains(QString::fromLatin1(c.because)))
            << c.what << ": " << reading.why.toStdString();
    }
}

// A 2 by 1 XWD file of a 24-bit true-colour window, with its pixels in the byte order given.
QByteArray xwd(bool msbFirst, uint32_t left, uint32_t right) {
    const char name[] = "w";
    // The fields stand in the order of XwdField in screenshot.cpp. The header size counts 25
    // fields of 4 bytes plus the name with its closing zero, 102 in all. The 256 colour-map
    // entries differ on purpose from the one colour stored: only the latter takes up room before
    // the pixels.
    std::vector<uint32_t> header = {100 + sizeof name,
                                    7,
                                    2,
                                    24,
                                    2,
                                    1,
                                    0,
                                    msbFirst ? 1u : 0u,
                                    32,
                                    0,
                                    32,
                                    32,
                                    8,
                                    4,
                                    0xff0000,
                                    0xff00,
                                    0xff,
                                    8,
                                    256,
                                    1,
                                    2,
                                    1,
                                    0,
                                    0,
                                    0};
    QByteArray bytes;
    const auto put = [&bytes](uint32_t value, bool bigEndian) {
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    // The header is big-endian in both variants; msbFirst governs the pixels alone.
    for (uint32_t field : header)
        put(field, true);
    bytes.append(name, sizeof name);
    bytes.append(QByteArray(12, '\0'));  // one colour-map entry, unused for true colour
    put(left, msbFirst);
    put(right, msbFirst);
    return bytes;
}

TEST(Screenshot, ReadsXwdInEitherByteOrderAndPpm) {
    for (bool msbFirst : {false, true}) {
        QString why;
        // The six channel bytes all differ, so swapped channels or bytes taken in the wrong order
        // cannot give the expected colours.
        const QImage image = testsupport::readScreenshot(xwd(msbFirst, 0x123456, 0xfedcba), why);
        ASSERT_EQ(image.size(), QSize(2, 1)) << why.toStdString();
        EXPECT_EQ(image.pixel(0, 0), qRgb(0x12, 0x34, 0x56));
        EXPECT_EQ(image.pixel(1, 0), qRgb(0xfe, 0xdc, 0xba));
    }
    QString why;
    // The length is passed because pixel data is binary: 11 bytes of header text and 6 of pixels
    // make 17, without the literal's closing zero.
    const QImage ppm =
        testsupport::readScreenshot(QByteArray("P6\n2 1\n255\n\x01\x02\x03\xff\xfe\xfd", 17), why);
    ASSERT_EQ(ppm.size(), QSize(2, 1)) << why.toStdString();
    EXPECT_EQ(ppm.pixel(1, 0), qRgb(0xff, 0xfe, 0xfd));

    // A whole file has 102 + 12 + 8 = 122 bytes. With 121 it still has a full header and is taken
    // for XWD, so the refusal comes from the size check in readXwd.
    QByteArray cut = xwd(false, 0, 0);
    cut.chop(1);
    EXPECT_TRUE(testsupport::readScreenshot(cut, why).isNull());
    EXPECT_TRUE(why.contains(QStringLiteral("do not fit")));
}

}  // namespace
