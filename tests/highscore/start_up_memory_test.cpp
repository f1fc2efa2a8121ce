// Start-up with a huge "score.dat": the right message at once, and no more memory than a normal
// file takes. Each load runs in a fresh process, so that the peak it reports is the load's own
// (plus what the process inherits from the fork, which only makes the figure larger).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>

#include "child_process.h"
#include "score_directory.h"
#include "score_file.h"

using namespace testing_support;

namespace {

constexpr long MaxPeakKib = 64 * 1024;
constexpr size_t MiB = size_t{1} << 20;

const std::string cannotOpen = "ファイル score.dat は開けません";

std::string notAnInteger(const std::string& quoted) {
    return "'" + quoted + "' は整数ではありません";
}

std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct HugeFileCase {
    const char* name;
    size_t bytes;        // the file's size
    const char* filler;  // repeated to fill it; empty: a sparse file of zero bytes
    std::string message;
};

void PrintTo(const HugeFileCase& row, std::ostream* out) { *out << row.name; }

const HugeFileCase hugeFiles[] = {
    {"a normal file", 5, "100\r\n", "best 100"},
    {"one line at the limit", highscore::MaxScoreFileBytes, "x",
     notAnInteger(repeated("x", 64) + "…")},
    {"double byte line at the limit", highscore::MaxScoreFileBytes, "\x82\xA0",
     notAnInteger(repeated("あ", 64) + "…")},
    {"one line of 10 MiB", 10 * MiB, "x", cannotOpen},
    {"line feeds that double in memory", highscore::MaxScoreFileBytes, "\n", cannotOpen},
    {"sparse file of 1 GiB", 1024 * MiB, "", cannotOpen},
};

class StartUpMemoryTest : public ::testing::TestWithParam<HugeFileCase> {
protected:
    ScoreDirectory directory;
};

TEST_P(StartUpMemoryTest, hugeFileGivesItsMessageWithinTheMemoryOfANormalFile) {
    const HugeFileCase& c = GetParam();
    // Written piece by piece: what this process holds, the forked probe inherits.
    writeFile("score.dat", "");
    if (*c.filler == '\0') {
        std::filesystem::resize_file("score.dat", c.bytes);
    } else {
        const std::string filler = c.filler;
        const std::string piece =
            repeated(filler, std::min<size_t>(c.bytes, 65536) / filler.size());
        std::ofstream file("score.dat", std::ios::binary);
        for (size_t written = 0; written < c.bytes; written += piece.size())
            file << piece;
    }
    ASSERT_EQ(std::filesystem::file_size("score.dat"), c.bytes);

    ChildProcess probe(LOAD_PROBE_PROGRAM, {directory.path().string()});
    const std::optional<std::string> message = probe.readLine();
    const std::optional<std::string> peak = probe.readLine();
    ASSERT_EQ(probe.wait(), 0);
    ASSERT_TRUE(message && peak);
    EXPECT_EQ(*message, c.message);
    const long peakKib = std::stol(*peak);
    EXPECT_LT(peakKib, MaxPeakKib);
    std::cout << c.name << ": peak resident size " << peakKib << " KiB\n";
}

INSTANTIATE_TEST_SUITE_P(HugeFiles, StartUpMemoryTest, ::testing::ValuesIn(hugeFiles),
                         [](const ::testing::TestParamInfo<HugeFileCase>& row) {
                             std::string name = row.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
