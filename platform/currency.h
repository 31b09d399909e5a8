// Jet's Currency: money as a whole count of ten-thousandths in 64 bits, so
// that sums and differences are exact. Columns of type CURRENCY read as this
// type (inside a QVariant) and are stored as REAL with four decimal places.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace platform {

struct Currency {
    static constexpr qint64 kScale = 10000; // ten-thousandths in a unit

    qint64 units = 0; // ten-thousandths

    static constexpr Currency FromUnits(qint64 u) { return Currency{u}; }
    // Whole units; nothing when they fall outside the range.
    static std::optional<Currency> FromWhole(qint64 n);
    // A double rounded to four decimal places, halves away from zero, on the
    // shortest decimal digits that give the double back (0.00005 becomes
    // 0.0001, whatever binary value stands for it). Nothing when the value is
    // not finite or falls outside ±922337203685477.5807.
    static std::optional<Currency> FromDouble(double d);
    // A decimal text read exactly: blanks around it, a sign, digits with one
    // ".", an exponent (e or E); more than four decimals rounded as above.
    // Nothing when the text is no such number or its value is out of range.
    static std::optional<Currency> FromText(QStringView text);
    // A stored REAL: already four decimal places, so the nearest count of
    // ten-thousandths is the value (out-of-range values are clamped).
    static Currency FromStored(double d);

    double toDouble() const { return double(units) / double(kScale); }
    // Plain decimal text with "." and no trailing zeros ("12.5", "-0.0001").
    QString toString() const;
    // Whole units, halves away from zero (as Qt rounds a double).
    qint64 toLongLong() const;
    bool isZero() const { return units == 0; }

    friend constexpr auto operator<=>(Currency, Currency) = default;
    friend constexpr bool operator==(Currency, Currency) = default;

    // Run-time error 6 (Overflow) when the result leaves the range.
    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator*(qint64 count) const;
    Currency &operator+=(Currency other) { return *this = *this + other; }
    Currency &operator-=(Currency other) { return *this = *this - other; }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Currency)
