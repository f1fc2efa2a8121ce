#include "virtual_key.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace shell {

namespace {

// The digit row's keys 1 to 9 and 0: evdev KEY_1 to KEY_0 (2 to 11), plus 8.
constexpr quint32 XkbDigitOne = 10, XkbDigitZero = 19;

struct KeyCode {
    int qtKey;
    uint16_t vk;
};

// The keys the rules act on. Insert stays a key of its own: it is what keypad 0 gives with
// Num Lock off, which must not abandon the game as keypad 0 with Num Lock does.
constexpr KeyCode FixedKeys[] = {
    {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Left, 37},   {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},  {Qt::Key_Down, 40},  {Qt::Key_Insert, 45},
};

uint16_t digit(quint32 offset, bool keypad) {
    return static_cast<uint16_t>((keypad ? 96 : '0') + offset);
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
        return digit((scanCode - XkbDigitOne + 1) % 10, false);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return digit(static_cast<quint32>(qtKey - Qt::Key_0), keypad);
    for (const KeyCode& k : FixedKeys)
        if (k.qtKey == qtKey)
            return k.vk;
    return 0;
}

}  // namespace shell
