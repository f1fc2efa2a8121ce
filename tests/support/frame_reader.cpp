/*
 * Recovers what a screenshot shows by drawing candidate frames with the game's renderer and
 * comparing pixels. The constructor draws the reference pictures and learns which pixels no
 * sampled play state changes. read() then guesses a corner and a whole scale from the first lit
 * pixel, samples the shot down to one pixel per block, and either compares it with a fixed picture
 * or lets readPlay() search for the game state that draws it. All drawing goes to one canvas that
 * each draw overwrites, and the search keeps its nearest frame with a count of differences per
 * row, so the order of drawing and keeping matters.
 */
#include "frame_reader.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>

namespace testsupport {

namespace {

using rules::GameState;

// Leaves the top byte out of every comparison, as it holds alpha or nothing and not colour.
constexpr QRgb ColourBits = 0x00ffffffu;
constexpr int Side = screen::PictureSize;
// The well's cells may hold a vase, be empty or show a cleared vase's marker.
constexpr std::array<int32_t, 6> WellCodes = {rules::CellEmpty, rules::VaseYellow,
                                              rules::VaseRed,   rules::VaseBlue,
                                              rules::VaseGreen, rules::CellCleared};
constexpr std::array<int32_t, 4> VaseCodes = {rules::VaseYellow, rules::VaseRed, rules::VaseBlue,
                                              rules::VaseGreen};
// The panel's indicator: off, unlit (a first chain) and lit (a chain of two or more).
constexpr std::array<int32_t, 3> ChainShown = {0, 1, 2};
constexpr int NumberDigits = 4;  // the caps of level and score have four
constexpr int PlayPasses = 4;    // rounds of the search; a real frame needs one or two
// Play states drawn to learn which pixels every play frame shares.
constexpr int VariedNumbers = 200;
// Fixed, so that one build learns the same pixels on every run.
constexpr uint32_t VariedSeed = 12345;

// Reads the line as 32-bit pixels and checks no bounds: the image must have such a format and (x,
// y) must lie inside it.
QRgb colour(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] & ColourBits;
}

bool sameColours(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (colour(a, x, y) != colour(b, x, y))
                return false;
    return true;
}

// The first pixel that is not black, row by row; (-1, -1) if there is none.
QPoint firstLit(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colour(image, x, y) != 0)
                return {x, y};
    return {-1, -1};
}

QString at(int x, int y) { return QStringLiteral("(%1, %2)").arg(x).arg(y); }

// Either field alone is enough to say that no column is falling in the well.
bool cascading(const GameState& state) { return state.CascadePhase != 0 || state.Clearing != 0; }

// power10(0) is 1 and power10(4) is 10000; int32_t holds the result up to n = 9.
int32_t power10(int n) {
    int32_t value = 1;
    while (n-- > 0)
        value *= 10;
    return value;
}

// Replaces one digit of a number of count digits, position 0 being the leftmost. withDigit(1234,
// 4, 1, 7) has unit 100, takes away 2 * 100 and adds 7 * 100, which gives 1734.
int32_t withDigit(int32_t value, int count, int position, int digit) {
    const int32_t unit = power10(count - 1 - position);
    return value - (value / unit % 10) * unit + digit * unit;
}

QString codes(const int32_t (&vases)[3]) {
    return QStringLiteral("%1,%2,%3").arg(vases[0]).arg(vases[1]).arg(vases[2]);
}

// A vase is shown as its own code, which works while the codes from yellow to green follow one
// another and stay below 10.
QChar cellLetter(int32_t code) {
    if (code == rules::CellEmpty)
        return u'.';
    if (code == rules::CellCleared)
        return u'*';
    if (code >= rules::VaseYellow && code <= rules::VaseGreen)
        return QChar(u'0' + code);
    return u'?';
}

// The rows run from top to bottom, joined by slashes. Board is indexed by column first, then row.
// A well without anything in it is shortened to one word.
QString well(const GameState& state) {
    QStringList rows;
    bool empty = true;
    for (int r = rules::WellTop; r <= rules::WellBottom; ++r) {
        QString row;
        for (int c = rules::WellLeft; c <= rules::WellRight; ++c) {
            row += cellLetter(state.Board[c][r]);
            empty = empty && state.Board[c][r] == rules::CellEmpty;
        }
        rows << row;
    }
    return empty ? QStringLiteral("empty") : rows.join(u'/');
}

}  // namespace

// The first five words are kind, x, y, scale and size, and the play fields follow. readPlay() cuts
// its message after the fifth word, so a word added in front must be matched there.
QString describe(const FrameReading& reading) {
    if (reading.kind == FrameReading::Kind::None)
        return QStringLiteral("none: ") + reading.why;
    const char* kind = reading.kind == FrameReading::Kind::Title      ? "title"
                       : reading.kind == FrameReading::Kind::Play     ? "play"
                       : reading.kind == FrameReading::Kind::GameOver ? "gameover"
                                                                      : "highscore";
    QString line = QStringLiteral("%1 %2 %3 %4 %5x%6")
                       .arg(QString::fromLatin1(kind))
                       .arg(reading.at.x())
                       .arg(reading.at.y())
                       .arg(reading.scale)
                       .arg(reading.shot.width())
                       .arg(reading.shot.height());
    if (reading.kind != FrameReading::Kind::Play)
        return line;
    const GameState& s = reading.state;
    // During a cascade PieceX and PieceY do not show in the frame, so no place is given for the
    // column.
    if (cascading(s))
        line += QStringLiteral(" column=wait row=wait");
    else
        line += QStringLiteral(" column=%1 row=%2").arg(s.PieceX).arg(s.PieceY);
    // The frame tells no more than these three cases, so a chain of 5 reads the same as one of 2.
    const char* chain = s.Chain > 1 ? "lit" : s.Chain == 1 ? "unlit" : "none";
    line += QStringLiteral(" piece=%1 next=%2 level=%3 score=%4 chain=%5 well=%6")
                .arg(codes(s.Piece), codes(s.NextPiece))
                .arg(s.Level)
                .arg(s.Score)
                .arg(QString::fromLatin1(chain), well(s));
    return line;
}

// The common starting point: the constructor compares its varied frames with this state, and
// readPlay() begins its search from it.
GameState FrameReader::freshPlay() {
    GameState state;
    state.InitGameState();  // the walls and the floor
    state.Mode = rules::ModePlaying;
    state.Level = 1, state.Score = 0, state.Chain = 1;
    state.PieceX = rules::SpawnColumn, state.PieceY = rules::WellTop;
    for (int k = 0; k < 3; ++k)
        state.Piece[k] = state.NextPiece[k] = rules::VaseYellow;
    return state;
}

FrameReader::FrameReader()
    : imageList1_(screen::loadImageList1()),
      imageList2_(screen::loadImageList2()),
      renderer_(imageList1_, imageList2_, {}) {
    // draw() returns the shared canvas, so each picture that is kept must be copied before the
    // next draw.
    title_ = draw(GameState{}).copy();
    GameState over;
    over.Mode = rules::ModeGameOver;
    gameOver_ = draw(over).copy();
    over.Score = 1;  // above the best at the start
    highScore_ = draw(over).copy();
    freshPlay_ = draw(freshPlay()).copy();

    // Every way a play frame can differ from the fresh one, field by field.
    std::vector<GameState> varied;
    const GameState fresh = freshPlay();
    for (int32_t vase : VaseCodes) {
        GameState s = fresh;
        for (int k = 0; k < 3; ++k)
            s.Piece[k] = s.NextPiece[k] = vase;
        // The column is three cells high and y is its top cell, hence y + 2 must still be in the
        // well.
        for (int x = rules::WellLeft; x <= rules::WellRight; ++x)
            for (int y = rules::WellTop; y + 2 <= rules::WellBottom; ++y) {
                s.PieceX = x, s.PieceY = y;
                varied.push_back(s);
            }
        // With a cascade running the column is drawn beside the well, which changes pixels that no
        // falling place reaches.
        s.CascadePhase = 1;
        varied.push_back(s);
    }
    for (int32_t code : WellCodes) {
        GameState s = fresh;
        for (int c = rules::WellLeft; c <= rules::WellRight; ++c)
            for (int r = rules::WellTop; r <= rules::WellBottom; ++r)
                s.Board[c][r] = code;
        varied.push_back(s);
    }
    for (int32_t chain : ChainShown) {
        GameState s = fresh;
        s.Chain = chain;
        varied.push_back(s);
    }
    // Random numbers mix different digits and lengths, from 0 to 9999.
    std::mt19937 random(VariedSeed);
    std::uniform_int_distribution<int32_t> number(0, power10(NumberDigits) - 1);
    for (int i = 0; i < VariedNumbers; ++i) {
        GameState s = fresh;
        s.Level = number(random), s.Score = number(random);
        varied.push_back(s);
    }
    for (int n = 1; n <= NumberDigits; ++n)
        for (int digit = 0; digit <= 9; ++digit) {
            GameState s = fresh;
            // Puts every digit in every place, which the random numbers cannot promise: for n = 3
            // and digit 7 it is 7 * 999 / 9 = 777.
            s.Level = s.Score = digit * (power10(n) - 1) / 9;  // n times the digit
            varied.push_back(s);
        }

    // Row by row, one flag per pixel: it starts as fixed and is cleared for good once a varied
    // frame differs there from the fresh one. A state that changes other pixels has to be added to
    // varied, or readPlay() would reject its frames.
    playFixed_.assign(Side * Side, true);
    for (const GameState& s : varied) {
        const QImage& frame = draw(s);
        for (int y = 0; y < Side; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(freshPlay_.constScanLine(y));
            // Equal bytes mean equal colours, so most of the work is skipped; unequal bytes may
            // still differ in the top byte alone, which the mask below ignores.
            if (std::memcmp(a, b, Side * sizeof(QRgb)) == 0)
                continue;
            for (int x = 0; x < Side; ++x)
                if (((a[x] ^ b[x]) & ColourBits) != 0)
                    playFixed_[static_cast<size_t>(y * Side + x)] = false;
        }
    }
}

// The reference shows this state just until the next call, which draws over it.
const QImage& FrameReader::draw(const GameState& state) {
    // Nothing is presented: the frame is read from the canvas it is drawn on.
    renderer_.Redraw(state, image1_, image2_, QRect());
    return image1_.canvas();
}

// Both images must be at least Side pixels wide and hold 32-bit pixels.
int FrameReader::rowDifference(const QImage& frame, const QImage& drawn, int y) {
    const auto* a = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    int count = 0;
    for (int x = 0; x < Side; ++x)
        count += ((a[x] ^ b[x]) & ColourBits) != 0;
    return count;
}

// Counts the pixels in which the frame differs from the state as drawn. nearestRows_ must have
// been taken for this same frame. The drawn state stays on the canvas, where takeAsNearest() can
// pick it up.
int FrameReader::difference(const QImage& frame, const GameState& state) {
    const QImage& drawn = draw(state);
    int count = 0;
    for (int y = 0; y < Side; ++y) {
        // Most candidates change a few rows of the nearest frame so far; the others keep its count.
        if (std::memcmp(drawn.constScanLine(y), nearest_.constScanLine(y), Side * sizeof(QRgb)) ==
            0)
            count += nearestRows_[static_cast<size_t>(y)];
        else
            count += rowDifference(frame, drawn, y);
    }
    return count;
}

// Keeps whatever is on the canvas now, so it must directly follow the draw of the state being
// kept, with no other draw between.
void FrameReader::takeAsNearest(const QImage& frame) {
    nearest_ = image1_.canvas().copy();
    nearestRows_.resize(Side);
    for (int y = 0; y < Side; ++y)
        nearestRows_[static_cast<size_t>(y)] = rowDifference(frame, nearest_, y);
}

// Accepts a place only if the frame fits in the shot, everything outside is black and each block
// of scale by scale pixels has one colour. frame is written on success alone, why on failure.
bool FrameReader::placeAndSample(const QImage& shot, QPoint corner, int scale, QImage& frame,
                                 QString& why) const {
    const QRect area(corner, QSize(Side * scale, Side * scale));
    if (!shot.rect().contains(area)) {
        why = QStringLiteral("it would reach out of the picture");
        return false;
    }
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (!area.contains(x, y)) {
                if (colour(shot, x, y) != 0) {
                    why = QStringLiteral("not black round it, at %1").arg(at(x, y));
                    return false;
                }
                continue;
            }
            // The top left pixel of the block that holds (x, y). With corner 10 and scale 3, x =
            // 18 gives 10 + 8 / 3 * 3 = 16, as the division rounds down.
            const int bx = corner.x() + (x - corner.x()) / scale * scale;
            const int by = corner.y() + (y - corner.y()) / scale * scale;
            if (colour(shot, x, y) != colour(shot, bx, by)) {
                why = QStringLiteral("not in sharp blocks: %1 differs from %2")
                          .arg(at(x, y), at(bx, by));
                return false;
            }
        }
    frame = QImage(Side, Side, QImage::Format_RGB32);
    // One pixel per block is enough, since the loop above has shown that the whole block shares
    // its colour.
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            reinterpret_cast<QRgb*>(frame.scanLine(y))[x] =
                0xff000000u | colour(shot, corner.x() + x * scale, corner.y() + y * scale);
    return true;
}

// Succeeds only when a state draws the frame exactly. On failure state holds the nearest one
// found, or is untouched if a fixed pixel already differed; that first check spares frames that
// are not play frames the long search.
bool FrameReader::readPlay(const QImage& frame, GameState& state, QString& why) {
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            if (playFixed_[static_cast<size_t>(y * Side + x)] &&
                colour(frame, x, y) != colour(freshPlay_, x, y)) {
                why = QStringLiteral("the walls, floor or panel differ at %1").arg(at(x, y));
                return false;
            }

    // Field by field, the value that leaves the fewest pixels different, until none is left.
    state = freshPlay();
    // Puts the starting state on the canvas, from which takeAsNearest() copies it and counts the
    // differences that best sums up.
    draw(state);
    takeAsNearest(frame);
    int best = std::accumulate(nearestRows_.begin(), nearestRows_.end(), 0);
    // The one place where state, best and the nearest frame change, and they change together. Only
    // a strict gain counts, so the first of two equal candidates stays. difference() has just
    // drawn the candidate, so the canvas is right for takeAsNearest().
    const auto tryState = [&](const GameState& candidate) {
        if (best == 0)
            return;
        const int d = difference(frame, candidate);
        if (d < best) {
            best = d;
            state = candidate;
            takeAsNearest(frame);
        }
    };
    // The colours that suit a column placed as in s best, vase by vase.
    const auto bestColours = [&](GameState& s) {
        // Works on s and a local count, leaving best and the nearest frame alone, so a poor place
        // can be explored without disturbing the search.
        int nearest = difference(frame, s);
        for (int k = 0; k < 3; ++k)
            for (int32_t vase : VaseCodes) {
                GameState t = s;
                t.Piece[k] = vase;
                const int d = difference(frame, t);
                if (d < nearest)
                    nearest = d, s = t;
            }
    };
    // Each place of the falling column with its best colours, so that vases in the well are not
    // taken for it; the cells it covers are empty, as a falling column never overlaps the well's.
    const auto position = [&] {
        for (int x = rules::WellLeft; x <= rules::WellRight; ++x)
            for (int y = rules::WellTop; y + 2 <= rules::WellBottom && best > 0; ++y) {
                GameState s = state;
                // Ends any cascade tried earlier, as the column would otherwise not be drawn at
                // this place.
                s.CascadePhase = 0, s.Clearing = 0;
                s.PieceX = x, s.PieceY = y;
                for (int k = 0; k < 3; ++k)
                    s.Board[x][y + k] = rules::CellEmpty;
                bestColours(s);
                // bestColours() leaves its last trial on the canvas, not its best; tryState()
                // draws s again before it is kept.
                tryState(s);
            }
        GameState s = state;
        s.CascadePhase = rules::CascadeRunning;  // the column waits beside the well
        bestColours(s);
        tryState(s);
    };
    // Names for the members tried, so that every clang-format spaces them alike.
    using Column = int32_t(GameState::*)[3];
    using Field = int32_t GameState::*;
    // Changes one vase at a time and builds on each gain, so three vases cost 12 trials and not
    // the 64 of all combinations.
    const auto vases = [&](Column column) {
        for (int k = 0; k < 3; ++k)
            for (int32_t vase : VaseCodes) {
                GameState s = state;
                (s.*column)[k] = vase;
                tryState(s);
            }
    };
    // A number of n digits, digit by digit from the left, for each n; the best of them is tried.
    const auto number = [&](Field field) {
        for (int n = 1; n <= NumberDigits && best > 0; ++n) {
            GameState s = state;
            // The smallest number of n digits: 0 for n = 1, 100 for n = 3.
            s.*field = n == 1 ? 0 : power10(n - 1);
            int nearest = difference(frame, s);
            // The second round tries each digit again now that the others have been chosen, in
            // case a wrong neighbour misled the first.
            for (int round = 0; round < 2; ++round)
                for (int place = 0; place < n; ++place)
                    for (int digit = place == 0 && n > 1 ? 1 : 0; digit <= 9; ++digit) {
                        GameState t = s;
                        t.*field = withDigit(s.*field, n, place, digit);
                        const int d = difference(frame, t);
                        if (d < nearest)
                            nearest = d, s = t;
                    }
            // Lengths compete only with their finished numbers, since a half-found longer number
            // may look worse than a wrong shorter one.
            tryState(s);
        }
    };
    // Each cell is judged alone against the state found so far, and every gain is kept before the
    // next cell is tried.
    const auto cells = [&] {
        for (int c = rules::WellLeft; c <= rules::WellRight; ++c)
            for (int r = rules::WellTop; r <= rules::WellBottom; ++r)
                for (int32_t code : WellCodes) {
                    GameState s = state;
                    s.Board[c][r] = code;
                    tryState(s);
                }
    };
    // The panel's fields first: they are quick to find and leave the well's to the rest.
    const std::array<std::function<void()>, 7> fields = {
        [&] { vases(&GameState::NextPiece); },
        [&] {
            for (int32_t chain : ChainShown) {
                GameState s = state;
                s.Chain = chain;
                tryState(s);
            }
        },
        position,
        [&] { vases(&GameState::Piece); },
        [&] { number(&GameState::Level); },
        [&] { number(&GameState::Score); },
        cells,
    };
    // Later passes correct fields that were chosen while others were still wrong. A pass without a
    // gain has left state unchanged, so another would only repeat it.
    for (int pass = 0; pass < PlayPasses && best > 0; ++pass) {
        const int before = best;
        for (const auto& field : fields)
            field();
        if (best == before)
            break;
    }
    if (best > 0) {
        FrameReading nearest;
        nearest.kind = FrameReading::Kind::Play;
        nearest.state = state;
        // Section 5 onwards leaves out kind, place, scale and size, which this reading has not
        // filled in.
        why = QStringLiteral("no play state draws it; the nearest (%1) differs in %2 pixels")
                  .arg(describe(nearest).section(u' ', 5), QString::number(best));
        return false;
    }
    return true;
}

// Tries every whole scale from the largest down, each with the four kinds, and returns the first
// exact match. If there is none, kind is left as constructed and why lists every miss.
FrameReading FrameReader::read(const QImage& shot) {
    FrameReading reading;
    reading.shot = shot.size();
    const QPoint lit = firstLit(shot);
    if (lit.x() < 0) {
        reading.why = QStringLiteral("all black");
        return reading;
    }
    // The division rounds down, so a frame at this scale still fits both the width and the height.
    const int largest = std::min(shot.width(), shot.height()) / Side;
    if (largest < 1) {
        reading.why = QStringLiteral("smaller than a frame");
        return reading;
    }

    struct Candidate {
        FrameReading::Kind kind;
        const QImage* picture;  // null for a play frame, whose walls come first
        const char* name;
    };
    const std::array<Candidate, 4> candidates = {{
        {FrameReading::Kind::Title, &title_, "title"},
        {FrameReading::Kind::Play, nullptr, "play"},
        {FrameReading::Kind::GameOver, &gameOver_, "game over"},
        {FrameReading::Kind::HighScore, &highScore_, "high score"},
    }};
    QStringList misses;
    for (int scale = largest; scale >= 1; --scale)
        for (const Candidate& candidate : candidates) {
            // The first lit pixel of the picture is the first lit pixel of the frame.
            const QImage& reference = candidate.picture ? *candidate.picture : freshPlay_;
            // With the shot lit first at (50, 40), the reference at (4, 2) and scale 3, the corner
            // is (50 - 12, 40 - 6) = (38, 34). It may come out negative, which placeAndSample()
            // rejects.
            const QPoint corner = lit - firstLit(reference) * scale;
            QString why;
            QImage frame;
            GameState state;
            bool found = placeAndSample(shot, corner, scale, frame, why);
            if (found && candidate.picture) {
                // These pictures have no variable parts, so one differing pixel is a miss.
                found = sameColours(frame, reference);
                why = QStringLiteral("other pixels");
            } else if (found) {
                found = readPlay(frame, state, why);
            }
            if (found) {
                reading.kind = candidate.kind;
                reading.at = corner;
                reading.scale = scale;
                // Filled by readPlay() for a play frame; for the other kinds it is a default
                // GameState.
                reading.state = state;
                return reading;
            }
            // Noted for every attempt, so a failed reading tells for each kind and scale how far
            // it got.
            misses << QStringLiteral("%1 at %2 scale %3: %4")
                          .arg(QString::fromLatin1(candidate.name), at(corner.x(), corner.y()))
                          .arg(scale)
                          .arg(why);
        }
    reading.why = misses.join(QStringLiteral("; "));
    return reading;
}

}  // namespace testsupport
