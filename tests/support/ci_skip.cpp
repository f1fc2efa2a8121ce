// Under CI every test must run, so a test that skips (a tool or a facility of the system is
// missing) fails there, giving its reason; elsewhere a skip stays a skip. Linked into every test
// program, it listens from the program's start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace {

bool underCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

// Acts as the test ends, before its result is printed (gtest tells the listeners added last
// first), so that the skip is reported as the failure it is here.
class SkipFailsUnderCi : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override {
        const testing::TestResult& result = *test.result();
        if (!result.Skipped())
            return;
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.skipped())
                ADD_FAILURE() << "skipped under CI=true, where every test must run: "
                              << (part.file_name() ? part.file_name() : "?") << ":"
                              << part.line_number() << ": " << part.message();
        }
    }
};

const bool listening = [] {
    if (underCi())
        testing::UnitTest::GetInstance()->listeners().Append(new SkipFailsUnderCi);
    return true;
}();

}  // namespace
