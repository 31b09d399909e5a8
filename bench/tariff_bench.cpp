// Pricing calls over a tariff grid of 2,000 zones: international, mobile,
// national and local numbers, on weekdays and at weekends, day and night.
#include "shared/tariffs.h"

#include <QCoreApplication>
#include <QSet>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using kvshared::Tariff;

// 2,000 zones: the special rows, national areas, mobile networks and
// countries with their own networks, many with a reduced-rate row.
std::vector<Tariff> Grid(std::mt19937 &rng) {
    // The null QVariant fills the step and free fields a row leaves out. The six fixed rows are
    // marked used first, so the generated keys cannot replace them.
    const QVariant null;
    std::vector<Tariff> rows = {
        {"-", 1.5, null, null, null}, {"=", 180, 0, null, null}, {"=*", 360, 0, null, null},
        {"0", 60, 1, null, null},     {"0*", 120, 1, null, null}, {"112", -1, 0, null, null},
    };
    QSet<QString> used;
    for (const Tariff &t : rows) used.insert(t.Broj.toString());
    // Skips a key already used and stops adding at 2000 rows. A reduced row has key+'*' and twice
    // the pulse, and is added only while there is room.
    auto add = [&](const QString &key, double pulse, double start, const QVariant &step, const QVariant &free,
                   bool reduced) {
        if (rows.size() >= 2000 || used.contains(key)) return;
        used.insert(key);
        rows.push_back({key, pulse, start, step, free});
        if (reduced && rows.size() < 2000) rows.push_back({key + '*', pulse * 2, start, step, free});
    };
    // The fixed part holds 256 rows: 6 special, 40 areas with reduced rows (80), 10 networks with
    // reduced rows (20), and 100 sub-networks of which the 50 with odd sub also get one (150).
    for (int area = 20; area <= 59; ++area) add("0" + QString::number(area), 60, 1, null, null, true);
    for (int net = 70; net <= 79; ++net) {
        add("0" + QString::number(net), 20, 1, null, 5, true);
        for (int sub = 0; sub <= 9; ++sub) add("0" + QString::number(net * 10 + sub), 15 + sub, 1, 10, 5, sub % 2);
    }
    std::uniform_int_distribution<int> digit(0, 9);
    while (rows.size() < 2000) {
        // A country code of one to three digits, some with networks of their own.
        QString cc = QString::number(1 + digit(rng));
        for (int n = int(rng() % 3); n > 0; --n) cc += QString::number(digit(rng));
        add("00" + cc, 6 + rng() % 20, 0, 60, null, rng() % 2);
        for (int n = int(rng() % 4); n > 0; --n) {
            QString net = "00" + cc;
            for (int d = 1 + int(rng() % 3); d > 0; --d) net += QString::number(digit(rng));
            add(net, 4 + rng() % 10, 1, 30, null, rng() % 3 == 0);
        }
    }
    return rows;
}

struct Call {
    QString number;
    int duration;
    QTime time;
    QDate date;
};

// Calls of two weeks: half local, a fifth mobile, a tenth national, a fifth
// international to the countries of the grid.
std::vector<Call> Calls(std::mt19937 &rng, size_t count) {
    // Reads the global Niza_Tarifi, so it must run after the grid has been assigned. The list
    // includes network keys as well as bare country codes.
    std::vector<QString> countries;
    for (const Tariff &t : kvshared::Niza_Tarifi) {
        const QString k = t.Broj.toString();
        if (k.startsWith("00") && !k.endsWith('*')) countries.push_back(k);
    }
    std::uniform_int_distribution<int> digit(0, 9);
    auto digits = [&](int n) {
        QString s;
        for (; n > 0; --n) s += QChar(u'0' + digit(rng));
        return s;
    };
    std::vector<Call> calls;
    calls.reserve(count);
    const QDate first(2026, 3, 2);
    for (size_t i = 0; i < count; ++i) {
        // kind 0–4 gives a local number (first digit 2–9, seven digits). kind 5–6 gives mobile
        // ("07" plus seven digits), kind 7 national ("0", 2–5, seven digits), and kind 8–9
        // international (a grid key plus 6–9 digits).
        const int kind = int(rng() % 10);
        QString number;
        if (kind < 5) number = QString::number(2 + rng() % 8) + digits(6);
        else if (kind < 7) number = "07" + digits(7);
        else if (kind < 8) number = "0" + QString::number(2 + rng() % 4) + digits(7);
        else number = countries[rng() % countries.size()] + digits(6 + int(rng() % 4));
        // About one call in fifty gets a leading '#'. Durations are 0–599 s, times any second of
        // the day, and dates fall within 14 days of the first.
        if (rng() % 50 == 0) number.prepend('#');
        calls.push_back({number, int(rng() % 600), QTime(0, 0).addSecs(int(rng() % 86400)),
                         first.addDays(int(rng() % 14))});
    }
    return calls;
}

struct Setup {
    std::vector<Call> calls;
    std::vector<QVariantList> rows;   // the same calls as stored-row values
    Setup() {
        std::mt19937 rng(42);
        kvshared::Niza_Tarifi = Grid(rng);
        kvshared::Sortiraj_Tarifi();
        // 1 << 16 = 65536 calls; a power of two lets the benchmarks wrap with a mask.
        calls = Calls(rng, 1 << 16);
        for (const Call &c : calls) rows.push_back({c.number, c.duration, c.time, c.date});
    }
};

// Built once on first use and shared by both Presmetaj benchmarks. The build runs before their
// timed loops.
const Setup &TheSetup() {
    static const Setup setup;
    return setup;
}

void BM_PresmetajTyped(benchmark::State &state) {
    const Setup &s = TheSetup();
    size_t i = 0;
    for (auto _ : state) {
        // i & 65535 cycles through the calls; for example, i = 65536 maps back to 0.
        const Call &c = s.calls[i++ & (s.calls.size() - 1)];
        benchmark::DoNotOptimize(kvshared::Presmetaj(QStringView(c.number), c.duration, c.time, c.date));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PresmetajStoredRow(benchmark::State &state) {
    const Setup &s = TheSetup();
    size_t i = 0;
    for (auto _ : state) {
        const QVariantList &r = s.rows[i++ & (s.rows.size() - 1)];
        // The same calls as QVariant values, timing that overload of Presmetaj against the typed
        // one.
        benchmark::DoNotOptimize(kvshared::Presmetaj(r[0], r[1], r[2], r[3]));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LoadAndSortGrid(benchmark::State &state) {
    std::mt19937 rng(42);
    const std::vector<Tariff> grid = Grid(rng);
    for (auto _ : state) {
        // Copying the unsorted grid each time makes every sort start from the generated order; the
        // copy is part of the timing.
        kvshared::Niza_Tarifi = grid;
        kvshared::Sortiraj_Tarifi();
    }
}

BENCHMARK(BM_PresmetajTyped);
BENCHMARK(BM_PresmetajStoredRow);
BENCHMARK(BM_LoadAndSortGrid)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
