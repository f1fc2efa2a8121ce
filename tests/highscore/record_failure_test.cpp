// A write of "score.dat" that cannot be done or fails part-way: the player gets the message,
// the run keeps its new best score, and the old file stays exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "error_message.h"
#include "high_score.h"
#include "score_directory.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Loads "score.dat", ends a game with finalScore and tells what happened, in a form that
// can travel back from a child process.
std::string recordAndDescribe(int32_t finalScore) {
    rules::GameState state;
    highscore::ScoreHolder score;
    highscore::LoadBestScore(state, score);
    state.Score = finalScore;
    const std::string message = errorMessageOf([&] { highscore::RecordBestScore(state, score); });
    return message + "|" + std::to_string(state.BestScore) + "|" + score.BestScoreText + "|" +
           score.text;
}

class RecordFailureTest : public ::testing::Test {
protected:
    const std::string oldBytes = "100\nkeep this\n";
    ScoreDirectory directory;
};

// What the player may write, as the user nobody (root ignores permission bits). A folder that
// refuses the temporary file has a writable file written in place.
struct PermissionCase {
    const char* name;
    bool folderWritable;
    bool fileWritable;
    std::string message;
    bool recorded;
};

const PermissionCase permissionCases[] = {
    {"writable file in a writable folder", true, true, "", true},
    {"read-only file in a writable folder", true, false, cannotCreate, false},
    {"writable file in a read-only folder", false, true, "", true},
    {"read-only file in a read-only folder", false, false, cannotCreate, false},
};

TEST_F(RecordFailureTest, readOnlyFileStaysAndWritableFileInReadOnlyFolderIsWrittenInPlace) {
    for (const PermissionCase& c : permissionCases) {
        SCOPED_TRACE(c.name);
        fs::permissions(directory.path(), fs::perms::owner_all);
        // The last case's file may be read-only, which only root could write over.
        fs::remove("score.dat");
        writeFile("score.dat", oldBytes);
        fs::permissions("score.dat", (c.fileWritable ? fs::perms::owner_write : fs::perms::none) |
                                         fs::perms::owner_read | fs::perms::group_read);
        giveToUnprivilegedUser("score.dat");
        giveToUnprivilegedUser(directory.path());
        if (!c.folderWritable)
            fs::permissions(directory.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(runAsUnprivileged([] { return recordAndDescribe(200); }),
                  c.message + "|200|200|200\r\nkeep this\r\n");
        EXPECT_EQ(readFile("score.dat"), c.recorded ? "200\r\nkeep this\r\n" : oldBytes);
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});
        EXPECT_EQ(fs::status("score.dat").permissions() & fs::perms::owner_write,
                  c.fileWritable ? fs::perms::owner_write : fs::perms::none);
    }
    fs::permissions(directory.path(), fs::perms::owner_all);
}

TEST_F(RecordFailureTest, writeThatFailsPartWayLeavesTheOldFileAndNoTemporaryFile) {
    // The new text is larger than the child may write, so the write stops in the middle.
    const std::string longLine(4000, 'x');
    const std::string bytes = "100\r\n" + longLine;
    writeFile("score.dat", bytes);
    EXPECT_EQ(runWithFileSizeLimit(1000, [] { return recordAndDescribe(200); }),
              writeError + "|200|200|200\r\n" + longLine);
    EXPECT_EQ(readFile("score.dat"), bytes);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});
}

TEST_F(RecordFailureTest, laterGameWritesTheWholeTextAgainAfterAFailure) {
    writeFile("score.dat", oldBytes);
    rules::GameState state;
    highscore::ScoreHolder score;
    highscore::LoadBestScore(state, score);
    fs::rename("score.dat", "moved");
    fs::create_directory("score.dat");
    state.Score = 150;
    EXPECT_EQ(errorMessageOf([&] { highscore::RecordBestScore(state, score); }), cannotCreate);
    EXPECT_EQ(state.BestScore, 150);
    EXPECT_TRUE(fs::is_empty("score.dat"));

    fs::remove("score.dat");
    state.Score = 150;
    highscore::RecordBestScore(state, score);
    EXPECT_FALSE(fs::exists("score.dat")) << "an equal score is not recorded, even after a failure";
    state.Score = 151;
    highscore::RecordBestScore(state, score);
    EXPECT_EQ(readFile("score.dat"), "151\r\nkeep this\r\n");
}

TEST_F(RecordFailureTest, loopOfSymbolicLinksCannotBeCreated) {
    writeFile("score.dat", oldBytes);
    rules::GameState state;
    highscore::ScoreHolder score;
    highscore::LoadBestScore(state, score);
    fs::remove("score.dat");
    fs::create_symlink("other", "score.dat");
    fs::create_symlink("score.dat", "other");
    state.Score = 101;
    EXPECT_EQ(errorMessageOf([&] { highscore::RecordBestScore(state, score); }), cannotCreate);
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"other", "score.dat"}));
}

TEST_F(RecordFailureTest, danglingSymbolicLinkGetsItsFileCreated) {
    writeFile("score.dat", oldBytes);
    rules::GameState state;
    highscore::ScoreHolder score;
    highscore::LoadBestScore(state, score);
    fs::remove("score.dat");
    fs::create_symlink("gone.dat", "score.dat");
    state.Score = 101;
    highscore::RecordBestScore(state, score);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("score.dat")));
    EXPECT_EQ(readFile("gone.dat"), "101\r\nkeep this\r\n");
}

}  // namespace
