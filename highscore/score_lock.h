// An exclusive lock on the folder that holds "score.dat", taken around a record so that two
// copies of the game never write over each other's best score. It is a flock on the folder
// itself: nothing is made in the folder, and a lock held by a killed copy goes with it.
#pragma once

#include <string>

#include "file_descriptor.h"

namespace highscore {

// How long a record waits for another copy's record to end before giving up with the
// cannot-create message. A record takes milliseconds; this only runs out when something holds
// the lock for good.
inline constexpr int LockWaitMilliseconds = 2000;

class ScoreLock {
public:
    // Waits up to LockWaitMilliseconds for the lock and throws GameError with the cannot-create
    // message when the wait runs out. A folder that cannot be locked at all (one we may not
    // read, a file system without locks) is recorded in without a lock, as every copy of the
    // game then does.
    explicit ScoreLock(const std::string& directory);
    // The lock goes with the descriptor.

    int folder() const { return folder_.get(); }  // the open folder for its fsync, or -1

private:
    FileDescriptor folder_;
};

}  // namespace highscore
