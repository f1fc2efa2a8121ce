// Child of the kill test: loads "score.dat" in FOLDER, says "ready", then records one rising
// score after another as fast as it can and writes each recorded score to standard output once
// RecordBestScore has returned, until it is killed. With "named" it works as on a file system
// without unnamed files.
// Usage: record_loop FOLDER [named]
#include <unistd.h>
#include <cstring>
#include <string>

#include "game_error.h"
#include "high_score.h"
#include "unnamed_file_refusal.h"

namespace {

void say(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        ::_exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || ::chdir(argv[1]) != 0)
        return 2;
    testing_support::refuseUnnamedFiles(argc > 2 && std::strcmp(argv[2], "named") == 0);
    rules::GameState state;
    highscore::ScoreHolder score;
    try {
        highscore::LoadBestScore(state, score);
        say("ready");
        for (;;) {
            state.Score = state.BestScore + 1;
            highscore::RecordBestScore(state, score);
            say(std::to_string(state.BestScore));
        }
    } catch (const highscore::GameError& error) {
        say(std::string("error ") + error.what());
        return 1;
    }
}
