/*
 * Searches the rules for a path from one shown state to another. The first state becomes a
 * playable one, which is stepped 0, 1, 2 and more times; at each stage a copy takes the key press
 * and is stepped on in the same way. Every copy is compared with the second state, and the first
 * match ends the search.
 */
#include "key_outcome.h"

namespace desktoptest {

namespace {

using rules::GameState;

// More steps than a column needs to fall from the top to the floor.
constexpr int MostSteps = rules::LowestPieceY - rules::WellTop + 2;

int vasesInWell(const GameState& state) {
    int vases = 0;
    for (int c = rules::WellLeft; c <= rules::WellRight; ++c)
        for (int r = rules::WellTop; r <= rules::WellBottom; ++r)
            vases += state.IsVase(state.Board[c][r]) ? 1 : 0;
    return vases;
}

bool sameWell(const GameState& a, const GameState& b) {
    for (int c = rules::WellLeft; c <= rules::WellRight; ++c)
        for (int r = rules::WellTop; r <= rules::WellBottom; ++r)
            if (a.Board[c][r] != b.Board[c][r])
                return false;
    return true;
}

bool sameColumn(const int32_t (&a)[rules::PieceLength], const int32_t (&b)[rules::PieceLength]) {
    for (int k = 0; k < rules::PieceLength; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// The frame's state as the rules' own, its clock set to drop the column at every step.
GameState playable(const GameState& shown) {
    // InitGameState gives the fields not copied below a defined start; the mode and both intervals
    // are then set here, whatever the shown state holds.
    GameState state;
    state.InitGameState();
    for (int c = 0; c < rules::BoardColumns; ++c)
        for (int r = 0; r < rules::BoardRows; ++r)
            state.Board[c][r] = shown.Board[c][r];
    for (int k = 0; k < rules::PieceLength; ++k) {
        state.Piece[k] = shown.Piece[k];
        state.NextPiece[k] = shown.NextPiece[k];
    }
    state.PieceX = shown.PieceX, state.PieceY = shown.PieceY;
    state.Mode = rules::ModePlaying;
    state.BaseInterval = state.FallInterval = 1;
    state.Level = shown.Level, state.Score = shown.Score, state.Chain = shown.Chain;
    return state;
}

// A changed vase count means that a column has landed. The next column is then newly drawn, so
// NextPiece is compared only without a landing; Piece must match either way.
bool matches(const GameState& candidate, int landedVases, const GameState& after) {
    const bool landed = vasesInWell(candidate) != landedVases;
    return candidate.Mode == rules::ModePlaying && candidate.CascadePhase == rules::CascadeNone &&
           candidate.Clearing == 0 && sameWell(candidate, after) &&
           sameColumn(candidate.Piece, after.Piece) && candidate.PieceX == after.PieceX &&
           candidate.PieceY == after.PieceY &&
           (landed || sameColumn(candidate.NextPiece, after.NextPiece));
}

}  // namespace

bool reachedByPress(const GameState& before, uint16_t key, const GameState& after) {
    const GameState start = playable(before);
    const int vasesBefore = vasesInWell(start);
    GameState early = start;
    for (int stepsBefore = 0; stepsBefore <= MostSteps; ++stepsBefore) {
        // With 20 vases at first and a PieceLength of 3, a count of 23 still passes and 24 ends
        // the loop.
        if (vasesInWell(early) > vasesBefore + rules::PieceLength)
            break;  // a second landing: beyond what a frame can tell
        // The press goes to a copy, so early stays unpressed and can step on to the next possible
        // moment.
        GameState late = early;
        late.PressKey(key);
        for (int stepsAfter = 0; stepsAfter <= MostSteps; ++stepsAfter) {
            if (vasesInWell(late) > vasesBefore + rules::PieceLength)
                break;
            // Compared before the first step too, so a press that shows at once is found with
            // stepsAfter at 0.
            if (matches(late, vasesBefore, after))
                return true;
            late.SequencerStep();
        }
        early.SequencerStep();
    }
    return false;
}

bool rotationShows(const GameState& state) {
    // Neighbours are enough to compare: 4, 4, 4 looks the same after any rotation, while 4, 4, 5
    // does not.
    return state.Piece[0] != state.Piece[1] || state.Piece[1] != state.Piece[2];
}

}  // namespace desktoptest
