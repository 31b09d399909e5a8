/*
 * Cuts a record line into the ten fields A to J, either by field number in a tab- or
 * space-separated line or by start and length in a fixed layout, as the global settings choose. It
 * checks date, time and duration texts against masks, where a capital letter stands for any
 * character and any other character must match. It converts those texts into dates, time texts and
 * seconds. Bad positions are collected in `Errors`, while an impossible date, time or duration
 * raises. `BeginsRecord` uses field A alone to decide where a record starts.
 */
#include "capture/fields.h"

#include "capture/globals.h"
#include "platform/errors.h"
#include "platform/format.h"

#include <algorithm>

namespace sentrel {

namespace {

// Links a `FieldSet` member to its letter and to the global settings of its position. The settings
// are read through pointers at every cut, so changed settings take effect at once.
struct Position {
    QString FieldSet::*fieldText;
    QChar letterCode;
    const short *firstKey;
    const short *secondValue;
};

// A must stay first, because `BeginsRecord` takes `kPositions[0]`.
const Position kPositions[] = {
    {&FieldSet::A, 'A', &A1, &A2}, {&FieldSet::B, 'B', &B1, &B2}, {&FieldSet::C, 'C', &C1, &C2},
    {&FieldSet::D, 'D', &D1, &D2}, {&FieldSet::E, 'E', &E1, &E2}, {&FieldSet::F, 'F', &F1, &F2},
    {&FieldSet::G, 'G', &G1, &G2}, {&FieldSet::H, 'H', &H1, &H2}, {&FieldSet::I, 'I', &I1, &I2},
    {&FieldSet::J, 'J', &J1, &J2},
};

constexpr int kMostFields = 100;

bool JeSeparator(QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char(' '); }
bool IsCapitalLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

// Leading and trailing spaces (only code 32) removed.
QString WithoutEmpty(const QString &s) {
    // Only code 32 is removed, so a tab stays.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

// The year completed by the two-digit rule; a month, day or year out of its
// range is no date.
QDate DateFromParts(short year, short month, short day) {
    int y = year;
    // A two-digit year is completed: 0–29 gives 2000–2029 (25 → 2025) and 30–99 gives 1930–1999
    // (87 → 1987). A negative year stays below 100 and raises.
    if (y >= 0 && y <= 29) y += 2000;
    else if (y >= 30 && y <= 99) y += 1900;
    if (y < 100 || y > 9999 || !QDate::isValid(y, month, day))
        platform::Raise(platform::errInvalidCall, QStringLiteral("The date of the record does not exist."));
    return QDate(y, month, day);
}

// A component of a time of day as written into its text, at least two
// digits (halves rounded away from zero); below `limit`, never negative.
QString TwoDigits(const QString &component, int limit) {
    const QString text = platform::Format(platform::Val(component), QStringLiteral("00"));
    bool ok = false;
    const int value = text.toInt(&ok);
    // For example, "7" becomes "07"; "24" as an hour raises, and so does a negative value.
    if (!ok || value < 0 || value >= limit)
        platform::Raise(platform::errInvalidCall, QStringLiteral("The time of the record does not exist."));
    return text;
}

bool IsUnit(QChar c) { return c == QLatin1Char('H') || c == QLatin1Char('M') || c == QLatin1Char('S'); }
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The value without the line end and the blanks that close it.
QString WithoutLineEnd(const QString &value) {
    qsizetype e = value.size();
    while (e > 0 && (value[e - 1] == QLatin1Char('\r') || value[e - 1] == QLatin1Char('\n') || value[e - 1] == QLatin1Char(' ')))
        --e;
    return value.left(e);
}

// Under every run of H, M or S in the mask the value holds digits, after
// blanks that pad them, and at least one digit (a run the value does not
// reach has none).
bool DigitsUnderUnits(const QString &value, const QString &mask) {
    bool digit = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar m = mask[i];
        if (!IsUnit(m)) continue;
        // The digit flag resets at the first letter of each run.
        if (i == 0 || mask[i - 1] != m) digit = false;
        if (i < value.size()) {
            if (IsDigit(value[i])) digit = true;
            else if (value[i] != QLatin1Char(' ') || digit) return false;
        }
        // At the end of each run, a run with no digit fails.
        if ((i + 1 == mask.size() || mask[i + 1] != m) && !digit) return false;
    }
    return true;
}

} // namespace

namespace {

// The first `most` fields of the separated layout (see SplitLine).
std::vector<QString> splitFields(const QString &line, int most) {
    std::vector<QString> fields;
    const qsizetype length = line.size();
    qsizetype p = 0, k = 0;  // 1-based start of a field and its length
    for (int n = 1; n <= most; ++n) {
        // Each field starts one past the end of the previous one, so two separators in a row make
        // an empty field. For example, "a\t\tb" gives "a", "", "b".
        p = p + k + 1;
        k = 0;
        if (p > length) break;
        while (p + k <= length && !JeSeparator(line[p + k - 1])) ++k;
        fields.push_back(line.mid(p - 1, k));
    }
    return fields;
}

// Field x of a line (in the separated layout of its split fields) into
// result, or the error of a position that cannot be cut.
void cutField(FieldSet &result, const Position &x, const QString &line, const std::vector<QString> &fields) {
    if (Tab_Delimited) {
        const short n = *x.firstKey;
        // In the separated layout, the first setting is a field number from 1 to 100. A number out
        // of that range records error 9 for the letter, and a field the line lacks stays empty.
        if (n < 1 || n > kMostFields) {
            result.Errors.push_back({x.letterCode, 9});
            return;
        }
        if (size_t(n) <= fields.size()) result.*x.fieldText = fields[size_t(n) - 1];
        return;
    }
    const short start = *x.firstKey, length = *x.secondValue;
    // In the fixed layout, a start of 0 or less means the field is not used. A start past the
    // line's end leaves the field empty, and `mid` clips a length that runs past the end.
    if (start <= 0) return;
    if (length < 0) {
        result.Errors.push_back({x.letterCode, platform::errInvalidCall});
        return;
    }
    if (start <= line.size()) result.*x.fieldText = line.mid(start - 1, length);
}

} // namespace

std::vector<QString> SplitLine(const QString &line) { return splitFields(line, kMostFields); }

FieldSet CutFields(const QString &line) {
    FieldSet result;
    const std::vector<QString> fields = Tab_Delimited ? SplitLine(line) : std::vector<QString>();
    // All ten positions are cut, and their errors are gathered instead of thrown.
    for (const Position &x : kPositions) cutField(result, x, line, fields);
    return result;
}

bool Proveri_Format(const QString &value, const QString &mask) {
    // The value may be shorter than the mask. For example, mask "DD.MM.YY" accepts "05.03.24" but
    // not "05/03/24".
    if (value.size() > mask.size()) return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (IsCapitalLetter(mask[i])) continue;
        if (mask[i] != value[i]) return false;
    }
    return true;
}

QString Izvadi_Del(const QString &value, const QString &mask, const QString &letter) {
    if (letter.isEmpty()) return QString();
    // Only the first run of the letter counts. With mask "DD.MM.YY" and letter "M", the run is
    // positions 3 and 4, which gives "03".
    const qsizetype start = mask.indexOf(letter, 0, Qt::CaseSensitive);
    if (start < 0) return QString();
    qsizetype end = start;
    while (end < mask.size() && mask.mid(end, letter.size()) == letter) end += letter.size();
    return value.mid(start, end - start);
}

bool CheckDate(const QString &value, const QString &mask) {
    if (!Proveri_Format(value, mask)) return false;
    for (const char *letter : {"Y", "M", "D"})
        if (!platform::IsNumeric(Izvadi_Del(value, mask, QLatin1String(letter)))) return false;
    return true;
}

bool CheckTime(const QString &value, const QString &mask) {
    if (!Proveri_Format(value, mask)) return false;
    for (const char *letter : {"H", "M", "S"}) {
        // Time parts may be blank after trimming; date parts above must be numeric.
        const QString part = WithoutEmpty(Izvadi_Del(value, mask, QLatin1String(letter)));
        if (!part.isEmpty() && !platform::IsNumeric(part)) return false;
    }
    return true;
}

QDate DateFromField(const QString &value, const QString &mask) {
    auto part = [&](const char *letter) {
        return platform::CInt(platform::Val(Izvadi_Del(value, mask, QLatin1String(letter))));
    };
    const short year = part("Y"), month = part("M"), day = part("D");
    return DateFromParts(year, month, day);
}

QString FieldTime(const QString &value, const QString &mask) {
    // Example: mask "HH:MM:SS" and value "09:05:03" give "09:05:03 ", ending in a space because
    // the mask has no T.
    return TwoDigits(Izvadi_Del(value, mask, QStringLiteral("H")), 24) + QLatin1Char(':') +
           TwoDigits(Izvadi_Del(value, mask, QStringLiteral("M")), 60) + QLatin1Char(':') +
           TwoDigits(Izvadi_Del(value, mask, QStringLiteral("S")), 60) + QLatin1Char(' ') +
           Izvadi_Del(value, mask, QStringLiteral("T"));
}

long SecondsFromField(const QString &value, const QString &mask) {
    const QString text = WithoutLineEnd(value);
    // An empty mask or an empty value counts as 0 seconds.
    if (mask.isEmpty() || text.isEmpty()) return 0;
    if (!Proveri_Format(text, mask) || !DigitsUnderUnits(text, mask))
        platform::Raise(platform::errTypeMismatch, QStringLiteral("A duration or ring time does not fit its mask."));
    auto part = [&](const char *letter) { return platform::Val(Izvadi_Del(text, mask, QLatin1String(letter))); };
    const bool hours = mask.contains(QLatin1Char('H'));
    const bool minutes = mask.contains(QLatin1Char('M'));
    const double h = part("H"), m = part("M"), s = part("S");
    // A limit applies only when a larger unit is in the mask. For example, mask "MMM:SS" with
    // "075:30" gives 75·60+30 = 4530, and mask "SSS" accepts 090.
    if ((hours && m >= 60) || ((hours || minutes) && s >= 60))
        platform::Raise(platform::errInvalidCall, QStringLiteral("A duration or ring time has 60 minutes or seconds or more."));
    return platform::CLng(s + 60.0 * m + 3600.0 * h);
}

qsizetype LeadingControl(const QString &line) {
    qsizetype b = 0;
    while (b < line.size() && (line[b].unicode() < 32 || line[b].unicode() == 127) && line[b] != QLatin1Char('\t')) ++b;
    return b;
}

QString WithoutLeadingControl(const QString &line) {
    const qsizetype b = LeadingControl(line);
    return b == 0 ? line : line.mid(b);
}

bool BeginsRecord(const QString &text) {
    // Field A alone, cut as CutFields cuts it.
    const QString line = WithoutLeadingControl(text);
    FieldSet a;
    // Only as many fields as A's number are split, clamped to 0–100.
    cutField(a, kPositions[0], line, Tab_Delimited ? splitFields(line, std::clamp<int>(A1, 0, kMostFields)) : std::vector<QString>());
    const QString &date = a.A;
    if (!CheckDate(date, Date_Format)) return false;
    try {
        // A date that fits the mask but names no day, such as 31.02, raises here.
        DateFromField(date, Date_Format);
        return true;
    } catch (const platform::RuntimeError &) {
        return false; // its parts name no day
    }
}

QString Format_Traenje(long seconds) { return platform::DurationText(seconds, true); }

// Seconds since midnight; for example, 01:02:03 gives 3723.
long Sekundi_od_Vreme(const QTime &time) { return long(time.hour()) * 3600 + time.minute() * 60 + time.second(); }
long Sekundi_od_Vreme(const QDateTime &moment) { return Sekundi_od_Vreme(moment.time()); }

} // namespace sentrel
