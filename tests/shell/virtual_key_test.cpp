#include "virtual_key.h"

#include <gtest/gtest.h>

#include <Qt>

namespace {

struct KeyCase {
    int qtKey;
    bool keypad;
    uint16_t virtualKey;
};

// The keys the rules react to first, then a sample of the rest.
constexpr KeyCase Cases[] = {
    {Qt::Key_Return, false, 13},     {Qt::Key_Enter, true, 13},    {Qt::Key_Left, false, 37},
    {Qt::Key_Up, false, 38},         {Qt::Key_Right, false, 39},   {Qt::Key_Down, false, 40},
    {Qt::Key_Left, true, 37},  // keypad 4 without Num Lock
    {Qt::Key_0, false, 48},          {Qt::Key_0, true, 96},        {Qt::Key_9, false, 57},
    {Qt::Key_9, true, 105},          {Qt::Key_A, false, 65},       {Qt::Key_Z, false, 90},
    {Qt::Key_Space, false, 32},      {Qt::Key_Escape, false, 27},  {Qt::Key_Backspace, false, 8},
    {Qt::Key_Tab, false, 9},         {Qt::Key_Shift, false, 16},   {Qt::Key_Control, false, 17},
    {Qt::Key_Alt, false, 18},        {Qt::Key_F1, false, 112},     {Qt::Key_F12, false, 123},
    {Qt::Key_Delete, false, 46},     {Qt::Key_Home, false, 36},    {Qt::Key_PageDown, false, 34},
    {Qt::Key_Plus, true, 107},       {Qt::Key_Minus, true, 109},   {Qt::Key_Minus, false, 189},
    {Qt::Key_Period, true, 110},     {Qt::Key_Period, false, 190}, {Qt::Key_Slash, true, 111},
    {Qt::Key_Exclam, false, 49},  // Shift+1 is still the 1 key
    {Qt::Key_ParenRight, false, 48}, {Qt::Key_unknown, false, 0},  {Qt::Key_VolumeUp, false, 0},
};

TEST(VirtualKey, TranslatesQtKeysToWindowsCodes) {
    for (const KeyCase& c : Cases)
        EXPECT_EQ(shell::virtualKey(c.qtKey, c.keypad), c.virtualKey)
            << "Qt key 0x" << std::hex << c.qtKey << (c.keypad ? " on the keypad" : "");
}

}  // namespace
