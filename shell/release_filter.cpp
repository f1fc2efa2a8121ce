/*
 * Keeps at most one release pending in held_; each of the methods here empties or replaces it, so
 * no release is returned twice.
 */
#include "release_filter.h"

namespace shell {

std::optional<uint16_t> ReleaseFilter::hold(int qtKey, uint16_t virtualKey, uint64_t timestamp) {
    // Taken before held_ is overwritten, or the earlier release would be lost.
    std::optional<uint16_t> due = take();
    held_ = Release{qtKey, virtualKey, timestamp};
    return due;
}

std::optional<uint16_t> ReleaseFilter::beforePress(int qtKey, uint64_t timestamp) {
    if (held_ && held_->qtKey == qtKey && held_->timestamp == timestamp) {
        held_.reset();
        return std::nullopt;
    }
    return take();
}

std::optional<uint16_t> ReleaseFilter::take() {
    if (!held_)
        return std::nullopt;
    const uint16_t key = held_->virtualKey;
    held_.reset();
    return key;
}

}  // namespace shell
