// The cost of a busy play frame against the least any frame costs: filling and presenting the
// picture. Run with --benchmark_repetitions=10 and compare the medians.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "counting_allocator.h"  // a frame must allocate nothing
#include "frame_renderer.h"

namespace {

using namespace rules;

const QRect PresentRect(0, 0, 360, 396);

// A full well, a four-digit score and the chain lit: the most a play frame draws.
GameState busyFrame() {
    GameState state;
    state.Mode = ModePlaying;
    state.InitGameState();  // the walls and the floor
    for (int c = WellLeft; c <= WellRight; ++c)
        for (int r = WellTop; r <= WellBottom; ++r)
            state.Board[c][r] = 1 + (c + 2 * r) % 4;
    state.Piece[0] = VaseYellow, state.Piece[1] = VaseRed, state.Piece[2] = VaseBlue;
    state.NextPiece[0] = VaseGreen, state.NextPiece[1] = VaseBlue, state.NextPiece[2] = VaseRed;
    state.PieceX = SpawnColumn, state.PieceY = 0;
    state.Level = 37, state.Score = 9876, state.Chain = 4;
    return state;
}

void reportAllocations(benchmark::State& state, long before) {
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(testsupport::allocations.load() - before),
                           benchmark::Counter::kAvgIterations);
}

void BM_Redraw(benchmark::State& state) {
    const screen::SpriteStrip imageList1 = screen::loadImageList1();
    const screen::SpriteStrip imageList2 = screen::loadImageList2();
    screen::FrameRenderer renderer(imageList1, imageList2, [] {});
    screen::Picture Image1, Image2;
    const GameState frame = busyFrame();
    renderer.Redraw(frame, Image1, Image2, PresentRect);  // the first frame may set things up

    const long before = testsupport::allocations.load();
    for (auto _ : state) {
        renderer.Redraw(frame, Image1, Image2, PresentRect);
        benchmark::DoNotOptimize(Image2.canvas().constBits());
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_Redraw);

void BM_FillAndCopy(benchmark::State& state) {
    screen::Picture Image1, Image2;
    Image2.CopyRect(PresentRect, Image1.canvas(), PresentRect);

    const long before = testsupport::allocations.load();
    for (auto _ : state) {
        Image1.canvas().fill(0xff000000u);
        Image2.CopyRect(PresentRect, Image1.canvas(), PresentRect);
        benchmark::DoNotOptimize(Image2.canvas().constBits());
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_FillAndCopy);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
