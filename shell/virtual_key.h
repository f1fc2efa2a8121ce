// Turns Qt's key events into the Windows virtual-key codes that the rules take.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace shell {

// What the platform's native scan codes mean. X11 and Wayland give the evdev code plus 8 (the
// X keycode); other platforms (offscreen, for one) give nothing the game can read.
enum class ScanCodes { Unknown, Xkb };
ScanCodes platformScanCodes();  // of the running application

// The main keyboard's digit row goes by the key's place, as the title's "0" means the key in
// the 0 place whatever the layout prints on it; the keypad's digits (96 to 105, with Num Lock)
// and the other keys go by Qt's key. Keys the game has no use for give 0, which the rules
// ignore.
uint16_t virtualKey(const QKeyEvent& event, ScanCodes scanCodes);

}  // namespace shell
