// Tariff table: loading, ordering, lookup and the pulse count of one call.
#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/databases.h"
#include "shared/errlog.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace kvshared;

namespace {

// A default QVariant stands for an empty table cell; Row's rounding step and free seconds default
// to it, so a row given three values leaves them empty.
const QVariant Null;

// The cells fill Tariff's members in declaration order: key, seconds per pulse, start pulses,
// rounding step, then free seconds. The worked cases read them this way: "00123" has 30 s a pulse,
// 0 start pulses, a step of 60 and 5 free seconds.
Tariff Row(const QString &broj, const QVariant &pulse, const QVariant &start, const QVariant &step = Null,
           const QVariant &free = Null) {
    return Tariff{broj, pulse, start, step, free};
}

// The zones of the worked examples, in the order the engine returns them.
std::vector<Tariff> WorkedTable() {
    // A "*" suffix marks the reduced-rate row of a zone. "=" and "=*" price numbers that no prefix
    // matches. "-" holds the price of one pulse, which PricePerPulse returns as 0.5. A pulse size
    // of -1 ("112") prices a call at 0.
    return {Row("00", 12, 1),        Row("00123", 30, 0, 60, 5), Row("00123*", 60, 0), Row("07", 20, 1, 10),
            Row("112", -1, 0),       Row("=", 180, 0),            Row("=*", 360, 0),    Row("-", 0.5, Null)};
}

// Returns the keys of the global table in their current order, so the sort cases can compare it
// against an expected list.
QStringList Keys() {
    QStringList keys;
    for (const Tariff &t : Niza_Tarifi) keys << t.Broj.toString();
    return keys;
}

// One Monday-to-Sunday week. CalendarOfTheCases pins each weekday, so the full-rate and
// reduced-rate cases depend on these constants alone.
const QDate kMonday(2026, 3, 2), kTuesday(2026, 3, 3), kFriday(2026, 3, 6), kSaturday(2026, 3, 7),
    kSunday(2026, 3, 8);

// The exact text of the box Presmetaj shows for an error: the procedure, the number, a newline,
// then the platform's text for that number.
QString Box(long number) {
    return "Presmetaj. Error number " + QString::number(number) + "\n" + platform::ErrorText(number);
}

// Each case starts from the worked table and records the error entries.
class Pricing : public ::testing::Test {
protected:
    // Error numbers handed to ErrorLog, in the order they were reported.
    std::vector<long> logged;

    void SetUp() override {
        // The recorder replaces the global writer. It also checks that every report names
        // Presmetaj and carries the platform text of its number.
        ErrorLog = [this](const QString &procedure, long number, const QString &description) {
            EXPECT_EQ(procedure, "Presmetaj");
            EXPECT_EQ(description, platform::ErrorText(number));
            logged.push_back(number);
        };
        // Load sorts the rows, so each row index used later is a 1-based position in the sorted
        // worked table.
        Load(WorkedTable());
    }
    // Puts back the default writer and rebuilds the index for the emptied table, so no rows or
    // index carry over into the next case.
    void TearDown() override {
        ErrorLog = Zapisi_Greska;
        Niza_Tarifi.clear();
        IndexTariffs();
    }
    static void Load(std::vector<Tariff> rows) {
        Niza_Tarifi = std::move(rows);
        Sortiraj_Tarifi();
    }
};

// Qt numbers days from Monday = 1 to Sunday = 7. The pricing cases assume these values for the
// week constants.
TEST_F(Pricing, CalendarOfTheCases) {
    EXPECT_EQ(kMonday.dayOfWeek(), 1);
    EXPECT_EQ(kTuesday.dayOfWeek(), 2);
    EXPECT_EQ(kFriday.dayOfWeek(), 5);
    EXPECT_EQ(kSaturday.dayOfWeek(), 6);
    EXPECT_EQ(kSunday.dayOfWeek(), 7);
}

TEST_F(Pricing, WorkedExamplesThroughBothForms) {
    // In the worked cases, free seconds are removed (clamped at 0) and the rest is rounded up to
    // the step. The result is divided into whole pulses rounded up, and start pulses are added.
    // For "07" at 35 s: 35 rounds up to 40, 40 / 20 = 2, plus 1 start pulse makes 3.
    struct Case { QString number; int duration; QDate day; QTime time; double pulses; } cases[] = {
        {"0012345678", 125, kTuesday, QTime(10, 30), 4},   // 00123: 125 - 5 = 120, a multiple of 60; 120 / 30
        {"0012345678", 125, kSaturday, QTime(10, 30), 3},  // 00123*: 125 / 60 = 2 rest 5
        {"0012345678", 125, kTuesday, QTime(6, 0, 0), 3},  // 06:00:00 is reduced rate
        {"0012345678", 65, kTuesday, QTime(17, 59, 59), 2},
        {"0012345678", 3, kTuesday, QTime(10, 30), 0},     // 3 - 5 clamped to 0
        {"071234567", 35, kTuesday, QTime(12, 0), 3},      // 35 rounded up to 40; 40 / 20 + 1
        {"071234567", 35, kTuesday, QTime(19, 0), 3},      // no 07*: the full-rate row stays
        {"071234567", 0, kTuesday, QTime(12, 0), 1},       // start pulse alone
        {"023123456", 200, kTuesday, QTime(9, 0), 2},      // "=": 200 / 180 = 1 rest 20
        {"023123456", 200, kSunday, QTime(9, 0), 1},       // "=*": 200 / 360 = 0 rest 200
        {"112", 100, kTuesday, QTime(9, 0), 0},            // pulse size -1
        {"112", 0, kTuesday, QTime(9, 0), 0},
        {"#0099123456", 30, kTuesday, QTime(9, 0), 4},     // 00 after "#": 30 / 12 = 2 rest 6, + 1
        {"0099123456", 24, kTuesday, QTime(9, 0), 3},      // 24 / 12 = 2 rest 0, + 1
        {"ABC", 30, kTuesday, QTime(9, 0), 0},             // no digit at all
        {"", 30, kTuesday, QTime(9, 0), 0},
        {"0012", 24, kTuesday, QTime(9, 0), 3},            // shorter than 00123: the 00 zone
        {"*#0012345678", 125, kTuesday, QTime(10, 30), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number.toStdString() + " " + std::to_string(c.duration) + " " +
                     c.day.toString(Qt::ISODate).toStdString() + " " + c.time.toString().toStdString());
        platform::ScriptedResponder ui;
        // The flag starts true, so the next assertion proves that a successful call clears it
        // rather than leaving it alone.
        bool failed = true;
        EXPECT_DOUBLE_EQ(Presmetaj(QStringView(c.number), c.duration, c.time, c.day, &failed), c.pulses);
        EXPECT_FALSE(failed);
        // The QVariant overload must give the same count as the QStringView one for every case.
        EXPECT_DOUBLE_EQ(Presmetaj(QVariant(c.number), QVariant(c.duration), QVariant(c.time), QVariant(c.day)),
                         c.pulses);
        // No case may raise a box, since ScriptedResponder records every prompt.
        EXPECT_TRUE(ui.prompts().isEmpty());
    }
    EXPECT_TRUE(logged.empty());
    // The price of the first call.
    EXPECT_DOUBLE_EQ(Presmetaj(u"0012345678", 125, QTime(10, 30), kTuesday) * PricePerPulse(), 2.0);
}

// Full rate applies Monday to Friday only, from just after 06:00:00 to just before 18:00:00. A
// Null day or time falls to reduced rate. Month/day/year text is parsed like a date.
TEST_F(Pricing, FullRateOnlyOnWeekdaysStrictlyBetweenSixAndEighteen) {
    // 0012345678 for 125 s: 4 pulses at full rate (00123), 3 at reduced rate (00123*).
    struct Case { QVariant day, time; bool full; } cases[] = {
        {kTuesday, QTime(6, 0, 0), false},     {kTuesday, QTime(6, 0, 1), true},
        {kTuesday, QTime(17, 59, 59), true},   {kTuesday, QTime(18, 0, 0), false},
        {kTuesday, QTime(0, 0, 0), false},     {kTuesday, QTime(23, 59, 59), false},
        {kMonday, QTime(10, 30), true},        {kFriday, QTime(17, 0), true},
        {kSaturday, QTime(10, 30), false},     {kSunday, QTime(10, 30), false},
        {Null, QTime(10, 30), false},          {kTuesday, Null, false},
        {QString("3/3/2026"), QString("10:30:00"), true},   // text as the run time reads it
        {QString("3/7/2026"), QString("10:30:00"), false},
    };
    platform::ScriptedResponder ui;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day.toString().toStdString() + " " + c.time.toString().toStdString());
        // At full rate the "00123" row gives 4 pulses; at reduced rate the "00123*" row gives 3.
        EXPECT_DOUBLE_EQ(Presmetaj(QVariant("0012345678"), QVariant(125), c.time, c.day), c.full ? 4 : 3);
    }
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(Pricing, SortOrdersLongestKeyFirstWithTheShellSortsTies) {
    // Longer keys come first. Among keys of equal length ("07", "00", "=*") the order comes from
    // the shell sort, not from load order.
    EXPECT_EQ(Keys(), QStringList({"00123*", "00123", "112", "07", "00", "=*", "=", "-"}));

    // The gap passes carry the later "07" ahead of the earlier one; that row wins.
    Load({Row("07", 20, 0), Row("5", 10, 0), Row("123", 10, 0), Row("07", 30, 0)});
    // The sort is not stable: the later "07" row (30 s) ends up ahead of the earlier one (20 s).
    EXPECT_EQ(Keys(), QStringList({"123", "07", "07", "5"}));
    EXPECT_EQ(Niza_Tarifi[1].Sekundi_impuls.toInt(), 30);
    // The lookup returns the first match in table order, 1-based, so the 30 s row at position 2
    // wins.
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"0711", false), 2);
    // 60 / 30 = 2 pulses, plus 0 start pulses.
    EXPECT_DOUBLE_EQ(Presmetaj(u"0711", 60, QTime(9, 0), kTuesday), 2);

    // Zameni_Tarifi takes 1-based rows. Row 0 and row 5 of a four-row table both raise error 9.
    EXPECT_THROW(Zameni_Tarifi(0, 1), platform::RuntimeError);
    try {
        Zameni_Tarifi(1, 5);
        FAIL();
    } catch (const platform::RuntimeError &e) {
        EXPECT_EQ(e.Number, 9);
    }
}

// In prefix mode a row matches when its key begins the number; in exact mode the key must equal
// it. The result is the 1-based row of the first match, or 0 when none matches.
TEST_F(Pricing, LookupModes) {
    // "00123*" sorts first, so "00123" is row 2 and "00" is row 5.
    const int rowOf00123 = 2, rowOf00 = 5;
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"0012345678", false), rowOf00123);
    // "00123" is longer than "0012", so it cannot be its prefix; only "00" matches.
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"0012", false), rowOf00);
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"0012", true), 0);
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"00123*", true), 1);
    // No "07*" row exists, so exact mode finds nothing.
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"07*", true), 0);
    // In prefix mode "=" would also match "=*", but "=*" is at row 6, ahead of "=" at row 7.
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"=*", false), 6);   // "=*" comes before "="
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"=", false), 7);
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"-", false), 8);
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"", false), 0);
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"9", false), 0);
    // Another table is scanned as it stands.
    const std::vector<Tariff> other = {Row("1", 1, 0), Row("12", 1, 0)};
    // This table is unsorted, so "1" at row 1 is found before the longer "12".
    EXPECT_EQ(Najdi_Tarifa(other, u"123", false), 1);
    EXPECT_EQ(Najdi_Tarifa(other, u"12", true), 2);
}

// The index against a plain scan from row 1, on random tables with
// duplicate keys, Null keys and empty keys, unordered, sorted and swapped.
TEST_F(Pricing, IndexAnswersLikeALinearScan) {
    // A fixed seed makes every random table and key repeat from run to run.
    std::mt19937 rng(20260303);
    const QString alphabet = "0123*=-";
    auto randomText = [&](int maxLength) {
        QString s;
        // The length is drawn uniformly from 0 to maxLength, so empty keys occur.
        for (int n = int(rng() % (maxLength + 1)); n > 0; --n) s += alphabet[int(rng() % alphabet.size())];
        return s;
    };
    // This is the reference lookup. Null or invalid keys never match. An empty string key is a
    // prefix of every number, so it matches anything in prefix mode.
    auto scan = [](const std::vector<Tariff> &table, const QString &key, bool exact) {
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].Broj.isNull() || !table[i].Broj.isValid()) continue;
            const QString b = table[i].Broj.toString();
            if (exact ? b == key : (b.size() <= key.size() && key.left(b.size()) == b)) return int(i) + 1;
        }
        return 0;
    };
    auto compare = [&] {
        int mismatches = 0;
        // The copy is taken before any lookup, so Najdi_Tarifa is checked both on the live table
        // and on a separate vector holding the same rows.
        const std::vector<Tariff> copy = Niza_Tarifi;
        for (int k = 0; k < 300; ++k) {
            const QString key = randomText(9);
            for (bool exact : {false, true}) {
                const int expected = scan(Niza_Tarifi, key, exact);
                mismatches += Najdi_Tarifa(Niza_Tarifi, key, exact) != expected;
                mismatches += Najdi_Tarifa(copy, key, exact) != expected;
            }
        }
        return mismatches;
    };
    for (int round = 0; round < 60; ++round) {
        // The first 50 rounds use 0 to 39 rows. The last 10 use 2000 to 2499 rows with keys up to
        // 8 characters long.
        const int rows = round < 50 ? int(rng() % 40) : 2000 + int(rng() % 500);
        std::vector<Tariff> table;
        for (int i = 0; i < rows; ++i) {
            const unsigned pick = rng() % 50;
            // One key in 50 is Null and one in 50 is empty. The short keys of small tables make
            // duplicates frequent.
            const QVariant key = pick == 0 ? Null : pick == 1 ? QVariant(QString("")) : QVariant(randomText(rows > 100 ? 8 : 4));
            table.push_back(Row(QString(), 1, 0));
            // The key is set after Row, because Row takes a QString and could not carry a Null.
            table.back().Broj = key;
        }
        Niza_Tarifi = table;
        // The index is rebuilt for the table as loaded, before any sort.
        IndexTariffs();
        ASSERT_EQ(compare(), 0) << "as loaded, round " << round;
        Sortiraj_Tarifi();
        ASSERT_EQ(compare(), 0) << "sorted, round " << round;
        // Five swaps of random 1-based rows are made, skipped when there are fewer than two rows.
        for (int s = 0; s < 5 && rows > 1; ++s) Zameni_Tarifi(1 + int(rng() % rows), 1 + int(rng() % rows));
        ASSERT_EQ(compare(), 0) << "swapped, round " << round;
    }
}

TEST_F(Pricing, ReducedRateRowsAndDefaults) {
    // No "=*": a reduced-rate call on no prefix does not fall back to "=".
    Load({Row("00", 12, 1), Row("=", 180, 0), Row("-", 0.5, Null)});
    {
        platform::ScriptedResponder ui;
        // Six OK answers are scripted, one for each box the Sunday call raises.
        ui.thenOk(6);
        bool failed = false;
        // Weekdays price through "=": 200 / 180 = 1 rest 20, so 2 pulses.
        EXPECT_DOUBLE_EQ(Presmetaj(u"023123456", 200, QTime(9, 0), kTuesday, &failed), 2);
        EXPECT_FALSE(failed);
        // No "=*" row exists, so the call raises four error 9s and two error 11s. Each is both
        // shown and logged, and the call returns 0 with the flag set.
        EXPECT_DOUBLE_EQ(Presmetaj(u"023123456", 200, QTime(9, 0), kSunday, &failed), 0);
        EXPECT_TRUE(failed);
        EXPECT_EQ(ui.texts(), QStringList({Box(9), Box(9), Box(9), Box(9), Box(11), Box(11)}));
        EXPECT_EQ(logged, (std::vector<long>{9, 9, 9, 9, 11, 11}));
    }
    // No "=" either: a full-rate call fails the same way; a call of 0 s ends
    // in 0 / 0, an overflow.
    logged.clear();
    Load({Row("00", 12, 1)});
    platform::ScriptedResponder ui;
    ui.thenOk(6);
    bool failed = false;
    // The four 9s and an 11 come as before, then the 0 s duration adds error 6.
    EXPECT_DOUBLE_EQ(Presmetaj(u"023123456", 0, QTime(9, 0), kTuesday, &failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ui.texts(), QStringList({Box(9), Box(9), Box(9), Box(9), Box(11), Box(6)}));
    // A prefix zone still prices.
    ui.clear();
    // 24 / 12 = 2 rest 0, plus 1 start pulse, giving 3. The flag is cleared again after the failed
    // call.
    EXPECT_DOUBLE_EQ(Presmetaj(u"0099123456", 24, QTime(9, 0), kTuesday, &failed), 3);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// Error 94 is logged but never boxed, and it does not set the failure flag. Only the other numbers
// raise a box and mark the call failed.
TEST_F(Pricing, NullAndBadCells) {
    std::vector<Tariff> rows = WorkedTable();
    rows.push_back(Row("05", Null, 1));                 // no pulse size: P stays 0
    rows.push_back(Row("06", 10, Null));                // no start pulses: S stays 0
    rows.push_back(Row("08", 10, 2));
    rows.push_back(Row("08*", Null, Null));             // P and S stay those of 08
    rows.push_back(Row("04", QString("abc"), 0));       // not a number
    rows.push_back(Row("03", 0, 0));                    // pulse size 0
    rows.push_back(Row("02", 10, 0, QString("x")));     // a step that is no number
    rows.push_back(Row("01", -2, 1));                   // a negative pulse size other than -1
    Load(rows);
    // "08*" has empty cells, so it keeps 08's values: 30 / 10 = 3, plus 2 start pulses, gives 5,
    // with one 94 per empty cell. "061" has no start pulses, so 30 / 10 = 3.
    struct Case { QVariant number, duration; QDate day; double pulses; std::vector<long> errors; } cases[] = {
        {"051", 30, kTuesday, 0, {94, 11, 11}},
        {"061", 30, kTuesday, 3, {94}},
        {"081", 30, kSunday, 5, {94, 94}},
        {"081", 30, kTuesday, 5, {}},
        {"041", 30, kTuesday, 0, {13, 11, 11}},
        {"031", 30, kTuesday, 0, {11, 11}},
        {"031", 0, kTuesday, 0, {11, 6}},
        {"021", 25, kTuesday, 3, {13}},                 // no rounding; 25 / 10 = 2 rest 5
        {"071234567", Null, kTuesday, 0, {94}},         // no duration
        {"071234567", QString("35"), kTuesday, 3, {}},  // numeric text
        {"071234567", QString("x"), kTuesday, 0, {13, 13, 13}},
        {Null, 30, kTuesday, 0, {}},
        {"011", 30, kTuesday, 0, {5}},                  // refused: never a negative price
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number.toString().toStdString() + " " + c.duration.toString().toStdString());
        logged.clear();
        platform::ScriptedResponder ui;
        // One OK answer is scripted for each error number other than 94.
        ui.thenOk(int(std::count_if(c.errors.begin(), c.errors.end(), [](long n) { return n != 94; })));
        bool failed = false;
        EXPECT_DOUBLE_EQ(Presmetaj(c.number, c.duration, QTime(9, 0), c.day, &failed), c.pulses);
        EXPECT_EQ(logged, c.errors);
        QStringList boxes;
        for (long n : c.errors)
            if (n != 94) boxes << Box(n);
        EXPECT_EQ(ui.texts(), boxes);
        EXPECT_EQ(failed, !boxes.isEmpty());
        // The same without boxes or log, for callers that report themselves.
        const PriceResult quiet = PulsesOfCall(c.number, c.duration, QTime(9, 0), c.day);
        EXPECT_DOUBLE_EQ(quiet.pulses, c.pulses);
        // The quiet form must report the same error numbers, in the same order, as Presmetaj
        // logged.
        EXPECT_EQ(quiet.errors, c.errors);
        EXPECT_EQ(quiet.failed, failed);
    }
}

// Pulses are the fewest that cover the duration, fractional sizes included.
TEST_F(Pricing, FractionalPulseSizes) {
    // The duration is divided by the pulse size and rounded up. With size 0.4, 1 s gives 2.5,
    // which becomes 3; 2 s gives 5; with size 0.1, 3 s needs 30 pulses.
    struct Case { double size; int duration; double pulses; } cases[] = {
        {1.5, 3, 2}, {1.5, 4, 3}, {1.5, 0, 0}, {1.5, 1, 1}, {0.4, 1, 3}, {0.4, 2, 5}, {0.1, 3, 30}, {2.5, 5, 2},
    };
    platform::ScriptedResponder ui;
    for (const Case &c : cases) {
        Load({Row("9", c.size, 0)});
        EXPECT_DOUBLE_EQ(Presmetaj(u"91", c.duration, QTime(9, 0), kTuesday), c.pulses) << c.size << " " << c.duration;
    }
    for (double size : {1.5, 0.4, 0.1, 0.3, 2.5, 7.0, 0.7}) {
        Load({Row("9", size, 0)});
        // The bounds below use the float value of the size, not the double literal.
        const double p = double(float(size));   // the size as held
        double previous = 0;
        // For each duration from 0 to 300 s, the count is whole and covers the duration. For d >
        // 0, one pulse fewer would not cover it. The count never falls as the duration grows.
        for (int d = 0; d <= 300; ++d) {
            const double k = Presmetaj(u"91", d, QTime(9, 0), kTuesday);
            ASSERT_EQ(k, std::floor(k));
            ASSERT_GE(k * p, d) << size << " " << d;
            if (d > 0) {
                ASSERT_LT((k - 1) * p, d) << size << " " << d;
            }
            ASSERT_GE(k, previous);
            previous = k;
        }
    }
    // Start pulses are held in single precision too.
    Load({Row("9", 10, 0.1)});
    // 20 / 10 = 2 pulses, plus start pulses held as float, so the result is 2 + float(0.1) rather
    // than 2.1.
    EXPECT_DOUBLE_EQ(Presmetaj(u"91", 20, QTime(9, 0), kTuesday), 2 + double(0.1f));
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_TRUE(logged.empty());
}

TEST_F(Pricing, PulsePrice) {
    // The price of a pulse is read from the "-" row's pulse column.
    EXPECT_DOUBLE_EQ(PricePerPulse(), 0.5);
    // Without a "-" row it raises 9; with a "-" row whose cell is empty it raises 94.
    Load({Row("00", 12, 1)});
    try {
        PricePerPulse();
        FAIL();
    } catch (const platform::RuntimeError &e) {
        EXPECT_EQ(e.Number, 9);
    }
    Load({Row("-", Null, Null)});
    try {
        PricePerPulse();
        FAIL();
    } catch (const platform::RuntimeError &e) {
        EXPECT_EQ(e.Number, 94);
    }
}

TEST_F(Pricing, DefaultWriterIsTheDesktopLog) {
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    // The log is written in the working directory, so the case runs inside a temporary one.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ErrorLog = Zapisi_Greska;
    Load({Row("00", 12, 1)});
    platform::ScriptedResponder ui;
    // Twelve answers cover two calls of six boxes each.
    ui.thenOk(12);
    // "023" matches no prefix and no "=" row exists, so each call gives four 9s and two 11s.
    Presmetaj(u"023", 10, QTime(9, 0), kTuesday);   // switch off: no file
    EXPECT_FALSE(QFile::exists(dir.filePath("LOG.TXT")));
    kvshared::state().Zapisuvaj_Log = true;
    Presmetaj(u"023", 10, QTime(9, 0), kTuesday);
    kvshared::state().Zapisuvaj_Log = false;
    QFile f(dir.filePath("LOG.TXT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Each log line ends in CR LF. Only the second call, made with the switch on, writes any
    // lines.
    EXPECT_EQ(text.count("Presmetaj. Error number 9, Subscript out of range\r\n"), 4);
    EXPECT_EQ(text.count("Presmetaj. Error number 11, Division by zero\r\n"), 2);
    // The directory is restored before the throwing writer is installed.
    QDir::setCurrent(old);
    // A writer that fails hands its error to the caller.
    ErrorLog = [](const QString &, long, const QString &) { platform::Raise(platform::errDiskFull); };
    EXPECT_THROW(Presmetaj(u"023", 10, QTime(9, 0), kTuesday), platform::RuntimeError);
}

// Loading from a call database of a program folder.
class TariffDatabase : public Pricing {
protected:
    fixture::ProgramFolder pf;
    QString calls;

    // Creates both databases and writes KVX.INI with the encoded passwords and the calls database
    // path. The two checks then read it. Language and Broj_Popravki are fixed so every run starts
    // from the same state.
    void SetUp() override {
        Pricing::SetUp();
        pf.makeMainDb();
        calls = pf.makeCallsDb();
        pf.writeIni("KVX.INI", {{"option", encode(fixture::MainPassword())},
                                {"option1", encode(fixture::CallsPassword())},
                                {"baza", calls}});
        Proveri_INI_Datoteka();
        Proveri_Glavna_Baza();
        kvshared::state().Tekoven_Jazik = "English";
        kvshared::state().Broj_Popravki = 0;
    }
    dao::Database open() { return dao::OpenDatabase(calls, false, false, ";PWD=" + fixture::CallsPassword()); }
};

TEST_F(TariffDatabase, LoadsSortsAndKeepsTheOldTableWhenEmpty) {
    dao::Database db = open();
    db.Execute("DELETE FROM Tarifi");
    // The column order differs from Row: Pocetok (free seconds) comes before Starten_trosok and
    // Prag.
    const char *rows[] = {
        "'00', 12, NULL, 1, NULL",  "'00123', 30, 5, 0, 60", "'00123*', 60, NULL, 0, NULL", "'07', 20, NULL, 1, 10",
        "'112', -1, NULL, 0, NULL", "'=', 180, NULL, 0, NULL", "'=*', 360, NULL, 0, NULL",  "'-', 0.5, NULL, NULL, NULL",
    };
    for (const char *r : rows)
        db.Execute(QString("INSERT INTO Tarifi (Broj, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES (%1)").arg(r));
    db.Close();

    Niza_Tarifi.clear();
    platform::ScriptedResponder ui;
    Napolni_Tarifi();
    EXPECT_EQ(Keys(), QStringList({"00123*", "00123", "112", "07", "00", "=*", "=", "-"}));
    const Tariff &t = Niza_Tarifi[1];
    EXPECT_EQ(t.Sekundi_impuls.toDouble(), 30);
    EXPECT_EQ(t.Starten_trosok.toDouble(), 0);
    EXPECT_EQ(t.Prag.toInt(), 60);
    EXPECT_EQ(t.Pocetok.toInt(), 5);
    // NULL cells load as invalid QVariants.
    EXPECT_FALSE(Niza_Tarifi[7].Starten_trosok.isValid());
    EXPECT_FALSE(Niza_Tarifi[7].Prag.isValid());
    EXPECT_DOUBLE_EQ(PricePerPulse(), 0.5);

    // Priced from the stored row's own values.
    db = open();
    db.Execute("INSERT INTO Razgovori (Data, Vreme, Traenje, Dialed, Charge) VALUES (#3/3/2026#, #10:30:00#, 125, '0012345678', True)");
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM Razgovori");
    // Database cells go straight into the QVariant overload: 125 - 5 = 120, 120 / 30 = 4.
    EXPECT_DOUBLE_EQ(Presmetaj(rs.Value("Dialed"), rs.Value("Traenje"), rs.Value("Vreme"), rs.Value("Data")), 4);
    rs.Close();

    db.Execute("DELETE FROM Tarifi");
    db.Close();
    // Loading from an empty Tarifi raises errNoCurrentRecord and keeps the previous table, which
    // still prices correctly.
    try {
        Napolni_Tarifi();
        FAIL();
    } catch (const dao::Error &e) {
        EXPECT_EQ(e.Number, dao::errNoCurrentRecord);
    }
    EXPECT_EQ(Keys(), QStringList({"00123*", "00123", "112", "07", "00", "=*", "=", "-"}));
    EXPECT_DOUBLE_EQ(Presmetaj(u"0012345678", 125, QTime(10, 30), kTuesday), 4);
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_TRUE(logged.empty());
}

TEST_F(TariffDatabase, LoadsFromAnOpenDatabaseAndLeavesItOpen) {
    platform::ScriptedResponder ui;
    dao::Database db = open();
    // This overload uses the open database and leaves it usable for the count query that follows.
    Napolni_Tarifi(db);
    dao::Recordset rs = db.OpenRecordset("SELECT count(*) AS n FROM Tarifi");
    EXPECT_EQ(long(Niza_Tarifi.size()), rs.Value("n").toLongLong());
    rs.Close();
    db.Close();
    // The loaded table is sorted by key length, never increasing.
    for (size_t i = 1; i < Niza_Tarifi.size(); ++i)
        EXPECT_GE(Niza_Tarifi[i - 1].Broj.toString().size(), Niza_Tarifi[i].Broj.toString().size());
    // The delivered zone 00381: 20 s a pulse, calls rounded up to whole minutes.
    EXPECT_DOUBLE_EQ(Presmetaj(u"00381112233", 61, QTime(10, 0), kTuesday), 6);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

} // namespace

namespace {

// The index answers for the rows the table holds after any change, also a
// replacement by as many rows (which may reuse the same storage).
TEST_F(Pricing, TheIndexFollowsEveryChangeOfTheTable) {
    // Assigning to the table must keep the index in step, even when the new rows replace old ones
    // of the same count.
    Niza_Tarifi = {Row("07", 20, 1), Row("00", 12, 1)};
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"0711", false), 1);
    Niza_Tarifi = {Row("06", 20, 1), Row("07", 12, 1)};
    // "07" is now row 2.
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"0711", false), 2);
    // A copy takes its own rows, so the swap below does not reach it.
    const TariffTable copy = Niza_Tarifi;
    Zameni_Tarifi(1, 2);
    EXPECT_EQ(Najdi_Tarifa(Niza_Tarifi, u"0711", false), 1);
    EXPECT_EQ(copy.find(u"0711", false), 2); // a copy keeps its own rows and index
    // "07" here has 12 s a pulse and no step: 40 / 12 = 3 rest 4, so 4 pulses, plus 1 start pulse.
    EXPECT_EQ(copy.price(u"0711", 40, QTime(9, 0), kTuesday).pulses, 4 + 1);
}

} // namespace
