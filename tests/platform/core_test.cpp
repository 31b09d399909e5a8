// The core helpers: the settable clock, the Windows-1251 code page and the
// texts of a procedure's error report.
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/errors.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// While no test fixes the clock, Now follows the system time. SetClock holds it still until
// AdvanceClock moves it or ReleaseClock hands it back to the system.
TEST(Clock, RunsWithTheSystemUntilATestFixesAndMovesIt) {
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = Now();
    EXPECT_FALSE(ClockFixed());
    // Now is read after before, so the gap can't be negative, and 5000 ms leaves room for a slow
    // machine.
    EXPECT_LE(before.msecsTo(now), 5000);
    EXPECT_GE(before.msecsTo(now), 0);

    const QDateTime moment(QDate(2025, 12, 31), QTime(23, 59, 59));
    SetClock(moment);
    EXPECT_TRUE(ClockFixed());
    EXPECT_EQ(Now(), moment);
    EXPECT_EQ(Now(), moment); // a fixed clock stands
    AdvanceClock(1000);
    // 23:59:59 plus 1000 lands on exactly 0:00:00 of the next day and year, so AdvanceClock counts
    // milliseconds.
    EXPECT_EQ(Today(), QDate(2026, 1, 1));
    EXPECT_EQ(TimeNow(), QTime(0, 0, 0));
    ReleaseClock();
    EXPECT_FALSE(ClockFixed());
    // The released clock reads the system time again, which can't be earlier than before.
    EXPECT_GE(Now(), before);
}

TEST(Windows1251, EveryCodeButTheUndefinedOneIsACharacterThatComesBack) {
    // Every one of the 256 codes must come back through AnsiCode. The only exception is 0x98,
    // which gives the replacement character, and asking for that character's code gives -1.
    for (int code = 0; code < 256; ++code) {
        const QChar ch = AnsiChar(code);
        if (code == 0x98) {
            EXPECT_EQ(ch, QChar(QChar::ReplacementCharacter));
            EXPECT_EQ(AnsiCode(ch), -1);
            continue;
        }
        EXPECT_EQ(AnsiCode(ch), code) << code;
    }
    // Landmarks of the page.
    const struct { int code; char16_t ch; } marks[] = {
        {0x41, u'A'}, {0xC0, u'А'}, {0xFF, u'я'}, {0xA8, u'Ё'}, {0xB8, u'ё'}, {0x88, u'€'},
        {0xB9, u'№'}, {0x81, u'Ѓ'}, {0xBD, u'Ѕ'}, {0x8F, u'Џ'}, {0x9A, u'љ'}, {0xA0, 0x00A0},
    };
    // These cover ASCII, both ends of the Cyrillic alphabet, Ё and ё, which lie outside that run,
    // and the single letters and signs placed in the upper half.
    for (const auto &m : marks) EXPECT_EQ(AnsiChar(m.code), QChar(m.ch)) << m.code;
    EXPECT_EQ(AnsiCode(QChar(0x00E9)), -1); // é is not on the page
}

TEST(Windows1251, TextsAndBytesBothWaysAndARefusalThatNamesTheCharacter) {
    const QString text = QString::fromUtf8("Скопје № 5 – €");
    const QByteArray bytes = AnsiBytes(text);
    // Each of the 14 characters gives exactly one byte, and AnsiText turns those 14 bytes back
    // into the same text.
    EXPECT_EQ(bytes, QByteArray("\xd1\xea\xee\xef\xbc\xe5 \xb9 5 \x96 \x88"));
    EXPECT_EQ(AnsiText(bytes), text);
    try {
        // € is on the page but ü is not, so the refusal names ü together with its code point.
        AnsiBytes(QString::fromUtf8("ab€ü"));
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError &e) {
        EXPECT_EQ(e.Number, errInvalidCall);
        EXPECT_EQ(e.Description, QString::fromUtf8("The character \"ü\" (U+00FC) has no code in the Windows Cyrillic "
                                                   "code page (Windows-1251)."));
    }
    // A byte string kept one character a byte.
    const QByteArray raw("\x98\x00\xff\x7f", 4);
    // ByteText maps each byte to the character of the same value, including zero and 0x98, which
    // the code page lacks, so all four bytes come back. Ж is above 0xFF, so it has no byte and
    // throws.
    EXPECT_EQ(ByteString(ByteText(raw)), raw);
    EXPECT_THROW(ByteString(QString::fromUtf8("Ж")), RuntimeError);
}

// The forms change only the joining words and separators, not the number or the description. The
// last overload takes the number and text directly instead of a RuntimeError.
TEST(ErrorReport, EveryFormKeepsItsText) {
    const RuntimeError e(3021, "No current record.");
    EXPECT_EQ(ErrorReport("Proc", e), "Proc. Error number 3021. No current record.");
    EXPECT_EQ(ErrorReport("Proc", e, ReportForm::NewLine), "Proc. Error number 3021\nNo current record.");
    EXPECT_EQ(ErrorReport("Proc", e, ReportForm::Comma), "Proc. Error number 3021, No current record.");
    EXPECT_EQ(ErrorReport("Proc", e, ReportForm::ErrorNumber), "Proc. Greska broj 3021. No current record.");
    EXPECT_EQ(ErrorReport("Proc", e, ReportForm::RunTimeColon), "Proc. Run-time greska broj 3021: No current record.");
    EXPECT_EQ(ErrorReport("Proc", e, ReportForm::CommaNewLine), "Proc, Error number 3021\nNo current record.");
    EXPECT_EQ(ErrorReport("Comm1_OnComm", 8020, "Error reading comm device"),
              "Comm1_OnComm. Error number 8020. Error reading comm device");
}

} // namespace
