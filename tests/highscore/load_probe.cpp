// Child of the start-up memory test: runs LoadBestScore on "score.dat" in FOLDER in a process of
// its own, then writes the message it raised (or "best N") and the process's peak resident size
// in KiB, as getrusage gives it, on two lines.
// Usage: load_probe FOLDER
#include <sys/resource.h>
#include <unistd.h>
#include <iostream>

#include "game_error.h"
#include "high_score.h"

int main(int argc, char** argv) {
    if (argc < 2 || ::chdir(argv[1]) != 0)
        return 2;
    rules::GameState state;
    highscore::ScoreHolder score;
    try {
        highscore::LoadBestScore(state, score);
        std::cout << "best " << state.BestScore << "\n";
    } catch (const highscore::GameError& error) {
        std::cout << error.what() << "\n";
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::cout << usage.ru_maxrss << "\n";
    return 0;
}
