// A long seeded random game on one state: every invariant after every tick and key, and not one
// allocation while playing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <new>
#include <random>

#include "counting_allocator.h"
#include "invariants.h"
#include "well.h"

namespace rules::test {
namespace {

void* volatile sink = nullptr;

constexpr std::size_t Bytes = 16;
constexpr std::align_val_t Wide{64};

// One allocation in one form of new, given back by one form of delete.
struct AllocationForm {
    const char* name;
    void (*allocateAndFree)();
};

// Every form that a library may call, and every form of delete after them.
constexpr AllocationForm AllocationForms[] = {
    {"new int[]",
     [] {
         sink = new int[4];
         delete[] static_cast<int*>(sink);
     }},
    {"new",
     [] {
         sink = ::operator new(Bytes);
         ::operator delete(sink);
     }},
    {"new, sized delete",
     [] {
         sink = ::operator new(Bytes);
         ::operator delete(sink, Bytes);
     }},
    {"new[]",
     [] {
         sink = ::operator new[](Bytes);
         ::operator delete[](sink);
     }},
    {"new[], sized delete[]",
     [] {
         sink = ::operator new[](Bytes);
         ::operator delete[](sink, Bytes);
     }},
    {"nothrow new",
     [] {
         sink = ::operator new(Bytes, std::nothrow);
         ::operator delete(sink, std::nothrow);
     }},
    {"nothrow new[]",
     [] {
         sink = ::operator new[](Bytes, std::nothrow);
         ::operator delete[](sink, std::nothrow);
     }},
    {"aligned new",
     [] {
         sink = ::operator new(Bytes, Wide);
         ::operator delete(sink, Wide);
     }},
    {"aligned new, sized delete",
     [] {
         sink = ::operator new(Bytes, Wide);
         ::operator delete(sink, Bytes, Wide);
     }},
    {"aligned new[]",
     [] {
         sink = ::operator new[](Bytes, Wide);
         ::operator delete[](sink, Wide);
     }},
    {"aligned new[], sized delete[]",
     [] {
         sink = ::operator new[](Bytes, Wide);
         ::operator delete[](sink, Bytes, Wide);
     }},
    {"aligned nothrow new",
     [] {
         sink = ::operator new(Bytes, Wide, std::nothrow);
         ::operator delete(sink, Wide, std::nothrow);
     }},
    {"aligned nothrow new[]",
     [] {
         sink = ::operator new[](Bytes, Wide, std::nothrow);
         ::operator delete[](sink, Wide, std::nothrow);
     }},
};

// Without this the zero below would prove nothing. (A form of delete that is not the counting
// allocator's own would free its memory the wrong way, which the sanitizer build reports.)
TEST(AllocationCounter, SeesEveryNew) {
    for (const AllocationForm& form : AllocationForms) {
        const long before = testsupport::allocations;
        form.allocateAndFree();
        EXPECT_EQ(testsupport::allocations, before + 1) << form.name;
        EXPECT_NE(sink, nullptr) << form.name;
    }
}

enum class OpKind { Tick, Press, Release };
struct Op {
    OpKind kind;
    uint16_t key;
};

// Keys the rules ignore, pressed and released now and then.
constexpr uint16_t OtherKeys[] = {0, 12, 16, 17, 32, 41, 47, 49, 65, 95, 97, 255, 65535};
constexpr uint16_t AnyKey[] = {KeyEnter, KeyLeft,    KeyUp, KeyRight, KeyDown,
                               KeyZero,  KeyPadZero, 16,    65};

// Mostly ticks and moves; Enter often enough that a new game soon follows the last, and the
// 0 keys rarely enough that most games run until the well fills. A quiet game is nearly all
// ticks, so that its end comes from a fall step rather than from a move.
Op nextOp(std::mt19937& driver, bool quiet) {
    const auto roll = static_cast<uint32_t>(driver() % 10000);
    const auto pick = static_cast<uint32_t>(driver());
    if (roll < (quiet ? 9900u : 6200u))
        return {OpKind::Tick, 0};
    if (roll < 7200)
        return {OpKind::Press, KeyDown};
    if (roll < 7800)
        return {OpKind::Press, KeyLeft};
    if (roll < 8400)
        return {OpKind::Press, KeyRight};
    if (roll < 8900)
        return {OpKind::Press, KeyUp};
    if (roll < 9400)
        return {OpKind::Release, KeyUp};
    if (roll < 9600)
        return {OpKind::Press, KeyEnter};
    if (roll < 9800)
        return {OpKind::Press, OtherKeys[pick % std::size(OtherKeys)]};
    if (roll < 9996)
        return {OpKind::Release, AnyKey[pick % std::size(AnyKey)]};
    return {OpKind::Press, roll < 9998 ? KeyZero : KeyPadZero};
}

constexpr int32_t Operations = 1'000'000;

TEST(Soak, AMillionRandomOperationsKeepEveryInvariantAndAllocateNothing) {
    GameState s;
    s.InitGameState();
    s.seedRandom(20240611);
    s.BestScore = 50;
    std::mt19937 driver(4242);

    int32_t started = 0, endedByFall = 0, endedByMove = 0, abandoned = 0;
    int32_t maxChain = 0, maxScore = 0, maxLevel = 0;
    bool cascadeStates[3][2] = {};
    ASSERT_EQ(checkInvariants(s), nullptr);

    bool quiet = false;
    const long allocationsBefore = testsupport::allocations;
    for (int32_t i = 0; i < Operations; ++i) {
        const Op op = nextOp(driver, quiet && s.Mode == ModePlaying);
        const int32_t modeBefore = s.Mode;
        if (op.kind == OpKind::Tick) {
            if (modeBefore == ModePlaying) {
                if (!s.SequencerStep())
                    FAIL() << "a tick in play asked for no frame, op " << i;
            } else {
                const GameState before = s;
                if (s.SequencerStep() || !sameState(s, before))
                    FAIL() << "a tick outside play changed the state, op " << i;
            }
        } else if (op.kind == OpKind::Press) {
            s.PressKey(op.key);
        } else {
            s.ReleaseKey(op.key);
        }

        if (const char* fault = checkInvariants(s))
            FAIL() << fault << ", after op " << i << " (kind " << static_cast<int>(op.kind)
                   << ", key " << op.key << ")" << well(s);

        if (modeBefore != ModePlaying && s.Mode == ModePlaying) {
            ++started;
            quiet = driver() % 3 == 0;
        }
        if (modeBefore == ModePlaying && s.Mode == ModeGameOver)
            ++(op.kind == OpKind::Tick ? endedByFall : endedByMove);
        if (modeBefore == ModePlaying && s.Mode == ModeTitle)
            ++abandoned;
        if (s.Mode == ModePlaying) {
            cascadeStates[s.CascadePhase][s.Clearing] = true;
            if (s.Chain > maxChain)
                maxChain = s.Chain;
            if (s.Score > maxScore)
                maxScore = s.Score;
            if (s.Level > maxLevel)
                maxLevel = s.Level;
        }
    }
    EXPECT_EQ(testsupport::allocations - allocationsBefore, 0);

    // The soak is only worth something if it went everywhere.
    EXPECT_GT(started, 100);
    EXPECT_GT(endedByFall, 50);
    EXPECT_GT(endedByMove, 10);
    EXPECT_GT(abandoned, 10);
    EXPECT_GE(maxChain, 3);
    EXPECT_GT(maxScore, 30);
    EXPECT_GE(maxLevel, 3);
    for (auto [phase, clearing] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}})
        EXPECT_TRUE(cascadeStates[phase][clearing])
            << "never in (" << phase << ", " << clearing << ")";
    std::printf(
        "games started %d, ended by a fall step %d, by a move %d, abandoned %d; "
        "longest chain %d, best score %d, highest level %d\n",
        started, endedByFall, endedByMove, abandoned, maxChain, maxScore, maxLevel);
}

}  // namespace
}  // namespace rules::test
