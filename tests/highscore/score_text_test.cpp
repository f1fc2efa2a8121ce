// The byte-level reading of the file's text: line breaks, double-byte characters, zero bytes,
// and the decoding that shows a first line in a message.
#include <gtest/gtest.h>

#include <string>

#include "score_text.h"

namespace {

using namespace std::string_literals;

struct LineBreakCase {
    std::string bytes;
    std::string text;
};

TEST(ScoreTextTest, everyLineBreakBecomesCrLfAndDoubleByteCharactersAreSteppedOverWhole) {
    const LineBreakCase cases[] = {
        {"", ""},
        {"a\r\nb", "a\r\nb"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"\n\r", "\r\n\r\n"},  // LF CR is two breaks, not one
        {"\r\r\n", "\r\n\r\n"},
        {"\n\n\n", "\r\n\r\n\r\n"},
        // A lead byte takes the next byte with it, even a line break: never split a character.
        {"\x81\n"
         "x",
         "\x81\n"
         "x"},
        {"\x81\r\n", "\x81\r\r\n"},
        {"\xE0\r"
         "a\rb",
         "\xE0\r"
         "a\r\nb"},
        {"\x82\xA0\n", "\x82\xA0\r\n"},
        {"\xA0\n", "\xA0\r\n"},  // a half-width katakana is one byte
        {"\xFD\n", "\xFD\r\n"},  // above the lead byte range
        {"a\x81", "a\x81"},      // lead byte at the very end is kept
        {"ab\0cd\n"s, "ab"},
        {"\x81\0\n"s, "\x81"},  // the zero byte ends the text even as a second byte
        {"\0"s, ""},
    };
    for (const LineBreakCase& c : cases) {
        const std::string text = highscore::normaliseLineBreaks(c.bytes);
        EXPECT_EQ(text, c.text) << "bytes: " << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(highscore::normaliseLineBreaks(text), text)
            << "reading twice must change nothing";
    }
}

TEST(ScoreTextTest, firstLineEndsAtTheFirstLineBreakThatIsNotASecondByte) {
    EXPECT_EQ(highscore::firstLineLength("100"), 3u);
    EXPECT_EQ(highscore::firstLineLength("100\r\nx"), 3u);
    EXPECT_EQ(highscore::firstLineLength("\r\n100"), 0u);
    EXPECT_EQ(highscore::firstLineLength(""), 0u);
    EXPECT_EQ(highscore::firstLineLength("\x81\r\r\n"), 2u);
    EXPECT_EQ(highscore::firstLineLength("\x82\x50\r\n"), 2u);
}

TEST(ScoreTextTest, decodingGivesUtf8AndAReplacementCharacterForEachByteThatDoesNotDecode) {
    EXPECT_EQ(highscore::decodeCp932("abc 1"), "abc 1");
    EXPECT_EQ(highscore::decodeCp932("\x82\xA0\x83\x41\xB1"), "あアｱ");
    EXPECT_EQ(highscore::decodeCp932("\x82\x50\x82\x4F"), "１０");
    EXPECT_EQ(highscore::decodeCp932("a\xFF"
                                     "b"),
              "a\uFFFDb");
    EXPECT_EQ(highscore::decodeCp932("\x81\x20"
                                     "b"),
              "\uFFFD b");                                  // lead byte without a valid trail byte
    EXPECT_EQ(highscore::decodeCp932("x\x82"), "x\uFFFD");  // cut short at the end
    EXPECT_EQ(highscore::decodeCp932(""), "");
}

}  // namespace
