// Record fields: cutting a line, masks, components and the values made of them.
#include "capture/fields.h"
#include "capture/globals.h"
#include "common/fixture.h"
#include "platform/errors.h"

#include <array>
#include <gtest/gtest.h>

using namespace sentrel;

namespace {

QStringList Texts(const FieldSet &p) { return {p.A, p.B, p.C, p.D, p.E, p.F, p.G, p.H, p.I, p.J}; }

QString Errors(const FieldSet &p) {
    QString s;
    for (const FieldError &g : p.Errors) s += QString(g.Pole) + QString::number(g.Broj) + " ";
    return s.trimmed();
}

// The layout part of a profile: separated or fixed, and A1, A2 ... J1, J2.
class Layout : public ::testing::Test {
protected:
    void set(bool tab, const std::array<short, 20> &p) {
        Tab_Delimited = tab;
        short *vars[] = {&A1, &A2, &B1, &B2, &C1, &C2, &D1, &D2, &E1, &E2, &F1, &F2, &G1, &G2, &H1, &H2, &I1, &I2, &J1, &J2};
        for (size_t i = 0; i < 20; ++i) *vars[i] = p[i];
    }
    void TearDown() override { set(false, {}); }
};

TEST_F(Layout, FixedLayoutCutsColumns) {
    set(false, {1, 8, 10, 8, 19, 4, 24, 2, 27, 20, 48, 8, 0, 5, 57, 1, 0, 0, -1, 3});
    const QString line = "12/03/05 14:07:33  203 01 0123456789           00:02:15 O\n";
    FieldSet p = CutFields(line);
    EXPECT_EQ(Texts(p), (QStringList{"12/03/05", "14:07:33", " 203", "01", "0123456789          ", "00:02:15", "", "O",
                                     "", ""}));
    EXPECT_TRUE(p.Errors.empty());

    // A field running past the end is shorter; one starting beyond it is empty.
    set(false, {1, 8, 56, 8, 60, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    p = CutFields(line);
    EXPECT_EQ(p.B, " O\n");
    EXPECT_EQ(p.C, "");

    // A negative length is an invalid call for that field alone.
    set(false, {1, 8, 10, -2, 19, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    p = CutFields(line);
    EXPECT_EQ(Errors(p), "B5");
    EXPECT_EQ(p.A, "12/03/05");
    EXPECT_EQ(p.B, "");
    EXPECT_EQ(p.C, " 203");
}

TEST(SplitLineCases, SplitsAtEachTabOrSpace) {
    struct Case { QString line; QStringList fields; } cases[] = {
        {"05.03.12 A B\n", {"05.03.12", "A", "B\n"}},
        {"x  y", {"x", "", "y"}},
        {"x y ", {"x", "y"}},
        {" x", {"", "x"}},
        {"a\tb\t\tc\r\n", {"a", "b", "", "c\r\n"}},
        {"", {}},
        {"\n", {"\n"}},
    };
    for (const Case &c : cases) {
        const std::vector<QString> got = SplitLine(c.line);
        EXPECT_EQ(QStringList(got.begin(), got.end()), c.fields) << c.line.toStdString();
    }
    // Whatever follows the 100th field is ignored.
    QStringList many;
    for (int i = 1; i <= 105; ++i) many << QString::number(i);
    const std::vector<QString> got = SplitLine(many.join(' '));
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.back(), "100");
}

TEST_F(Layout, SeparatedLayoutTakesFieldsByNumber) {
    set(true, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0});
    FieldSet p = CutFields("2005-03-12 14:07 203 01 0123456789 135 42 O 45 08\n");
    EXPECT_EQ(Texts(p), (QStringList{"2005-03-12", "14:07", "203", "01", "0123456789", "135", "42", "O", "45", "08\n"}));
    EXPECT_TRUE(p.Errors.empty());
    EXPECT_EQ(SecondsFromField(p.J, "SS"), 8);

    // An empty price field: two separators in a row.
    p = CutFields("2005-03-12 14:07 203 01 0123456789 135 42 O  08\n");
    EXPECT_EQ(p.I, "");
    EXPECT_EQ(p.J, "08\n");

    // Numbers beyond the fields give empty texts; numbers outside 1..100 are
    // errors 9 of their own fields while the others are still cut.
    set(true, {0, 0, 2, 0, 101, 0, 4, 0, 50, 0, 100, 0, -3, 0, 1, 0, 1, 0, 1, 0});
    p = CutFields("a b c d");
    EXPECT_EQ(Texts(p), (QStringList{"", "b", "", "d", "", "", "", "a", "a", "a"}));
    EXPECT_EQ(Errors(p), "A9 C9 G9");
}

TEST(Mask, CheckFormat) {
    struct Case { QString value, mask; bool fits; } cases[] = {
        {"12/03/05", "DD/MM/YY", true},
        {"12-03-05", "DD/MM/YY", false},  // the mask's "/" must be there
        {"12/03", "DD/MM/YY", true},       // a shorter value as far as it goes
        {"", "DD/MM/YY", true},
        {"12/03/055", "DD/MM/YY", false},  // a longer value does not fit
        {"12/03/05", "", false},
        {"ab1", "xXZ", false},             // small letters are literal
        {"xb1", "xXZ", true},
        {"1 2", "H H", true},
        {"1_2", "H H", false},
        {"0'05", "M'SS", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Proveri_Format(c.value, c.mask), c.fits) << c.value.toStdString() << " / " << c.mask.toStdString();
}

TEST(Mask, ExtractPart) {
    struct Case { QString value, mask, letter, part; } cases[] = {
        {"14:07:33", "HH:MM:SS", "M", "07"},
        {"0207P", "HHMMT", "M", "07"},      // the run of M ends before the T
        {"123", "HHMM", "S", ""},            // no S in the mask
        {"123", "HHMM", "M", "3"},           // the value is shorter
        {"12/03/05", "DD/MM/YY", "Y", "05"},
        {"1a2b", "MXMX", "M", "1"},          // only the first run counts
        {"abc", "hhh", "H", ""},             // capital letters only
        {"2005-03-12", "YYYY-MM-DD", "Y", "2005"},
        {"12\r\n", "SSS", "S", "12\r"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Izvadi_Del(c.value, c.mask, c.letter), c.part) << c.value.toStdString() << " / " << c.mask.toStdString();
}

TEST(Mask, DateValidity) {
    struct Case { QString value, mask; bool valid; } cases[] = {
        {"12/03/05", "DD/MM/YY", true},
        {" 1/03/05", "DD/MM/YY", true},    // blanks around a number are allowed
        {"1a/03/05", "DD/MM/YY", false},
        {"12-03-05", "DD/MM/YY", false},
        {"12/03", "DD/MM/YY", false},      // an empty year is not numeric
        {"12/03/05", "DD/MM/XX", false},   // a mask without Y
        {"\r\n", "DD/MM/YY", false},       // a line holding only its end
        {"2005-03-12", "YYYY-MM-DD", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckDate(c.value, c.mask), c.valid) << c.value.toStdString() << " / " << c.mask.toStdString();
}

TEST(Mask, TimeValidityAndText) {
    struct Case { QString value, mask; bool valid; QString text; } cases[] = {
        {"14:07", "HH:MM", true, "14:07:00 "},
        {" 9:07", "HH:MM", true, "09:07:00 "},
        {"14:07:33", "HH:MM:SS", true, "14:07:33 "},
        {"07:05:09 P", "HH:MM:SS T", true, "07:05:09 P"},
        {"0705PM", "HHMMTT", true, "07:05:00 PM"},
        {"  :07", "HH:MM", true, "00:07:00 "},   // an empty component counts
        {"14:0x", "HH:MM", false, ""},
        {"14-07", "HH:MM", false, ""},
        {"1 :07", "HH:MM", true, "01:07:00 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString() + " / " + c.mask.toStdString());
        EXPECT_EQ(CheckTime(c.value, c.mask), c.valid);
        if (c.valid) {
            EXPECT_EQ(FieldTime(c.value, c.mask), c.text);
        }
    }
}

// The number of the run-time error a call raises, 0 when it raises none.
template <typename F>
long ErrorOf(F &&call) {
    try {
        call();
    } catch (const platform::RuntimeError &e) {
        return e.Number;
    }
    return 0;
}

TEST(Mask, DateFromParts) {
    struct Case { QString value, mask; QDate date; } cases[] = {
        {"12/03/05", "DD/MM/YY", QDate(2005, 3, 12)},
        {"2005-03-12", "YYYY-MM-DD", QDate(2005, 3, 12)},
        {"01/01/29", "DD/MM/YY", QDate(2029, 1, 1)},
        {"01/01/30", "DD/MM/YY", QDate(1930, 1, 1)},
        {"31/12/99", "DD/MM/YY", QDate(1999, 12, 31)},
        {"01/01/0050", "DD/MM/YYYY", QDate(1950, 1, 1)},  // any year below 100
        {"29/02/04", "DD/MM/YY", QDate(2004, 2, 29)},
        {"31/01/26", "DD/MM/YY", QDate(2026, 1, 31)},
        {"1.5/03/05", "DDD/MM/YY", QDate(2005, 3, 2)},   // halves to even
    };
    for (const Case &c : cases) EXPECT_EQ(DateFromField(c.value, c.mask), c.date) << c.value.toStdString();

    // Parts that name no day are not carried into another date.
    struct Bad { QString value, mask; long number; } bad[] = {
        {"32/13/26", "DD/MM/YY", platform::errInvalidCall},
        {"32/01/05", "DD/MM/YY", platform::errInvalidCall},
        {"00/03/05", "DD/MM/YY", platform::errInvalidCall},
        {"01/13/05", "DD/MM/YY", platform::errInvalidCall},
        {"01/00/05", "DD/MM/YY", platform::errInvalidCall},
        {"2026-02-30", "YYYY-MM-DD", platform::errInvalidCall},
        {"29/02/25", "DD/MM/YY", platform::errInvalidCall},  // no leap year
        {"31/04/26", "DD/MM/YY", platform::errInvalidCall},
        {"-1/03/26", "DD/MM/YY", platform::errInvalidCall},
        {"01/-3/26", "DD/MM/YY", platform::errInvalidCall},
        {"01/01/-1", "DD/MM/YY", platform::errInvalidCall},
        {"01/01/99999", "DD/MM/YYYYY", platform::errOverflow},
        {"01/01/10000", "DD/MM/YYYYY", platform::errInvalidCall},
    };
    for (const Bad &b : bad) {
        ASSERT_TRUE(CheckDate(b.value, b.mask)) << b.value.toStdString(); // it fits the mask
        EXPECT_EQ(ErrorOf([&] { DateFromField(b.value, b.mask); }), b.number) << b.value.toStdString();
    }
}

TEST(Mask, TimePartsInRange) {
    struct Case { QString value, mask; long number; } cases[] = {
        {"23:59:59", "HH:MM:SS", 0},
        {"00:00:00", "HH:MM:SS", 0},
        {"24:00:00", "HH:MM:SS", platform::errInvalidCall},
        {"23:60:00", "HH:MM:SS", platform::errInvalidCall},
        {"23:59:60", "HH:MM:SS", platform::errInvalidCall},
        {"-1:00:00", "HH:MM:SS", platform::errInvalidCall},
        {"12:-5", "HH:MM", platform::errInvalidCall},
        {"12:59.5", "HH:MMMM", platform::errInvalidCall},  // 59.5 is written as 60
        {"99:00", "HH:MM", platform::errInvalidCall},
        {"11:30 P", "HH:MM T", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString() + " / " + c.mask.toStdString());
        ASSERT_TRUE(CheckTime(c.value, c.mask)); // it fits the mask
        EXPECT_EQ(ErrorOf([&] { FieldTime(c.value, c.mask); }), c.number);
    }
}

// Seconds read from a duration or ring time; a value that does not fit its
// mask is an error, never a number made of whatever it holds.
TEST(Mask, SecondsOfADuration) {
    constexpr long kNone = -1;
    struct Case { QString value, mask; long seconds; long number; } cases[] = {
        {"00:02:15", "HH:MM:SS", 135, 0},
        {"0215", "MMSS", 135, 0},
        {"135", "SSS", 135, 0},
        {"08\n", "SS", 8, 0},                 // the separated layout's last field
        {"12\r\n", "SSS", 12, 0},
        {"0'05", "M'SS", 5, 0},
        {"415", "SSSSS", 415, 0},              // shorter than its mask
        {"  135", "SSSSS", 135, 0},            // blanks that pad the number
        {"135  ", "SSSSS", 135, 0},
        {"00:02:15 ", "HH:MM:SS", 135, 0},
        {" 0: 2:15", "HH:MM:SS", 135, 0},
        {"0'05", "MXSS", 5, 0},                // other capitals are any character
        {"1:00:00", "H:MM:SS", 3600, 0},
        {"99:59:59", "HH:MM:SS", 359999, 0},
        {"9959", "MMSS", 5999, 0},             // the largest unit has no limit
        {"99999", "SSSSS", 99999, 0},
        {"596523:14:07", "HHHHHH:MM:SS", 2147483647, 0},
        {"", "HH:MM:SS", 0, 0},                // no value written
        {"        ", "HH:MM:SS", 0, 0},
        {"\r\n", "SSS", 0, 0},
        {"00:02:15", "", 0, 0},
        {"9E99", "SSSSS", kNone, platform::errTypeMismatch},
        {"1e10", "SSSSS", kNone, platform::errTypeMismatch},
        {"NaN", "SSSSS", kNone, platform::errTypeMismatch},
        {"inf", "SSS", kNone, platform::errTypeMismatch},
        {"-1", "SSSSS", kNone, platform::errTypeMismatch},
        {"00:00:-1", "HH:MM:SS", kNone, platform::errTypeMismatch},
        {"12a", "SSSSS", kNone, platform::errTypeMismatch},
        {"1x5", "SSS", kNone, platform::errTypeMismatch},
        {"1 5", "SSS", kNone, platform::errTypeMismatch},  // a blank between digits
        {"0:2:15", "HH:MM:SS", kNone, platform::errTypeMismatch},  // misaligned
        {"00-02-15", "HH:MM:SS", kNone, platform::errTypeMismatch},
        {"00:02", "HH:MM:SS", kNone, platform::errTypeMismatch},   // no seconds at all
        {"00:  :15", "HH:MM:SS", kNone, platform::errTypeMismatch},
        {"123456", "SSSSS", kNone, platform::errTypeMismatch},    // longer than its mask
        {"1.5", "SSS", kNone, platform::errTypeMismatch},
        {"00:61:00", "HH:MM:SS", kNone, platform::errInvalidCall},
        {"00:00:60", "HH:MM:SS", kNone, platform::errInvalidCall},
        {"0'60", "M'SS", kNone, platform::errInvalidCall},
        {"9960", "MMSS", kNone, platform::errInvalidCall},
        {"596523:14:08", "HHHHHH:MM:SS", kNone, platform::errOverflow},
        {"9999999999", "SSSSSSSSSS", kNone, platform::errOverflow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString() + " / " + c.mask.toStdString());
        long seconds = kNone;
        EXPECT_EQ(ErrorOf([&] { seconds = SecondsFromField(c.value, c.mask); }), c.number);
        EXPECT_EQ(seconds, c.seconds);
    }
}

TEST(Vreme, FormatTraenjeAndSecondsOfTheDay) {
    struct Case { long seconds; QString text; } cases[] = {
        {3725, "01:02'05\""}, {360000, "100:00'00\""}, {0, "00:00'00\""}, {59, "00:00'59\""}, {135, "00:02'15\""},
    };
    for (const Case &c : cases) EXPECT_EQ(Format_Traenje(c.seconds), c.text) << c.seconds;

    EXPECT_EQ(Sekundi_od_Vreme(QTime(14, 7, 33)), 50853);
    EXPECT_EQ(Sekundi_od_Vreme(QTime(0, 0, 0)), 0);
    EXPECT_EQ(Sekundi_od_Vreme(QDateTime(QDate(2005, 3, 12), QTime(23, 59, 59))), 86399);
}

} // namespace
