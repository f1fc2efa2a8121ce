// Reading and replacing "score.dat" in the current working directory, as whole files of bytes.
#pragma once

#include <string>
#include <string_view>

namespace highscore {

// All bytes of "score.dat". Throws GameError with the cannot-open message when it is missing,
// not a regular file, or cannot be read.
std::string readScoreFile();

// Replaces the bytes of "score.dat" (or of the file its symbolic link leads to) with text, all
// or nothing: the text goes to a temporary file beside it, is flushed to disk and renamed over
// it, keeping the old permission bits. Throws GameError with the cannot-create message when
// the file or its folder is not writable, and with the write-error message when writing fails
// part-way; in both cases the old file is left exactly as it was.
void replaceScoreFile(std::string_view text);

}  // namespace highscore
