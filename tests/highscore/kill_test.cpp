// A record killed at any moment: "score.dat" holds the old or the new text, whole, and whatever
// the killed writer left beside it goes with the next record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "child_process.h"
#include "high_score.h"
#include "score_directory.h"

using namespace testing_support;

namespace {

constexpr int Kills = 300;
constexpr int LongestWaitMicroseconds = 3000;  // a few records' time on a local disk
constexpr int RecordsTimed = 5;
constexpr int RecordsPerLongestWait = 3;
constexpr const char* SeedVariable = "KILL_TEST_SEED";

// The seed that times the kills: the one given, to repeat a run, or a fresh one.
unsigned killSeed() {
    if (const char* given = std::getenv(SeedVariable))
        return static_cast<unsigned>(std::stoul(given));
    return std::random_device{}();
}

// Later lines big enough that a kill often lands in the middle of writing them.
std::string laterLines() {
    std::string lines;
    for (int line = 0; lines.size() < 48 * 1024; ++line)
        lines += "\r\nline " + std::to_string(line) + " of the notes kept below the score";
    return lines;
}

// The longest wait before a kill: a few records' time in this build, which a sanitizer makes many
// times slower, measured on a writer of its own first (killed too, and named in `killed`).
long longestWait(const std::string& folder, const char* kind, std::set<std::string>& killed) {
    ChildProcess child(RECORD_LOOP_PROGRAM, {folder, kind});
    if (child.readLine() != "ready")
        return LongestWaitMicroseconds;
    const auto start = std::chrono::steady_clock::now();
    for (int record = 0; record < RecordsTimed; ++record)
        child.readLine();
    const auto took = std::chrono::steady_clock::now() - start;
    child.kill();
    killed.insert(std::to_string(child.pid()));
    const long perRecord =
        std::chrono::duration_cast<std::chrono::microseconds>(took).count() / RecordsTimed;
    return std::max<long>(LongestWaitMicroseconds, RecordsPerLongestWait * perRecord);
}

class KillDuringRecordTest : public ::testing::TestWithParam<const char*> {
protected:
    ScoreDirectory directory;
};

TEST_P(KillDuringRecordTest, leavesTheOldOrTheNewTextWholeAndTheNextRecordClearsAway) {
    const std::string rest = laterLines();
    const auto textOf = [&](long score) { return std::to_string(score) + rest; };
    long recorded = 1000;
    std::set<std::string> killed;
    writeFile("score.dat", textOf(recorded));
    const long longest = longestWait(directory.path().string(), GetParam(), killed);
    writeFile("score.dat", textOf(recorded));

    const unsigned seed = killSeed();
    std::cout << GetParam() << " temporary files: kills timed by seed " << seed << " (again with "
              << SeedVariable << "=" << seed << "), within " << longest << " us\n";
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> wait(0, longest);
    const std::regex tempName(R"(\.score\.dat\.([0-9]+)\.[0-9]+)");
    int killsWithNewText = 0, killsLeavingAFile = 0;
    const long first = recorded;

    for (int kill = 0; kill < Kills; ++kill) {
        ChildProcess child(RECORD_LOOP_PROGRAM, {directory.path().string(), GetParam()});
        ASSERT_EQ(child.readLine(), "ready") << "seed " << seed;
        // Every other kill waits for a whole record first, so that kills meet records however
        // the writer's speed has changed since it was timed; the wait then puts the kill
        // anywhere in a later one.
        std::vector<std::string> said;
        if (kill % 2 == 1) {
            const std::optional<std::string> line = child.readLine();
            ASSERT_TRUE(line) << "the writer ended before its first record";
            said.push_back(*line);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
        for (const std::string& line : child.kill())
            said.push_back(line);
        killed.insert(std::to_string(child.pid()));
        for (const std::string& line : said) {
            ASSERT_FALSE(line.starts_with("error")) << line;
            recorded = std::stol(line);
        }

        // A record that renamed its file but was killed before it could say so counts as done.
        const std::string now = readFile("score.dat");
        if (now == textOf(recorded + 1)) {
            ++recorded;
            ++killsWithNewText;
        }
        ASSERT_TRUE(now == textOf(recorded))
            << "kill " << kill << " (seed " << seed << ") left " << now.size()
            << " bytes beginning " << ::testing::PrintToString(now.substr(0, 12))
            << ", not the text of " << recorded << " or " << recorded + 1;

        bool leftAFile = false;
        for (const std::string& name : directoryEntries(".")) {
            if (name == "score.dat")
                continue;
            std::smatch match;
            ASSERT_TRUE(std::regex_match(name, match, tempName) && killed.contains(match[1]))
                << name << " is no temporary file of a killed writer";
            leftAFile = true;
        }
        killsLeavingAFile += leftAFile ? 1 : 0;
    }

    rules::GameState state;
    highscore::ScoreHolder score;
    highscore::LoadBestScore(state, score);
    EXPECT_EQ(state.BestScore, recorded);
    state.Score = state.BestScore + 1;
    highscore::RecordBestScore(state, score);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});
    EXPECT_EQ(readFile("score.dat"), textOf(recorded + 1));

    std::cout << GetParam() << " temporary files: " << Kills << " kills, " << recorded - first
              << " records, " << killsWithNewText
              << " kills after a rename that was not yet reported, " << killsLeavingAFile
              << " kills after which a temporary file stood beside score.dat\n";
    // Records that never happened, or named files that never stood beside "score.dat" (the
    // unnamed ones were not refused), would have shown nothing.
    EXPECT_GT(recorded, first) << "seed " << seed;
    if (std::string_view(GetParam()) == "named") {
        EXPECT_GT(killsLeavingAFile, 0) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, KillDuringRecordTest,
                         ::testing::Values("unnamed", "named"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             return std::string(row.param);
                         });

}  // namespace
