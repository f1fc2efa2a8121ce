// Memory that runs out while "score.dat" is read or recorded: the player reads one of the
// game's own messages, never the name of a C++ exception. Allocations from a given size on fail
// through the counting allocator while a test asks for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <new>
#include <string>

#include "counting_allocator.h"
#include "game_error.h"
#include "high_score.h"
#include "score_directory.h"

using namespace testing_support;

namespace {

constexpr size_t RefusedSize = 256 * 1024;

// Runs step while allocations of RefusedSize bytes or more fail.
std::string messageWithoutLargeAllocations(const std::function<void()>& step) {
    testsupport::refuseAllocationsFrom(RefusedSize);
    std::string message;
    try {
        step();
    } catch (const highscore::GameError& error) {
        message = error.what();
    } catch (const std::exception& error) {
        message = std::string("not the game's own error: ") + error.what();
    }
    testsupport::refuseAllocationsFrom(SIZE_MAX);
    return message;
}

TEST(OutOfMemoryTest, loadAndRecordGiveTheGamesMessages) {
    ScoreDirectory directory;
    rules::GameState state;
    highscore::ScoreHolder score;
    writeFile("score.dat", "1\r\n" + std::string(2 * RefusedSize, 'x'));
    EXPECT_EQ(messageWithoutLargeAllocations([&] { highscore::LoadBestScore(state, score); }),
              "ファイル score.dat は開けません");

    highscore::LoadBestScore(state, score);
    const std::string oldBytes = readFile("score.dat");
    state.Score = 1000;  // a longer first line makes the held text grow
    EXPECT_EQ(messageWithoutLargeAllocations([&] { highscore::RecordBestScore(state, score); }),
              "ファイル score.dat を作成できません");
    EXPECT_EQ(state.BestScore, 1000);
    EXPECT_EQ(readFile("score.dat"), oldBytes);
}

// Whichever form of new a library takes its memory with, the refusal reaches it.
TEST(OutOfMemoryTest, everyFormOfNewIsRefused) {
    constexpr std::align_val_t Wide{64};
    // Stored where the compiler must keep it, so that no allocation is left out as unused.
    static void* volatile taken = nullptr;
    static char notYetTaken;
    const std::function<void()> throwingForms[] = {
        [] { taken = ::operator new(RefusedSize); },
        [] { taken = ::operator new[](RefusedSize); },
        [] { taken = ::operator new(RefusedSize, Wide); },
        [] { taken = ::operator new[](RefusedSize, Wide); },
    };
    const std::function<void()> nothrowForms[] = {
        [] { taken = ::operator new(RefusedSize, std::nothrow); },
        [] { taken = ::operator new[](RefusedSize, std::nothrow); },
        [] { taken = ::operator new(RefusedSize, Wide, std::nothrow); },
        [] { taken = ::operator new[](RefusedSize, Wide, std::nothrow); },
    };
    testsupport::refuseAllocationsFrom(RefusedSize);
    std::size_t thrown = 0, nulls = 0;
    for (const auto& form : throwingForms) {
        try {
            form();
        } catch (const std::bad_alloc&) {
            ++thrown;
        }
    }
    for (const auto& form : nothrowForms) {
        taken = &notYetTaken;
        form();
        nulls += taken == nullptr ? 1 : 0;
    }
    testsupport::refuseAllocationsFrom(SIZE_MAX);
    EXPECT_EQ(thrown, std::size(throwingForms));
    EXPECT_EQ(nulls, std::size(nothrowForms));
}

}  // namespace
