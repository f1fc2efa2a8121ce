// A record on a real full disk: an 8 KiB tmpfs mounted for the test (as root; elsewhere the test
// is skipped). The mount lives in a mount namespace of a child process, so it is gone when the
// child ends, whatever happens in it.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "error_message.h"
#include "high_score.h"
#include "score_directory.h"
#include "unnamed_file_refusal.h"

using namespace testing_support;

namespace {

constexpr std::string_view SkipMark = "SKIP ";

std::string freeSpace() {
    struct statvfs disk = {};
    ::statvfs(".", &disk);
    return std::to_string(disk.f_bfree) + " blocks, " + std::to_string(disk.f_ffree) + " inodes";
}

// Runs step in a tmpfs mounted with options in a child of its own; the child's result, or a
// line starting with SkipMark when the mount was refused.
std::string onTmpfs(const char* options, const std::function<std::string()>& step) {
    return runInChild([] {},
                      [&]() -> std::string {
                          const auto refused = [](const char* what) {
                              return std::string(SkipMark) + what + ": " + std::strerror(errno);
                          };
                          if (::unshare(CLONE_NEWNS) != 0)
                              return refused("no mount namespace of its own");
                          if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                              return refused("mounts cannot be made private");
                          if (::mkdir("disk", 0755) != 0 ||
                              ::mount("tmpfs", "disk", "tmpfs", MS_NOSUID | MS_NODEV, options) != 0)
                              return refused("mounting a tmpfs was refused");
                          std::string result =
                              ::chdir("disk") == 0 ? step() : "cannot enter the tmpfs";
                          if (::chdir("..") != 0 || ::umount2("disk", MNT_DETACH) != 0)
                              result += " | not unmounted";
                          return result;
                      });
}

struct FullDiskCase {
    const char* name;
    const char* options;
    size_t fileBytes;
    std::string message;
    bool recorded;
};

void PrintTo(const FullDiskCase& row, std::ostream* out) { *out << row.name; }

const FullDiskCase fullDiskCases[] = {
    {"room_for_the_new_text", "size=8k", 3000, "", true},
    {"file_near_the_size_of_the_disk", "size=8k", 6000, writeError, false},
    {"file_as_large_as_the_disk", "size=8k", 8192, writeError, false},
    // No inode for a temporary file: refused, not written in place over the only copy.
    {"no_inode_left", "size=8k,nr_inodes=2", 100, cannotCreate, false},
};

class FullDiskTest : public ::testing::TestWithParam<std::tuple<FullDiskCase, bool>> {
protected:
    ScoreDirectory directory;
};

// The lines of a child's result.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_P(FullDiskTest, recordGivesItsMessageAndLeavesTheOldFileAndTheFreeSpace) {
    const auto& [c, unnamed] = GetParam();
    const std::string oldBytes = "100\r\n" + std::string(c.fileBytes - 5, 'x');
    const std::string newBytes = "200\r\n" + std::string(c.fileBytes - 5, 'x');
    const std::string result = onTmpfs(c.options, [&, unnamed = unnamed] {
        refuseUnnamedFiles(!unnamed);
        writeFile("score.dat", oldBytes);
        rules::GameState state;
        highscore::ScoreHolder score;
        highscore::LoadBestScore(state, score);
        const std::string before = freeSpace();
        state.Score = 200;
        const std::string message =
            errorMessageOf([&] { highscore::RecordBestScore(state, score); });
        const std::string file = readFile("score.dat");
        std::string entries;
        for (const std::string& name : directoryEntries("."))
            entries += name + " ";
        return message + "\n" +
               (file == oldBytes   ? "old"
                : file == newBytes ? "new"
                                   : "other") +
               "\n" + entries + "\n" + before + "\n" + freeSpace() + "\n" +
               std::to_string(unnamedFilesRefused()) + "\n";
    });
    if (result.starts_with(SkipMark))
        GTEST_SKIP() << result.substr(SkipMark.size());
    const std::vector<std::string> lines = linesOf(result);
    ASSERT_EQ(lines.size(), 6u) << result;
    EXPECT_EQ(lines[0], c.message);
    EXPECT_EQ(lines[1], c.recorded ? "new" : "old");
    EXPECT_EQ(lines[2], "score.dat ");
    // A failed record holds on to no block or inode, not even through an unlinked file.
    if (!c.recorded) {
        EXPECT_EQ(lines[4], lines[3]) << "free space after the record, and before it";
    }
    if (!unnamed) {
        EXPECT_NE(lines[5], "0") << "the record never asked for an unnamed file";
    }
}

INSTANTIATE_TEST_SUITE_P(Tmpfs, FullDiskTest,
                         ::testing::Combine(::testing::ValuesIn(fullDiskCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FullDiskCase, bool>>& row) {
                             return std::string(std::get<1>(row.param) ? "unnamed_" : "named_") +
                                    std::get<0>(row.param).name;
                         });

}  // namespace
