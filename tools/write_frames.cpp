// Writes the frames of a few set-up states as PNG files, to look at without playing.
//   write_frames [folder]      (default build/frames)
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <cstdio>
#include <functional>
#include <vector>

#include "frame_renderer.h"

namespace {

using namespace rules;

// Base for the play states: each caller gets its own copy and changes only the fields its picture
// needs, so a new default here shows up in all the frames built from it.
GameState emptyWell() {
    GameState state;
    state.Mode = ModePlaying;
    state.InitGameState();  // the walls and the floor
    state.Piece[0] = VaseYellow, state.Piece[1] = VaseRed, state.Piece[2] = VaseBlue;
    state.NextPiece[0] = VaseGreen, state.NextPiece[1] = VaseYellow, state.NextPiece[2] = VaseRed;
    state.PieceX = SpawnColumn, state.PieceY = 0;
    state.Level = 1, state.Chain = 1;
    return state;
}

// Fills the well's bottom rows from a picture of letters: Y R B G, '*' a marker, '.' empty.
void stack(GameState& state, const char* const rows[], int count) {
    for (int i = 0; i < count; ++i) {
        // The last picture row lands just above the floor: with count 3, rows 0, 1 and 2 go to
        // FloorRow - 3, - 2 and - 1.
        const int r = FloorRow - count + i;
        for (int c = WellLeft; c <= WellRight; ++c) {
            // Each string must have a character for every column from WellLeft to WellRight, since
            // no length is checked. Any letter outside the five known ones gives CellEmpty, and
            // '.' overwrites what the cell held before.
            const char cell = rows[i][c - WellLeft];
            state.Board[c][r] = cell == 'Y'   ? VaseYellow
                                : cell == 'R' ? VaseRed
                                : cell == 'B' ? VaseBlue
                                : cell == 'G' ? VaseGreen
                                : cell == '*' ? CellCleared
                                              : CellEmpty;
        }
    }
}

// The name becomes the PNG's file name without its suffix, so two frames with one name would
// overwrite each other.
struct Frame {
    const char* name;
    GameState state;
};

std::vector<Frame> frames() {
    std::vector<Frame> list;
    list.push_back({"title", GameState{}});

    list.push_back({"play_start", emptyWell()});

    GameState low = emptyWell();
    const char* const lowRows[] = {"......", "Y....B", "GR..BB"};
    stack(low, lowRows, 3);
    low.PieceX = 2, low.PieceY = 3;
    low.Level = 3, low.Score = 450;
    list.push_back({"play_falling", low});

    GameState bottom = emptyWell();
    bottom.PieceX = 4, bottom.PieceY = 6;  // outline down to y 323
    bottom.Level = 12, bottom.Score = 87;
    list.push_back({"play_column_at_bottom", bottom});

    GameState cascade = emptyWell();
    const char* const cascadeRows[] = {"..G...", ".*RB..", "Y*BRG.", "G*YYRB"};
    stack(cascade, cascadeRows, 4);
    // The '*' cells in cascadeRows form a vertical run of three in the second column, the cells
    // marked as being cleared.
    cascade.Clearing = 1, cascade.FallInterval = ShowClearedTicks;
    cascade.Piece[0] = VaseGreen, cascade.Piece[1] = VaseGreen, cascade.Piece[2] = VaseYellow;
    cascade.Level = 4, cascade.Score = 1234, cascade.Chain = 2;
    list.push_back({"play_cascade", cascade});

    GameState full = emptyWell();
    // Values run from 1 to 4 and differ between direct neighbours: one row down adds 1 and one
    // column right adds 3, modulo 4. So (1,1) gives 1, (1,2) gives 2 and (2,1) gives 4, while
    // (2,2) gives 1 again. Row 0 stays as emptyWell() left it.
    for (int c = WellLeft; c <= WellRight; ++c)
        for (int r = 1; r <= WellBottom; ++r)
            full.Board[c][r] = 1 + (c * 3 + r * 5) % 4;
    full.Level = 9999, full.Score = 9999, full.Chain = 3;
    full.PieceX = SpawnColumn, full.PieceY = 0;
    list.push_back({"play_full", full});

    GameState record = full;
    record.Mode = ModeGameOver;
    record.Score = 2400, record.BestAtStart = 1000;
    list.push_back({"gameover_high_score", record});

    GameState plain = record;
    // A tie: BestAtStart is still 1000, copied from record.
    plain.Score = 1000;
    list.push_back({"gameover", plain});
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while QApplication is constructed, so it must be set before that; a
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // no window is needed
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/frames");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make folder %s\n", qPrintable(folder));
        return 1;
    }

    const screen::SpriteStrip imageList1 = screen::loadImageList1();
    const screen::SpriteStrip imageList2 = screen::loadImageList2();
    screen::FrameRenderer renderer(imageList1, imageList2, [] {});
    screen::Picture Image1, Image2;
    const QRect PresentRect(0, 0, 360, 396);

    QFont face(QString::fromUtf8("ＭＳ Ｐゴシック"));
    face.setPixelSize(35);
    // QFontInfo reports the family Qt really matched, so a substitute for a missing face shows in
    // the output.
    std::printf("text face: %s\n", qPrintable(QFontInfo(face).family()));

    for (const Frame& frame : frames()) {
        renderer.Redraw(frame.state, Image1, Image2, PresentRect);
        const QString path = QDir(folder).filePath(QString::fromLatin1(frame.name) + ".png");
        // The format follows from the ".png" suffix. The first failure ends the run with 1,
        // leaving the earlier frames on disk.
        if (!Image2.canvas().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
