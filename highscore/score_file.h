// Reading and replacing "score.dat" in the current working directory, as whole files of bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace highscore {

// The largest "score.dat" the game reads. The game itself writes a handful of bytes; this leaves
// room for any notes kept in the later lines while bounding what start-up holds in memory.
inline constexpr size_t MaxScoreFileBytes = size_t{1} << 20;

// All bytes of "score.dat". Throws GameError with the cannot-open message when it is missing,
// not a regular file, larger than MaxScoreFileBytes, or cannot be read. A larger file is refused
// from its size alone, so that none of it is read into memory.
std::string readScoreFile();

// Replaces the bytes of "score.dat" (or of the file its symbolic link leads to) with text, all
// or nothing: the text goes to a temporary file beside it, is flushed to disk and renamed over
// it, keeping the old permission bits; a temporary file that a killed record left in that
// folder is removed first. Throws GameError with the cannot-create message when the file or
// its folder is not writable, and with the write-error message when writing fails part-way; in
// both cases the old file is left exactly as it was.
// One exception: a folder that refuses new files, holding a "score.dat" that may be written,
// has the file written in place (emptied, written, closed), where a failure part-way leaves it
// cut short.
void replaceScoreFile(std::string_view text);

}  // namespace highscore
