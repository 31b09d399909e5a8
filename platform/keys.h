// Key codes as the programs' key procedures take them (KeyUp, KeyDown): one
// table from Qt's keys to those codes. A handler compares a named code
// (vbKeyDelete), never a Qt key number that happens to equal one: Qt's full
// stop is 46 like the Delete key's code. Keys the table does not name give 0,
// so no printable key but a letter, a digit or the space bar has a code.
#pragma once

#include <Qt>

namespace platform {

enum KeyCodeConstant : int {
    vbKeyBack = 8, vbKeyTab = 9, vbKeyClear = 12, vbKeyReturn = 13, vbKeyShift = 16, vbKeyControl = 17,
    vbKeyMenu = 18, vbKeyPause = 19, vbKeyCapital = 20, vbKeyEscape = 27, vbKeySpace = 32, vbKeyPageUp = 33,
    vbKeyPageDown = 34, vbKeyEnd = 35, vbKeyHome = 36, vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39,
    vbKeyDown = 40, vbKeyPrint = 42, vbKeyInsert = 45, vbKeyDelete = 46, vbKeyHelp = 47,
    vbKey0 = 48, vbKey9 = 57, vbKeyA = 65, vbKeyZ = 90,
    vbKeyNumpad0 = 96, vbKeyMultiply = 106, vbKeyAdd = 107, vbKeySubtract = 109, vbKeyDecimal = 110,
    vbKeyDivide = 111, vbKeyF1 = 112, vbKeyF2 = 113, vbKeyF5 = 116, vbKeyF16 = 127, vbKeyNumlock = 144, vbKeyScrollLock = 145,
};

// The code of a Qt key (with the keypad modifier, the keypad's own codes);
// 0 for a key without one.
int KeyCode(int qtKey, Qt::KeyboardModifiers modifiers = {});

// The shift state of key and mouse procedures: Shift 1, Ctrl 2, Alt 4.
int ShiftState(Qt::KeyboardModifiers modifiers);

} // namespace platform
