// The limit status check over the generated million-call year: 500 limits
// of every source kind and period kind, checked through the real window
// offscreen (the progress window and its yields included), and how soon the
// progress window's button stops a check under way; a limit saved in the
// editor over the same file.
#include "calls_generator.h"
#include "program_folder.h"
#include "desktop/limits/limit_check.h"
#include "desktop/limits/limit_edit.h"
#include "desktop/common/form14.h"
#include "platform/clock.h"
#include "platform/dao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// A copy of the generated file with 500 limits: sources cycle through the
// extensions, lines, access codes and dialled numbers of the calls, periods
// through the seven kinds (fixed starts spread over the year).
QString FileWithLimits(const QTemporaryDir &dir) {
    const QString copy = dir.filePath("calls.mdb");
    QFile::copy(bench::GeneratedCallDatabase(), copy);
    dao::Database db = dao::OpenDatabase(copy, false, false, ";PWD=" + bench::GeneratedCallsPassword());
    db.BeginTrans();
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
               "INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period) "
               "SELECT 1 + i % 4, CASE i % 4 WHEN 0 THEN 100 + i % 300 WHEN 1 THEN 700 + i % 40 "
               "WHEN 2 THEN 'A' || (i % 200) ELSE '07' || (1000000 + i * 7919 % 9000000) END, "
               "(i % 50) * 20, 1 + i % 7, datetime('2026-01-01', '+' || (i % 360) || ' days') FROM n");
    db.CommitTrans();
    db.Close();
    dao::ReleaseConnections();
    return copy;
}

// A program folder over such a copy, logged in, on the last day of the year.
struct LimitsFolder {
    QTemporaryDir dir;
    bench::ProgramFolder folder{FileWithLimits(dir), bench::GeneratedCallsPassword()};
    LimitsFolder() {
        folder.LogIn(5);
        platform::SetClock(QDateTime(QDate(2026, 12, 31), QTime(12, 0)));
    }
    ~LimitsFolder() {
        platform::ReleaseClock();
        dao::ReleaseConnections();
    }
};

void BM_CheckFiveHundredLimits(benchmark::State &state) {
    LimitsFolder folder;
    int rows = 0;
    for (auto _ : state) {
        kolvex::Limit_Check f;
        f.Form_Load();
        rows = f.MSHFlexGrid1->rowCount();
    }
    state.counters["limits"] = rows;
    // A picture of the checked limits, for a person to look at: written only
    // when KOLVEX_SHOTS names a folder.
    if (const QString dir = qEnvironmentVariable("KOLVEX_SHOTS"); !dir.isEmpty()) {
        kolvex::Limit_Check f;
        f.Form_Load();
        f.resize(1000, 640);
        f.show();
        QApplication::processEvents();
        f.grab().save(dir + "/Limit_Check-1m.png");
    }
}
BENCHMARK(BM_CheckFiveHundredLimits)->Unit(benchmark::kMillisecond)->Iterations(3);

// The time from a press of the progress window's button, at moments spread
// over the check, to the progress window going (the check stopped). The
// press counts from the moment it was due (or the window came up, if later),
// not from when the message loop got to it, so the wait for the check's
// next yield is included.
class ProgressShownAndHidden : public QObject {
public:
    QElapsedTimer *clock = nullptr;
    qint64 shown = -1, hidden = -1;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (!qobject_cast<kolvex::Form14 *>(o)) return false;
        if (e->type() == QEvent::Show && shown < 0) shown = clock->nsecsElapsed();
        if (e->type() == QEvent::Hide && hidden < 0) hidden = clock->nsecsElapsed();
        return false;
    }
};

void BM_CancelLatency(benchmark::State &state) {
    LimitsFolder folder;
    double worst = 0, total = 0;
    int presses = 0;
    int delay = 60;
    for (auto _ : state) {
        QElapsedTimer clock;
        bool pressed = false;
        ProgressShownAndHidden seen;
        seen.clock = &clock;
        qApp->installEventFilter(&seen);
        QTimer press;
        press.setSingleShot(true);
        press.setTimerType(Qt::PreciseTimer);
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<kolvex::Form14 *>(w); p && p->isVisible()) {
                    pressed = true;
                    p->Command->click();
                }
        });
        const int due = delay;
        delay += 53; // another moment of the check each time
        clock.start();
        press.start(due);
        {
            kolvex::Limit_Check f;
            f.Form_Load();
        }
        qApp->removeEventFilter(&seen);
        if (pressed && seen.hidden >= 0) {
            const double ms = double(seen.hidden) / 1e6 - std::max(double(due), double(seen.shown) / 1e6);
            worst = std::max(worst, ms);
            total += ms;
            ++presses;
        }
    }
    state.counters["presses"] = presses;
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = presses ? total / presses : 0;
}
BENCHMARK(BM_CancelLatency)->Unit(benchmark::kMillisecond)->Iterations(10);

// A limit saved in the editor over the same file: Change, a new amount,
// Save (timed alone: the lookup of the limit shown as stored, the write,
// the record set read again and the list shown again), and the lookup alone.
void BM_SaveLimit(benchmark::State &state) {
    LimitsFolder folder;
    kolvex::Limit_Edit f;
    f.Form_Load();
    f.show();
    QApplication::processEvents();
    platform::BoundModel *m = f.DBGrid1->boundModel();
    m->fetchAll();
    f.DBGrid1->setCurrentIndex(m->index(250, 0));
    long amount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Command2_Click(); // Change
        f.Text5->setText(QString::number(++amount % 1000));
        state.ResumeTiming();
        f.Command2_Click(); // Save
    }
    state.counters["row"] = f.DBGrid1->currentIndex().row();
}
BENCHMARK(BM_SaveLimit)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_FindShownLimit(benchmark::State &state) {
    LimitsFolder folder;
    kolvex::Limit_Edit f;
    f.Form_Load();
    f.show();
    QApplication::processEvents();
    f.DBGrid1->boundModel()->fetchAll();
    f.DBGrid1->setCurrentIndex(f.DBGrid1->boundModel()->index(250, 0));
    for (auto _ : state) f.FindShownLimit();
    state.counters["limit"] = double(f.ShownLimit());
}
BENCHMARK(BM_FindShownLimit)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
