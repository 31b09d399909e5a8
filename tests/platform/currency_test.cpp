// Money as whole ten-thousandths: conversions from doubles and texts, exact
// arithmetic with its overflow, and the QVariant conversions other code uses.
#include "calls_sample.h"
#include "platform/currency.h"
#include "platform/errors.h"

#include <QVariant>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using platform::Currency;

namespace {

// A Currency spans the whole qint64 range, so kMax units stand for 922337203685477.5807.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

using sample::errorOf;

// Rounding follows the decimal digits of the double, not a plain multiply and round. For example,
// 0.00145 times 10000 is 14.4999…, yet it gives 15. NaN, infinities and values outside the range
// give an empty optional.
TEST(Currency, FromADoubleRoundsHalvesAwayFromZeroOnItsDecimalDigits) {
    struct Case { double value; std::optional<qint64> units; } cases[] = {
        {0, 0},
        {0.00005, 1},
        {-0.00005, -1},
        {0.000049999, 0},
        {1.00005, 10001},               // 1.0000499999... in binary: its digits decide
        {2.00005, 20001},
        {1.23445, 12345},
        {0.00145, 15},                  // times 10000 the double is 14.499999999999998
        {0.285, 2850},
        {double(5.31f), 53100},         // a price read as single precision
        {-12.5, -125000},
        {922337203685477.0, 9223372036854770000},
        {-922337203685477.0, -9223372036854770000},
        {922337203685477.5807, std::nullopt}, // the nearest double is above the range
        {1e16, std::nullopt},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = Currency::FromDouble(c.value);
        // Presence is compared first, so a case that should fail but doesn't is reported with its
        // value. Units are compared only when both sides exist.
        EXPECT_EQ(got.has_value(), c.units.has_value()) << c.value;
        if (got && c.units) {
            EXPECT_EQ(got->units, *c.units) << c.value;
        }
    }
}

// Digits are read directly into units, so all 19 digits are exact. "12.345650" rounds its fifth
// decimal, a 5, away from zero to 123457, and -…58085 rounds to -…5809, which is below kMin.
TEST(Currency, FromTextExactlyWithoutADoubleBetween) {
    struct Case { const char *text; std::optional<qint64> units; } cases[] = {
        {"922337203685477.5807", kMax},
        {"-922337203685477.5808", kMin},
        {"922337203685477.5808", std::nullopt},
        {"-922337203685477.58085", std::nullopt}, // rounds away, out of range
        {"9876543210000.0001", 98765432100000001},
        {"  12.345650  ", 123457},
        {"-12.34565", -123457},
        {"0.00004999999999999", 0},
        {"+7", 70000},
        {"1e3", 10000000},
        {"1.5E-3", 15},
        {".5", 5000},
        {"5.", 50000},
        {"0e99999", 0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12a", std::nullopt},
        {"1e", std::nullopt},
        {"1,5", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = Currency::FromText(QString::fromLatin1(c.text));
        EXPECT_EQ(got.has_value(), c.units.has_value()) << c.text;
        if (got && c.units) {
            EXPECT_EQ(got->units, *c.units) << c.text;
        }
    }
}

TEST(Currency, SumsAreExactAndOverflowIsRunTimeError6) {
    // 9876543.21 is 98765432100 units, and a thousand additions give exactly 98765432100000, with
    // none of a double's drift.
    const Currency price = *Currency::FromText(u"9876543.21");
    Currency sum;
    for (int i = 0; i < 1000; ++i) sum += price;
    EXPECT_EQ(sum, *Currency::FromText(u"9876543210"));
    EXPECT_EQ(price * 1000, sum);
    EXPECT_EQ(sum - price * 999, price);
    // 1001 prices subtracted from 1000 leave minus one price, which is below zero.
    EXPECT_LT(sum - price * 1001, Currency());

    const Currency tick = Currency::FromUnits(1);
    // A 0 in the error column stands for a call that throws nothing. The last case falls one unit
    // and climbs back to kMax without overflowing.
    struct Case { const char *what; std::function<void()> f; long error; } cases[] = {
        {"max + 0.0001", [&] { (void)(Currency::FromUnits(kMax) + tick); }, platform::errOverflow},
        {"min - 0.0001", [&] { (void)(Currency::FromUnits(kMin) - tick); }, platform::errOverflow},
        {"max * 2", [&] { (void)(Currency::FromUnits(kMax) * 2); }, platform::errOverflow},
        {"min * -1", [&] { (void)(Currency::FromUnits(kMin) * -1); }, platform::errOverflow},
        {"max - 0.0001 + 0.0001", [&] { (void)(Currency::FromUnits(kMax) - tick + tick); }, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(errorOf(c.f), c.error) << c.what;
    // FromWhole multiplies by 10000. 922337203685478 times 10000 exceeds kMax, which ends …5807,
    // so that call gives an empty optional.
    EXPECT_EQ(Currency::FromWhole(922337203685477)->units, 9223372036854770000);
    EXPECT_FALSE(Currency::FromWhole(922337203685478));
}

// Code that asks a QVariant for a number or text gets the Currency's own:
// without the registered converters these would be 0, "" and false.
TEST(Currency, QVariantConversionsGoThroughTheConverters) {
    // toLongLong rounds halves away from zero, so 12.5 gives 13, -2.5 gives -3, and the minimum
    // gives -922337203685478. toBool is false only at zero, so 0.0001 is true.
    struct Case { const char *text; double number; const char *asText; qlonglong whole; bool truth; } cases[] = {
        {"12.5", 12.5, "12.5", 13, true},
        {"-2.5", -2.5, "-2.5", -3, true},
        {"0.0001", 0.0001, "0.0001", 0, true},
        {"-0.0001", -0.0001, "-0.0001", 0, true},
        {"0", 0, "0", 0, false},
        {"9876543210000.0001", 9876543210000.0001, "9876543210000.0001", 9876543210000, true},
        {"-922337203685477.5808", -922337203685477.5808, "-922337203685477.5808", -922337203685478, true},
    };
    for (const Case &c : cases) {
        const QVariant v = QVariant::fromValue(*Currency::FromText(QString::fromLatin1(c.text)));
        bool ok = false;
        // EXPECT_DOUBLE_EQ allows a few ulps, so values a double can't hold exactly, such as
        // …0000.0001, still match.
        EXPECT_DOUBLE_EQ(v.toDouble(&ok), c.number) << c.text;
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(v.toString(), c.asText);
        EXPECT_EQ(v.toLongLong(), c.whole) << c.text;
        EXPECT_EQ(v.toBool(), c.truth) << c.text;
        EXPECT_TRUE(v.canConvert<double>());
        // Going through the QVariant and back keeps the exact units.
        EXPECT_EQ(v.value<Currency>(), *Currency::FromText(QString::fromLatin1(c.text)));
    }
    // Two Currency values in QVariants compare as money.
    EXPECT_EQ(QVariant::fromValue(Currency::FromUnits(5)), QVariant::fromValue(Currency::FromUnits(5)));
    // The comparison uses the units, so 5 and 6 units differ.
    EXPECT_NE(QVariant::fromValue(Currency::FromUnits(5)), QVariant::fromValue(Currency::FromUnits(6)));
}

} // namespace
