// Every end of the three programs leaves their databases whole in their
// files: after a normal end or a termination signal no log is left beside a
// database, and a copy of the database file alone holds every row committed.
#include "capture/sentrel_fixture.h"
#include "common/fixture.h"
#include "common/other_program.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "platform/program.h"
#include "settings_fixture.h"
#include "shared/scramble.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The rows of a table in a copy of a database file alone (without its log),
// as an administrator's backup of the .mdb files holds them; -1 when the
// copy has no such table.
int rowsInCopyAlone(const QString &file, const char *table) {
    QTemporaryDir dir;
    const QString copy = dir.path() + "/copy.mdb";
    if (!QFile::copy(file, copy)) return -1;
    return other_program::RowsOf(copy, table);
}

// Whether a running process has a handler of its own for a signal (its
// mask of caught signals in /proc).
bool catchesSignal(qint64 pid, int signal) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

bool logsGone(const QString &file) { return !QFile::exists(file + "-wal") && !QFile::exists(file + "-shm"); }

// Another program's rows, committed into the log of a file while a program
// holds it open (so they are not written back when this connection closes).
void commitRows(const QString &file, int n) {
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    QByteArray sql = "BEGIN; CREATE TABLE IF NOT EXISTS Probe (Body TEXT);";
    for (int i = 0; i < n; ++i) sql += "INSERT INTO Probe (Body) VALUES ('row " + QByteArray::number(i) + "');";
    sql += "COMMIT;";
    EXPECT_EQ(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
}

// Waits until a program holds a file open (its shared memory is there),
// letting it settle a little after.
bool waitUntilOpen(const QProcess &program, const QString &file) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(file + "-shm")) {
        if (t.elapsed() > 20000 || program.state() == QProcess::NotRunning) return false;
        QTest::qWait(50);
    }
    QTest::qWait(300);
    return program.state() == QProcess::Running;
}

// Rows committed into the log of the call database while the program runs,
// then the signal: the program ends normally, the log is gone and the file
// alone holds the rows.
void expectEndsWhole(QProcess &program, const QString &calls, int signal) {
    SCOPED_TRACE(platform::SignalName(signal).toStdString());
    ASSERT_TRUE(waitUntilOpen(program, calls)) << program.readAllStandardError().toStdString();
    commitRows(calls, 200);
    ASSERT_LT(rowsInCopyAlone(calls, "Probe"), 200) << "the rows stay in the log while the program runs";
    ::kill(pid_t(program.processId()), signal);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), platform::ExitNormal) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(logsGone(calls));
    EXPECT_EQ(rowsInCopyAlone(calls, "Probe"), 200);
}

// A built program in a program folder of its own, run without a display.
class ProgramEnds : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QProcess program;
    QString calls;

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    void start(const QString &exe) {
        const QString copy = pf.file(QFileInfo(exe).fileName());
        ASSERT_TRUE(QFile::copy(exe, copy));
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(pf.path());
        program.start(copy, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }
};

class KolvexEnds : public ProgramEnds {
protected:
    QString main;
    void SetUp() override {
        main = pf.makeMainDb();
        calls = pf.makeCallsDb();
        pf.writeIni("KVX.INI", {{"option", kvshared::encode(fixture::MainPassword())},
                                {"option1", kvshared::encode(fixture::CallsPassword())},
                                {"language", kvshared::encode("English")},
                                {"baza", calls}});
    }
};

// At the login window, after the start-up wrote the phone-book link.
TEST_F(KolvexEnds, OnSigtermAtTheLoginWindow) {
    start(KOLVEX_EXE);
    expectEndsWhole(program, calls, SIGTERM);
    EXPECT_TRUE(logsGone(main));
}

// While the box about a call database without its user list waits for OK,
// with the database opened before it.
TEST_F(KolvexEnds, OnSigtermWhileABoxIsOpen) {
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(calls).constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "DROP TABLE Programski_Korisnici", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
    start(KOLVEX_EXE);
    expectEndsWhole(program, calls, SIGTERM);
    EXPECT_TRUE(logsGone(main));
}

using SentrelEnds = sentrel_fixture::Sentrel;

TEST_F(SentrelEnds, OnSigtermAndSigint) {
    fixture::Pty pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    link(pty);
    for (int signal : {SIGTERM, SIGINT}) {
        start();
        expectEndsWhole(service, calls, signal);
        // The next run adds the same rows again.
        sqlite3 *h = nullptr;
        sqlite3_open(QFile::encodeName(calls).constData(), &h);
        sqlite3_exec(h, "DROP TABLE Probe", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
}

// The setup tool ends on a signal at its login window (it holds no database
// there), and its Exit closes the call database it opened.
TEST_F(ProgramEnds, PrelinOnSigtermAtItsLogin) {
    start(PRELIN_EXE);
    // Signalled once it has its handler (a loaded machine may take seconds
    // to get there); the login window comes up right after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catchesSignal(program.processId(), SIGTERM); }, 30000))
        << program.readAllStandardError().toStdString();
    QTest::qWait(300);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), platform::ExitNormal);
}

using PrelinExit = settings_fixture::SettingsWindow;

TEST_F(PrelinExit, ClosesTheCallDatabaseWhole) {
    prelin::Form1 &w = load();
    const QString file = pf.file("log.mdb");
    execute("CREATE TABLE Probe (Body TEXT)");
    {
        dao::Database db = calls();
        db.BeginTrans();
        for (int i = 0; i < 50; ++i) db.Execute(QStringLiteral("INSERT INTO Probe (Body) VALUES ('row %1')").arg(i));
        db.CommitTrans();
        ASSERT_TRUE(QFile::exists(file + "-wal"));
        EXPECT_EQ(fixture::EndCode([&] { w.Command3_Click(); }), platform::ExitNormal);
    }
    EXPECT_TRUE(logsGone(file));
    EXPECT_EQ(rowsInCopyAlone(file, "Probe"), 50);
}

// Once Kolvex has run, the call database keeps its link to the main
// database, and every opening attaches it again: the tool, never given the
// main database's password, only tries it there. Its End and its Prelin
// button leave no log beside either database.
TEST_F(PrelinExit, EndAndPrelinLeaveNoLogBesideEitherDatabase) {
    const QString main = pf.makeMainDb();
    const QString file = pf.file("log.mdb");
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &h), SQLITE_OK);
    const QByteArray link = "CREATE TABLE IF NOT EXISTS dao_links (name TEXT PRIMARY KEY COLLATE NOCASE, dbpath TEXT NOT NULL, "
                            "source TEXT NOT NULL); INSERT INTO dao_links VALUES ('Telefonski_imenik_linked', '" +
                            QFile::encodeName(main) + "', 'Telefonski_imenik');";
    EXPECT_EQ(sqlite3_exec(h, link.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
    writeScrambled("KVL.INI", {{"system", "1"}, {"system1", "9600"}, {"system2", "N"}, {"system3", "8"}, {"system4", "1"},
                               {"PBX", "SMDR Tab"}, {"language", "English"}, {"font", "1"}});
    const struct {
        const char *button;
        void (prelin::Form1::*click)();
    } cases[] = {{"End", &prelin::Form1::Command3_Click}, {"Prelin", &prelin::Form1::Command2_Click}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        prelin::Form1 &w = load();
        ASSERT_EQ(w.Combo1->currentText(), "SMDR Tab"); // the settings are there
        EXPECT_EQ(fixture::EndCode([&] { (w.*c.click)(); }), platform::ExitNormal);
        EXPECT_TRUE(logsGone(file));
        EXPECT_TRUE(logsGone(main));
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(" | ").toStdString();
    }
}

} // namespace
