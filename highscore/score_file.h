// Reading and replacing "score.dat" in the current working directory, as whole files of bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "game_error.h"

namespace highscore {

// The largest "score.dat" the game reads. The game itself writes a handful of bytes; this leaves
// room for any notes kept in the later lines while bounding what start-up holds in memory.
inline constexpr size_t MaxScoreFileBytes = size_t{1} << 20;

// All bytes of "score.dat", or of the file at path. Throws GameError with the cannot-open
// message when it is missing, not a regular file, larger than MaxScoreFileBytes, or cannot be
// read. A larger file is refused from its size alone, so that none of it is read into memory.
std::string readScoreFile(const char* path = ScoreFileName);

// The path of the file that holds the bytes of "score.dat": the name itself, or the end of its
// chain of symbolic links. Throws GameError with the cannot-create message for a loop.
std::string scoreFilePath();

// The folder part of a path: "." for a bare name.
std::string directoryOf(const std::string& path);

// Replaces the bytes of the file at path (from scoreFilePath) with text, all or nothing: the
// text goes to a temporary file beside it, is flushed to disk and renamed over it, keeping the
// old permission bits, and the folder (open as folder, or opened here when that is -1) is
// flushed after the rename; a temporary file that a killed record left in that folder is
// removed first. Throws GameError with the cannot-create message when the file or
// its folder is not writable, and with the write-error message when writing fails part-way; in
// both cases the old file is left exactly as it was.
// One exception: a file with more than one name (a hard link), and a folder that refuses new
// files holding a "score.dat" that may be written, have the file written in place (emptied,
// written, closed), where a failure part-way leaves it cut short; a rename would give only
// this name the new text.
void replaceScoreFile(const std::string& path, std::string_view text, int folder);

}  // namespace highscore
