#include "virtual_key.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "game.h"

namespace shell {

namespace {

// The digit row's keys 1 to 9 and 0: evdev KEY_1 to KEY_0 (2 to 11), plus 8.
constexpr quint32 XkbDigitOne = 10, XkbDigitZero = 19;
constexpr quint32 Digits = 10;

// Windows' code for Insert, a key the rules ignore.
constexpr uint16_t KeyInsert = 45;

struct KeyCode {
    int qtKey;
    uint16_t vk;
};

// The keys the rules act on. Insert stays a key of its own: it is what keypad 0 gives with
// Num Lock off, which must not abandon the game as keypad 0 with Num Lock does.
constexpr KeyCode FixedKeys[] = {
    {Qt::Key_Return, rules::KeyEnter}, {Qt::Key_Enter, rules::KeyEnter},
    {Qt::Key_Left, rules::KeyLeft},    {Qt::Key_Up, rules::KeyUp},
    {Qt::Key_Right, rules::KeyRight},  {Qt::Key_Down, rules::KeyDown},
    {Qt::Key_Insert, KeyInsert},
};

// Windows numbers each row of digits from its 0 on.
uint16_t digit(quint32 offset, bool keypad) {
    return static_cast<uint16_t>((keypad ? rules::KeyPadZero : rules::KeyZero) + offset);
}

}  // namespace

ScanCodes platformScanCodes() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))
               ? ScanCodes::Xkb
               : ScanCodes::Unknown;
}

uint16_t virtualKey(const QKeyEvent& event, ScanCodes scanCodes) {
    const int qtKey = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    const quint32 scanCode = event.nativeScanCode();
    if (!keypad && scanCodes == ScanCodes::Xkb && scanCode >= XkbDigitOne &&
        scanCode <= XkbDigitZero)
        return digit((scanCode - XkbDigitOne + 1) % Digits, false);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return digit(static_cast<quint32>(qtKey - Qt::Key_0), keypad);
    for (const KeyCode& k : FixedKeys)
        if (k.qtKey == qtKey)
            return k.vk;
    return 0;
}

}  // namespace shell
