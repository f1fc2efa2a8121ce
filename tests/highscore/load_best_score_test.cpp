// Reading "score.dat" at start-up: the first line's value, or the message that ends the program.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "error_message.h"
#include "high_score.h"
#include "score_directory.h"
#include "score_file.h"

using namespace testing_support;

namespace {

// The string constructor can repeat only a single char; this also repeats pieces of several bytes,
// such as one double-byte character.
std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A row expects either a value or a message: shownLine is compared only when value is nullopt, so
// rows with a value leave it empty.
struct FirstLineCase {
    const char* name;
    std::string fileBytes;
    std::optional<int32_t> value;  // nullopt: the line is not an integer
    std::string shownLine;         // the text between the quotes of the message
};

// Keeps the test list readable: the row's name instead of its bytes.
void PrintTo(const FirstLineCase& row, std::ostream* out) { *out << row.name; }

// The row with the zero byte splits its literal because a backslash, 0, 3 and 4 in a row would be
// read as one octal escape. It also passes the length 5, two digits, the zero and two digits,
// since the constructor would otherwise stop at the zero.
const FirstLineCase firstLineCases[] = {
    {"plain number without line break", "100", 100, ""},
    {"leading spaces then line break", "  42\nword\n", 42, ""},
    {"minus one", "-1\r\n", -1, ""},
    {"plus sign", "+7", 7, ""},
    {"leading zeros", "007", 7, ""},
    {"minus zero", "-0", 0, ""},
    {"hex with 0x", "0x64", 100, ""},
    {"hex with dollar, lower case digits", "$ff", 255, ""},
    {"hex with X and mixed case digits", "XaB", 0xAB, ""},
    {"eight F digits are the bit pattern of -1", "$FFFFFFFF", -1, ""},
    {"hex top bit set", "0x80000000", INT32_MIN, ""},
    {"hex with leading zeros beyond eight digits", "0x0000000064", 100, ""},
    {"sign before hex has no effect", "-$10", 16, ""},
    {"lowest int32", "-2147483648", INT32_MIN, ""},
    {"highest int32", "2147483647", INT32_MAX, ""},
    {"first line ends at lone CR", "5\rrest", 5, ""},
    {"zero byte ends the text",
     std::string("12\0"
                 "34",
                 5),
     12, ""},
    {"just above int32", "2147483648", std::nullopt, "2147483648"},
    {"just below int32", "-2147483649", std::nullopt, "-2147483649"},
    {"hex beyond 32 bits", "$100000000", std::nullopt, "$100000000"},
    {"trailing space", "7 ", std::nullopt, "7 "},
    {"leading tab", "\t7", std::nullopt, "\t7"},
    {"space after sign", "- 7", std::nullopt, "- 7"},
    {"two signs", "+-7", std::nullopt, "+-7"},
    {"lone sign", "-", std::nullopt, "-"},
    {"prefix without digits", "0x", std::nullopt, "0x"},
    {"dollar without digits", "$\r\n1", std::nullopt, "$"},
    {"hex prefix twice", "0x$1", std::nullopt, "0x$1"},
    {"hex letter without prefix", "1f", std::nullopt, "1f"},
    {"decimal point", "1.0", std::nullopt, "1.0"},
    {"empty file", "", std::nullopt, ""},
    {"file begins with a line break", "\r\n100", std::nullopt, ""},
    {"line of spaces", "   ", std::nullopt, "   "},
    {"double-byte digits", "\x82\x50\x82\x4f\x82\x4f", std::nullopt, "１００"},
    {"undecodable byte shows as replacement character", "1\xff", std::nullopt, "1\xEF\xBF\xBD"},
    {"lead byte at the end", "1\x82", std::nullopt, "1\xEF\xBF\xBD"},
    {"format directives stay literal", "%s%n%d", std::nullopt, "%s%n%d"},
    // A long line is quoted by its first 64 characters, counted after decoding.
    {"line of 64 characters is quoted whole", std::string(64, 'x'), std::nullopt,
     std::string(64, 'x')},
    {"line of 65 characters is cut after 64", std::string(65, 'x') + "\r\n1", std::nullopt,
     std::string(64, 'x') + "…"},
    {"double-byte character counts as one", "\x82\xA0" + std::string(63, 'x') + "\x82\xA0",
     std::nullopt, "あ" + std::string(63, 'x') + "…"},
    {"undecodable byte counts as one", std::string(64, '\xff'), std::nullopt,
     repeated("\uFFFD", 64)},
    {"cut inside a run of double-byte characters", repeated("\x82\xA0", 100), std::nullopt,
     repeated("あ", 64) + "…"},
};

class LoadBestScoreTest : public ::testing::TestWithParam<FirstLineCase> {
protected:
    ScoreDirectory directory;
};

TEST_P(LoadBestScoreTest, firstLineGivesItsValueOrTheNotAnIntegerMessage) {
    const FirstLineCase& c = GetParam();
    writeFile("score.dat", c.fileBytes);
    rules::GameState state;
    // No row expects 12345, so a load that leaves BestScore untouched cannot pass for one that
    // read the value.
    state.BestScore = 12345;
    highscore::ScoreHolder score;
    const std::string message = errorMessageOf([&] { highscore::LoadBestScore(state, score); });
    // This asks whether a value is present, not whether it is nonzero: the row "-0" expects 0 and
    // still takes this branch.
    if (c.value) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(state.BestScore, *c.value);
    } else {
        EXPECT_EQ(message, "'" + c.shownLine + "' は整数ではありません");
    }
}

// Test names may hold only letters, digits and underscores, so "hex with 0x" becomes hex_with_0x.
// Names must stay unique after that: two rows that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(FirstLines, LoadBestScoreTest, ::testing::ValuesIn(firstLineCases),
                         [](const ::testing::TestParamInfo<FirstLineCase>& row) {
                             std::string name = row.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// For tests that need more than one load or a look at the holder: state and score are new for each
// test, but keep their contents between the loads within it.
class LoadBestScoreFileTest : public ::testing::Test {
protected:
    ScoreDirectory directory;
    rules::GameState state;
    highscore::ScoreHolder score;
};

// LF, lone CR and CR LF each count as one break and come out as CR LF, and the empty line at the
// end survives. BestScoreText keeps the leading spaces that the number 42 drops.
TEST_F(LoadBestScoreFileTest, holderGetsTheTextWithCrLfBreaksAndTheFirstLineAsRead) {
    writeFile("score.dat", "  42\nword\rlast\r\n\n");
    highscore::LoadBestScore(state, score);
    EXPECT_EQ(state.BestScore, 42);
    EXPECT_EQ(score.BestScoreText, "  42");
    EXPECT_EQ(score.text, "  42\r\nword\r\nlast\r\n\r\n");
}

// The first load must come before the directory is made, while nothing has the name score.dat.
// Both cases give the same message.
TEST_F(LoadBestScoreFileTest, missingFileOrDirectoryCannotBeOpened) {
    EXPECT_EQ(errorMessageOf([&] { highscore::LoadBestScore(state, score); }),
              "ファイル score.dat は開けません");
    std::filesystem::create_directory("score.dat");
    EXPECT_EQ(errorMessageOf([&] { highscore::LoadBestScore(state, score); }),
              "ファイル score.dat は開けません");
}

// Sizes around the bound: a file is read when what a record writes back from it (the text after
// the first line and at most four digits) fits in MaxScoreFileBytes.
TEST_F(LoadBestScoreFileTest, fileIsReadUpToTheBoundAndRefusedBeyondIt) {
    constexpr size_t bound = highscore::MaxScoreFileBytes;
    const std::string cannotOpen = "ファイル score.dat は開けません";
    struct SizeCase {
        std::string bytes;
        std::string message;
    };
    // With B for the bound, the first row leaves CR LF and B - 6 characters after its first line,
    // B - 4 bytes, and four digits bring that to exactly B; one more character is too many. The
    // rows of spaces leave nothing after the first line, yet B + 1 bytes are refused, so the
    // file's own size is bounded too. In the last rows each LF grows to two bytes: for an even B,
    // B / 2 - 2 breaks make B - 4 bytes, which just fit, and one more break makes B - 2, which do
    // not.
    const SizeCase cases[] = {
        {"1\r\n" + std::string(bound - 6, 'x'), ""},
        {"1\r\n" + std::string(bound - 5, 'x'), cannotOpen},
        {std::string(bound - 1, ' ') + "5", ""},  // a long first line is replaced by a short one
        {std::string(bound, ' ') + "5", cannotOpen},
        {"1\n" + std::string(bound / 2 - 3, '\n'), ""},
        {"1\n" + std::string(bound / 2 - 2, '\n'), cannotOpen},  // its CR LF would not fit
    };
    // Each case overwrites the file of the one before and loads into the same state and holder. A
    // failure reports the size, as the bytes themselves would flood the log.
    for (const SizeCase& c : cases) {
        writeFile("score.dat", c.bytes);
        EXPECT_EQ(errorMessageOf([&] { highscore::LoadBestScore(state, score); }), c.message)
            << c.bytes.size() << " bytes";
    }
}

TEST_F(LoadBestScoreFileTest, symbolicLinkIsFollowed) {
    writeFile("real.dat", "77\r\n");
    // A relative target is resolved from the folder of the link, so both files have to lie side by
    // side.
    std::filesystem::create_symlink("real.dat", "score.dat");
    highscore::LoadBestScore(state, score);
    EXPECT_EQ(state.BestScore, 77);
}

TEST_F(LoadBestScoreFileTest, unreadableFileCannotBeOpened) {
    writeFile("score.dat", "100\r\n");
    // This replaces all the permission bits, so the owner may write the file but not read it.
    std::filesystem::permissions("score.dat", std::filesystem::perms::owner_write);
    // Root passes over permission bits, so the load has to run as another user. Once that user
    // owns the file, the owner's bits are the ones that apply, and they refuse the read.
    giveToUnprivilegedUser("score.dat");
    giveToUnprivilegedUser(directory.path());
    // The load uses a state and holder of its own inside the step, and only the message comes back
    // to be compared.
    const std::string message = runAsUnprivileged([] {
        rules::GameState childState;
        highscore::ScoreHolder childScore;
        return errorMessageOf([&] { highscore::LoadBestScore(childState, childScore); });
    });
    EXPECT_EQ(message, "ファイル score.dat は開けません");
}

}  // namespace
