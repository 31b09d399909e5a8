/*
 * Implements Currency, a signed 64-bit count of ten-thousandths, with its conversions and checked
 * arithmetic. Text and doubles both go through decimalUnits, which reads a decimal digit by digit
 * in 128-bit arithmetic and rounds halves away from zero, so a double is rounded from its shortest
 * scientific form rather than by scaling; only FromStored scales and clamps. Arithmetic raises
 * errOverflow instead of wrapping, and a static initializer registers QVariant conversions to
 * double, text, integers and bool when the program loads.
 */
#include "platform/currency.h"

#include "platform/errors.h"

#include <QVariant>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace platform {

namespace {

constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max();
constexpr qint64 kMinUnits = std::numeric_limits<qint64>::min();

// A decimal number in ASCII ("-12.345e2") rounded to ten-thousandths,
// halves away from zero; nothing when it is malformed or out of range.
std::optional<qint64> decimalUnits(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string digits; // the mantissa's digits, the point left out
    int pointAt = -1;   // digits before the point
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') digits += s[i];
        else if (s[i] == '.' && pointAt < 0) pointAt = int(digits.size());
        else break;
    }
    // A text with no digits, such as ".", "-" or "e5", is refused; a single point may stand at
    // either end, so "5." and ".5" both parse.
    if (digits.empty()) return std::nullopt;
    if (pointAt < 0) pointAt = int(digits.size());
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
        if (i == s.size()) return std::nullopt;
        long exponent = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 100000L);
        pointAt += int(expNegative ? -exponent : exponent);
    }
    if (i != s.size()) return std::nullopt;
    // The digits of whole ten-thousandths end four places after the point;
    // the one after them decides the rounding.
    const long last = long(pointAt) + 4; // digits that make the count
    unsigned __int128 count = 0;
    // The magnitude may reach one more than the largest qint64 only when negative, since the
    // smallest qint64 has no positive counterpart.
    const unsigned __int128 limit = negative ? (unsigned __int128)kMaxUnits + 1 : (unsigned __int128)kMaxUnits;
    auto digitAt = [&](long k) { return k >= 0 && k < long(digits.size()) ? digits[size_t(k)] - '0' : 0; };
    // For "-12.345e2" the digits are 12345 and pointAt goes from 2 to 4, so last is 8: the loop
    // reads 12345000, digitAt(8) is 0, and the result is -12345000, that is -1234.5.
    for (long k = 0; k < last; ++k) {
        count = count * 10 + unsigned(digitAt(k));
        if (count > limit) return std::nullopt;
    }
    // Only the first dropped digit decides: "0.00005" gives 1 unit and "0.00004" gives 0, and a
    // negative number rounds its magnitude the same way.
    if (digitAt(last) >= 5 && ++count > limit) return std::nullopt;
    return negative ? qint64(-(__int128)count) : qint64(count);
}

[[noreturn]] void overflow() { Raise(errOverflow); }

[[maybe_unused]] const bool kRegistered = [] {
    // Code that asks a QVariant for a number or a text gets the Currency's.
    QMetaType::registerConverter<Currency, double>(&Currency::toDouble);
    QMetaType::registerConverter<Currency, QString>(&Currency::toString);
    QMetaType::registerConverter<Currency, qlonglong>(&Currency::toLongLong);
    QMetaType::registerConverter<Currency, int>([](const Currency &c) { return int(c.toLongLong()); });
    QMetaType::registerConverter<Currency, bool>([](const Currency &c) { return !c.isZero(); });
    return true;
}();

} // namespace

std::optional<Currency> Currency::FromWhole(qint64 n) {
    qint64 u = 0;
    // The checked multiply turns a whole count too large for the unit range into nothing rather
    // than a wrapped value.
    if (__builtin_mul_overflow(n, kScale, &u)) return std::nullopt;
    return Currency{u};
}

std::optional<Currency> Currency::FromDouble(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const auto u = decimalUnits(std::string_view(buf, size_t(r.ptr - buf)));
    if (!u) return std::nullopt;
    return Currency{*u};
}

std::optional<Currency> Currency::FromText(QStringView text) {
    // Surrounding blanks are trimmed; any other character outside the sign, digits, point and
    // exponent makes decimalUnits refuse the text.
    const QByteArray latin = text.trimmed().toLatin1();
    const auto u = decimalUnits(std::string_view(latin.constData(), size_t(latin.size())));
    if (!u) return std::nullopt;
    return Currency{*u};
}

Currency Currency::FromStored(double d) {
    const double scaled = d * double(kScale);
    // The negated comparison also catches NaN, which becomes zero, while positive infinity and
    // anything at or above 2^63 units clamp to the largest value.
    if (!(scaled < 9223372036854775807.0)) return Currency{std::isnan(d) ? 0 : kMaxUnits};
    if (scaled < -9223372036854775807.0) return Currency{kMinUnits};
    return Currency{qint64(std::llround(scaled))};
}

QString Currency::toString() const {
    const bool negative = units < 0;
    // The magnitude as unsigned, so that the smallest value has one too.
    const quint64 m = negative ? 0 - quint64(units) : quint64(units);
    // For -12345000 units, m is 12345000, the whole part is 1234 and the remainder 5000 prints as
    // "5000", trimmed to "5", giving "-1234.5".
    QString s = QString::number(m / quint64(kScale));
    if (const quint64 f = m % quint64(kScale)) {
        QString fraction = QStringLiteral("%1").arg(f, 4, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
        s += QLatin1Char('.') + fraction;
    }
    return negative ? QLatin1Char('-') + s : s;
}

qint64 Currency::toLongLong() const {
    const qint64 whole = units / kScale, rest = units % kScale;
    // Division truncates toward zero, so rest takes the sign of units and each side rounds its
    // half away from zero: 2.5 (25000 units) gives 3 and -2.5 gives -3.
    if (rest >= kScale / 2) return whole + 1;
    if (rest <= -kScale / 2) return whole - 1;
    return whole;
}

Currency Currency::operator+(Currency other) const {
    Currency r;
    // On overflow, overflow() raises errOverflow, so a wrapped r is never returned; subtraction
    // and multiplication below work the same way.
    if (__builtin_add_overflow(units, other.units, &r.units)) overflow();
    return r;
}

Currency Currency::operator-(Currency other) const {
    Currency r;
    if (__builtin_sub_overflow(units, other.units, &r.units)) overflow();
    return r;
}

Currency Currency::operator*(qint64 count) const {
    Currency r;
    if (__builtin_mul_overflow(units, count, &r.units)) overflow();
    return r;
}

} // namespace platform
