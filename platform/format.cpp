// Regional formats and value conversions of the run time.
#include "platform/format.h"

#include "platform/clock.h"
#include "platform/errors.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// All formatting and parsing here read this one RegionalSettings object; it is created on first
// use and replaced by SetRegional or ResetRegional, which changes every later result.
RegionalSettings &settings() {
    static RegionalSettings s;
    return s;
}

const char *const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char *const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QString monthName(int month, bool abbreviated) {
    // month runs 1 to 12; the abbreviation is the first three letters of the English name.
    const QString name = QString::fromLatin1(kMonthNames[(month - 1) % 12]);
    return abbreviated ? name.left(3) : name;
}

// dayOfWeek as QDate gives it: 1 Monday to 7 Sunday.
QString dayName(int dayOfWeek, bool abbreviated) {
    // The modulo maps 7 (Sunday) to index 0, where kDayNames begins, and 1 to Monday.
    const QString name = QString::fromLatin1(kDayNames[dayOfWeek % 7]);
    return abbreviated ? name.left(3) : name;
}

QString pad2(long n) {
    // At least two digits, with the sign before the padding: 5 gives "05", -5 gives "-05", 123
    // stays "123".
    if (n < 0)
        return QLatin1Char('-') + pad2(-n);
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString designator(const QTime &t) {
    // Hours 0 to 11 take the regional AM designator, 12 to 23 the PM one.
    return t.hour() < 12 ? settings().amDesignator : settings().pmDesignator;
}

int hour12(const QTime &t) {
    // Hours 0 and 12 both read 12; 13 gives 1.
    const int h = t.hour() % 12;
    return h == 0 ? 12 : h;
}

// Length of the run of character c starting at i.
int runLength(const QString &s, int i, QChar c, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    // At least 1, since the character at i counts itself; the compare works on one-character
    // strings so that case can be ignored.
    int n = 1;
    while (i + n < s.size() && QString::compare(QString(s[i + n]), QString(c), cs) == 0)
        ++n;
    return n;
}

// A date and time in a pattern of the regional settings' notation.
QString formatRegional(const QDate &d, const QTime &t, const QString &pattern) {
    // Reads the pattern one run of equal characters at a time, and the run length picks the form:
    // d, dd, ddd and dddd give the day, the padded day, the short and the full day name, and M
    // likewise for months.
    QString out;
    const int n = pattern.size();
    int i = 0;
    while (i < n) {
        const QChar c = pattern[i];
        // Text in single quotes is copied as it is; an unclosed quote copies the rest of the
        // pattern.
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && pattern[j] != QLatin1Char('\''))
                out += pattern[j++];
            i = j + 1;
            continue;
        }
        // AP or ap writes the whole designator, lowercased for ap; the pair is checked before runs
        // so its A is not copied as a literal.
        if ((c == QLatin1Char('A') && i + 1 < n && pattern[i + 1] == QLatin1Char('P')) ||
            (c == QLatin1Char('a') && i + 1 < n && pattern[i + 1] == QLatin1Char('p'))) {
            out += c == QLatin1Char('a') ? designator(t).toLower() : designator(t);
            i += 2;
            continue;
        }
        const int run = runLength(pattern, i, c);
        switch (c.unicode()) {
        case 'd':
            out += run == 1 ? QString::number(d.day())
                 : run == 2 ? pad2(d.day())
                            : dayName(d.dayOfWeek(), run == 3);
            break;
        case 'M':
            out += run == 1 ? QString::number(d.month())
                 : run == 2 ? pad2(d.month())
                            : monthName(d.month(), run == 3);
            break;
        // y gives the year modulo 100 unpadded, yy padded, three or more the year padded to four
        // digits.
        case 'y':
            out += run == 1 ? QString::number(d.year() % 100)
                 : run == 2 ? pad2(d.year() % 100)
                            : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'h': out += run == 1 ? QString::number(hour12(t)) : pad2(hour12(t)); break;
        case 'H': out += run == 1 ? QString::number(t.hour()) : pad2(t.hour()); break;
        case 'm': out += run == 1 ? QString::number(t.minute()) : pad2(t.minute()); break;
        case 's': out += run == 1 ? QString::number(t.second()) : pad2(t.second()); break;
        // t is the first character of the designator, tt or longer the whole designator.
        case 't': out += run == 1 ? designator(t).left(1) : designator(t); break;
        // Characters with no meaning, separators included, are copied as the whole run.
        default: out += QString(run, c); break;
        }
        i += run;
    }
    return out;
}

// Only the time is written for the zero date, only the date for midnight or no time, otherwise
// both with one space.
QString generalDate(const QDate &d, const QTime &t) {
    if (!d.isValid())
        return QString();
    if (d == ZeroDate())
        return formatRegional(d, t, settings().longTime);
    if (!t.isValid() || t == QTime(0, 0))
        return formatRegional(d, t, settings().shortDate);
    return formatRegional(d, t, settings().shortDate) + QLatin1Char(' ') + formatRegional(d, t, settings().longTime);
}

// The AM/PM tokens of Format's date patterns; returns the token's length at
// i (0 when there is none) and how it writes the designator.
enum class AmPmStyle { Upper, Lower, UpperLetter, LowerLetter, Regional };
// Tokens are tried longest first so AM/PM is not read as A/P. Case is ignored in the match and the
// first letter's case picks the output: "am/pm" gives Lower, "A/P" UpperLetter, and AMPM uses the
// regional designators.
int amPmToken(const QString &p, int i, AmPmStyle *style) {
    const QStringView rest = QStringView(p).mid(i);
    const bool upper = !rest.isEmpty() && rest[0].isUpper();
    if (rest.startsWith(u"AM/PM", Qt::CaseInsensitive)) {
        *style = upper ? AmPmStyle::Upper : AmPmStyle::Lower;
        return 5;
    }
    if (rest.startsWith(u"AMPM", Qt::CaseInsensitive)) {
        *style = AmPmStyle::Regional;
        return 4;
    }
    if (rest.startsWith(u"A/P", Qt::CaseInsensitive)) {
        *style = upper ? AmPmStyle::UpperLetter : AmPmStyle::LowerLetter;
        return 3;
    }
    return 0;
}

QString amPmText(const QTime &t, AmPmStyle style) {
    const bool am = t.hour() < 12;
    switch (style) {
    case AmPmStyle::Upper: return am ? QStringLiteral("AM") : QStringLiteral("PM");
    case AmPmStyle::Lower: return am ? QStringLiteral("am") : QStringLiteral("pm");
    case AmPmStyle::UpperLetter: return am ? QStringLiteral("A") : QStringLiteral("P");
    case AmPmStyle::LowerLetter: return am ? QStringLiteral("a") : QStringLiteral("p");
    case AmPmStyle::Regional: break;
    }
    // AMPM writes the regional designator unchanged.
    return designator(t);
}

// Whether a Format date pattern holds an AM/PM token (outside literals).
bool hasAmPm(const QString &p) {
    // Decides 12- or 24-hour display for the whole pattern before any output, so an AM/PM token
    // late in the pattern still turns hours earlier in it to the 12-hour clock.
    for (int i = 0; i < p.size(); ++i) {
        if (p[i] == QLatin1Char('"')) {
            // A quoted literal is skipped to its closing quote; with no closing quote the rest is
            // literal and holds no token.
            i = p.indexOf(QLatin1Char('"'), i + 1);
            if (i < 0)
                return false;
        } else if (p[i] == QLatin1Char('\\')) {
            // A backslash hides the next character.
            ++i;
        } else {
            AmPmStyle style;
            if (amPmToken(p, i, &style))
                return true;
        }
    }
    return false;
}

int weekOfYear(const QDate &d) {
    // jan1 is the weekday of the first day of the year, 0 for Sunday; weeks start on Sunday and
    // week 1 holds that first day. Example: with jan1 6 (Saturday), day of year 2, a Sunday, gives
    // (1 + 6) / 7 + 1 = 2.
    const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7; // 0 Sunday
    return (d.dayOfYear() - 1 + jan1) / 7 + 1;
}

QString formatDatePattern(const QDate &d, const QTime &t, const QString &pattern);

std::optional<QString> namedDateForm(const QDate &d, const QTime &t, const QString &pattern) {
    // Names are matched trimmed and in any case, and an empty pattern means General Date. The
    // medium and short forms use Format's own pattern language, so in hh:nn the n is minutes; any
    // other text gives nullopt and is read as a pattern.
    const QString name = pattern.trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("general date"))
        return generalDate(d, t);
    if (name == QLatin1String("long date"))
        return formatRegional(d, t, settings().longDate);
    if (name == QLatin1String("medium date"))
        return formatDatePattern(d, t, QStringLiteral("dd-mmm-yy"));
    if (name == QLatin1String("short date"))
        return formatRegional(d, t, settings().shortDate);
    if (name == QLatin1String("long time"))
        return formatRegional(d, t, settings().longTime);
    if (name == QLatin1String("medium time"))
        return formatDatePattern(d, t, QStringLiteral("hh:nn AMPM"));
    if (name == QLatin1String("short time"))
        return formatDatePattern(d, t, QStringLiteral("hh:nn"));
    return std::nullopt;
}

QString formatDatePattern(const QDate &d, const QTime &t, const QString &pattern) {
    // Hours are 12- or 24-hour for the whole pattern, fixed before the loop.
    const bool twelveHour = hasAmPm(pattern);
    const int hour = twelveHour ? hour12(t) : t.hour();
    QString out;
    bool afterHour = false; // the last placeholder was an hour: m means minutes
    const int n = pattern.size();
    int i = 0;
    while (i < n) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            int j = pattern.indexOf(QLatin1Char('"'), i + 1);
            if (j < 0)
                j = n;
            out += pattern.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < n)
                out += pattern[i + 1];
            i += 2;
            continue;
        }
        AmPmStyle style;
        // AM/PM tokens are checked before runs so their letters are not read as placeholders.
        if (const int len = amPmToken(pattern, i, &style)) {
            out += amPmText(t, style);
            i += len;
            continue;
        }
        const QChar lc = c.toLower();
        // Runs are counted regardless of case, so Dd counts as a run of two d.
        const int run = runLength(pattern, i, lc, Qt::CaseInsensitive);
        bool placeholder = true;
        switch (lc.unicode()) {
        // Slash and colon become the regional date and time separators; they are not placeholders,
        // so afterHour survives them and hh:mm still reads mm as minutes.
        case '/': out += QString(run, settings().dateSeparator); placeholder = false; break;
        case ':': out += QString(run, settings().timeSeparator); placeholder = false; break;
        // c writes the general date once for each c in the run.
        case 'c':
            for (int k = 0; k < run; ++k)
                out += generalDate(d, t);
            break;
        case 'd':
            // d to dddd as in formatRegional; ddddd is the regional short date and six or more the
            // long date.
            out += run == 1 ? QString::number(d.day())
                 : run == 2 ? pad2(d.day())
                 : run <= 4 ? dayName(d.dayOfWeek(), run == 3)
                 : run == 5 ? formatRegional(d, t, settings().shortDate)
                            : formatRegional(d, t, settings().longDate);
            break;
        // w is the weekday numbered 1 for Sunday to 7 for Saturday; ww and longer the week of the
        // year.
        case 'w': out += run == 1 ? QString::number(d.dayOfWeek() % 7 + 1) : QString::number(weekOfYear(d)); break;
        case 'm':
            // m or mm right after an hour placeholder is minutes; otherwise, and always for mmm
            // and longer, the month, so in mm/dd the mm is the month.
            if (run <= 2 && afterHour)
                out += run == 1 ? QString::number(t.minute()) : pad2(t.minute());
            else
                out += run == 1 ? QString::number(d.month())
                     : run == 2 ? pad2(d.month())
                                : monthName(d.month(), run == 3);
            break;
        // Quarter: month 5 gives (5 - 1) / 3 + 1 = 2; a run writes it once.
        case 'q': out += QString::number((d.month() - 1) / 3 + 1); break;
        case 'y':
            // A single y is the day of the year, yy the two-digit year and three or more the
            // four-digit year.
            out += run == 1 ? QString::number(d.dayOfYear())
                 : run == 2 ? pad2(d.year() % 100)
                            : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'h': out += run == 1 ? QString::number(hour) : pad2(hour); break;
        case 'n': out += run == 1 ? QString::number(t.minute()) : pad2(t.minute()); break;
        case 's': out += run == 1 ? QString::number(t.second()) : pad2(t.second()); break;
        case 't':
            // Only ttttt, the regional long time, is a placeholder; shorter or longer t runs are
            // copied.
            if (run == 5)
                out += formatRegional(d, t, settings().longTime);
            else
                out += QString(run, c);
            placeholder = run == 5;
            break;
        default: out += QString(run, c); placeholder = false; break;
        }
        // Every placeholder updates afterHour: h sets it and any other clears it, so in h:s:m the
        // m is the month.
        if (placeholder)
            afterHour = lc == QLatin1Char('h');
        i += run;
    }
    return out;
}

QString formatDate(const QDate &d, const QTime &t, const QString &pattern) {
    // An invalid date gives empty text; an invalid time is taken as midnight, so a bare date shows
    // its hours as zero.
    if (!d.isValid())
        return QString();
    const QTime time = t.isValid() ? t : QTime(0, 0);
    if (auto named = namedDateForm(d, time, pattern))
        return *named;
    return formatDatePattern(d, time, pattern);
}

// ---- numbers ---------------------------------------------------------------

// A magnitude as decimal digits: mantissa digits d0 d1 ... and the decimal
// exponent of d0. A double gives its 15 significant digits, a Currency all of
// its own.
struct Significant {
    // The mantissa without a point; exponent is the power of ten of its first digit.
    std::string digits;
    int exponent = 0;
};

Significant significant(double magnitude) {
    char buf[64];
    // %.14e prints one digit, the point and 14 more, so buf[0] and the 14 after the point are 15
    // significant digits. Example: 1234.5 prints 1.23450000000000e+03, giving digits
    // 123450000000000 and exponent 3. magnitude must not be negative, or buf[0] would be the sign.
    std::snprintf(buf, sizeof buf, "%.14e", magnitude);
    Significant s;
    s.digits += buf[0];
    s.digits.append(buf + 2, 14);
    s.exponent = std::atoi(std::strchr(buf, 'e') + 1);
    return s;
}

Significant significant(Currency magnitude) {
    // The unsigned magnitude, so that the smallest value has one too.
    const quint64 units = magnitude.units < 0 ? 0 - quint64(magnitude.units) : quint64(magnitude.units);
    Significant s;
    s.digits = std::to_string(units);
    // Example: 12345 units, that is 1.2345, give digits 12345 and exponent 5 - 1 - 4 = 0.
    s.exponent = int(s.digits.size()) - 1 - 4; // four of the digits are decimals
    return s;
}

// What a number section renders: a double, scaled by the section's percent
// signs and thousands commas before its digits are taken, or exact digits,
// whose exponent moves instead.
struct Magnitude {
    double value = 0;
    std::optional<Significant> exact;

    Significant scaled(int percent, int scale) const {
        // A double is scaled before its 15 digits are taken; exact digits only move their
        // exponent, +2 per percent and -3 per scale, so no digit is lost.
        if (!exact) return significant(value * std::pow(100.0, percent) / std::pow(1000.0, scale));
        Significant s = *exact;
        s.exponent += 2 * percent - 3 * scale;
        return s;
    }
};

// Increments a string of decimal digits; returns true on a carry out of it.
bool incrementDigits(std::string &digits) {
    // Adds one from the last digit: 129 becomes 130 and returns false, 99 becomes 00 and returns
    // true; an empty string returns true at once.
    for (int k = int(digits.size()) - 1; k >= 0; --k) {
        if (digits[k] == '9') {
            digits[k] = '0';
        } else {
            ++digits[k];
            return false;
        }
    }
    return true;
}

// A magnitude rounded to `decimals` decimals, halves away from zero: the
// integer digits (no leading zeros, "" for 0) and exactly `decimals` digits.
struct Rounded {
    std::string whole;
    std::string fraction;
};

Rounded roundMagnitude(const Significant &s, int decimals) {
    Rounded r;
    const int e = s.exponent;
    // The digits are split at the exponent: the whole part is padded with zeros when the exponent
    // lies beyond the digits, the fraction gets leading zeros when it is negative. Example: digits
    // 12345, exponent 0, 2 decimals: whole 1, fraction 2345, cut to 23 since the next digit, 4, is
    // below 5.
    if (e >= 0) {
        if (e + 1 >= int(s.digits.size())) {
            r.whole = s.digits + std::string(e + 1 - s.digits.size(), '0');
        } else {
            r.whole = s.digits.substr(0, e + 1);
            r.fraction = s.digits.substr(e + 1);
        }
    } else {
        r.fraction = std::string(-e - 1, '0') + s.digits;
    }
    if (int(r.fraction.size()) > decimals) {
        const bool up = r.fraction[decimals] >= '5';
        r.fraction.resize(decimals);
        // A carry passes from the fraction into the whole and out of it as a new leading 1.
        // Example: digits 999, exponent 0, 1 decimal: fraction 99 rounds to 0 with a carry, whole
        // 9 turns 0 with a carry, giving whole 10 and fraction 0. An empty whole carries at once,
        // so 0.96 to 1 decimal gives whole 1.
        if (up && incrementDigits(r.fraction) && incrementDigits(r.whole))
            r.whole.insert(r.whole.begin(), '1');
    }
    // Fewer digits than decimals are padded with zeros on the right.
    r.fraction.resize(decimals, '0');
    const auto first = r.whole.find_first_not_of('0');
    // Leading zeros are stripped, so a zero whole part becomes empty.
    r.whole = first == std::string::npos ? std::string() : r.whole.substr(first);
    return r;
}

QString generalNumber(double value, QChar decimalSymbol) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    // Up to 15 significant digits with trailing zeros dropped, so 0.1 + 0.2 prints 0.3.
    Significant s = significant(std::fabs(value));
    while (s.digits.size() > 1 && s.digits.back() == '0')
        s.digits.pop_back();
    QString out = value < 0 ? QStringLiteral("-") : QString();
    const int e = s.exponent;
    // Exponents of 15 or more, or below -5, use E notation with a sign and at least two exponent
    // digits: 1e-6 gives 1E-06 and 1.5e20 gives 1.5E+20.
    if (e >= 15 || e < -5) {
        out += QLatin1Char(s.digits[0]);
        if (s.digits.size() > 1)
            out += decimalSymbol + QString::fromLatin1(s.digits.substr(1));
        out += QStringLiteral("E") + QLatin1Char(e < 0 ? '-' : '+') + pad2(std::abs(e));
        return out;
    }
    std::string whole, fraction;
    // Otherwise the whole part is padded with zeros up to the exponent, and values below 1 start
    // with 0: 0.00123 has exponent -3, whole 0 and fraction 00123.
    if (e >= 0) {
        whole = s.digits.substr(0, std::min<size_t>(e + 1, s.digits.size()));
        whole.resize(e + 1, '0');
        if (int(s.digits.size()) > e + 1)
            fraction = s.digits.substr(e + 1);
    } else {
        whole = "0";
        fraction = std::string(-e - 1, '0') + s.digits;
    }
    out += QString::fromLatin1(whole);
    if (!fraction.empty())
        out += decimalSymbol + QString::fromLatin1(fraction);
    return out;
}

// One section of a number pattern, read into placeholders and literals.
struct NumberSection {
    // Zero is the 0 placeholder, which always writes a digit, Hash the # one, which writes only a
    // needed one; Point is the first period; Literal is text written as it is.
    enum Kind { Zero, Hash, Point, Literal };
    struct Item {
        Kind kind;
        QString text;
    };
    std::vector<Item> items;
    // Set by a comma with digit placeholders on both sides before the point; the regional group
    // symbol then goes between every three integer digits.
    bool grouping = false;
    int scale = 0;   // each comma right of the integer digits divides by 1000
    int percent = 0; // each % multiplies by 100
};

bool isDigitPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

NumberSection parseNumberSection(const QString &p) {
    NumberSection sec;
    struct Raw {
        QChar c;
        QString literal;
        bool isLiteral;
    };
    std::vector<Raw> raw;
    // A first pass turns quoted text and backslash escapes into literals, so their characters
    // never act as placeholders; an unclosed quote takes the rest of the section.
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('"')) {
            int j = p.indexOf(QLatin1Char('"'), i + 1);
            if (j < 0)
                j = p.size();
            raw.push_back({QChar(), p.mid(i + 1, j - i - 1), true});
            i = j;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < p.size())
                raw.push_back({QChar(), QString(p[i + 1]), true});
            ++i;
        } else {
            raw.push_back({c, QString(), false});
        }
    }
    bool seenPoint = false;
    for (size_t k = 0; k < raw.size(); ++k) {
        const Raw &r = raw[k];
        if (r.isLiteral) {
            sec.items.push_back({NumberSection::Literal, r.literal});
            continue;
        }
        const QChar c = r.c;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            sec.items.push_back({c == QLatin1Char('0') ? NumberSection::Zero : NumberSection::Hash, QString()});
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            sec.items.push_back({NumberSection::Point, QString()});
        } else if (c == QLatin1Char(',')) {
            // Commas after the point are dropped.
            if (seenPoint)
                continue;
            bool before = false, after = false;
            for (size_t j = 0; j < k; ++j)
                before = before || (!raw[j].isLiteral && isDigitPlaceholder(raw[j].c));
            for (size_t j = k + 1; j < raw.size() && !(!raw[j].isLiteral && raw[j].c == QLatin1Char('.')); ++j)
                after = after || (!raw[j].isLiteral && isDigitPlaceholder(raw[j].c));
            // A comma among digit placeholders turns on grouping, one after the last placeholder
            // before the point scales by 1000, one with no placeholder before it is a literal.
            // Example: #,##0,, gets grouping and scale 2, so 1234567 shows as 1.
            if (before && after)
                sec.grouping = true;
            else if (before)
                ++sec.scale;
            else
                sec.items.push_back({NumberSection::Literal, QStringLiteral(",")});
        } else {
            // A percent sign both multiplies by 100 and is written where it stands.
            if (c == QLatin1Char('%'))
                ++sec.percent;
            sec.items.push_back({NumberSection::Literal, QString(c)});
        }
    }
    return sec;
}

// Renders a magnitude with one section; `minus` puts "-" before a result
// that is not all zeros.
QString renderNumber(const NumberSection &sec, const Magnitude &magnitude, bool minus) {
    // intPlaces counts integer placeholders and minInt those from the first 0 on; maxDec counts
    // decimal placeholders and minDec reaches the last 0 among them. Example: #,##0.0# gives
    // intPlaces 4, minInt 1, maxDec 2, minDec 1.
    int intPlaces = 0, minInt = 0, maxDec = 0, minDec = 0;
    bool seenPoint = false, seenZero = false, anyPlace = false;
    for (const auto &item : sec.items) {
        if (item.kind == NumberSection::Point) {
            seenPoint = true;
        } else if (item.kind == NumberSection::Zero || item.kind == NumberSection::Hash) {
            anyPlace = true;
            if (seenPoint) {
                ++maxDec;
                if (item.kind == NumberSection::Zero)
                    minDec = maxDec;
            } else {
                ++intPlaces;
                seenZero = seenZero || item.kind == NumberSection::Zero;
                if (seenZero)
                    ++minInt;
            }
        }
    }
    // Whether anything nonzero is left is decided after rounding to maxDec, so a negative that
    // rounds to zero gets no minus sign: -0.001 with 0.00 gives 0.00.
    Rounded r = roundMagnitude(magnitude.scaled(sec.percent, sec.scale), maxDec);
    const bool nonZero = r.whole.find_first_not_of('0') != std::string::npos ||
                         r.fraction.find_first_not_of('0') != std::string::npos;
    // Trailing zeros are dropped down to minDec and the whole part padded to minInt, which makes #
    // optional and 0 forced: 0.5 with #.## gives .5, with 0.00 gives 0.50.
    while (int(r.fraction.size()) > minDec && r.fraction.back() == '0')
        r.fraction.pop_back();
    if (int(r.whole.size()) < minInt)
        r.whole.insert(0, minInt - r.whole.size(), '0');

    const RegionalSettings &rs = settings();
    const int width = int(r.whole.size());
    // fromRight counts from the units digit; the group symbol follows each digit whose index is a
    // positive multiple of 3, so 1234567 becomes 1,234,567.
    auto wholeDigit = [&](int fromRight) {
        QString s(QLatin1Char(r.whole[width - 1 - fromRight]));
        if (sec.grouping && fromRight > 0 && fromRight % 3 == 0)
            s += rs.groupSymbol;
        return s;
    };
    auto allWhole = [&] {
        QString s;
        for (int k = width - 1; k >= 0; --k)
            s += wholeDigit(k);
        return s;
    };

    // The minus comes first, before any literal, and only when the section writes digits.
    QString out = minus && nonZero && anyPlace ? QStringLiteral("-") : QString();
    int intIndex = 0, decIndex = 0;
    seenPoint = false;
    for (const auto &item : sec.items) {
        switch (item.kind) {
        case NumberSection::Literal: out += item.text; break;
        case NumberSection::Point:
            // With no integer placeholders the whole part, if any, is written right before the
            // point: 12.5 with .00 gives 12.50 and 0.5 gives .50.
            if (intPlaces == 0)
                out += allWhole();
            seenPoint = true;
            out += rs.decimalSymbol;
            break;
        case NumberSection::Zero:
        case NumberSection::Hash:
            if (seenPoint) {
                // Decimal placeholders past the trimmed fraction write nothing.
                if (decIndex < int(r.fraction.size()))
                    out += QLatin1Char(r.fraction[decIndex]);
                ++decIndex;
            } else {
                // Placeholder intIndex stands for the digit intPlaces-1-intIndex
                // from the right; the leftmost one also takes every digit beyond.
                const int pos = intPlaces - 1 - intIndex;
                const int from = intIndex == 0 ? width - 1 : pos;
                // Example: 12345 with 00 writes 1234 for the first placeholder and 5 for the
                // second; positions beyond the digits, as for 5 with ###, are skipped.
                for (int k = from; k >= pos; --k)
                    if (k < width)
                        out += wholeDigit(k);
                ++intIndex;
            }
            break;
        }
    }
    if (intPlaces == 0 && !seenPoint && anyPlace)
        out += allWhole();
    return out;
}

// Splits a pattern at the ";" that are not in literals.
QStringList splitSections(const QString &pattern) {
    QStringList sections;
    QString current;
    // Quotes and escapes stay in the section text for parseNumberSection to read; only the split
    // ignores a ; inside them. There is always at least one section, empty for an empty pattern.
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            int j = pattern.indexOf(QLatin1Char('"'), i + 1);
            if (j < 0)
                j = pattern.size() - 1;
            current += pattern.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            current += pattern.mid(i, 2);
            ++i;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// The number pattern a named form stands for.
std::optional<QString> namedNumberPattern(const QString &name) {
    if (name == QLatin1String("fixed"))
        return QStringLiteral("0.00");
    if (name == QLatin1String("standard"))
        return QStringLiteral("#,##0.00");
    if (name == QLatin1String("percent"))
        return QStringLiteral("0.00%");
    if (name == QLatin1String("currency")) {
        // The currency symbol is quoted so none of its characters act as placeholders; negatives
        // use the second section, in parentheses without a minus.
        const QString symbol = QLatin1Char('"') + settings().currencySymbol + QLatin1Char('"');
        return symbol + QStringLiteral("#,##0.00;(") + symbol + QStringLiteral("#,##0.00)");
    }
    return std::nullopt;
}

std::optional<QString> namedNumberForm(double value, const QString &pattern) {
    const QString name = pattern.trimmed().toLower();
    // General Number is CStr's text; Yes/No, True/False and On/Off give the first word for any
    // nonzero value.
    if (name == QLatin1String("general number"))
        return CStr(value);
    if (const auto numberPattern = namedNumberPattern(name))
        return Format(value, *numberPattern);
    if (name == QLatin1String("yes/no"))
        return value != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    if (name == QLatin1String("true/false"))
        return value != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (name == QLatin1String("on/off"))
        return value != 0 ? QStringLiteral("On") : QStringLiteral("Off");
    return std::nullopt;
}

// A number pattern's sections applied to a magnitude of the given sign.
QString formatSections(const QString &pattern, const Magnitude &magnitude, int sign) {
    const QStringList sections = splitSections(pattern);
    // A negative uses the second section and a zero the third when they exist and are not empty;
    // those get the magnitude without a minus, so 0;(0) shows -5 as (5). Otherwise the first
    // section serves and writes the minus itself.
    if (sign < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return renderNumber(parseNumberSection(sections[1]), magnitude, false);
    if (sign == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return renderNumber(parseNumberSection(sections[2]), magnitude, false);
    return renderNumber(parseNumberSection(sections[0]), magnitude, sign < 0);
}

// ---- text to number --------------------------------------------------------

int digitValue(QChar c) {
    const char16_t u = c.unicode();
    // Hex digit values in either case and -1 for anything else; radixNumber rejects digits not
    // below its radix.
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// "&H..." / "&O..." / "&..." (octal): the digits read from i on; *end gets
// the index after the last digit. 16-bit values come out signed, then 32-bit.
std::optional<double> radixNumber(const QString &s, int i, int *end) {
    int radix = 8;
    // After &, H picks hexadecimal and O or no letter octal; reading stops at the first character
    // that is no digit of the radix, so 8 ends an octal number.
    if (i < s.size() && (s[i] == QLatin1Char('H') || s[i] == QLatin1Char('h'))) {
        radix = 16;
        ++i;
    } else if (i < s.size() && (s[i] == QLatin1Char('O') || s[i] == QLatin1Char('o'))) {
        ++i;
    }
    unsigned long long u = 0;
    int digits = 0;
    for (; i < s.size(); ++i) {
        const int d = digitValue(s[i]);
        if (d < 0 || d >= radix)
            break;
        u = u * radix + d;
        ++digits;
        // More than 32 bits raises Overflow while still reading.
        if (u > 0xFFFFFFFFull)
            Raise(errOverflow);
    }
    *end = i;
    if (digits == 0)
        return std::nullopt;
    // Values that fit 16 bits are read as signed 16-bit, larger ones as signed 32-bit: &HFFFF is
    // -1, &H8000 is -32768, &H10000 is 65536 and &HFFFFFFFF is -1.
    if (u <= 0xFFFF)
        return double(static_cast<short>(static_cast<unsigned short>(u)));
    return double(static_cast<int>(static_cast<unsigned int>(u)));
}

// Reads digits with one decimal symbol (written as ".") and, before it and
// after a first digit, group symbols (skipped; a null group symbol allows
// none) onto `number`; counts the digits and returns the index after them.
int readMantissa(const QString &s, int i, QChar decimal, QChar group, std::string *number, int *digits) {
    bool point = false;
    // Example with decimal . and group ,: 1,234.5 appends 1234.5 and counts 5 digits; a leading
    // group symbol stops at once, and a second decimal symbol ends the number.
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            *number += char(c.unicode());
            ++*digits;
        } else if (c == decimal && !point) {
            *number += '.';
            point = true;
        } else if (!group.isNull() && c == group && !point && *digits > 0) {
            continue;
        } else {
            break;
        }
    }
    return i;
}

bool isExponentLetter(QChar c) {
    return c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d') || c == QLatin1Char('D');
}

// Reads the exponent whose letter stands at i (a sign, then digits) onto
// `number`; returns the index after it, or -1 (and leaves `number`) when no
// digit follows.
int readExponent(const QString &s, int i, std::string *number) {
    const int n = s.size();
    // E and D letters both become e, the letter strtod reads.
    int j = i + 1;
    std::string exponent = "e";
    if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
        exponent += char(s[j++].unicode());
    const int firstDigit = j;
    while (j < n && s[j] >= QLatin1Char('0') && s[j] <= QLatin1Char('9'))
        exponent += char(s[j++].unicode());
    if (j == firstDigit)
        return -1;
    *number += exponent;
    return j;
}

double toDouble(const std::string &text) {
    // strtod gives infinity for a value beyond double, such as 1e400, which raises Overflow.
    const double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v))
        Raise(errOverflow);
    return v;
}

// The characters Val ignores anywhere in its text.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// The regional text-to-number conversion; nullopt when the text is no number.
std::optional<double> parseRegional(const QString &text) {
    const QString s = text.trimmed();
    // The trimmed text must be a number as a whole; the & radix form must also use every
    // character.
    if (s.isEmpty())
        return std::nullopt;
    const RegionalSettings &rs = settings();
    if (s[0] == QLatin1Char('&')) {
        int end = 0;
        const auto v = radixNumber(s, 1, &end);
        return v && end == s.size() ? v : std::nullopt;
    }
    const int n = s.size();
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && s[i].isSpace())
            ++i;
    };
    auto skipCurrency = [&] {
        if (!rs.currencySymbol.isEmpty() && QStringView(s).mid(i).startsWith(rs.currencySymbol)) {
            i += rs.currencySymbol.size();
            skipBlanks();
        }
    };
    auto takeSign = [&](int *sign) {
        if (*sign == 0 && i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
            *sign = s[i] == QLatin1Char('-') ? -1 : 1;
            ++i;
            skipBlanks();
        }
    };
    int sign = 0;
    // A text in parentheses is negative and may carry no sign of its own: with a comma group
    // symbol, (1,234.50) gives -1234.5.
    const bool parens = s[0] == QLatin1Char('(');
    if (parens) {
        ++i;
        skipBlanks();
    }
    // The currency symbol may stand before or after a leading sign and after the number.
    skipCurrency();
    takeSign(&sign);
    skipCurrency();

    std::string number;
    int digits = 0;
    i = readMantissa(s, i, rs.decimalSymbol, rs.groupSymbol, &number, &digits);
    if (digits == 0)
        return std::nullopt;
    if (i < n && isExponentLetter(s[i])) {
        i = readExponent(s, i, &number);
        if (i < 0)
            return std::nullopt;
    }
    skipBlanks();
    skipCurrency();
    // A sign may also follow the number, so 5- gives -5; takeSign accepts only one sign, so in -5-
    // the trailing sign is left over and the text fails.
    takeSign(&sign);
    if (parens) {
        if (sign != 0 || i >= n || s[i] != QLatin1Char(')'))
            return std::nullopt;
        ++i;
        sign = -1;
    }
    skipBlanks();
    if (i != n)
        return std::nullopt;
    // An exponent too large gives infinity here; CDbl raises Overflow for it while IsNumeric still
    // accepts the text.
    const double v = std::strtod(number.c_str(), nullptr);
    return sign < 0 ? -v : v;
}

// ---- text to date ----------------------------------------------------------

int twoDigitYear(int yy) { return yy < 30 ? 2000 + yy : 1900 + yy; }

// The month a word names (a full name or a prefix of at least three
// letters), 0 when none.
int monthOfWord(const QString &word) {
    // Words shorter than three letters match nothing, so Ma is no month; Mar gives 3, a full name
    // its month, and text longer than the name matches none.
    if (word.size() < 3)
        return 0;
    for (int m = 1; m <= 12; ++m)
        if (monthName(m, false).startsWith(word, Qt::CaseInsensitive))
            return m;
    return 0;
}

bool isDayWord(const QString &word) {
    if (word.size() < 3)
        return false;
    // d runs 1 to 7, which dayName maps onto all seven names.
    for (int d = 1; d <= 7; ++d)
        if (dayName(d, false).startsWith(word, Qt::CaseInsensitive))
            return true;
    return false;
}

// The order of day, month and year in the short date form: "MDY" and so on.
QString shortDateOrder() {
    QString order;
    // Takes the first D, M and Y in the short date pattern, in any case: dd.MM.yyyy gives DMY. A
    // pattern lacking one of them falls back to MDY.
    for (const QChar c : settings().shortDate) {
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("MDY");
}

std::optional<QTime> takeTime(QString &s) {
    // The clock form is one or two digits, a colon, one or two digits, optional seconds and an
    // optional A or P marker with an optional M; the second form is an hour with a marker, as in 5
    // pm. The colon form is tried first.
    static const QRegularExpression clock(
        QStringLiteral("(\\d{1,2})\\s*:\\s*(\\d{1,2})(?:\\s*:\\s*(\\d{1,2}))?(?:\\s*([AaPp])[Mm]?\\b)?"));
    static const QRegularExpression hourOnly(QStringLiteral("\\b(\\d{1,2})\\s*([AaPp])[Mm]?\\b"));
    QRegularExpressionMatch m = clock.match(s);
    const bool hourOnlyForm = !m.hasMatch();
    if (hourOnlyForm)
        m = hourOnly.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    int h = m.captured(1).toInt();
    const int min = hourOnlyForm ? 0 : m.captured(2).toInt();
    const int sec = hourOnlyForm ? 0 : m.captured(3).toInt();
    const QString marker = hourOnlyForm ? m.captured(2) : m.captured(4);
    if (!marker.isEmpty()) {
        // With a marker the hour must be 1 to 12; 12 AM becomes 0, 12 PM stays 12 and 5 PM becomes
        // 17.
        if (h < 1 || h > 12)
            return QTime(); // invalid
        const bool pm = marker.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0;
        h = h % 12 + (pm ? 12 : 0);
    }
    // The time's text is cut out so the rest is read as a date.
    s.remove(m.capturedStart(0), m.capturedLength(0));
    // Out-of-range hours, minutes or seconds give an invalid QTime, which parseDate rejects.
    return QTime(h, min, sec);
}

// strict: a date in numbers is read in the short date form's order only
// (month and day are never swapped).
std::optional<QDateTime> parseDate(const QString &text, bool strict = false) {
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const auto time = takeTime(s);
    if (time && !time->isValid())
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[\\s/\\-.,]+"));
    // The rest is split at blanks, slashes, dashes, periods and commas.
    QStringList parts = s.split(separators, Qt::SkipEmptyParts);
    QDate date;
    if (parts.isEmpty()) {
        if (!time)
            return std::nullopt;
        // Text holding only a time is dated to the zero date.
        date = ZeroDate();
    } else {
        QStringList numbers;
        int month = 0;
        for (const QString &p : parts) {
            bool isNumber = false;
            p.toInt(&isNumber);
            // A part must start with a digit to count as a number, so a signed number is refused;
            // one month word is taken, weekday words are ignored and any other word rejects the
            // text.
            if (isNumber && p[0].isDigit()) {
                numbers << p;
            } else if (const int m = monthOfWord(p); m && !month) {
                month = m;
            } else if (!isDayWord(p)) {
                return std::nullopt;
            }
        }
        int y = -1, m = 0, d = 0;
        auto yearOf = [](const QString &t) { return t.size() <= 2 ? twoDigitYear(t.toInt()) : t.toInt(); };
        if (month) {
            m = month;
            if (numbers.size() == 1) {
                d = numbers[0].toInt();
            } else if (numbers.size() == 2) {
                // With a month word and two numbers, the first is the year when it has more than
                // two digits or exceeds 31; otherwise the second is.
                const bool firstIsYear = numbers[0].size() > 2 || numbers[0].toInt() > 31;
                d = numbers[firstIsYear ? 1 : 0].toInt();
                y = yearOf(numbers[firstIsYear ? 0 : 1]);
            } else {
                return std::nullopt;
            }
        } else if (numbers.size() == 3) {
            // Three numbers whose first has more than two digits are year, month, day; otherwise
            // they follow the short date order.
            if (numbers[0].size() > 2) {
                y = yearOf(numbers[0]);
                m = numbers[1].toInt();
                d = numbers[2].toInt();
            } else {
                const QString order = shortDateOrder();
                for (int k = 0; k < 3; ++k) {
                    const QChar role = order[k];
                    if (role == QLatin1Char('Y'))
                        y = yearOf(numbers[k]);
                    else if (role == QLatin1Char('M'))
                        m = numbers[k].toInt();
                    else
                        d = numbers[k].toInt();
                }
            }
        } else if (numbers.size() == 2) {
            // Two numbers follow the short date order with the year left out.
            const QString order = shortDateOrder().remove(QLatin1Char('Y'));
            m = numbers[order.indexOf(QLatin1Char('M'))].toInt();
            d = numbers[order.indexOf(QLatin1Char('D'))].toInt();
        } else {
            return std::nullopt;
        }
        // Outside strict mode a month above 12 with a day of 12 or less is read the other way
        // round: numbers 13 and 5 become month 5, day 13.
        if (!month && m > 12 && d <= 12 && !strict)
            std::swap(m, d);
        // A missing year is the current one.
        if (y < 0)
            y = Today().year();
        date = QDate(y, m, d);
        // Two-digit years were already moved by twoDigitYear, so this refuses years such as a
        // three-digit 099, read as 99.
        if (!date.isValid() || y < 100)
            return std::nullopt;
    }
    return QDateTime(date, time ? *time : QTime(0, 0));
}

} // namespace

const RegionalSettings &Regional() { return settings(); }
void SetRegional(const RegionalSettings &s) { settings() = s; }
void ResetRegional() { settings() = RegionalSettings(); }

// Times alone are formatted against this date, and generalDate prints only the time for it.
QDate ZeroDate() { return QDate(1899, 12, 30); }

QString FormatShortDate(const QDate &date) {
    return date.isValid() ? formatRegional(date, QTime(0, 0), settings().shortDate) : QString();
}
QString FormatLongDate(const QDate &date) {
    return date.isValid() ? formatRegional(date, QTime(0, 0), settings().longDate) : QString();
}
QString FormatLongTime(const QTime &time) {
    return time.isValid() ? formatRegional(ZeroDate(), time, settings().longTime) : QString();
}
QString FormatGeneralDate(const QDateTime &moment) { return generalDate(moment.date(), moment.time()); }

QString Format(double value, const QString &pattern) {
    // Infinity and NaN give Qt's text and an empty or blank pattern CStr's text; named forms come
    // next, and any other pattern is read in sections on the magnitude, with the sign passed
    // separately.
    if (!std::isfinite(value))
        return QString::number(value);
    if (pattern.trimmed().isEmpty())
        return CStr(value);
    if (auto named = namedNumberForm(value, pattern))
        return *named;
    return formatSections(pattern, Magnitude{std::fabs(value), std::nullopt}, value < 0 ? -1 : value > 0 ? 1 : 0);
}

QString Format(Currency value, const QString &pattern) {
    const QString name = pattern.trimmed().toLower();
    // Currency keeps its exact digits: General Number uses its own text with the regional decimal
    // symbol, and named number patterns are formatted as Currency again, not through a double.
    // Only Yes/No and the like use the double value.
    if (name.isEmpty() || name == QLatin1String("general number")) {
        QString text = value.toString();
        return text.replace(QLatin1Char('.'), settings().decimalSymbol);
    }
    if (const auto numberPattern = namedNumberPattern(name))
        return Format(value, *numberPattern);
    if (auto named = namedNumberForm(value.toDouble(), pattern)) // Yes/No and the like
        return *named;
    return formatSections(pattern, Magnitude{0, significant(value)}, value.units < 0 ? -1 : value.units > 0 ? 1 : 0);
}

QString Format(const QDateTime &moment, const QString &pattern) {
    return formatDate(moment.date(), moment.time(), pattern);
}
QString Format(const QDate &date, const QString &pattern) { return formatDate(date, QTime(0, 0), pattern); }
QString Format(const QTime &time, const QString &pattern) {
    return time.isValid() ? formatDate(ZeroDate(), time, pattern) : QString();
}

QString Format(const QVariant &value, const QString &pattern) {
    // A null value formats as empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<Currency>())
        return Format(value.value<Currency>(), pattern);
    switch (value.typeId()) {
    case QMetaType::QDate: return Format(value.toDate(), pattern);
    case QMetaType::QTime: return Format(value.toTime(), pattern);
    case QMetaType::QDateTime: return Format(value.toDateTime(), pattern);
    case QMetaType::Bool:
        if (pattern.isEmpty())
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // Booleans format as -1 or 0 once a pattern is given, so Yes/No shows True as Yes.
        return Format(value.toBool() ? -1.0 : 0.0, pattern);
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString();
        if (pattern.isEmpty())
            return text;
        // Text that reads as a regional number is formatted as that number, else text that reads
        // as a date as that date; other text is returned unchanged.
        if (const auto number = parseRegional(text))
            return Format(*number, pattern);
        if (const auto moment = parseDate(text))
            return Format(*moment, pattern);
        return text;
    }
    default: break;
    }
    // Other types are formatted as numbers when QVariant converts them, else shown as their text.
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? Format(number, pattern) : value.toString();
}

double Val(const QString &text) {
    // Removes every blank first, so 1 2 3 reads 123, then reads a sign, digits with a . point and
    // no groups, and an exponent, stopping at the first other character: 12abc gives 12. Text with
    // no digits gives 0, and a result beyond double raises Overflow.
    QString s;
    for (const QChar c : text)
        if (!isBlank(c))
            s += c;
    if (s.startsWith(QLatin1Char('&'))) {
        int end = 0;
        // Text after & with no digit gives 0; too many digits still raise Overflow.
        return radixNumber(s, 1, &end).value_or(0);
    }
    std::string number;
    int i = 0, digits = 0;
    const int n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        number += char(s[i++].unicode());
    i = readMantissa(s, i, QLatin1Char('.'), QChar(), &number, &digits);
    if (digits == 0)
        return 0;
    if (i < n && isExponentLetter(s[i]))
        readExponent(s, i, &number); // an exponent without digits ends the number
    return toDouble(number);
}

// True exactly when parseRegional reads the whole text.
bool IsNumeric(const QString &text) { return parseRegional(text).has_value(); }

double CDbl(const QString &text) {
    // Text that is no regional number raises Type mismatch (13); one that reads as infinity raises
    // Overflow (6).
    const auto v = parseRegional(text);
    if (!v)
        Raise(errTypeMismatch);
    if (!std::isfinite(*v))
        Raise(errOverflow);
    return *v;
}

double RoundHalfEven(double value) {
    // Rounds to the nearest integer and halves to the even one: 2.5 gives 2, 3.5 gives 4, and -2.5
    // gives -2 since floor is -3 and fmod(-3, 2) is -1.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

namespace {
// The value rounded halves to even; 6 (Overflow) outside [low, high].
double roundedWithin(double value, double low, double high) {
    const double r = RoundHalfEven(value);
    // Written as a negated test so that NaN, for which every comparison is false, also raises
    // Overflow.
    if (!(r >= low && r <= high))
        Raise(errOverflow);
    return r;
}
} // namespace

long long RoundHalfEvenLL(double value) {
    // The largest double below 2^63.
    return static_cast<long long>(roundedWithin(value, -9223372036854775808.0, 9223372036854774784.0));
}

// Halves round to even before the 32-bit range check: 2147483647.5 rounds to 2147483648 and
// overflows.
long CLng(double value) { return static_cast<long>(roundedWithin(value, -2147483648.0, 2147483647.0)); }
long CLng(const QString &text) { return CLng(CDbl(text)); }

// The same for 16 bits: 32766.5 gives 32766, while 32767.5 rounds to 32768 and overflows.
short CInt(double value) { return static_cast<short>(roundedWithin(value, -32768.0, 32767.0)); }
short CInt(const QString &text) { return CInt(CDbl(text)); }

// CStr uses the regional decimal symbol; PlainNumber always writes a period.
QString CStr(double value) { return generalNumber(value, settings().decimalSymbol); }
QString PlainNumber(double value) { return generalNumber(value, QLatin1Char('.')); }

bool IsDate(const QString &text) { return parseDate(text).has_value(); }

QDateTime CDate(const QString &text) {
    const auto moment = parseDate(text);
    if (!moment)
        Raise(errTypeMismatch);
    return *moment;
}

std::optional<QDate> ShortDateValue(const QString &text) {
    // Read strictly, so numeric day and month are never swapped; a time other than midnight, or
    // text that is only a time and so lands on the zero date, gives nullopt.
    const auto moment = parseDate(text, true);
    if (!moment || moment->time() != QTime(0, 0) || moment->date() == ZeroDate())
        return std::nullopt;
    return moment->date();
}

QString DurationText(long seconds, bool twoDigits) {
    // Hours are not wrapped at 24. Example: 3725 seconds give 1, 2 and 5, written 1:2'5" or, with
    // twoDigits, 01:02'05".
    const long hours = seconds / 3600;
    const long minutes = seconds % 3600 / 60;
    const long secs = seconds % 60;
    auto part = [twoDigits](long n) { return twoDigits ? pad2(n) : QString::number(n); };
    return part(hours) + QLatin1Char(':') + part(minutes) + QLatin1Char('\'') + part(secs) + QLatin1Char('"');
}

QStringList WidestFigures(const Figure &figure) {
    // Lists the texts a field of the figure's kind can show at its widest, for the caller to
    // measure.
    QStringList texts;
    switch (figure.kind) {
    case Figure::None: break;
    case Figure::ShortDate:
        for (int month = 1; month <= 12; ++month)
            for (int day = 22; day <= 28; ++day) texts << FormatShortDate(QDate(2000, month, day));
        break;
    case Figure::LongTime:
        // Minutes and seconds of 58 are two digits in every hour, and the hours cover one- and
        // two-digit hours and both designators.
        for (int hour = 0; hour < 24; ++hour) texts << FormatLongTime(QTime(hour, 58, 58));
        break;
    case Figure::DateTime: {
        // Each date beside the longest time and each time beside the
        // longest date: the widest pair is among them.
        const QStringList dates = WidestFigures(Figure::Date()), times = WidestFigures(Figure::Time());
        auto longest = [](const QStringList &list) {
            return *std::max_element(list.cbegin(), list.cend(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
        };
        for (const QString &d : dates) texts << d + QLatin1Char(' ') + longest(times);
        for (const QString &t : times) texts << longest(dates) + QLatin1Char(' ') + t;
        break;
    }
    // The minimum has the most digits and a minus sign; Integer below uses the 16-bit one.
    case Figure::Long: texts << Format(double(std::numeric_limits<qint32>::min()), figure.format); break;
    case Figure::Integer: texts << Format(double(std::numeric_limits<qint16>::min()), figure.format); break;
    case Figure::Money:
        // Both ends are formatted since a pattern can give negatives their own section, such as
        // parentheses.
        texts << Format(Currency::FromUnits(std::numeric_limits<qint64>::min()), figure.format)
              << Format(Currency::FromUnits(std::numeric_limits<qint64>::max()), figure.format);
        break;
    case Figure::Double: texts << Format(-std::numeric_limits<double>::max(), figure.format); break;
    case Figure::YesNo: texts << Format(QVariant(true), figure.format) << Format(QVariant(false), figure.format); break;
    case Figure::Digits:
        // size copies of each digit, one text per digit.
        for (char digit = '0'; digit <= '9'; ++digit) texts << QString(figure.size, QLatin1Char(digit));
        break;
    }
    if (!figure.after.isEmpty())
        for (QString &t : texts) t += figure.after;
    return texts;
}

int LongestText(const QStringList &texts) {
    // Length in UTF-16 code units of the longest text, 0 for an empty list.
    int longest = 0;
    for (const QString &t : texts) longest = std::max(longest, int(t.size()));
    return longest;
}

} // namespace platform
