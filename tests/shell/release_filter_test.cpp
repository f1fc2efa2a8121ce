/*
 * Checks the filter that holds a key release until the next event shows whether it was real. A
 * press with the same Qt key and timestamp swallows it; a different press, a second release or
 * take() hands out its key code.
 */
#include "release_filter.h"

#include <gtest/gtest.h>

#include <Qt>

namespace {

using shell::ReleaseFilter;

TEST(ReleaseFilter, APressOfTheSameKeyAtTheSameTimeMakesTheReleaseARepeat) {
    ReleaseFilter filter;
    EXPECT_FALSE(filter.hold(Qt::Key_Up, 38, 1000));
    EXPECT_TRUE(filter.holding());
    EXPECT_FALSE(filter.beforePress(Qt::Key_Up, 1000));
    EXPECT_FALSE(filter.holding());
    EXPECT_FALSE(filter.take());
}

TEST(ReleaseFilter, AnyOtherPressDeliversTheReleaseFirst) {
    struct Press {
        int qtKey;
        uint64_t timestamp;
    };
    // The first press differs from the held release only in its time, the second only in its key.
    for (const Press press : {Press{Qt::Key_Up, 1040}, Press{Qt::Key_Left, 1000}}) {
        ReleaseFilter filter;
        filter.hold(Qt::Key_Up, 38, 1000);
        EXPECT_EQ(filter.beforePress(press.qtKey, press.timestamp), uint16_t{38});
        EXPECT_FALSE(filter.holding());
    }
}

TEST(ReleaseFilter, ReleasesComeOutOnceAndInOrder) {
    ReleaseFilter filter;
    EXPECT_FALSE(filter.beforePress(Qt::Key_Up, 5));  // nothing held
    filter.hold(Qt::Key_Left, 37, 10);
    EXPECT_EQ(filter.hold(Qt::Key_Up, 38, 11), uint16_t{37});
    EXPECT_EQ(filter.take(), uint16_t{38});
    EXPECT_FALSE(filter.take());
}

}  // namespace
