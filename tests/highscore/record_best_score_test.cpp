// Writing a new best score back into "score.dat" on real files, and keeping the rest of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "error_message.h"
#include "high_score.h"
#include "score_directory.h"
#include "score_file.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class RecordBestScoreTest : public ::testing::Test {
protected:
    void load(const std::string& fileBytes) {
        writeFile("score.dat", fileBytes);
        highscore::LoadBestScore(state, score);
    }
    static void appendToFile(const std::string& bytes) {
        std::ofstream file("score.dat", std::ios::binary | std::ios::app);
        file << bytes;
    }
    void finishGameWith(int32_t finalScore) {
        state.Score = finalScore;
        highscore::RecordBestScore(state, score);
    }

    ScoreDirectory directory;
    rules::GameState state;
    highscore::ScoreHolder score;
};

TEST_F(RecordBestScoreTest, fileWithoutFinalLineBreakStaysWithoutOne) {
    load("100");
    finishGameWith(250);
    EXPECT_EQ(state.BestScore, 250);
    EXPECT_EQ(score.BestScoreText, "250");
    EXPECT_EQ(readFile("score.dat"), "250");
}

TEST_F(RecordBestScoreTest, onlyTheFirstLineChangesAndLineBreaksAreWrittenAsCrLf) {
    load("  42\nword\n");
    EXPECT_EQ(state.BestScore, 42);
    finishGameWith(99);
    EXPECT_EQ(readFile("score.dat"), "99\r\nword\r\n");
}

TEST_F(RecordBestScoreTest, laterLinesInCodePage932ComeBackByteForByte) {
    // Second bytes 0x5C and 0x7C and the A0-DF half-width range must pass through untouched.
    const std::string laterLines =
        "\x83\x5C\x83\x74\x83\x67\r\n\x95\x5C\x8E\xA6\xB1\xB2\r\n\x82\xA0\x82\xA2\x88\x9F";
    load("10\r\n" + laterLines);
    finishGameWith(11);
    EXPECT_EQ(readFile("score.dat"), "11\r\n" + laterLines);
}

// Two copies of the game over one file, and a player adding notes while they run: whichever
// records last, the file ends with the higher score and every line, and the copy that lost
// takes the file's best score.
TEST_F(RecordBestScoreTest, twoCopiesKeepTheHigherScoreAndEveryLaterLine) {
    struct Order {
        const char* name;
        int32_t firstRecord, secondRecord;
    };
    for (const Order order :
         {Order{"lower after higher", 243, 116}, Order{"higher after lower", 116, 243}}) {
        SCOPED_TRACE(order.name);
        writeFile("score.dat", "100\r\nnote\r\n");
        rules::GameState first, second;
        highscore::ScoreHolder firstScore, secondScore;
        highscore::LoadBestScore(first, firstScore);
        highscore::LoadBestScore(second, secondScore);

        appendToFile("added while both ran\n");
        first.Score = order.firstRecord;
        highscore::RecordBestScore(first, firstScore);
        appendToFile("added after the first record");
        second.Score = order.secondRecord;
        highscore::RecordBestScore(second, secondScore);

        const std::string expected =
            "243\r\nnote\r\nadded while both ran\r\nadded after the first record";
        EXPECT_EQ(readFile("score.dat"), expected);
        EXPECT_EQ(second.BestScore, 243);
        EXPECT_EQ(secondScore.text, expected);
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});
    }
}

TEST_F(RecordBestScoreTest, secondRecordOfARunStartsFromTheFileAsItIsNow) {
    load("5\r\nkept\r\n");
    finishGameWith(30);
    writeFile("score.dat", "20\r\nchanged elsewhere\r\n");
    finishGameWith(31);
    EXPECT_EQ(readFile("score.dat"), "31\r\nchanged elsewhere\r\n");

    // A file that no longer reads as a score is replaced with the text the run holds.
    writeFile("score.dat", "no score\r\nelsewhere\r\n");
    finishGameWith(32);
    EXPECT_EQ(readFile("score.dat"), "32\r\nchanged elsewhere\r\n");
    EXPECT_EQ(state.BestScore, 32);
}

TEST_F(RecordBestScoreTest, onlyAGreaterScoreIsRecorded) {
    load("-1\r\nx");
    finishGameWith(0);
    EXPECT_EQ(readFile("score.dat"), "0\r\nx");

    // Equal and lower scores write nothing: the file's other content shows it was not touched.
    writeFile("score.dat", "untouched");
    finishGameWith(0);
    finishGameWith(-5);
    EXPECT_EQ(readFile("score.dat"), "untouched");
    EXPECT_EQ(state.BestScore, 0);
}

TEST_F(RecordBestScoreTest, hexadecimalOrPaddedFirstLineIsWrittenBackAsPlainDecimal) {
    load("  $10\r\nrest");
    finishGameWith(17);
    EXPECT_EQ(readFile("score.dat"), "17\r\nrest");
}

TEST_F(RecordBestScoreTest, recordedFileReadsBackToTheSameHolder) {
    load("3\nline\rother\r\n\x82\xA0");
    finishGameWith(4000);
    const highscore::ScoreHolder written = score;
    rules::GameState nextRun;
    highscore::ScoreHolder nextScore;
    highscore::LoadBestScore(nextRun, nextScore);
    EXPECT_EQ(nextRun.BestScore, 4000);
    EXPECT_EQ(nextScore.text, written.text);
    EXPECT_EQ(nextScore.BestScoreText, "4000");
}

TEST_F(RecordBestScoreTest, fileThatDisappearedDuringTheRunIsCreatedAgain) {
    load("1\r\nrest");
    fs::remove("score.dat");
    finishGameWith(2);
    EXPECT_EQ(readFile("score.dat"), "2\r\nrest");
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});
}

TEST_F(RecordBestScoreTest, permissionBitsOfTheFileAreKept) {
    load("1");
    fs::permissions("score.dat",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    finishGameWith(2);
    EXPECT_EQ(fs::status("score.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"})
        << "no temporary file is left";
}

TEST_F(RecordBestScoreTest, symbolicLinkStaysAndTheFileItPointsToIsReplaced) {
    fs::create_directory("data");
    writeFile("data/best.txt", "8\r\nrest");
    fs::create_symlink("data/best.txt", "score.dat");
    highscore::LoadBestScore(state, score);
    finishGameWith(9);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("score.dat")));
    EXPECT_EQ(fs::read_symlink("score.dat"), "data/best.txt");
    EXPECT_EQ(readFile("data/best.txt"), "9\r\nrest");
    EXPECT_EQ(directoryEntries("data"), std::vector<std::string>{"best.txt"});
}

TEST_F(RecordBestScoreTest, hardLinkedFileStaysOneFileThatEveryNameShows) {
    load("1\r\nrest");
    fs::create_hard_link("score.dat", "other name");
    finishGameWith(2);
    EXPECT_EQ(readFile("score.dat"), "2\r\nrest");
    EXPECT_EQ(readFile("other name"), "2\r\nrest");
    EXPECT_TRUE(fs::equivalent("score.dat", "other name"));
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"other name", "score.dat"}));
}

TEST_F(RecordBestScoreTest, chainOfRelativeLinksIsFollowedFromEachLinksOwnFolder) {
    fs::create_directories("a/b");
    writeFile("a/b/real", "1");
    fs::create_symlink("b/real", "a/link");
    fs::create_symlink("a/link", "score.dat");
    highscore::LoadBestScore(state, score);
    finishGameWith(2);
    EXPECT_EQ(readFile("a/b/real"), "2");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("a/link")));
}

TEST_F(RecordBestScoreTest, largestFileThatIsReadIsWrittenBackAndReadAgain) {
    // One digit and the longest rest that still leaves room for four.
    const std::string rest = "\r\n" + std::string(highscore::MaxScoreFileBytes - 6, 'x');
    load("1" + rest);
    finishGameWith(rules::ScoreCap);
    EXPECT_EQ(fs::file_size("score.dat"), highscore::MaxScoreFileBytes);
    rules::GameState nextRun;
    highscore::ScoreHolder nextScore;
    highscore::LoadBestScore(nextRun, nextScore);
    EXPECT_EQ(nextRun.BestScore, rules::ScoreCap);
}

TEST_F(RecordBestScoreTest, temporaryFilesOfWritersThatAreGoneAreRemoved) {
    load("1\r\n");
    // A writer that is gone for certain: the kernel gives processes ids below pid_max only, while
    // the id of a child that has ended may be given again at once.
    const auto gone = static_cast<pid_t>(std::stol(readFile("/proc/sys/kernel/pid_max")));
    const auto tempName = [](pid_t pid, const std::string& end) {
        return ".score.dat." + std::to_string(pid) + end;
    };
    // The process that ran before us with our id left one; a writer that still runs keeps its.
    const std::vector<std::string> stale{tempName(gone, ".1"), tempName(gone, ".4294967295"),
                                         tempName(::getpid(), ".7")};
    std::vector<std::string> kept{tempName(::getppid(), ".1"),
                                  tempName(gone, ""),
                                  tempName(gone, ".1.bak"),
                                  tempName(gone, ".x"),
                                  ".score.dat.0.1",
                                  ".score.dat.99999999999.1",
                                  ".score.dat.bak",
                                  "score.dat." + std::to_string(gone) + ".1"};
    for (const std::string& name : stale)
        writeFile(name, "old");
    for (const std::string& name : kept)
        writeFile(name, "other");
    finishGameWith(2);
    kept.push_back("score.dat");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(directoryEntries("."), kept);
    EXPECT_EQ(readFile("score.dat"), "2\r\n");
}

}  // namespace
