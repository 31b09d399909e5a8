// The real capture service in a program folder of its own, its port COM1
// linked to one side of a pseudo-terminal: the fixture of the end-to-end
// tests.
#pragma once

#include "common/fixture.h"
#include "platform/dao.h"
#include "shared/scramble.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/types.h>
#include <gtest/gtest.h>

#ifdef SENTREL_EXE

namespace sentrel_fixture {

using fixture::Pty;

class Sentrel : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QProcess service;
    QString calls;

    void SetUp() override {
        calls = pf.makeCallsDb();
        // The program folder is the folder of the executable.
        ASSERT_TRUE(QFile::copy(SENTREL_EXE, pf.file("sentrel")));
        QFile::setPermissions(pf.file("sentrel"), QFile::permissions(pf.file("sentrel")) | QFile::ExeOwner);
        auto s = [](const char *v) { return kvshared::encode(v); };
        pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())},
                                {"language", s("English")},
                                {"PBX", s("SMDR Tab")},
                                {"Debug", s("1")},
                                {"system", s("1")},
                                {"system1", s("9600")},
                                {"system2", s("n")},
                                {"system3", s("8")},
                                {"system4", s("1")},
                                {"system5", s("0")}});
    }
    void TearDown() override {
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished(5000);
        }
    }
    void link(const Pty &pty) {
        QFile::remove(pf.file("COM1"));
        ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
    }
    // Starts the service (on the offscreen platform unless another is
    // named); with a file-size limit (bytes) when given.
    void start(qint64 fileLimit = 0, const QString &platform = QStringLiteral("offscreen")) {
        if (fileLimit > 0) {
            service.setChildProcessModifier([fileLimit] {
                const rlimit r{rlim_t(fileLimit), RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &r);
            });
        } else {
            service.setChildProcessModifier({});
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        service.setProcessEnvironment(env);
        service.setWorkingDirectory(pf.path());
        service.start(pf.file("sentrel"), {});
        ASSERT_TRUE(service.waitForStarted(10000));
    }
    int count(const QString &where = QString()) {
        try {
            auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
            auto rs = db.OpenRecordset("select count(*) as n from Razgovori" + where, dao::dbOpenSnapshot);
            return rs.Value("n").toInt();
        } catch (const dao::Error &) {
            return -1;
        }
    }
    // The recording periods written.
    int periods() {
        try {
            auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
            return db.OpenRecordset("select count(*) as n from Periodi_na_snimanje", dao::dbOpenSnapshot).Value("n").toInt();
        } catch (const dao::Error &) {
            return -1;
        }
    }
    // Ends the service at once, as a power loss or kill -9 would.
    void killHard() {
        ::kill(pid_t(service.processId()), SIGKILL);
        service.waitForFinished(10000);
    }
    // Ends the service: at once (kill -9), or by SIGTERM, which ends it in
    // order.
    void endService(bool kill) {
        if (kill) {
            killHard();
            return;
        }
        ::kill(pid_t(service.processId()), SIGTERM);
        ASSERT_TRUE(service.waitForFinished(30000));
        EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().left(2000).toStdString();
    }
    // Changes the running service's file-size limit.
    void setFileLimit(rlim_t bytes) {
        const rlimit r{bytes, RLIM_INFINITY};
        ::prlimit(pid_t(service.processId()), RLIMIT_FSIZE, &r, nullptr);
    }
    // Lines the queue file holds (entries L, and M: a line by its length).
    int queued() {
        const QByteArray file = pf.readFile("QUEUE.TXT");
        return int(file.count("\nL\t") + file.count("\nM\t"));
    }
    // The values of one column of Razgovori, in the order stored.
    QStringList column(const QString &name) {
        QStringList out;
        try {
            auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
            auto rs = db.OpenRecordset("select " + name + " from Razgovori order by Indeks", dao::dbOpenSnapshot);
            for (; !rs.Eof(); rs.MoveNext()) out << rs.Value(name).toString();
        } catch (const dao::Error &) {
        }
        return out;
    }
    // The column once the service has stopped adding rows for quietMs (or
    // done() says it is complete, or limitMs passed); between readings
    // poll() runs (e.g. reading the acknowledgements off).
    QStringList settledColumn(const QString &name, int quietMs, int limitMs,
                              const std::function<bool(const QStringList &)> &done = {},
                              const std::function<void()> &poll = {}) {
        QStringList values;
        QElapsedTimer still;
        still.start();
        qsizetype last = -1;
        (void)QTest::qWaitFor([&] {
            if (poll) poll();
            values = column(name);
            if (values.size() != last) {
                last = values.size();
                still.restart();
            }
            return (done && done(values)) || still.elapsed() > quietMs;
        }, limitMs);
        return values;
    }
    // The row count once `rows` are stored and none came for quietMs. A
    // large queue takes its time on a slow or busy machine, so this waits as
    // long as rows keep coming and gives up only when none came for stallMs.
    // Counted every quarter second, leaving the machine to the service.
    int settledCount(int rows, int quietMs, int stallMs) {
        QElapsedTimer still;
        still.start();
        int last = count();
        for (;;) {
            QTest::qWait(250);
            const int now = count();
            if (now != last) {
                last = now;
                still.restart();
            } else if (still.elapsed() > (now >= rows ? quietMs : stallMs)) {
                return now;
            }
        }
    }
    bool logHas(const QString &text) { return QString::fromUtf8(pf.readFile("LOG.TXT")).contains(text); }
    // Whether the running service holds a device (a path under /dev) open.
    bool holdsOpen(const QString &device) {
        const QDir fds(QString("/proc/%1/fd").arg(service.processId()));
        const QFileInfoList open = fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        return std::any_of(open.begin(), open.end(), [&](const QFileInfo &f) { return f.symLinkTarget() == device; });
    }
};

} // namespace sentrel_fixture

#endif
