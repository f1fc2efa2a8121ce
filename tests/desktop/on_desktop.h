// What the scenarios share: the session of each desktop, started once for the program at its
// first test; the fixture that runs a test on one desktop; and the checks of a frame that keys
// lead to. A desktop that cannot start here skips its tests, saying why; under CI=true it fails.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <string>

#include "desktop.h"
#include "game_run.h"

namespace desktoptest {

inline constexpr int FrameSide = screen::PictureSize;
// A close or an OK ends the game within this, or it hangs: a bound for a hang on a busy machine,
// not a verdict on speed.
inline constexpr std::chrono::milliseconds EndLimit{30000};
// What a desktop takes at most to do what it is asked, or it will not.
inline constexpr std::chrono::milliseconds SettleLimit{20000};

QString caption();

class OnDesktop : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    Desktop& desktop() { return *desktop_; }
    // A game up to its title frame.
    void startToTitle(GameRun& game, WindowFacts& facts);

private:
    Desktop* desktop_ = nullptr;
};

// Names each instance by its desktop: Suite.Test/openbox.
std::string desktopName(const testing::TestParamInfo<const char*>& info);

// A play frame at (0, 0), scale 1, of a column in column with the chain indicator unlit.
bool playAt(const FrameReading& reading, int column, QString& why);
bool wellEmpty(const rules::GameState& state);
// Waits for the play frame that the rules make of before by the key.
bool waitForPress(GameRun& game, const rules::GameState& before, uint16_t key, int column,
                  QString& why);
// Back to the title and a new game, until its column shows a rotation.
void newGameThatTurns(GameRun& game, Desktop& desktop);

}  // namespace desktoptest
