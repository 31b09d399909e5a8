/*
 * Turns a Qt key and its modifiers into the program's key code, and the modifiers into a shift
 * state. The keypad is checked first, so its digits and operators get codes of their own. Letters,
 * digits and F1 to F16 then map as ranges, and the named keys through a table. A key in none of
 * these gives 0.
 */
#include "platform/keys.h"

namespace platform {

namespace {

struct Pair {
    int qtKey;
    int code;
};

// Named keys; letters, digits and function keys follow as ranges.
constexpr Pair Named[] = {
    {Qt::Key_Backspace, vbKeyBack},    {Qt::Key_Tab, vbKeyTab},           {Qt::Key_Backtab, vbKeyTab},
    {Qt::Key_Clear, vbKeyClear},       {Qt::Key_Return, vbKeyReturn},     {Qt::Key_Enter, vbKeyReturn},
    {Qt::Key_Shift, vbKeyShift},       {Qt::Key_Control, vbKeyControl},   {Qt::Key_Alt, vbKeyMenu},
    {Qt::Key_Pause, vbKeyPause},       {Qt::Key_CapsLock, vbKeyCapital},  {Qt::Key_Escape, vbKeyEscape},
    {Qt::Key_Space, vbKeySpace},       {Qt::Key_PageUp, vbKeyPageUp},     {Qt::Key_PageDown, vbKeyPageDown},
    {Qt::Key_End, vbKeyEnd},           {Qt::Key_Home, vbKeyHome},         {Qt::Key_Left, vbKeyLeft},
    {Qt::Key_Up, vbKeyUp},             {Qt::Key_Right, vbKeyRight},       {Qt::Key_Down, vbKeyDown},
    {Qt::Key_Print, vbKeyPrint},       {Qt::Key_Insert, vbKeyInsert},     {Qt::Key_Delete, vbKeyDelete},
    {Qt::Key_Help, vbKeyHelp},         {Qt::Key_NumLock, vbKeyNumlock},   {Qt::Key_ScrollLock, vbKeyScrollLock},
};

// The keypad's keys that have codes of their own.
constexpr Pair Keypad[] = {
    {Qt::Key_Asterisk, vbKeyMultiply}, {Qt::Key_Plus, vbKeyAdd},     {Qt::Key_Minus, vbKeySubtract},
    {Qt::Key_Period, vbKeyDecimal},    {Qt::Key_Comma, vbKeyDecimal}, {Qt::Key_Slash, vbKeyDivide},
};

} // namespace

int KeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        // Adds the digit's offset from Key_0 to the first keypad code: keypad 7 gives vbKeyNumpad0
        // + 7.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vbKeyNumpad0 + (qtKey - Qt::Key_0);
        for (const Pair &p : Keypad)
            if (p.qtKey == qtKey) return p.code;
    }
    // Each range adds the key's offset from the range's first Qt key to the first code, so the
    // codes must run in the same order as Qt's keys.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return vbKeyA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vbKey0 + (qtKey - Qt::Key_0);
    // F17 and higher keep no code and fall through to the table, where they have none.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16) return vbKeyF1 + (qtKey - Qt::Key_F1);
    // A linear scan where several Qt keys share a code: Backtab gives Tab, Enter gives Return, and
    // a keypad key not in Keypad ends up here.
    for (const Pair &p : Named)
        if (p.qtKey == qtKey) return p.code;
    return 0;
}

int ShiftState(Qt::KeyboardModifiers modifiers) {
    // Shift is 1, Control 2 and Alt 4, combined: Ctrl+Shift gives 3; the Meta modifier adds
    // nothing.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace platform
