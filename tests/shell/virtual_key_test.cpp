#include "virtual_key.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace {

using shell::ScanCodes;

// X keycodes (evdev code + 8) of the physical keys in the cases.
constexpr quint32 Digit1 = 10, Digit9 = 18, Digit0 = 19, RightOf0 = 20, Return = 36, Keypad0 = 90,
                  KeypadEnter = 104, Up = 111, Left = 113, Right = 114, Down = 116, LetterQ = 24;

struct KeyCase {
    const char* layout;
    quint32 scanCode;
    Qt::KeyboardModifiers modifiers;
    int qtKey;  // what Qt reports for that key on that layout with those modifiers
    uint16_t virtualKey;
};

// What each layout's keymap gives (X11, evdev keycodes): the 0 key is the 0 key wherever its
// layout puts the digit.
constexpr KeyCase XkbCases[] = {
    {"us", Digit0, Qt::NoModifier, Qt::Key_0, 48},
    {"us", Digit0, Qt::ShiftModifier, Qt::Key_ParenRight, 48},
    {"us", Digit1, Qt::ShiftModifier, Qt::Key_Exclam, 49},
    {"us", Digit9, Qt::NoModifier, Qt::Key_9, 57},
    {"fr", Digit0, Qt::NoModifier, Qt::Key_Agrave, 48},
    {"fr", Digit0, Qt::ShiftModifier, Qt::Key_0, 48},
    {"fr", Digit0, Qt::GroupSwitchModifier, Qt::Key_At, 48},  // AltGr
    {"fr", Digit1, Qt::NoModifier, Qt::Key_Ampersand, 49},
    {"fr", Digit9, Qt::NoModifier, Qt::Key_Ccedilla, 57},
    {"fr", RightOf0, Qt::NoModifier, Qt::Key_ParenRight, 0},  // not a second 0 key
    {"de", Digit0, Qt::NoModifier, Qt::Key_0, 48},
    {"de", Digit0, Qt::ShiftModifier, Qt::Key_Equal, 48},
    {"jp", Digit0, Qt::NoModifier, Qt::Key_0, 48},
    {"jp", Digit0, Qt::ShiftModifier, Qt::Key_AsciiTilde, 48},
    {"dvorak", Digit0, Qt::NoModifier, Qt::Key_0, 48},
    {"dvorak", Digit0, Qt::ShiftModifier, Qt::Key_ParenRight, 48},
    {"dvorak", RightOf0, Qt::NoModifier, Qt::Key_BracketLeft, 0},
    // The keypad goes by Qt's key: Num Lock on gives its digits, off its navigation keys.
    {"us", Keypad0, Qt::KeypadModifier, Qt::Key_0, 96},
    {"fr", Keypad0, Qt::KeypadModifier, Qt::Key_0, 96},
    {"us", Keypad0, Qt::KeypadModifier, Qt::Key_Insert, 45},  // Num Lock off
    {"us", KeypadEnter, Qt::KeypadModifier, Qt::Key_Enter, 13},
    // The other keys the game reacts to.
    {"us", Return, Qt::NoModifier, Qt::Key_Return, 13},
    {"us", Left, Qt::NoModifier, Qt::Key_Left, 37},
    {"us", Up, Qt::NoModifier, Qt::Key_Up, 38},
    {"us", Right, Qt::ShiftModifier, Qt::Key_Right, 39},
    {"us", Down, Qt::NoModifier, Qt::Key_Down, 40},
    {"fr", LetterQ, Qt::NoModifier, Qt::Key_A, 0},
};

uint16_t translate(quint32 scanCode, Qt::KeyboardModifiers modifiers, int qtKey,
                   ScanCodes scanCodes) {
    const QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, scanCode, 0, 0);
    return shell::virtualKey(event, scanCodes);
}

TEST(VirtualKey, TheDigitRowGoesByThePlaceOfTheKeyOnEveryLayout) {
    for (const KeyCase& c : XkbCases)
        EXPECT_EQ(translate(c.scanCode, c.modifiers, c.qtKey, ScanCodes::Xkb), c.virtualKey)
            << c.layout << ": keycode " << c.scanCode << ", modifiers 0x" << std::hex
            << c.modifiers.toInt() << ", Qt key 0x" << c.qtKey;
}

// Without readable scan codes (offscreen gives 0; other platforms number their keys otherwise)
// only Qt's key is there to go by.
TEST(VirtualKey, WithoutScanCodesQtsKeyDecides) {
    struct Case {
        quint32 scanCode;
        ScanCodes scanCodes;
        Qt::KeyboardModifiers modifiers;
        int qtKey;
        uint16_t virtualKey;
    };
    const Case cases[] = {
        {0, ScanCodes::Unknown, Qt::NoModifier, Qt::Key_0, 48},
        {0, ScanCodes::Unknown, Qt::KeypadModifier, Qt::Key_0, 96},
        {0, ScanCodes::Unknown, Qt::NoModifier, Qt::Key_7, 55},
        {0, ScanCodes::Unknown, Qt::NoModifier, Qt::Key_Return, 13},
        {0, ScanCodes::Xkb, Qt::NoModifier, Qt::Key_0, 48},  // no code in the event
        {Digit0, ScanCodes::Unknown, Qt::NoModifier, Qt::Key_Agrave, 0},
        {Digit1, ScanCodes::Unknown, Qt::NoModifier, Qt::Key_Q, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translate(c.scanCode, c.modifiers, c.qtKey, c.scanCodes), c.virtualKey)
            << "scan code " << c.scanCode << ", Qt key 0x" << std::hex << c.qtKey;
    EXPECT_EQ(shell::platformScanCodes(), ScanCodes::Unknown) << "on the offscreen platform";
}

}  // namespace
