// Key codes of key procedures from Qt's keys, and the shift state.
#include "platform/keys.h"

#include <QString>
#include <gtest/gtest.h>

using namespace platform;

// Each case pairs a Qt key and its modifiers with the code expected; the keypad modifier changes
// the result for Period, Comma, Plus and the digits, but Delete keeps vbKeyDelete either way.
TEST(Keys, CodesOfQtKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int code;
    };
    // Keys past F16, a plain Plus, a plain Period and a key number outside the ASCII range all
    // expect the code 0.
    const Case cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, vbKeyDelete},
        {Qt::Key_Delete, Qt::KeypadModifier, vbKeyDelete}, // keypad Del, Num Lock off
        {Qt::Key_Period, Qt::NoModifier, 0},               // Qt's 46, not the Delete key
        {Qt::Key_Period, Qt::KeypadModifier, vbKeyDecimal},
        {Qt::Key_Comma, Qt::KeypadModifier, vbKeyDecimal},
        {Qt::Key_Return, Qt::NoModifier, vbKeyReturn},
        {Qt::Key_Enter, Qt::KeypadModifier, vbKeyReturn},
        {Qt::Key_Escape, Qt::NoModifier, vbKeyEscape},
        {Qt::Key_Tab, Qt::NoModifier, vbKeyTab},
        {Qt::Key_Backtab, Qt::ShiftModifier, vbKeyTab},
        {Qt::Key_Backspace, Qt::NoModifier, vbKeyBack},
        {Qt::Key_Up, Qt::NoModifier, vbKeyUp},
        {Qt::Key_Down, Qt::NoModifier, vbKeyDown},
        {Qt::Key_Insert, Qt::NoModifier, vbKeyInsert},
        {Qt::Key_Control, Qt::ControlModifier, vbKeyControl},
        {Qt::Key_Shift, Qt::ShiftModifier, vbKeyShift},
        {Qt::Key_F1, Qt::NoModifier, vbKeyF1},
        {Qt::Key_F5, Qt::NoModifier, vbKeyF5},
        {Qt::Key_F16, Qt::NoModifier, vbKeyF16},
        {Qt::Key_F17, Qt::NoModifier, 0},
        {Qt::Key_A, Qt::NoModifier, vbKeyA},
        {Qt::Key_Z, Qt::ShiftModifier, vbKeyZ},
        {Qt::Key_0, Qt::NoModifier, vbKey0},
        {Qt::Key_9, Qt::NoModifier, vbKey9},
        {Qt::Key_5, Qt::KeypadModifier, vbKeyNumpad0 + 5},
        {Qt::Key_Plus, Qt::KeypadModifier, vbKeyAdd},
        {Qt::Key_Plus, Qt::NoModifier, 0},
        {Qt::Key_Space, Qt::NoModifier, vbKeySpace},
        {0x0430, Qt::NoModifier, 0}, // a Cyrillic letter as Qt reports it
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    // The key is printed in hex on failure, so a case such as 0x0430 is named by the number it was
    // given as.
    for (const Case &c : cases)
        EXPECT_EQ(KeyCode(c.key, c.modifiers), c.code) << QString::number(c.key, 16).toStdString();
}

// Only uppercase letters and digits are exempted, so lowercase letters such as 'a' (0x61) must
// also give 0; the whole Latin-1 range from no-break space to ydiaeresis must give 0 as well.
TEST(Keys, NoPunctuationHasACode) {
    // Many punctuation keys share Qt's number with a code: '(' is 40 like
    // the Down arrow, '&' 38 like Up, '-' 45 like Insert, '.' 46 like Delete.
    for (int key = Qt::Key_Exclam; key <= Qt::Key_AsciiTilde; ++key) {
        const bool letterOrDigit = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
        if (!letterOrDigit) { EXPECT_EQ(KeyCode(key), 0) << char(key); }
    }
    for (int key = Qt::Key_nobreakspace; key <= Qt::Key_ydiaeresis; ++key) EXPECT_EQ(KeyCode(key), 0) << key;
}

// The shift state is a bit set: Shift 1, Ctrl 2, Alt 4.
TEST(Keys, ShiftState) {
    EXPECT_EQ(ShiftState(Qt::NoModifier), 0);
    EXPECT_EQ(ShiftState(Qt::ShiftModifier), 1);
    EXPECT_EQ(ShiftState(Qt::ControlModifier), 2);
    EXPECT_EQ(ShiftState(Qt::AltModifier), 4);
    // 1 + 2 + 4 = 7; the keypad modifier adds no bit.
    EXPECT_EQ(ShiftState(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier), 7);
    EXPECT_EQ(ShiftState(Qt::MetaModifier), 0);
}
