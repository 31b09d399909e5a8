// Call lists over a million stored calls: the first screen of rows must come
// at once, the last record and the count within a second, finding across the
// whole result within two, and memory bounded whatever the size of the
// result. Storing calls one at a time, each durable, is set against SQLite's
// own C API on the same file; the bound grid over the million calls shows its
// first screen and jumps to its last row in a fraction of a second.
#include "platform/boundgrid.h"
#include "platform/dao.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The same password creates the file below and opens it in every benchmark, each opening passing
// it as ";PWD=" plus this value.
const QString kPassword = QStringLiteral("bench");

// Builds the million-call file once and remembers its path in a static for the rest of the run. If
// the file is already in the working folder, it is used as it stands, so a change to the rows
// below shows only after that file is deleted.
QString callDatabase() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = QDir::currentPath() + "/bench-calls-1m.mdb";
    if (QFile::exists(path)) return path;
    dao::CreateDatabase(path, {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql")},
                        kPassword);
    auto db = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
    db.BeginTrans();
    // The recursive CTE counts i from 0 to 199, giving the 200 extensions 100 to 299. The calls'
    // Izvor values (100 + i % 200) hit each of them.
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
               "INSERT INTO Lokali (Lokal, Opis) SELECT 100 + i, 'Extension ' || i FROM n");
    // 30 lines, 700 to 729, matching the Destinacija values 700 + i % 30 of the calls.
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 29) "
               "INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj) SELECT 700 + i, '02311' || i FROM n");
    // A year of calls: a million rows in date and time order.
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
               "INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje_na_Zvonenje, Traenje, Traenje_String, Tip, "
               "Charge, Dialed, Cena, Kod, Centrala) "
               "SELECT date('2026-01-01', '+' || (i / 2740) || ' days'), time((i % 2740) * 31, 'unixepoch'), "
               "100 + i % 200, 700 + i % 30, i % 40, i % 900, '00:00''00\"', 'Outgoing', 1, "
               "'0' || (20000000 + i * 7919 % 9000000), (i % 90) * 1.5, '', 'SMDR Fixed' FROM n");
    // Every insert above commits at once. The calls run 2740 a day, 31 seconds apart, and the last
    // starts at 2739 * 31 = 84,909 s, before midnight. Call i = 999,999 falls on day 364
    // (2026-12-31) with remainder 2639, at 2639 * 31 = 81,809 s, which is 22:43:29.
    db.CommitTrans();
    db.Close();
    dao::ReleaseConnections();
    return path;
}

// Razgovori is the kept side of the RIGHT JOIN and of both LEFT JOINs. Every call therefore
// appears, with nulls in the joined columns when it has no line, code holder or extension row. The
// Jet-style text goes through dao's translation, as TranslateJet shows below.
const char *kCallList =
    "SELECT Razgovori.Data, Razgovori.Vreme, Razgovori.Izvor, Lokali.Opis, Razgovori.Destinacija, "
    "Izlezni_linii.Telefonski_broj, Razgovori.Dialed, Razgovori.Traenje, Razgovori.Traenje_String, "
    "Razgovori.Traenje_na_Zvonenje, Korisnici.Ime, Razgovori.Tip, Razgovori.Charge, Razgovori.Centrala, "
    "Razgovori.Cena, Razgovori.Indeks FROM ((Izlezni_linii RIGHT JOIN Razgovori ON Izlezni_linii.Izlezna_linija = "
    "Razgovori.Destinacija) LEFT JOIN Korisnici ON Razgovori.Kod = Korisnici.Access_code) LEFT JOIN Lokali ON "
    "Razgovori.Izvor = Lokali.Lokal";

// The timing covers opening a fresh connection, opening the dynaset and reading Dialed from at
// most 40 rows, the first screen. A shorter result stops at its end.
void openAndShowScreen(benchmark::State &state, const QString &sql) {
    const QString path = callDatabase();
    for (auto _ : state) {
        auto db = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
        auto rs = db.OpenRecordset(sql, dao::dbOpenDynaset);
        for (int i = 0; i < 40 && !rs.Eof(); ++i) {
            benchmark::DoNotOptimize(rs.Value("Dialed"));
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
    }
}

void BM_CallListWholeYearByDate(benchmark::State &state) {
    openAndShowScreen(state, QString(kCallList) + " ORDER BY Razgovori.Data, Razgovori.Vreme");
}
// March is days 59 to 89 of the year, 31 * 2740 = 84,940 rows. Extension 150 takes the rows with i
// % 200 = 50, about 425 of them.
void BM_CallListOneMonthOneExtension(benchmark::State &state) {
    openAndShowScreen(state, QString(kCallList) +
                                 " WHERE Razgovori.Data >= #3/1/2026# AND Razgovori.Data <= #3/31/2026# AND Razgovori.Izvor = '150'"
                                 " ORDER BY Razgovori.Data, Razgovori.Vreme");
}
// Every Dialed is "0" followed by 20,000,000 to 28,999,999, so every call begins with "02". The
// LIKE keeps all million rows and costs the pattern test on each.
void BM_CallListInternationalLike(benchmark::State &state) {
    openAndShowScreen(state, QString(kCallList) + " WHERE Razgovori.Dialed Like '02*' ORDER BY Razgovori.Data, Razgovori.Vreme");
}
// The reverse order puts the last call first, so the last screen is reached by reading one row of
// a default-type recordset.
void BM_CallListLastScreen(benchmark::State &state) {
    const QString path = callDatabase();
    for (auto _ : state) {
        auto db = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
        auto rs = db.OpenRecordset(QString(kCallList) + " ORDER BY Razgovori.Data DESC, Razgovori.Vreme DESC");
        benchmark::DoNotOptimize(rs.Value("Dialed"));
        rs.Close();
    }
}

// Resident and peak memory of the process in bytes (the peak can be reset).
long long memoryOf(const char *key) {
    // Lines of /proc/self/status read like "VmHWM:   123456 kB". The number after the key is in
    // kB, so that example gives 123456 * 1024 = 126,418,944 bytes. The result is 0 when the file
    // cannot be read or the key is missing.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}
void resetPeak() {
    // On Linux, writing "5" here sets the process's peak resident size (VmHWM) back to its current
    // size, so a later VmHWM reads only new growth. It does nothing when the file cannot be
    // opened.
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

const QString kWholeList = QString(kCallList) + " ORDER BY Razgovori.Data, Razgovori.Vreme";

// MoveLast + RecordCount through the call view, against the sqlite3 shell's
// count(*) of the same query on the same file, in the same run.
void BM_CallListMoveLastAndCount(benchmark::State &state) {
    const QString path = callDatabase();
    double shellSeconds = 0, ours = 0;
    long long growth = 0;
    long count = 0;
    for (auto _ : state) {
        // The shell run and the opening of the connection are left out of the benchmark's time and
        // timed apart.
        state.PauseTiming();
        QElapsedTimer shell;
        shell.start();
        // The shell counts the rows of the same joined, ordered query, translated to SQLite's
        // dialect. execute waits for the process to end.
        QProcess::execute("sqlite3", {path, "SELECT count(*) FROM (" + dao::TranslateJet(kWholeList) + ");"});
        shellSeconds += shell.nsecsElapsed() / 1e9;
        auto db = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
        // The peak is reset after the connection is open, so the growth below belongs to the
        // recordset, MoveLast and RecordCount alone.
        resetPeak();
        const long long before = memoryOf("VmRSS:");
        QElapsedTimer t;
        t.start();
        state.ResumeTiming();
        auto rs = db.OpenRecordset(kWholeList, dao::dbOpenDynaset);
        rs.MoveLast();
        count = rs.RecordCount();
        state.PauseTiming();
        ours += t.nsecsElapsed() / 1e9;
        // The peak during the timed part less the resident size before it. The largest over the
        // iterations is kept.
        growth = std::max(growth, memoryOf("VmHWM:") - before);
        rs.Close();
        db.Close();
        state.ResumeTiming();
    }
    if (count != 1000000) state.SkipWithError("the count is wrong");
    state.counters["shell_s"] = shellSeconds / state.iterations();
    // Both sides are totals over the same iterations, so the ratio needs no division by their
    // count.
    state.counters["ratio_to_shell"] = ours / shellSeconds;
    state.counters["memory_growth_MB"] = double(growth) / (1 << 20);
}

// FindFirst across the whole result: a criteria that only the last call
// meets (served by an index), and one on columns without an index that no
// call meets.
void BM_CallListFindFirstSweep(benchmark::State &state) {
    const QString path = callDatabase();
    auto db = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
    // Arg(1) runs the indexed criteria, Arg(0) the one without an index.
    const bool indexed = state.range(0) == 1;
    for (auto _ : state) {
        auto rs = db.OpenRecordset(kWholeList, dao::dbOpenDynaset);
        if (indexed) {
            // For i = 999,999: 999,999 * 7919 = 7,918,992,081, which needs the 64-bit LL, and
            // modulo 9,000,000 that is 7,992,081. Adding 20,000,000 gives "027992081", and 999,999
            // % 900 = 99. 7919 shares no factor with 9,000,000, so no other call has this number.
            // Indeks 1,000,000 is the last row inserted.
            rs.FindFirst("Dialed = '" + QString("0%1").arg(20000000 + 999999LL * 7919 % 9000000) + "' AND Traenje = 99");
            if (rs.NoMatch() || rs.Value("Indeks").toInt() != 1000000) state.SkipWithError("not found");
        } else {
            // Traenje is i % 900 and never exceeds 899, so no row matches and FindFirst has to
            // test the whole result.
            rs.FindFirst("Traenje_na_Zvonenje = 39 AND Traenje = 1000");
            if (!rs.NoMatch()) state.SkipWithError("found what is not there");
        }
        rs.Close();
    }
}

// Storing calls one at a time, each durable: through AddNew/Update as the
// capture service does, and through SQLite's C API with one prepared insert
// and one commit per row, on the same file, alternately.
struct StoreFile {
    // dir is declared before path so that it exists when path's initializer reads it. Reordering
    // the two members would break that.
    QTemporaryDir dir;
    QString path = dir.path() + "/log.mdb";
    StoreFile() {
        dao::CreateDatabase(path, {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql")},
                            kPassword);
    }
};

// A recordset over the whole table is opened, given one row and closed for every call. The hour 8
// + i / 3600 % 10 stays in 8 to 17.
void storeThroughDao(dao::Database &db, long i) {
    auto rs = db.OpenRecordset("select * from Razgovori");
    rs.AddNew();
    rs.Fields("Data") = QDate(2026, 3, 12);
    rs.Fields("Vreme") = QTime(8 + i / 3600 % 10, i / 60 % 60, i % 60);
    rs.Fields("Izvor") = QString::number(200 + i % 100);
    rs.Fields("Destinacija") = QStringLiteral("03");
    rs.Fields("Traenje_na_Zvonenje") = 5;
    rs.Fields("Traenje") = 207;
    rs.Fields("Traenje_String") = QStringLiteral("00:03'27\"");
    rs.Fields("Tip") = QStringLiteral("Outgoing");
    rs.Fields("Charge") = true;
    rs.Fields("Dialed") = QStringLiteral("07%1").arg(1000000 + i % 8999999);
    rs.Fields("Cena") = 4.5;
    rs.Fields("Kod") = QStringLiteral("4711");
    rs.Fields("Centrala") = QStringLiteral("SMDR Fixed");
    rs.Update();
    rs.Close();
}

struct RawInsert {
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    explicit RawInsert(const QString &path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        // In WAL mode with synchronous=FULL, SQLite syncs the log at each commit, as the dao path
        // is meant to be durable per row.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje_na_Zvonenje, Traenje, "
                               "Traenje_String, Tip, Charge, Dialed, Cena, Kod, Centrala) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
    }
    ~RawInsert() {
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    void store(long i) {
        auto text = [&](int k, const QString &v) {
            const QByteArray b = v.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because b is destroyed
            // when the lambda returns.
            sqlite3_bind_text(st, k, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        };
        // Each row is its own transaction, one COMMIT per row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        text(1, "2026-03-12");
        text(2, QTime(8 + i / 3600 % 10, i / 60 % 60, i % 60).toString("HH:mm:ss"));
        text(3, QString::number(200 + i % 100));
        text(4, "03");
        sqlite3_bind_int(st, 5, 5);
        sqlite3_bind_int(st, 6, 207);
        text(7, "00:03'27\"");
        text(8, "Outgoing");
        sqlite3_bind_int(st, 9, 1);
        text(10, QStringLiteral("07%1").arg(1000000 + i % 8999999));
        sqlite3_bind_double(st, 11, 4.5);
        text(12, "4711");
        text(13, "SMDR Fixed");
        sqlite3_step(st);
        // The reset lets the one prepared insert run again for the next row. Every parameter is
        // bound anew each time.
        sqlite3_reset(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

void BM_StoreOneByOneDurable(benchmark::State &state) {
    StoreFile f;
    auto db = dao::OpenDatabase(f.path, false, false, ";PWD=" + kPassword);
    RawInsert raw(f.path);
    double daoSeconds = 0, rawSeconds = 0;
    long i = 0;
    // Row by row in turn, so that the log's checkpoints fall on both alike.
    for (auto _ : state) {
        // i grows twice per step, so dao stores the even numbers and the C API the odd ones.
        for (int k = 0; k < 100; ++k) {
            QElapsedTimer t;
            t.start();
            storeThroughDao(db, i++);
            daoSeconds += t.nsecsElapsed() / 1e9;
            t.restart();
            raw.store(i++);
            rawSeconds += t.nsecsElapsed() / 1e9;
        }
    }
    state.counters["dao_rows_per_s"] = 100.0 * state.iterations() / daoSeconds;
    state.counters["capi_rows_per_s"] = 100.0 * state.iterations() / rawSeconds;
    // Below 1 when dao is slower: 1 s through the C API against 4 s through dao gives 0.25.
    state.counters["dao_to_capi"] = rawSeconds / daoSeconds;
}

// A list open on its first screen while 3,000 calls are stored one by one.
void BM_OpenListWhileStoring(benchmark::State &state) {
    StoreFile f;
    for (auto _ : state) {
        auto viewer = dao::OpenDatabase(f.path, false, false, ";PWD=" + kPassword);
        auto writer = dao::OpenDatabase(f.path, false, false, ";PWD=" + kPassword);
        // One row is stored first, so the viewer's first screen has a row to read.
        storeThroughDao(writer, 0);
        auto rs = viewer.OpenRecordset(kWholeList);
        benchmark::DoNotOptimize(rs.Value("Dialed"));
        for (long i = 1; i <= 3000; ++i) storeThroughDao(writer, i);
        // The size of SQLite's -wal log after 3,000 commits while the viewer's recordset is still
        // open.
        state.counters["wal_MB"] = double(QFileInfo(f.path + "-wal").size()) / (1 << 20);
    }
}

// The bound grid over the million calls: the first screen, the jump to the
// last row, and memory while scrolling 20,000 rows.
void BM_GridFirstScreenAndLastRow(benchmark::State &state) {
    const QString path = callDatabase();
    double first = 0, last = 0;
    long long growth = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        platform::DataControl data;
        data.Database = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
        data.RecordSource = kWholeList;
        data.Refresh();
        platform::DBGrid grid;
        grid.setDataSource(&data);
        grid.resize(1000, 600);
        grid.show();
        // grab paints the widget, so the first screen is drawn within the timed span.
        grid.grab(); // paints the first screen
        first += t.nsecsElapsed() / 1e9;
        t.restart();
        grid.setCurrentIndex(grid.model()->index(0, 0));
        // Ctrl+End moves to the last row, 999,999 counted from 0, which the check below expects.
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        grid.grab();
        last += t.nsecsElapsed() / 1e9;
        if (grid.currentIndex().row() != 999999) state.SkipWithError("not at the last row");
        const long long before = memoryOf("VmRSS:");
        // 500 scroll positions, 0 to 19,960 in steps of 40, each painted. Growth is measured on
        // resident size, not on the peak.
        for (int r = 0; r < 20000; r += 40) {
            grid.verticalScrollBar()->setValue(r);
            grid.grab();
        }
        growth = std::max(growth, memoryOf("VmRSS:") - before);
    }
    state.counters["first_screen_ms"] = 1000 * first / state.iterations();
    state.counters["last_row_ms"] = 1000 * last / state.iterations();
    state.counters["scroll_growth_MB"] = double(growth) / (1 << 20);
}

// The slow, costly benchmarks run a fixed number of iterations. The four list queries at the end
// leave the count to the library.
BENCHMARK(BM_CallListMoveLastAndCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CallListFindFirstSweep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StoreOneByOneDurable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_OpenListWhileStoring)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GridFirstScreenAndLastRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CallListWholeYearByDate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CallListOneMonthOneExtension)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CallListInternationalLike)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CallListLastScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    // The offscreen platform lets the grid be shown and painted without a display. It is set
    // before QApplication is built, since the platform is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
