// The capture service end to end: the program started in a program folder,
// its port COM1 linked to one side of a pseudo-terminal, record lines
// written into the other side; every valid line must become its row.
#include "sentrel_fixture.h"
#include "capture/queue.h"
#include "platform/dao.h"
#include "shared/scramble.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#ifdef SENTREL_EXE

namespace {

using fixture::Pty;
using sentrel_fixture::Sentrel;

QByteArray record(int i, const char *end) {
    return QString("2026-03-13\t10:%1:00\t2%2\t02\t07123%3\t%4\t\tO\t1.50\t3")
               .arg(i % 60, 2, 10, QChar('0'))
               .arg(i % 100, 2, 10, QChar('0'))
               .arg(i, 4, 10, QChar('0'))
               .arg(10 + i)
               .toLatin1() +
           end;
}

TEST_F(Sentrel, LinesFromTheExchangeBecomeRows) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    link(pty);
    start();
    // The load writes the recording period and opens the port.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("PBX_Connected = "); }, 20000)) << pf.readFile("LOG.TXT").constData();
    // A pseudo-terminal reports no modem lines: with its port open the
    // exchange counts as connected.
    EXPECT_TRUE(logHas("PBX_Connected = True")) << pf.readFile("LOG.TXT").constData();

    // LF, CR LF and CR endings. A CR-ended record is cut at once only while
    // no LF follows it in the buffer (a CR followed by a later LF is one line),
    // so the CR-ended records come last, as an exchange that ends its records
    // with CR sends them.
    QByteArray stream = "garbage line without a date\r\n";
    for (int i = 1; i <= 20; ++i) stream += record(i, i <= 7 ? "\n" : i <= 14 ? "\r\n" : "\r");
    // Odd-sized chunks, cutting records and line ends apart.
    for (int at = 0, step = 1; at < stream.size(); at += step, step = step % 37 + 7) {
        ASSERT_TRUE(pty.write(stream.mid(at, step)));
        QTest::qWait(5);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return count() == 20; }, 20000)) << count();
    EXPECT_EQ(count(" where Cena = 1.5 and Centrala = 'SMDR Tab'"), 20);
    // The profile answers every CR LF with ACK: records that arrive whole
    // are answered once each.
    QTest::qWait(300);
    pty.read();
    for (int i = 21; i <= 23; ++i) {
        pty.write(record(i, "\r\n"));
        QTest::qWait(200);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return count() == 23; }, 20000)) << count();
    QByteArray acks;
    (void)QTest::qWaitFor([&] {
        acks += pty.read();
        return acks.count('\x06') >= 3;
    }, 10000);
    QTest::qWait(200);
    acks += pty.read();
    EXPECT_EQ(acks, QByteArray(3, '\x06'));
    auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
    auto periods = db.OpenRecordset("select * from Periodi_na_snimanje", dao::dbOpenSnapshot);
    ASSERT_FALSE(periods.Eof());
    EXPECT_EQ(periods.Value("Data_start").toDate(), QDate::currentDate());
}

TEST_F(Sentrel, ALostDeviceIsOpenedAgainAndNothingIsLost) {
    auto first = std::make_unique<Pty>();
    link(*first);
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("PBX_Connected = "); }, 20000));
    for (int i = 1; i <= 3; ++i) first->write(record(i, "\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 3; }, 20000)) << count();
    // Record 4 whole and the head of record 5; once the service has read them
    // (record 4 is stored) the cable is pulled in the middle of record 5.
    const QByteArray five = record(5, "\r\n");
    first->write(record(4, "\r\n") + five.left(20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 4; }, 20000)) << count();
    first->close();
    first.reset();

    Pty second;
    link(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("The serial port was opened again."); }, 30000))
        << pf.readFile("LOG.TXT").right(2000).constData();
    second.write(five.mid(20));
    for (int i = 6; i <= 7; ++i) second.write(record(i, "\r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return count() == 7; }, 20000)) << "rows: " << count();
    EXPECT_EQ(count(" where Izvor = '205' and Traenje = 15"), 1); // the record cut by the gap, whole
    EXPECT_EQ(service.state(), QProcess::Running);
}

// A system shutdown's SIGTERM stops the service as its authorised Exit
// does, and a second signal does not cut the stop short; with its settings
// file gone while it ran, storing went on without a word.
TEST_F(Sentrel, SigtermStopsTheServiceInOrder) {
    Pty pty;
    link(pty);
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("PBX_Connected = "); }, 20000));
    ASSERT_TRUE(QFile::remove(pf.file("KVL.INI"))); // read at the start only
    for (int i = 1; i <= 3; ++i) pty.write(record(i, "\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == 3; }, 20000)) << count();
    pty.write(record(4, "\r\n") + record(5, "\r\n").left(12));
    QTest::qWait(200);
    ::kill(pid_t(service.processId()), SIGTERM);
    ::kill(pid_t(service.processId()), SIGTERM);
    ASSERT_TRUE(service.waitForFinished(20000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(logHas("Orvel Sentrel is stopping on SIGTERM."));
    EXPECT_FALSE(logHas("Citaj_INI"));
    // The unfinished record waits in the queue file for the next start (the
    // stop wrote the file anew: its text is escaped there).
    EXPECT_TRUE(pf.readFile("QUEUE.TXT").contains(sentrel::EscapeLine(record(5, "").left(12)).toLatin1()));
}

} // namespace

#endif
