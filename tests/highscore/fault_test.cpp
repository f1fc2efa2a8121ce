// System calls of a record that fail (through libfiu's POSIX wrappers, preloaded by CTest): the
// player gets the one message that fits, the run keeps its new best score, and "score.dat" is
// left as it was with nothing beside it; or, where only the temporary file is refused, the
// file is written in place.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define FIU_ENABLE 1
#include <fiu-control.h>
#include <fiu.h>

#include "error_message.h"
#include "high_score.h"
#include "score_directory.h"
#include "unnamed_file_refusal.h"

using namespace testing_support;

// libfiu's wrappers leave linkat out; this one fails in the same way, under the name they would
// give it.
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (fiu_fail("posix/io/dir/linkat")) {
        errno = static_cast<int>(reinterpret_cast<intptr_t>(fiu_failinfo()));
        return -1;
    }
    using LinkAt = int (*)(int, const char*, int, const char*, int);
    static const auto next = reinterpret_cast<LinkAt>(::dlsym(RTLD_NEXT, "linkat"));
    return next(fromFolder, from, toFolder, to, flags);
}

namespace {

const std::string oldBytes = "100\r\nkeep this\r\n";
const std::string newBytes = "200\r\nkeep this\r\n";

// A point of failure whose calls fail from the n-th on (counted from its enabling), with error.
struct Fault {
    const char* point;
    int fromCall;
    int error;
};

std::vector<Fault> enabledFaults;
std::vector<int> callCounts;

int failFromNthCall(const char* name, int*, void** failinfo, unsigned int*) {
    for (size_t i = 0; i < enabledFaults.size(); ++i) {
        if (std::strcmp(enabledFaults[i].point, name) != 0)
            continue;
        if (++callCounts[i] < enabledFaults[i].fromCall)
            return 0;
        *failinfo = reinterpret_cast<void*>(static_cast<intptr_t>(enabledFaults[i].error));
        return 1;
    }
    return 0;
}

class FaultFixture {
protected:
    FaultFixture() {
        static const bool initialised = fiu_init(0) == 0;
        EXPECT_TRUE(initialised);
        // The wrappers must be in place, or every row would pass without a single fault.
        inject({{"posix/io/dir/unlink", 1, EIO}});
        const int result = ::unlink("not-there");
        const int error = errno;
        clear();
        wrappersWork = result == -1 && error == EIO;
        writeFile("score.dat", oldBytes);
        highscore::LoadBestScore(state, score);
    }
    ~FaultFixture() {
        clear();
        refuseUnnamedFiles(false);
    }

    static void inject(const std::vector<Fault>& faults) {
        enabledFaults = faults;
        callCounts.assign(faults.size(), 0);
        for (const Fault& fault : faults)
            fiu_enable_external(fault.point, 1, nullptr, 0, failFromNthCall);
    }
    static void clear() {
        for (const Fault& fault : enabledFaults)
            fiu_disable(fault.point);
        enabledFaults.clear();
    }
    // Records a score of 200 while the faults are in place.
    std::string recordWith(const std::vector<Fault>& faults) {
        inject(faults);
        state.Score = 200;
        const std::string message =
            errorMessageOf([&] { highscore::RecordBestScore(state, score); });
        clear();
        return message;
    }

    bool wrappersWork = false;
    ScoreDirectory directory;
    rules::GameState state;
    highscore::ScoreHolder score;
};

constexpr const char* NoWrappers =
    "libfiu's POSIX wrappers are not preloaded (LD_PRELOAD=fiu_posix_preload.so)";

// One system call of the record, failing from its first call on, or from the call given.
struct FailingCall {
    const char* what;
    const char* point;
    int fromCall;
    std::string message;
    bool unnamedOnly;          // only an unnamed temporary file is linked
    bool beforeTemporaryFile;  // the record ends before it asks for a temporary file
};

// A record opens the folder (for its lock), score.dat to read it again, score.dat for writing,
// and then the temporary file.
constexpr int OpenOfScoreDatForWriting = 3, OpenOfTheTemporaryFile = 4;

const FailingCall failingCalls[] = {
    {"open_of_score_dat", "posix/io/oc/open", OpenOfScoreDatForWriting, cannotCreate, false, true},
    {"open_of_the_temporary_file", "posix/io/oc/open", OpenOfTheTemporaryFile, cannotCreate, false,
     false},
    {"write", "posix/io/rw/write", 1, writeError, false, false},
    {"fsync", "posix/io/sync/fsync", 1, writeError, false, false},
    // The first closes are those of score.dat, read again, and kept open until the temporary
    // file is made.
    {"close", "posix/io/oc/close", 1, writeError, false, false},
    {"linkat", "posix/io/dir/linkat", 1, cannotCreate, true, false},
    {"rename", "posix/io/dir/rename", 1, cannotCreate, false, false},
};

struct ErrorCode {
    const char* name;
    int value;
};

const ErrorCode errorCodes[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}, {"EROFS", EROFS}};

struct FaultCase {
    FailingCall call;
    ErrorCode error;
    bool unnamed;
    std::string name;
};

void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

std::vector<FaultCase> faultCases() {
    std::vector<FaultCase> cases;
    for (const bool unnamed : {true, false})
        for (const FailingCall& call : failingCalls)
            for (const ErrorCode& error : errorCodes)
                if (unnamed || !call.unnamedOnly)
                    cases.push_back({call, error, unnamed,
                                     std::string(unnamed ? "unnamed_" : "named_") + call.what +
                                         "_" + error.name});
    return cases;
}

class RecordFaultTest : public FaultFixture, public ::testing::TestWithParam<FaultCase> {};

TEST_P(RecordFaultTest, givesItsMessageAndLeavesTheOldFileAlone) {
    ASSERT_TRUE(wrappersWork) << NoWrappers;
    const FaultCase& c = GetParam();
    refuseUnnamedFiles(!c.unnamed);
    const std::string message = recordWith({{c.call.point, c.call.fromCall, c.error.value}});
    if (std::strcmp(c.call.what, "open_of_the_temporary_file") == 0 && c.error.value == EROFS) {
        // A folder mounted read-only around a file mounted writable: written in place.
        EXPECT_EQ(message, "");
        EXPECT_EQ(readFile("score.dat"), newBytes);
    } else {
        EXPECT_EQ(message, c.call.message);
        EXPECT_EQ(readFile("score.dat"), oldBytes);
    }
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});
    EXPECT_EQ(state.BestScore, 200);
    EXPECT_EQ(score.text, newBytes);
    if (!c.unnamed && !c.call.beforeTemporaryFile) {
        EXPECT_GT(unnamedFilesRefused(), 0) << "the record never asked for an unnamed file";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordFaultTest, ::testing::ValuesIn(faultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& row) {
                             return row.param.name;
                         });

// A folder that refuses the temporary file, and what then happens to the write in place.
struct InPlaceCase {
    const char* name;
    std::vector<Fault> laterFaults;
    std::string message;
    std::string fileAfter;
};

void PrintTo(const InPlaceCase& row, std::ostream* out) { *out << row.name; }

const InPlaceCase inPlaceCases[] = {
    {"written_in_place", {}, "", newBytes},
    {"short_writes_are_carried_on", {{"posix/io/rw/write/reduce", 1, 0}}, "", newBytes},
    {"emptying_fails", {{"posix/io/rw/ftruncate", 1, EIO}}, cannotCreate, oldBytes},
    // The risk the write in place keeps: once emptied, a failure leaves the file cut.
    {"write_fails", {{"posix/io/rw/write", 1, ENOSPC}}, writeError, ""},
    {"fsync_fails", {{"posix/io/sync/fsync", 1, EIO}}, writeError, newBytes},
    {"close_fails", {{"posix/io/oc/close", 1, EIO}}, writeError, newBytes},
};

class RecordInPlaceFaultTest : public FaultFixture, public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(RecordInPlaceFaultTest, givesItsMessageWithTheFileAsTheWriteLeftIt) {
    ASSERT_TRUE(wrappersWork) << NoWrappers;
    const InPlaceCase& c = GetParam();
    std::vector<Fault> faults{{"posix/io/oc/open", OpenOfTheTemporaryFile, EACCES}};
    faults.insert(faults.end(), c.laterFaults.begin(), c.laterFaults.end());
    EXPECT_EQ(recordWith(faults), c.message);
    EXPECT_EQ(readFile("score.dat"), c.fileAfter);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"score.dat"});
}

INSTANTIATE_TEST_SUITE_P(InPlace, RecordInPlaceFaultTest, ::testing::ValuesIn(inPlaceCases),
                         [](const ::testing::TestParamInfo<InPlaceCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
