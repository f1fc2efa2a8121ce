// Speed of the rules: one check and one collapse of a busy well, single sequencer steps, and
// whole random games.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "game.h"

namespace {

using rules::GameState;

GameState newGame() {
    GameState s;
    s.InitGameState();
    s.seedRandom(1);
    s.StartGame();
    return s;
}

// A full well in which no three equal vases stand in a line: along every direction the colour
// steps by a non-zero amount modulo 4.
void fillWithoutLines(GameState& s) {
    for (int32_t c = rules::WellLeft; c <= rules::WellRight; ++c)
        for (int32_t r = rules::WellTop; r <= rules::WellBottom; ++r)
            s.Board[c][r] = (c + 2 * r) % 4 + 1;
}

// The same well with lines in every direction: across, up and down, and both diagonals.
void fillWithLines(GameState& s) {
    fillWithoutLines(s);
    for (int32_t c = 1; c <= 4; ++c)
        s.Board[c][8] = rules::VaseRed;
    for (int32_t r = 2; r <= 6; ++r)
        s.Board[6][r] = rules::VaseGreen;
    for (int32_t k = 0; k < 3; ++k) {
        s.Board[1 + k][5 - k] = rules::VaseBlue;
        s.Board[2 + k][1 + k] = rules::VaseYellow;
    }
}

void restoreBoard(GameState& s, const GameState& from) {
    std::memcpy(s.Board, from.Board, sizeof s.Board);
}

// The worst case for the scans: every triple holds vases and none matches.
void BM_CheckMatchesFullWellNoLine(benchmark::State& state) {
    GameState s = newGame();
    fillWithoutLines(s);
    for (auto _ : state) {
        s.CheckMatches();
        benchmark::DoNotOptimize(s.Board);
    }
}
BENCHMARK(BM_CheckMatchesFullWellNoLine);

// The board is restored before each call (a 416-byte copy).
void BM_CheckMatchesFullWellWithLines(benchmark::State& state) {
    GameState s = newGame();
    fillWithLines(s);
    const GameState start = s;
    for (auto _ : state) {
        restoreBoard(s, start);
        s.TotalCleared = 0;
        s.CheckMatches();
        benchmark::DoNotOptimize(s.Board);
    }
    state.counters["cleared"] = static_cast<double>(s.TotalCleared);
}
BENCHMARK(BM_CheckMatchesFullWellWithLines);

void BM_CollapseColumns(benchmark::State& state) {
    GameState s = newGame();
    fillWithLines(s);
    s.CheckMatches();
    const GameState start = s;
    for (auto _ : state) {
        restoreBoard(s, start);
        s.CollapseColumns();
        benchmark::DoNotOptimize(s.Board);
    }
}
BENCHMARK(BM_CollapseColumns);

// A fall step that drops the piece one row.
void BM_SequencerStepFallDrop(benchmark::State& state) {
    GameState s = newGame();
    for (auto _ : state) {
        s.PieceY = 0;
        s.TickCount = s.FallInterval - 1;
        benchmark::DoNotOptimize(s.SequencerStep());
    }
}
BENCHMARK(BM_SequencerStepFallDrop);

// A fall step that lands the piece on the floor with no line, checks and brings on the next.
void BM_SequencerStepFallLanding(benchmark::State& state) {
    GameState s = newGame();
    const GameState start = s;
    for (auto _ : state) {
        restoreBoard(s, start);
        s.PieceX = 2;
        s.PieceY = 6;
        s.Piece[0] = rules::VaseYellow;
        s.Piece[1] = rules::VaseRed;
        s.Piece[2] = rules::VaseBlue;
        s.TickCount = s.FallInterval - 1;
        benchmark::DoNotOptimize(s.SequencerStep());
    }
}
BENCHMARK(BM_SequencerStepFallLanding);

// A cascade step that checks a busy well after a collapse and finds the lines of a chain.
void BM_SequencerStepCascadeCheck(benchmark::State& state) {
    GameState s = newGame();
    fillWithLines(s);
    const GameState start = s;
    for (auto _ : state) {
        restoreBoard(s, start);
        s.CascadePhase = 1;
        s.Clearing = 0;
        s.Chain = 1;
        s.TotalCleared = 0;
        s.FallInterval = 1;
        s.TickCount = 0;
        benchmark::DoNotOptimize(s.SequencerStep());
    }
}
BENCHMARK(BM_SequencerStepCascadeCheck);

// A cascade step that lets the vases above a chain's markers fall.
void BM_SequencerStepCascadeCollapse(benchmark::State& state) {
    GameState s = newGame();
    fillWithLines(s);
    s.CascadePhase = 1;
    s.CheckMatches();
    const GameState start = s;
    for (auto _ : state) {
        restoreBoard(s, start);
        s.CascadePhase = 1;
        s.Clearing = 1;
        s.TickCount = s.FallInterval - 1;
        benchmark::DoNotOptimize(s.SequencerStep());
    }
}
BENCHMARK(BM_SequencerStepCascadeCollapse);

// One random operation: mostly ticks and moves, Enter to start the next game, rarely a 0 key.
void randomOperation(GameState& s, std::mt19937& driver) {
    const auto roll = static_cast<uint32_t>(driver() % 10000);
    if (roll < 6200)
        s.SequencerStep();
    else if (roll < 7200)
        s.PressKey(rules::KeyDown);
    else if (roll < 7800)
        s.PressKey(rules::KeyLeft);
    else if (roll < 8400)
        s.PressKey(rules::KeyRight);
    else if (roll < 8900)
        s.PressKey(rules::KeyUp);
    else if (roll < 9400)
        s.ReleaseKey(rules::KeyUp);
    else if (roll < 9600)
        s.PressKey(rules::KeyEnter);
    else if (roll < 9998)
        s.PressKey(65);
    else
        s.PressKey(rules::KeyZero);
}

// From Enter on the title screen to the end of the game.
void BM_RandomGame(benchmark::State& state) {
    GameState s;
    s.InitGameState();
    s.seedRandom(7);
    std::mt19937 driver(11);
    int64_t operations = 0;
    for (auto _ : state) {
        s.Mode = rules::ModeTitle;
        s.PressKey(rules::KeyEnter);
        while (s.Mode == rules::ModePlaying) {
            randomOperation(s, driver);
            ++operations;
        }
    }
    state.counters["operations per game"] =
        benchmark::Counter(static_cast<double>(operations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RandomGame);

void BM_MillionRandomOperations(benchmark::State& state) {
    GameState s;
    s.InitGameState();
    s.seedRandom(7);
    std::mt19937 driver(11);
    for (auto _ : state) {
        for (int32_t i = 0; i < 1'000'000; ++i)
            randomOperation(s, driver);
        benchmark::DoNotOptimize(s.Score);
    }
}
BENCHMARK(BM_MillionRandomOperations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
