// The capture service as it runs: the real program in a program folder of
// its own, its port a pseudo-terminal, fed at full speed. Measures records
// a second from the first byte written to the last row stored, and, with
// the call database locked by another program, how long 20,000 lines take
// to be safe in the queue file.
//
// SENTREL_BASELINE=<path of another sentrel build> measures that program
// too, in the same run, on the same disk (BM_FullSpeedStream_baseline).
#include "platform/dao.h"
#include "shared/scramble.h"
#include "tests/capture/burst.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <pty.h>
#include <sqlite3.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("bench");

using burst_drill::record;

// A running service on a fresh program folder.
struct Service {
    QTemporaryDir dir;
    QProcess process;
    int master = -1, slave = -1;
    QString calls;

    explicit Service(const QString &exe = QStringLiteral(SENTREL_EXE)) {
        calls = dir.path() + "/log.mdb";
        dao::CreateDatabase(calls,
                            {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql"),
                             QStringLiteral(DATA_DIR "/calls-poraki.sql")},
                            kPassword);
        QFile::copy(exe, dir.path() + "/sentrel");
        QFile::setPermissions(dir.path() + "/sentrel", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(dir.path() + "/KVL.INI");
        ini.open(QIODevice::WriteOnly);
        QByteArray text = "[Konfiguracija]\r\n";
        for (const auto &[key, value] : burst_drill::quietKeys(kPassword)) text += (key + "=" + value).toLatin1() + "\r\n";
        ini.write(text);
        ini.close();
        char name[256] = {};
        ::openpty(&master, &slave, name, nullptr, nullptr);
        termios t;
        for (int fd : {master, slave}) {
            ::tcgetattr(fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        QFile::link(QString::fromLocal8Bit(name), dir.path() + "/COM1");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(dir.path() + "/sentrel", {});
        process.waitForStarted(10000);
        // Ready once a first record is stored.
        const QDeadlineTimer deadline(30000);
        while (count() < 1 && !deadline.hasExpired()) {
            write(record(99999999));
            QThread::msleep(300);
        }
    }
    ~Service() {
        process.kill();
        process.waitForFinished(5000);
        ::close(master);
        ::close(slave);
        dao::ReleaseConnections();
    }
    int count() {
        try {
            auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + kPassword);
            return db.OpenRecordset("select count(*) as n from Razgovori", dao::dbOpenSnapshot).Value("n").toInt();
        } catch (const dao::Error &) {
            return -1;
        }
    }
    int queued() {
        QFile f(dir.path() + "/QUEUE.TXT");
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QByteArray file = f.readAll(); // entries L, and M: a line by its length
        return int(file.count("\nL\t") + file.count("\nM\t"));
    }
    // Writes all bytes as fast as the far end reads them; answers are read
    // and dropped.
    void write(const QByteArray &bytes) {
        qint64 at = 0;
        char buf[4096];
        while (at < bytes.size()) {
            const ssize_t n = ::write(master, bytes.constData() + at, size_t(std::min<qint64>(4096, bytes.size() - at)));
            if (n > 0) at += n;
            else QThread::usleep(200);
            while (::read(master, buf, sizeof buf) > 0) {
            }
        }
    }
};

using burst_drill::burst;

void FullSpeedStream(benchmark::State &state, const QString &exe) {
    const int n = int(state.range(0));
    const QByteArray all = burst(n);
    for (auto _ : state) {
        state.PauseTiming();
        Service s(exe);
        const int base = s.count();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        s.write(all);
        while (s.count() < base + n && t.elapsed() < 120000) QThread::msleep(5);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (s.count() != base + n) state.SkipWithError("not every record was stored");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FullSpeedStream(benchmark::State &state) { FullSpeedStream(state, QStringLiteral(SENTREL_EXE)); }

void BM_BurstIntoTheQueueUnderALock(benchmark::State &state) {
    const int n = 20000;
    const QByteArray all = burst(n);
    for (auto _ : state) {
        state.PauseTiming();
        Service s;
        const int base = s.queued();
        sqlite3 *lock = nullptr;
        sqlite3_open(s.calls.toUtf8().constData(), &lock);
        sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        s.write(all);
        while (s.queued() < base + n && t.elapsed() < 60000) QThread::msleep(5);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (s.queued() < base + n) state.SkipWithError("the queue did not take the burst");
        sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(lock);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Runs of one burst each (three unless --benchmark_repetitions says); the
// median is the figure. With a baseline, --benchmark_enable_random_interleaving
// mixes the runs of both, so that the disk's moods fall on both alike.
BENCHMARK(BM_FullSpeedStream)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BurstIntoTheQueueUnderALock)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Three runs of each unless the command line asks otherwise.
    std::vector<char *> args(argv, argv + argc);
    std::string three = "--benchmark_repetitions=3";
    if (std::none_of(args.begin(), args.end(), [](const char *a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
        args.insert(args.begin() + 1, three.data());
    argc = int(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    const QString baseline = qEnvironmentVariable("SENTREL_BASELINE");
    if (!baseline.isEmpty()) {
        benchmark::RegisterBenchmark("BM_FullSpeedStream_baseline",
                                     [baseline](benchmark::State &state) { FullSpeedStream(state, baseline); })
            ->Arg(20000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
