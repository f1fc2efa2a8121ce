// Tells a held key's repeats from real releases.
#pragma once

#include <cstdint>
#include <optional>

namespace shell {

// X11 reports a held key as release and press pairs with one timestamp. Qt flags most of them as
// auto-repeats, but not those whose press it has not yet read when the release comes. So a
// release is held back until the next key event (or a short wait) shows whether its press
// follows; only a real release reaches the rules, and every one of them does, in order.
class ReleaseFilter {
public:
    // Holds back a release. Returns the release held before it, which is due now.
    std::optional<uint16_t> hold(int qtKey, uint16_t virtualKey, uint64_t timestamp);

    // To be called before a press is handled. Drops the held release when this press repeats
    // it; otherwise returns it, due now.
    std::optional<uint16_t> beforePress(int qtKey, uint64_t timestamp);

    // The wait is over: returns the held release, if any.
    std::optional<uint16_t> take();

    bool holding() const { return held_.has_value(); }

private:
    struct Release {
        int qtKey;
        uint16_t virtualKey;
        uint64_t timestamp;
    };
    std::optional<Release> held_;
};

}  // namespace shell
