// Regional formats and the value conversions of the run time: Format with
// number and date patterns, the system's short date and long time forms,
// Val, IsNumeric, CDbl, CLng, CInt, CDate and the duration text.
//
// Formats never follow the user's locale by themselves: they follow one
// RegionalSettings object, which starts as the en-US defaults of the
// machines the programs were made for and which a program or a test may
// change.
#pragma once

#include "platform/currency.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

namespace platform {

// The regional settings formats and conversions follow. Date and time
// patterns use the notation of the system's regional settings:
//   d dd ddd dddd   day, two-digit day, short and long day name
//   M MM MMM MMMM   month, two-digit month, short and long month name
//   y yy yyyy       year without century (no leading zero), two and four digits
//   h hh / H HH     12-hour / 24-hour clock, one or two digits
//   m mm, s ss      minutes, seconds
//   tt (or AP)      the AM or PM designator, t its first letter
//   'text'          literal text
struct RegionalSettings {
    QString shortDate = QStringLiteral("M/d/yyyy");
    QString longDate = QStringLiteral("dddd, MMMM d, yyyy");
    QString longTime = QStringLiteral("h:mm:ss tt");
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");
    QChar dateSeparator = QLatin1Char('/');  // what "/" in a Format pattern shows
    QChar timeSeparator = QLatin1Char(':');  // what ":" in a Format pattern shows
    QChar decimalSymbol = QLatin1Char('.');
    QChar groupSymbol = QLatin1Char(',');
    QString currencySymbol = QStringLiteral("$");
};
const RegionalSettings &Regional();
void SetRegional(const RegionalSettings &settings);
// Restores the defaults (en-US).
void ResetRegional();

// The system's named forms of a date and a time.
QString FormatShortDate(const QDate &date);
QString FormatLongDate(const QDate &date);
QString FormatLongTime(const QTime &time);
// Date and long time; the date alone at midnight, the time alone on the
// zero date (30 December 1899).
QString FormatGeneralDate(const QDateTime &moment);
// The zero date of date values: a time of day alone lies on it.
QDate ZeroDate();

// Format(value, pattern) for numbers. Pattern characters: "0" a digit always
// shown, "#" a digit shown when significant, "." the decimal point, ","
// between digit placeholders groups thousands (right of the last integer
// digit placeholder it divides by 1000), "%" multiplies by 100; "\x" and
// "quoted text" are literal, as is any other character. Up to three sections
// separated by ";" serve positive, negative and zero values. Halves are
// rounded away from zero, on the value's 15 significant digits. Named forms:
// "General Number", "Fixed", "Standard", "Percent", "Currency". An empty
// pattern gives CStr(value).
QString Format(double value, const QString &pattern);
// The same for money, from its exact digits: no rounding but the pattern's
// own, whatever the number of digits.
QString Format(Currency value, const QString &pattern);
// Format for dates and times: d dd ddd dddd ddddd (short date) dddddd (long
// date), w ww, m mm mmm mmmm (minutes right after an hour), q, y yy yyyy,
// h hh, n nn, s ss, ttttt (long time), c (general date), AM/PM am/pm A/P a/p
// AMPM (12-hour clock), "/" and ":" the regional separators; letters are not
// case-sensitive. Named forms: "General Date", "Long Date", "Medium Date",
// "Short Date", "Long Time", "Medium Time", "Short Time". A QDate is that
// day at midnight, a QTime that time on the zero date.
QString Format(const QDateTime &moment, const QString &pattern);
QString Format(const QDate &date, const QString &pattern);
QString Format(const QTime &time, const QString &pattern);
// A value of any kind: null gives "", dates and times and numbers as above,
// text that is numeric is formatted as its number, other text stays as it is.
QString Format(const QVariant &value, const QString &pattern);

// VB's Val: blanks, tabs and line feeds are ignored wherever they stand;
// reads a sign, digits, one "." and an exponent (E or D) and stops at the
// first character that cannot continue the number; "&H" and "&O" read hex
// and octal whole numbers (16-bit, then 32-bit, values as signed). Always
// "." as the decimal point. "" or no number at all gives 0.
double Val(const QString &text);

// The regional text-to-number conversion: blanks around the number, a
// leading or trailing sign or parentheses, the currency symbol, group
// symbols among the integer digits, the decimal symbol, an exponent, "&H"
// and "&O". IsNumeric tells whether the text is one ("" is not).
bool IsNumeric(const QString &text);
// Raises 13 (Type mismatch) when the text is not numeric, 6 (Overflow) when
// the number does not fit a double.
double CDbl(const QString &text);
// Whole numbers, rounded halves to even; 6 (Overflow) outside the range of
// a 32-bit Long or a 16-bit Integer. The text forms go through CDbl.
long CLng(double value);
long CLng(const QString &text);
short CInt(double value);
short CInt(const QString &text);
double RoundHalfEven(double value);
long long RoundHalfEvenLL(double value);

// A number as text: up to 15 significant digits, no grouping, scientific
// ("1E+15") for very large and very small values. CStr uses the regional
// decimal symbol, PlainNumber always ".".
QString CStr(double value);
QString PlainNumber(double value);

// The regional text-to-date conversion: a date in the order of the short
// date form (or year first with four digits; month and day swapped when the
// month cannot be one), with "/", "-" or "." between the parts or a month
// name, and/or a time h:m[:s] with an optional AM/PM. Two-digit years 00-29
// are 2000-2029, 30-99 are 1930-1999; a date without a year is in the
// current year; a time alone lies on the zero date. CDate raises 13 (Type
// mismatch) when the text is no date.
bool IsDate(const QString &text);
QDateTime CDate(const QString &text);
// A typed day read as CDate reads it, but in the short date form's order
// only: in a day-first form "5.13.2024" is no date rather than 13 May.
// Nothing for a text that is no date or holds a time.
std::optional<QDate> ShortDateValue(const QString &text);

// A duration as hours ":" minutes "'" seconds and a double quote: two digits
// each (hours at least two) when twoDigits (3725 gives 01:02'05"), else
// without leading zeros (1:2'5").
QString DurationText(long seconds, bool twoDigits);

// What a column of figures holds, for the width of its widest value, taken
// from the value's type and format and never from the values stored: a date
// in the regional short form, a time in the regional long form, a Long or
// an Integer, money or a Double in a number format, Yes/No in a format, or
// a code or number kept as text of a declared size (digits). A text column
// holds no figure.
struct Figure {
    enum Kind { None, ShortDate, LongTime, DateTime, Long, Integer, Money, Double, YesNo, Digits };
    Kind kind = None;
    QString format; // Long, Integer, Money, Double, YesNo
    int size = 0;   // Digits: the declared size
    QString after;  // a text every shown value ends with (a figure's padding)

    static Figure Text() { return {}; }
    static Figure Date() { return {ShortDate, {}, 0, {}}; }
    static Figure Time() { return {LongTime, {}, 0, {}}; }
    static Figure Moment() { return {DateTime, {}, 0, {}}; } // short date, a space, long time
    static Figure Whole(Kind wholeKind = Long, const QString &numberFormat = {}) { return {wholeKind, numberFormat, 0, {}}; }
    static Figure Amount(const QString &numberFormat, Kind amountKind = Money) { return {amountKind, numberFormat, 0, {}}; }
    static Figure Truth(const QString &numberFormat = {}) { return {YesNo, numberFormat, 0, {}}; }
    static Figure OfDigits(int declaredSize) { return {Digits, {}, declaredSize, {}}; }
    bool isFigure() const { return kind != None; }
};
// The texts among which the widest value of a figure is, in its type's range
// and format: every month on the days of a week with two-digit days (month
// and day names count), every hour of the day, the ends of a number range,
// both truth values, a declared size of each digit. Which one is widest
// depends on what measures them (characters, or a font). Empty for text.
// A Double is taken without a pattern (its general form) when it has none.
QStringList WidestFigures(const Figure &figure);
// The characters of the longest of the texts.
int LongestText(const QStringList &texts);

} // namespace platform
