// Turns Qt's key codes into the Windows virtual-key codes that the rules take.
#pragma once

#include <cstdint>

namespace shell {

// keypad is Qt's keypad modifier: it tells the keypad's digits (96 to 105) and operators from
// the main keyboard's. Keys without a virtual-key code give 0, which the rules ignore.
uint16_t virtualKey(int qtKey, bool keypad);

}  // namespace shell
