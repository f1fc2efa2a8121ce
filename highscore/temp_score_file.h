// The file that becomes "score.dat": written in the folder of the file it replaces, then renamed
// over it. It is unnamed (O_TMPFILE) until just before the rename where the file system allows,
// so that a crash while it is written leaves nothing behind; elsewhere it is named from the
// start. Its name, ".score.dat.<pid>.<n>", carries the writer's process id, so that a later
// record can tell the file of a writer that was killed from one that is still being written.
#pragma once

#include <string>

#include "file_descriptor.h"

namespace highscore {

class TempScoreFile {
public:
    explicit TempScoreFile(std::string directory) : directory_(std::move(directory)) {}
    ~TempScoreFile();  // closes the file and removes its name, unless it was committed
    TempScoreFile(const TempScoreFile&) = delete;
    TempScoreFile& operator=(const TempScoreFile&) = delete;

    // Makes the file: 0, or the errno of the attempt that failed (a named file's, when an
    // unnamed one could not be made either).
    int create();
    int fd() const { return fd_.get(); }
    // Gives an unnamed file its name in the folder; a named file has one already.
    bool link();
    bool close() { return fd_.close(); }
    const std::string& path() const { return path_; }  // empty until the file has a name
    void commit() { committed_ = true; }               // it was renamed into place

private:
    std::string directory_;
    std::string path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

// Removes the temporary files in directory whose writer is gone: no process has the id in their
// name, or this process has it (it holds no temporary file between records, so the file is an
// earlier process's that had the same id). What cannot be removed is left: it does not stand in
// the way of the record.
void removeStaleTempFiles(const std::string& directory);

}  // namespace highscore
