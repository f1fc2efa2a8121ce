// A fresh temporary directory that is the working directory for one test, since "score.dat" is
// a relative name; and a way to run a step in a child process, unprivileged or with limits.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class ScoreDirectory {
public:
    ScoreDirectory();   // creates the directory and changes into it
    ~ScoreDirectory();  // changes back and removes it with everything in it
    ScoreDirectory(const ScoreDirectory&) = delete;
    ScoreDirectory& operator=(const ScoreDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
std::vector<std::string> directoryEntries(const std::filesystem::path& directory);  // sorted names

// Runs prepare and then step in a forked child and returns what step returned. Fails the
// calling test when the child does not end normally.
std::string runInChild(const std::function<void()>& prepare,
                       const std::function<std::string()>& step);

// Hands a file or folder to the user that runAsUnprivileged runs as (a no-op unless root).
void giveToUnprivilegedUser(const std::filesystem::path& path);

// Runs step in a forked child and returns what it returned. The child drops to the user
// "nobody" first when this process is root, since root ignores permission bits. Fails the
// calling test when the child does not end normally.
std::string runAsUnprivileged(const std::function<std::string()>& step);

// Runs step in a forked child whose files may not grow beyond maxFileBytes; SIGXFSZ is
// ignored there, so that an oversized write fails with an error instead of ending the child.
std::string runWithFileSizeLimit(size_t maxFileBytes, const std::function<std::string()>& step);

}  // namespace testing_support
