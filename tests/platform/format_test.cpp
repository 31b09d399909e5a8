// Number and date formats, Val and the conversions.
#include "platform/errors.h"
#include "platform/format.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace platform;

namespace {

// Every case starts and ends with the default (en-US) regional settings.
class Formats : public ::testing::Test {
protected:
    // Restoring the settings before and after each test keeps one test's useCommaDecimals from
    // leaking into the next.
    void SetUp() override { ResetRegional(); }
    void TearDown() override { ResetRegional(); }
    // Switches to comma decimals, point grouping, day-first short dates with '.' as the separator,
    // and a 24-hour long time. TearDown undoes it.
    static void useCommaDecimals() {
        RegionalSettings rs;
        rs.decimalSymbol = QLatin1Char(',');
        rs.groupSymbol = QLatin1Char('.');
        rs.shortDate = "dd.MM.yyyy";
        rs.dateSeparator = QLatin1Char('.');
        rs.longTime = "HH:mm:ss";
        SetRegional(rs);
    }
};

// Returns the Number of a RuntimeError that f throws, or 0 when f returns normally. Any other
// exception passes through.
template <class F> long errorOf(F &&f) {
    try {
        f();
    } catch (const RuntimeError &e) {
        return e.Number;
    }
    return 0;
}

struct NumberCase {
    double value;
    const char *pattern;
    const char *expected;
};

// The array size is deduced, and each failure reports the value and the pattern.
template <size_t N> void expectFormats(const NumberCase (&cases)[N]) {
    for (const auto &c : cases)
        EXPECT_EQ(Format(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
}

// 999.995 rounds up and carries into a new group, giving 1,000.00. A value with more digits than
// the pattern still prints them all. -0.04 shown to one decimal is 0.0, with no sign.
TEST_F(Formats, MoneyPatterns) {
    const NumberCase cases[] = {
        {0, "#,###,###,##0.00", "0.00"},
        {0.05, "#,###,###,##0.00", "0.05"},
        {1234567.891, "#,###,###,##0.00", "1,234,567.89"},
        {-1234567.891, "#,###,###,##0.00", "-1,234,567.89"},
        {999.995, "#,###,###,##0.00", "1,000.00"},
        {123456789012.5, "#,###,###,##0.00", "123,456,789,012.50"}, // beyond the pattern's digits
        {1234567.891, "###,###,###,###,###,##0.00", "1,234,567.89"},
        {0, "###,###,###,###,###,##0.00", "0.00"},
        {12.25, "###,###,###,##0.0", "12.3"},
        {0.04, "###,###,###,##0.0", "0.0"},
        {-0.04, "###,###,###,##0.0", "0.0"}, // no sign on a zero result
        {1500, "#,###,###,###,##0.0", "1,500.0"},
        {-2.5, "#,###,###,###,##0.0", "-2.5"},
    };
    expectFormats(cases);
}

// '#' drops a leading zero, so 0.5 becomes ".5", while the point stays even with no digits after
// it. 0 under "#,###" is empty. A trailing comma divides by 1000: 1234567 becomes 1234.567 and is
// shown as "1,235". A second section formats negatives without their sign, and a third formats
// zero.
TEST_F(Formats, PlaceholdersLiteralsAndSections) {
    const NumberCase cases[] = {
        {5, "00", "05"},
        {123, "00", "123"},
        {7.5, "0.00", "7.50"},
        {0.5, "#.##", ".5"},
        {5, "#.##", "5."},
        {0, "#,###", ""},
        {1e15, "#,##0", "1,000,000,000,000,000"},
        {123456789, "000-00-0000", "123-45-6789"},
        {5, "\"EUR \"0.00", "EUR 5.00"},
        {-5, "$0.00", "-$5.00"},
        {5, "\\#0", "#5"},
        {-5, "0.00;(0.00)", "(5.00)"},
        {0, "0.00;(0.00);\"none\"", "none"},
        {3, "0.00;(0.00);\"none\"", "3.00"},
        {1234567, "#,##0,", "1,235"},
        {0.256, "0.0%", "25.6%"},
        {1234.5, "Standard", "1,234.50"},
        {1234.5, "Fixed", "1234.50"},
        {0.5, "Percent", "50.00%"},
        {-1234.5, "Currency", "($1,234.50)"},
        {2.5, "", "2.5"},
    };
    expectFormats(cases);
}

// Format rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. RoundHalfEven rounds
// them to the even neighbour, so both 2.5 and 1.5 become 2.
TEST_F(Formats, FormatRoundsHalvesAwayFromZeroButConversionsToEven) {
    const NumberCase cases[] = {
        {0.5, "0", "1"},       {1.5, "0", "2"},       {2.5, "0", "3"},       {-2.5, "0", "-3"},
        {0.125, "0.00", "0.13"}, {-0.125, "0.00", "-0.13"},
        {2.675, "0.00", "2.68"}, // the double lies below the half; its 15 digits do not
        {1.005, "0.00", "1.01"}, {0.49999, "0", "0"},
    };
    expectFormats(cases);

    const std::pair<double, double> even[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-1.5, -2},
                                              {2.4999, 2}, {2.5001, 3}, {-0.4, 0}, {1e300, 1e300}};
    for (const auto &[value, expected] : even)
        EXPECT_EQ(RoundHalfEven(value), expected) << value;
    // 2^52 + 1 comes back exact. 1e19 lies beyond the range of long long, so it raises
    // errOverflow.
    EXPECT_EQ(RoundHalfEvenLL(4503599627370497.0), 4503599627370497LL);
    EXPECT_EQ(errorOf([] { RoundHalfEvenLL(1e19); }), errOverflow);
}

TEST_F(Formats, RegionalSeparatorsReplaceThePatternsPointAndComma) {
    // CStr and CDbl follow the regional separators; PlainNumber always writes a point.
    useCommaDecimals();
    EXPECT_EQ(Format(1234567.891, "#,###,###,##0.00"), "1.234.567,89");
    EXPECT_EQ(Format(1234.5, "Standard"), "1.234,50");
    EXPECT_EQ(CStr(1.5), "1,5");
    EXPECT_EQ(PlainNumber(1.5), "1.5");
    EXPECT_DOUBLE_EQ(CDbl("1.234,5"), 1234.5);
    EXPECT_FALSE(IsNumeric("1,2,3"));
    EXPECT_DOUBLE_EQ(Val("12,50"), 12); // Val always reads a point
}

// CStr keeps 15 significant digits, so 0.1 + 0.2 prints as 0.3 and 2/3 ends in 7. A 15-digit
// integer stays plain, but 1e15 and 1.5e-7 switch to exponent form with at least two exponent
// digits.
TEST_F(Formats, NumbersAsText) {
    const std::pair<double, const char *> cases[] = {
        {0, "0"},          {1.5, "1.5"},       {-0.25, "-0.25"},      {0.1 + 0.2, "0.3"},
        {100, "100"},      {1e15, "1E+15"},    {123456789012345, "123456789012345"},
        {1.5e-7, "1.5E-07"}, {0.0001, "0.0001"}, {2.0 / 3, "0.666666666666667"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(CStr(value), text) << value;
}

// In these patterns m is the month unless it follows an hour. y is the day of the year: 31 + 28 +
// 12 = 71 for 12 March 2005. w is the day of the week counted from Sunday, so Saturday is 7.
TEST_F(Formats, DatePatterns) {
    const QDate day(2005, 3, 12);
    const QTime afternoon(14, 7, 33);
    const std::pair<const char *, const char *> dateCases[] = {
        {"dd.mm.yyyy", "12.03.2005"}, {"DD/MM/YYYY", "12/03/2005"}, {"d/m/yy", "12/3/05"},
        {"yyyy", "2005"},             {"mmm d, yyyy", "Mar 12, 2005"}, {"dddd", "Saturday"},
        {"ddd mmmm", "Sat March"},    {"q", "1"},                   {"y", "71"},
        {"w", "7"},                   {"ww", "11"},                 {"\"day\" d", "day 12"},
        {"Short Date", "3/12/2005"},  {"Long Date", "Saturday, March 12, 2005"},
        {"Medium Date", "12-Mar-05"}, {"ddddd", "3/12/2005"},
    };
    for (const auto &[pattern, expected] : dateCases)
        EXPECT_EQ(Format(day, pattern), expected) << pattern;

    // n is always minutes. mm after hh is minutes too, and an AM/PM marker switches to a 12-hour
    // clock.
    const std::pair<const char *, const char *> timeCases[] = {
        {"hh:mm:ss", "14:07:33"}, {"h:n:s", "14:7:33"},       {"hh:nn AM/PM", "02:07 PM"},
        {"h am/pm", "2 pm"},      {"h:mm A/P", "2:07 P"},     {"Long Time", "2:07:33 PM"},
        {"Medium Time", "02:07 PM"}, {"Short Time", "14:07"}, {"ttttt", "2:07:33 PM"},
    };
    for (const auto &[pattern, expected] : timeCases)
        EXPECT_EQ(Format(afternoon, pattern), expected) << pattern;

    EXPECT_EQ(Format(QDateTime(day, afternoon), "General Date"), "3/12/2005 2:07:33 PM");
    EXPECT_EQ(Format(QDateTime(day, afternoon), "dd.mm.yyyy hh:mm"), "12.03.2005 14:07");
    // A null date formats as empty text.
    EXPECT_EQ(Format(QDate(), "dd.mm.yyyy"), "");
}

// Under the default settings the long time uses a 12-hour clock with no leading zero, so 0:05
// reads "12:05:00 AM".
TEST_F(Formats, SystemFormsFollowTheRegionalSettings) {
    EXPECT_EQ(FormatShortDate(QDate(2001, 1, 1)), "1/1/2001");
    EXPECT_EQ(FormatLongTime(QTime(12, 1, 1)), "12:01:01 PM");
    EXPECT_EQ(FormatLongTime(QTime(0, 5, 0)), "12:05:00 AM");
    EXPECT_EQ(FormatLongTime(QTime(8, 5, 0)), "8:05:00 AM");
    // General date leaves out midnight and the zero date.
    EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2005, 3, 12), QTime(0, 0))), "3/12/2005");
    EXPECT_EQ(FormatGeneralDate(QDateTime(ZeroDate(), QTime(8, 5, 0))), "8:05:00 AM");
    EXPECT_EQ(Format(QTime(8, 5, 0), ""), "8:05:00 AM");

    // After the switch the short date pads its day and month, and the long time uses 24 hours.
    useCommaDecimals();
    EXPECT_EQ(FormatShortDate(QDate(2001, 1, 1)), "01.01.2001");
    EXPECT_EQ(FormatLongTime(QTime(8, 5, 0)), "08:05:00");
    EXPECT_EQ(Format(QDate(2005, 3, 12), "dd/mm/yyyy"), "12.03.2005"); // "/" is the date separator
    EXPECT_EQ(CDate("12.03.2005").date(), QDate(2005, 3, 12));          // day first now
}

// A null variant gives empty text. Text that reads as a number or a date is formatted as one.
// Other text comes back unchanged, and a bool with no pattern prints as "True".
TEST_F(Formats, ValuesOfAnyKind) {
    EXPECT_EQ(Format(QVariant(), "0.00"), "");
    EXPECT_EQ(Format(QVariant(12), "00.0"), "12.0");
    EXPECT_EQ(Format(QVariant(QString("12.5")), "0.00"), "12.50");
    EXPECT_EQ(Format(QVariant(QString("3/12/2005")), "yyyy"), "2005");
    EXPECT_EQ(Format(QVariant(QString("abc")), "0.00"), "abc");
    EXPECT_EQ(Format(QVariant(QDate(2005, 3, 12)), "Short Date"), "3/12/2005");
    EXPECT_EQ(Format(QVariant(true), ""), "True");
}

// Money is formatted from its own digits, however many: no double between,
// so no 15-digit limit and no binary half; the pattern alone rounds.
TEST_F(Formats, CurrencyFromItsExactDigits) {
    struct Case { const char *value, *pattern, *expected; } cases[] = {
        {"9876543210000.0001", "#,###,###,##0.0000", "9,876,543,210,000.0001"},
        {"9876543210000.0001", "#,###,###,##0.00", "9,876,543,210,000.00"},
        {"922337203685477.5807", "#,##0.0000", "922,337,203,685,477.5807"},
        {"-922337203685477.5808", "#,##0.0000", "-922,337,203,685,477.5808"},
        {"123456789012345.675", "0.00", "123456789012345.68"}, // a double has 15 digits only
        {"2.675", "0.00", "2.68"},
        {"-2.675", "0.00", "-2.68"},
        {"0.005", "0.00", "0.01"},
        {"-0.004", "0.00", "0.00"},                            // no sign on a zero result
        {"10000", "#,###,###,##0.00", "10,000.00"},
        {"0", "#,###,###,##0.00", "0.00"},
        {"12.25", "###,###,###,##0.0", "12.3"},
        {"0.1234", "0.00%", "12.34%"},                           // % moves the point
        {"1234.5675", "0,.000", "1.235"},                        // a comma after the digits divides by 1000
        {"1234567.5", "#,##0,,.0", "1.2"},
        {"-5", "0.00;(0.00)", "(5.00)"},
        {"0", "0.00;(0.00);\"none\"", "none"},
        {"12.5", "", "12.5"},
        {"-0.0001", "General Number", "-0.0001"},
        {"-1234.5", "Currency", "($1,234.50)"},
        {"1234.5", "Standard", "1,234.50"},
        {"0.0001", "Yes/No", "Yes"},
    };
    // Both the Currency overload and the QVariant path must give the same text. Every value text
    // here parses, so dereferencing FromText's result is sound.
    for (const Case &c : cases) {
        const Currency value = *Currency::FromText(QString::fromLatin1(c.value));
        EXPECT_EQ(Format(value, c.pattern), c.expected) << c.value << " " << c.pattern;
        EXPECT_EQ(Format(QVariant::fromValue(value), c.pattern), c.expected) << c.value << " " << c.pattern;
    }
    // Money also follows the regional separators, even with an empty pattern.
    useCommaDecimals();
    EXPECT_EQ(Format(*Currency::FromText(u"1234.5"), "#,##0.00"), "1.234,50");
    EXPECT_EQ(Format(*Currency::FromText(u"12.5"), ""), "12,5");
}

// Val skips spaces inside the number, so "1 2 3" is 123, and D marks an exponent like E. Four hex
// digits read as a signed 16-bit value ("&HFFFF" is -1), but "&H10000" is 65536. The & prefix with
// no letter reads octal. Reading stops at the first character that does not fit, so "&H1G" is 1.
TEST_F(Formats, ValReadsTheLeadingNumber) {
    const std::pair<const char *, double> cases[] = {
        {"", 0},         {"   12", 12},      {"1 2 3", 123},     {"\t-1.5e3xyz", -1500},
        {"12,50", 12},   {"1.2.3", 1.2},     {".5", 0.5},        {"-", 0},
        {"abc", 0},      {"1e", 1},          {"1d2", 100},       {"08\n", 8},
        {"+7 kg", 7},    {"&H10", 16},       {"&HFFFF", -1},     {"&H10000", 65536},
        {"&HFFFFFFFF", -1}, {"&O17", 15},    {"&17", 15},        {"&H", 0},
        {"&H1G", 1},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(Val(text), expected) << text;
    EXPECT_EQ(errorOf([] { Val("1e999"); }), errOverflow);
}

// A trailing minus and parentheses both mean negative, and a currency sign is allowed. "(-3)" is
// rejected, as are a leading comma and two signs.
TEST_F(Formats, IsNumericAndCDblFollowTheRegionalConversion) {
    const std::pair<const char *, double> numeric[] = {
        {" 12 ", 12},  {"1,234.5", 1234.5}, {"-3", -3},   {"3-", -3},   {"(3)", -3},
        {"$5", 5},     {"- $5", -5},        {"1e3", 1000}, {"1.5D2", 150}, {"&H1F", 31},
        {".5", 0.5},   {"5.", 5},           {"+0", 0},
    };
    for (const auto &[text, value] : numeric) {
        EXPECT_TRUE(IsNumeric(text)) << text;
        EXPECT_DOUBLE_EQ(CDbl(text), value) << text;
    }
    for (const char *text : {"", "  ", "abc", "1.2.3", "12a", "1e", "--1", ",5", "(-3)", "&HZ", "1 2"}) {
        EXPECT_FALSE(IsNumeric(text)) << text;
        EXPECT_EQ(errorOf([&] { CDbl(text); }), errTypeMismatch) << text;
    }
    EXPECT_EQ(errorOf([] { CDbl("1e400"); }), errOverflow);
}

// CInt rounds to even first and then checks -32768..32767. So 32767.5 becomes 32768 and overflows,
// while -32768.5 becomes -32768 and fits. NaN overflows, and text is converted first: "  12.5 "
// gives 12.
TEST_F(Formats, WholeNumberConversionsRoundToEvenAndOverflow) {
    EXPECT_EQ(CInt(2.5), 2);
    EXPECT_EQ(CInt(3.5), 4);
    EXPECT_EQ(CInt(-2.5), -2);
    EXPECT_EQ(CInt(32767.4), 32767);
    EXPECT_EQ(CInt(-32768.5), -32768);
    EXPECT_EQ(CInt("  12.5 "), 12);
    EXPECT_EQ(errorOf([] { CInt(32767.5); }), errOverflow);
    EXPECT_EQ(errorOf([] { CInt(-32769); }), errOverflow);
    EXPECT_EQ(errorOf([] { CInt(std::nan("")); }), errOverflow);
    EXPECT_EQ(errorOf([] { CInt("x"); }), errTypeMismatch);

    // CLng has the same rule over the 32-bit range: "13.5" rounds to the even 14, and 2147483647.5
    // overflows.
    EXPECT_EQ(CLng(2147483647.4), 2147483647L);
    EXPECT_EQ(CLng(-2147483648.5), -2147483648L);
    EXPECT_EQ(CLng("13.5"), 14);
    EXPECT_EQ(errorOf([] { CLng(2147483647.5); }), errOverflow);
    EXPECT_EQ(errorOf([] { CLng(""); }), errTypeMismatch);
}

// The default reads month first, but "13/1/2005" falls back to day first. The two-digit year 30
// becomes 1930. A time alone takes ZeroDate as its day, and a date with no year takes the current
// one.
TEST_F(Formats, DatesFromText) {
    const int year = QDate::currentDate().year();
    const std::pair<const char *, QDateTime> cases[] = {
        {"3/12/2005", QDateTime(QDate(2005, 3, 12), QTime(0, 0))},
        {"12/03/05", QDateTime(QDate(2005, 12, 3), QTime(0, 0))},
        {"1/2/30", QDateTime(QDate(1930, 1, 2), QTime(0, 0))},
        {"13/1/2005", QDateTime(QDate(2005, 1, 13), QTime(0, 0))}, // no month 13: day first
        {"2005-03-12 14:07", QDateTime(QDate(2005, 3, 12), QTime(14, 7))},
        {"3/12/2005 8:05:09 PM", QDateTime(QDate(2005, 3, 12), QTime(20, 5, 9))},
        {"12:30 am", QDateTime(ZeroDate(), QTime(0, 30))},
        {"8 PM", QDateTime(ZeroDate(), QTime(20, 0))},
        {"March 12, 2005", QDateTime(QDate(2005, 3, 12), QTime(0, 0))},
        {"Saturday, March 12, 2005", QDateTime(QDate(2005, 3, 12), QTime(0, 0))},
        {"12-Mar-05", QDateTime(QDate(2005, 3, 12), QTime(0, 0))},
        {"3/12", QDateTime(QDate(year, 3, 12), QTime(0, 0))},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_TRUE(IsDate(text)) << text;
        EXPECT_EQ(CDate(text), expected) << text;
    }
    // Rejected: a bare number, an impossible day, hour 25, 13 PM, and trailing text.
    for (const char *text : {"", "abc", "12", "2/30/2005", "13/13/2005", "25:00", "13:00 PM", "3/12/2005 x"})
        EXPECT_FALSE(IsDate(text)) << text;
    EXPECT_EQ(errorOf([] { CDate("31/31/2005"); }), errTypeMismatch);
}

// 3725 seconds is 1 h 2 min 5 s. Hours are not limited to 24, so 360000 seconds gives 100.
// twoDigits pads each part to two digits.
TEST_F(Formats, DurationText) {
    const std::tuple<long, bool, const char *> cases[] = {
        {3725, true, "01:02'05\""}, {0, true, "00:00'00\""},     {59, true, "00:00'59\""},
        {360000, true, "100:00'00\""}, {86399, true, "23:59'59\""},
        {3725, false, "1:2'5\""},   {0, false, "0:0'0\""},       {360000, false, "100:0'0\""},
    };
    for (const auto &[seconds, twoDigits, expected] : cases)
        EXPECT_EQ(DurationText(seconds, twoDigits), expected) << seconds << " " << twoDigits;
}

} // namespace
