/*
 * Gives a test a throwaway working directory and runs single steps of it in a forked child.
 * runAsUnprivileged and runWithFileSizeLimit differ in the prepare step they hand to runInChild,
 * which forks and collects the string that runChild sends back through a pipe. User ids and limits
 * set by prepare end with the child, so the test process keeps its own.
 */
#include "score_directory.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace testing_support {

namespace {

bool isRoot() { return ::geteuid() == 0; }

const passwd& unprivilegedUser() {
    const passwd* user = ::getpwnam("nobody");
    if (user == nullptr) {
        ADD_FAILURE() << "the permission tests need the user nobody";
        std::abort();
    }
    return *user;
}

// Child side: runs the step and writes its result to the pipe; the exit code tells the parent
// whether it got that far. Nothing of gtest runs in the child.
[[noreturn]] void runChild(int out, const std::function<void()>& prepare,
                           const std::function<std::string()>& step) {
    prepare();
    const std::string result = step();
    std::string_view rest = result;
    // write may take fewer bytes than it is given, so the loop drops what was taken and sends the
    // rest.
    while (!rest.empty()) {
        const ssize_t written = ::write(out, rest.data(), rest.size());
        if (written <= 0)
            ::_exit(3);
        rest.remove_prefix(static_cast<size_t>(written));
    }
    ::_exit(0);
}

}  // namespace

ScoreDirectory::ScoreDirectory() : previous_(std::filesystem::current_path()) {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "score-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

ScoreDirectory::~ScoreDirectory() {
    std::error_code ignored;
    // The directory is left before it is removed, and the error_code overloads report errors
    // without throwing out of the destructor.
    std::filesystem::current_path(previous_, ignored);
    // A test may have left the folder read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string runInChild(const std::function<void()>& prepare,
                       const std::function<std::string()>& step) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        runChild(pipeEnds[1], prepare, step);
    }
    ::close(pipeEnds[1]);
    std::string result;
    char buffer[4096];
    ssize_t length = 0;
    // Reading comes before waitpid: a result larger than the pipe holds would block the child in
    // write while the parent waited for it to exit.
    while ((length = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<size_t>(length));
    ::close(pipeEnds[0]);
    int status = 0;
    // A failed fork gives -1, which waitpid would take to mean any child, so that test comes
    // first.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the child process did not finish its step (status " << status << ")";
    return result;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file.flush())
        ADD_FAILURE() << "could not write " << path;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        ADD_FAILURE() << "could not read " << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> directoryEntries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void giveToUnprivilegedUser(const std::filesystem::path& path) {
    if (!isRoot())
        return;
    const passwd& user = unprivilegedUser();
    if (::lchown(path.c_str(), user.pw_uid, user.pw_gid) != 0)
        ADD_FAILURE() << "could not hand " << path << " to nobody";
}

std::string runAsUnprivileged(const std::function<std::string()>& step) {
    const bool dropPrivileges = isRoot();
    // Copied before the fork, since getpwnam's storage may be overwritten by a later lookup.
    const passwd user = dropPrivileges ? unprivilegedUser() : passwd{};
    return runInChild(
        [&] {
            // setuid comes last: once root is given up, the process may no longer change its
            // groups.
            if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 ||
                                   ::setuid(user.pw_uid) != 0))
                ::_exit(2);
        },
        step);
}

std::string runWithFileSizeLimit(size_t maxFileBytes, const std::function<std::string()>& step) {
    return runInChild(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{maxFileBytes, maxFileBytes};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(2);
        },
        step);
}

}  // namespace testing_support
