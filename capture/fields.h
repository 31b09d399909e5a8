// The fields of an exchange record: cutting a line into the ten field texts
// A to J by the profile's positions, testing a field against its mask,
// taking components out of it by the mask's letters, and turning them into
// a date, a time of day or a number of seconds. Pure functions; errors are
// raised as run-time errors for the caller's handler.
//
// A mask has the shape of its field: every capital letter A to Z stands for
// any one character, every other character must appear as written. Y, M, D
// name the year, month and day of a date; H, M, S the hours, minutes and
// seconds and T the time marker (AM/PM) of a time, a duration or a ring time.
#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <vector>

namespace sentrel {

// A field that could not be cut, with the run-time error it stands for:
// 9 for a separated-layout position outside 1..100, 5 for a negative length
// in the fixed layout.
struct FieldError {
    QChar Pole;  // 'A' to 'J'
    long Broj;
};

// The ten field texts of a record (A date, B time, C source, D destination,
// E dialled number, F duration, G accounting code, H call-type code, I price
// or pulses, J ring time).
struct FieldSet {
    QString A, B, C, D, E, F, G, H, I, J;
    // The fields whose position was unusable, in the order A to J; each of
    // them is empty. The caller reports one error per entry.
    std::vector<FieldError> Errors;
};

// Cuts a line by the profile in globals.h (Tab_Delimited, A1..J2). Never
// raises: a field that cannot be cut is left empty and listed in Errors.
FieldSet CutFields(const QString &line);

// The fields of the separated layout: each single Tab or space ends a field,
// at most 100 fields, the line end stays in the last one.
std::vector<QString> SplitLine(const QString &line);

// True when the value fits the mask. A value shorter than its mask is
// compared as far as it goes; a value longer than its mask does not fit.
bool Proveri_Format(const QString &value, const QString &mask);

// The characters of the value under the first run of the letter in the mask
// (fewer when the value is shorter); empty when the mask lacks the letter.
QString Izvadi_Del(const QString &value, const QString &mask, const QString &letter);

// A date field fits its mask and its Y, M and D components are numeric.
bool CheckDate(const QString &value, const QString &mask);
// A time field fits its mask and its H, M and S components, with spaces
// trimmed, are numeric or empty. T is not tested.
bool CheckTime(const QString &value, const QString &mask);

// The date of the Y, M and D components, each rounded to a whole number.
// Years 0..29 are 2000..2029 and 30..99 are 1930..1999. Error 5 when the
// parts name no day (month outside 1..12, day outside the month, a negative
// part, a year outside 100..9999), 6 for a component beyond 16 bits.
QDate DateFromField(const QString &value, const QString &mask);

// The time of day as text: hours, minutes and seconds with at least two
// digits joined by ":", a space and the T component as cut ("07:05:09 P",
// "07:05:09 " without T). Error 5 when a part is out of its range (hours
// 0..23, minutes and seconds 0..59).
QString FieldTime(const QString &value, const QString &mask);

// Seconds of a duration or ring time: S + 60 M + 3600 H, a letter missing
// from the mask counting 0. The value is read, never guessed:
// - the line end (CR, LF) and blanks that close the value are not part of
//   it; an empty mask, or a value with nothing else, gives 0 (the exchange
//   wrote none);
// - the value fits the mask (Proveri_Format: as long as the mask at the
//   most, every character that is no capital letter as written, other
//   capitals any character);
// - under every run of H, M and S it holds digits, after blanks that pad
//   them, and at least one digit ("0:2:15" does not fit "HH:MM:SS", nor
//   "12a", "-1", "9E99" or "NaN" fit "SSSSS"); a value shorter than its mask
//   is read as far as it goes ("415" fits "SSSSS");
// - minutes and seconds are below 60 under a larger unit of the mask; the
//   largest unit present has no limit ("MMSS" takes 99 minutes).
// Error 13 when the value does not fit, 5 for a minute or second out of
// range, 6 when the sum does not fit 32 bits.
long SecondsFromField(const QString &value, const QString &mask);

// How many control characters come before a line's first character (a
// form feed, a line end left over from the line before): they are no part
// of the record. A Tab is a separator, not control text.
qsizetype LeadingControl(const QString &line);
// The line without them.
QString WithoutLeadingControl(const QString &line);

// Whether a text begins a record of the profile: control text before it
// left aside, its field A, cut as the profile cuts a line, is a valid date.
bool BeginsRecord(const QString &text);

// A duration as hours:minutes'seconds" (3725 gives 01:02'05").
QString Format_Traenje(long seconds);

// Seconds since midnight of a time of day.
long Sekundi_od_Vreme(const QTime &time);
long Sekundi_od_Vreme(const QDateTime &moment);

} // namespace sentrel
