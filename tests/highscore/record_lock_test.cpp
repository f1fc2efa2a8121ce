// Two copies of the game recording at the same moment: the folder's lock makes the second wait
// for the first and build on what it wrote, and a lock that never comes free costs the record,
// not the file.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "child_process.h"
#include "error_message.h"
#include "high_score.h"
#include "score_directory.h"

using namespace testing_support;

namespace {

// What the recording thread has met so far, so that the test can wait for it to stand at the
// lock without guessing a time.
struct RecordEvents {
    std::mutex mutex;
    std::condition_variable changed;
    bool refused = false;
    bool finished = false;

    using Event = bool RecordEvents::*;  // a name, so that every clang-format spaces it alike

    void set(Event event) {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            this->*event = true;
        }
        changed.notify_all();
    }
    // True when the lock was refused to the record before it ended.
    bool waitForRefusalOrEnd() {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [this] { return refused || finished; });
        return refused;
    }
};

RecordEvents* events = nullptr;

}  // namespace

// The record's flock, seen on its way: a refusal means the record is waiting for the lock.
extern "C" int flock(int fd, int operation) {
    using Flock = int (*)(int, int);
    static const auto next = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    const int result = next(fd, operation);
    const int error = errno;
    if (result != 0 && error == EWOULDBLOCK && events != nullptr)
        events->set(&RecordEvents::refused);
    errno = error;
    return result;
}

namespace {

class RecordLockTest : public ::testing::Test {
protected:
    RecordLockTest() {
        writeFile("score.dat", "100\r\nnote\r\n");
        highscore::LoadBestScore(state, score);
    }
    ~RecordLockTest() override { events = nullptr; }

    ScoreDirectory directory;
    rules::GameState state;
    highscore::ScoreHolder score;
};

TEST_F(RecordLockTest, secondRecorderWaitsForTheFirstAndKeepsWhatItWrote) {
    ChildProcess first(LOCK_HOLDER_PROGRAM,
                       {directory.path().string(), "200\r\nnote\r\nthe first copy's line\r\n"});
    ASSERT_EQ(first.readLine(), "locked");

    RecordEvents seen;
    events = &seen;
    std::string message;
    state.Score = 300;
    std::thread second([&] {
        message = errorMessageOf([&] { highscore::RecordBestScore(state, score); });
        seen.set(&RecordEvents::finished);
    });
    const bool waited = seen.waitForRefusalOrEnd();
    ::kill(first.pid(), SIGUSR1);
    const int status = first.wait();
    second.join();

    EXPECT_TRUE(waited) << "the second record did not wait for the lock";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(message, "");
    EXPECT_EQ(readFile("score.dat"), "300\r\nnote\r\nthe first copy's line\r\n");
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});
}

TEST_F(RecordLockTest, lockNotHadInTimeGivesTheCannotCreateMessageAndLeavesTheFile) {
    ChildProcess holder(LOCK_HOLDER_PROGRAM, {directory.path().string()});
    ASSERT_EQ(holder.readLine(), "locked");
    state.Score = 300;
    EXPECT_EQ(errorMessageOf([&] { highscore::RecordBestScore(state, score); }), cannotCreate);
    EXPECT_EQ(state.BestScore, 300) << "the run keeps its best score";
    EXPECT_EQ(readFile("score.dat"), "100\r\nnote\r\n");
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});

    // The lock of a copy that was killed goes with it.
    holder.kill();
    state.Score = 301;
    EXPECT_EQ(errorMessageOf([&] { highscore::RecordBestScore(state, score); }), "");
    EXPECT_EQ(readFile("score.dat"), "301\r\nnote\r\n");
}

}  // namespace
