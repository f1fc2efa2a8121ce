// Memory that runs out while "score.dat" is read or recorded: the player reads one of the
// game's own messages, never the name of a C++ exception. Allocations from a given size on fail
// through this program's operator new while a test asks for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "game_error.h"
#include "high_score.h"
#include "score_directory.h"

namespace {

size_t refusedFrom = SIZE_MAX;

}  // namespace

void* operator new(size_t size) {
    if (size >= refusedFrom)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace testing_support;

namespace {

constexpr size_t RefusedSize = 256 * 1024;

// Runs step while allocations of RefusedSize bytes or more fail.
std::string messageWithoutLargeAllocations(const std::function<void()>& step) {
    refusedFrom = RefusedSize;
    std::string message;
    try {
        step();
    } catch (const highscore::GameError& error) {
        message = error.what();
    } catch (const std::exception& error) {
        message = std::string("not the game's own error: ") + error.what();
    }
    refusedFrom = SIZE_MAX;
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

}  // namespace
