// A grid's write of one row: Edit and Update through a recordset, which
// compares the stored row with the values read before it writes, against
// the bare UPDATE by row id through SQLite's C API on the same file (both
// durable: synchronous FULL in the log). Rows: a code holder of Korisnici
// (a table with a unique key) and a call of Razgovori among the generated
// million. The writes go to a copy of the generated file.
#include "calls_generator.h"
#include "platform/dao.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QString copyOfCalls() {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.path() + "/calls.mdb";
        QFile::copy(bench::GeneratedCallDatabase(), path);
    }
    return path;
}

struct Target {
    const char *source;  // what the grid shows
    const char *column;  // the column written
    const char *bare;    // the bare write of that column by row id
    long position;       // the row written
};
const Target kCodeHolder{"select * from Korisnici", "Zabeleska", "UPDATE Korisnici SET Zabeleska = ? WHERE rowid = ?", 100};
const Target kCall{"select * from Razgovori", "Tip", "UPDATE Razgovori SET Tip = ? WHERE rowid = ?", 500000};

void checkedUpdate(benchmark::State &state, const Target &t) {
    auto db = dao::OpenDatabase(copyOfCalls(), false, false, ";PWD=" + bench::GeneratedCallsPassword());
    auto rs = db.OpenRecordset(t.source);
    rs.setAbsolutePosition(t.position);
    long i = 0;
    for (auto _ : state) {
        rs.Edit();
        rs.Fields(t.column) = QString(++i % 2 ? "Outgoing" : "Incoming");
        rs.Update();
    }
    rs.Close();
    db.Close();
    dao::ReleaseConnections();
}

void bareUpdate(benchmark::State &state, const Target &t) {
    auto db = dao::OpenDatabase(copyOfCalls(), false, false, ";PWD=" + bench::GeneratedCallsPassword());
    auto rs = db.OpenRecordset(t.source);
    rs.setAbsolutePosition(t.position);
    const qint64 rowid = rs.Bookmark().toLongLong();
    rs.Close();
    db.Close();
    dao::ReleaseConnections();
    sqlite3 *h = nullptr;
    sqlite3_open(copyOfCalls().toUtf8().constData(), &h);
    sqlite3_exec(h, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, t.bare, -1, &st, nullptr);
    long i = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, ++i % 2 ? "Outgoing" : "Incoming", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, rowid);
        if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(h));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
}

void BM_CheckedUpdateOfACodeHolder(benchmark::State &state) { checkedUpdate(state, kCodeHolder); }
void BM_BareUpdateOfACodeHolder(benchmark::State &state) { bareUpdate(state, kCodeHolder); }
void BM_CheckedUpdateOfACall(benchmark::State &state) { checkedUpdate(state, kCall); }
void BM_BareUpdateOfACall(benchmark::State &state) { bareUpdate(state, kCall); }

BENCHMARK(BM_CheckedUpdateOfACodeHolder)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareUpdateOfACodeHolder)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CheckedUpdateOfACall)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareUpdateOfACall)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
