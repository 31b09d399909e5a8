// Recordsets over results far larger than their cache: a small cache (pages
// of 8 rows) over a few thousand calls takes the paths a million-call list
// takes.
#include "calls_sample.h"

#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr long kCalls = 3000;

using sample::errorOf;

class LargeResult : public ::testing::Test {
protected:
    sample::CallFolder calls{kCalls};
    dao::Database db = calls.open();
    dao::Recordset list(const QString &tail = " ORDER BY Razgovori.Data, Razgovori.Vreme") {
        auto rs = db.OpenRecordset(QString(sample::kCallList) + tail);
        rs.setCacheSize(64);
        return rs;
    }
    long count(const QString &where) {
        return db.OpenRecordset("SELECT count(*) AS n FROM Razgovori WHERE " + where).Value("n").toInt();
    }
};

TEST_F(LargeResult, LastRecordCountAndPositions) {
    auto rs = list();
    EXPECT_EQ(rs.Value("Indeks").toInt(), 1);
    EXPECT_EQ(rs.RecordCount(), 1); // Jet counts what has been reached
    rs.MoveLast();
    EXPECT_EQ(rs.RecordCount(), kCalls);
    EXPECT_EQ(rs.Value("Indeks").toInt(), kCalls);
    EXPECT_EQ(rs.Value("Opis").toString(), QString("Extension %1").arg(100 + (kCalls - 1) % 50));
    EXPECT_EQ(rs.AbsolutePosition(), kCalls - 1);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    rs.MovePrevious();
    EXPECT_EQ(rs.Value("Indeks").toInt(), kCalls);
    rs.setAbsolutePosition(1500);
    EXPECT_EQ(rs.Value("Indeks").toInt(), 1501);
    rs.Move(-700);
    EXPECT_EQ(rs.Value("Indeks").toInt(), 801);
    rs.MoveFirst();
    EXPECT_EQ(rs.AbsolutePosition(), 0);
    // A walk over the whole list sees every record once, in order.
    long seen = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        ASSERT_EQ(rs.Value("Indeks").toInt(), seen + 1);
        ++seen;
    }
    EXPECT_EQ(seen, kCalls);
    // Reached from the end, a list in the other order.
    auto back = list(" ORDER BY Razgovori.Data DESC, Razgovori.Vreme DESC");
    back.MoveLast();
    EXPECT_EQ(back.Value("Indeks").toInt(), 1);
    EXPECT_EQ(back.RecordCount(), kCalls);
}

TEST_F(LargeResult, FindRunsOverEveryPage) {
    auto rs = list();
    rs.FindFirst("Dialed = '02002500'");
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Value("Indeks").toInt(), 2501);
    EXPECT_EQ(rs.AbsolutePosition(), 2500);
    // A FindNext loop meets every match once, in list order.
    const QString crit = "Izvor = '117' AND Traenje > 300";
    long found = 0, last = 0;
    for (rs.FindFirst(crit); !rs.NoMatch(); rs.FindNext(crit)) {
        ASSERT_GT(rs.Value("Indeks").toInt(), last);
        last = rs.Value("Indeks").toInt();
        ++found;
    }
    EXPECT_EQ(found, count("Izvor = '117' AND Traenje > 300"));
    EXPECT_EQ(rs.Value("Indeks").toInt(), last); // no match keeps the record
    rs.FindLast("Opis = 'Extension 101'");
    EXPECT_EQ(rs.Value("Indeks").toInt(), 2952);
    rs.FindPrevious("Opis = 'Extension 101'");
    EXPECT_EQ(rs.Value("Indeks").toInt(), 2902);
    rs.FindFirst("Dialed = 'nowhere'");
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(rs.Value("Indeks").toInt(), 2902);
    // A record changed by another program is found by what it holds now.
    calls.open().Execute("UPDATE Razgovori SET Dialed = 'moved' WHERE Indeks = 1700");
    rs.FindFirst("Dialed = 'moved'");
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.AbsolutePosition(), 1699);
    EXPECT_EQ(errorOf([&] { rs.FindFirst("Dialed = = 1"); }), dao::errSyntax);
}

TEST_F(LargeResult, BookmarksNameTheirRecordAcrossRequery) {
    auto rs = list();
    rs.setAbsolutePosition(2000);
    const QVariant mark = rs.Bookmark();
    // Another program stores calls that sort before it, and deletes some.
    auto other = calls.open();
    other.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Dialed) VALUES ('2025-12-31', '10:00:00', '101', 'early'), "
                  "('2025-12-31', '11:00:00', '101', 'early')");
    other.Execute("DELETE FROM Razgovori WHERE Indeks BETWEEN 10 AND 14");
    rs.MoveFirst();
    EXPECT_EQ(rs.Value("Indeks").toInt(), 1); // the list is as it was opened
    rs.Requery();
    EXPECT_EQ(rs.Value("Dialed").toString(), "early");
    rs.setBookmark(mark);
    EXPECT_EQ(rs.Value("Indeks").toInt(), 2001);
    EXPECT_EQ(rs.AbsolutePosition(), 2000 + 2 - 5);
    // A bookmark taken after the requery returns as well.
    rs.MoveLast();
    const QVariant lastMark = rs.Bookmark();
    rs.MoveFirst();
    rs.setBookmark(lastMark);
    EXPECT_EQ(rs.Value("Indeks").toInt(), kCalls);
    EXPECT_EQ(errorOf([&] { rs.setBookmark(QVariant(qlonglong(12))); }), 3159); // deleted before the requery
}

TEST_F(LargeResult, EditAddAndDeleteInTheMiddle) {
    auto rs = list();
    rs.setAbsolutePosition(1234);
    rs.Edit();
    rs.Fields("Traenje") = 4321;
    rs.Fields("Opis") = QString("Moved desk");
    rs.Update();
    EXPECT_EQ(rs.Value("Traenje").toInt(), 4321);
    EXPECT_EQ(rs.Value("Indeks").toInt(), 1235);
    EXPECT_EQ(count("Traenje = 4321"), 1);
    EXPECT_EQ(db.OpenRecordset("SELECT Opis FROM Lokali WHERE Lokal = '134'").Value("Opis").toString(), "Moved desk");

    rs.setAbsolutePosition(1500);
    rs.Delete();
    EXPECT_EQ(errorOf([&] { rs.Value("Indeks"); }), dao::errRecordDeleted);
    rs.MoveNext();
    EXPECT_EQ(rs.Value("Indeks").toInt(), 1502);
    EXPECT_EQ(rs.AbsolutePosition(), 1500); // the deleted record no longer counts
    rs.MovePrevious();
    EXPECT_EQ(rs.Value("Indeks").toInt(), 1500);
    EXPECT_EQ(count("Indeks = 1501"), 0);

    rs.AddNew();
    rs.Fields("Data") = QDate(2025, 6, 1);
    rs.Fields("Izvor") = QString("120");
    rs.Fields("Dialed") = QString("added");
    rs.Update();
    rs.setBookmark(rs.LastModified());
    EXPECT_EQ(rs.Value("Dialed").toString(), "added");
    EXPECT_EQ(rs.Value("Opis").toString(), "Extension 120"); // read through the join
    rs.MoveLast();
    EXPECT_EQ(rs.Value("Dialed").toString(), "added"); // added records join the end
    EXPECT_EQ(rs.RecordCount(), kCalls);               // one added, one deleted
    rs.FindFirst("Dialed = 'added'");
    EXPECT_EQ(rs.AbsolutePosition(), kCalls - 1);
}

TEST_F(LargeResult, ResultsWithoutAKeyAreReadByPosition) {
    // A join that repeats calls, and a grouped result: no row id names a record.
    db.Execute("CREATE TABLE Extra (Lokal TEXT(8), Note TEXT(20))");
    db.Execute("INSERT INTO Extra VALUES ('101', 'a'), ('101', 'b')");
    auto rs = db.OpenRecordset("SELECT Razgovori.Indeks, Razgovori.Traenje, Extra.Note FROM Razgovori LEFT JOIN Extra ON "
                               "Extra.Lokal = Razgovori.Izvor ORDER BY Razgovori.Indeks, Extra.Note");
    rs.setCacheSize(64);
    rs.MoveLast();
    EXPECT_EQ(rs.RecordCount(), kCalls + kCalls / 50);
    rs.FindFirst("Note = 'b'");
    EXPECT_EQ(rs.Value("Indeks").toInt(), 2);
    EXPECT_EQ(rs.AbsolutePosition(), 2);
    rs.FindNext("Note = 'b'");
    EXPECT_EQ(rs.Value("Indeks").toInt(), 52);
    rs.Edit();
    rs.Fields("Traenje") = 7;
    rs.Update();
    EXPECT_EQ(count("Indeks = 52 AND Traenje = 7"), 1);
    rs.setAbsolutePosition(2000);
    const QVariant at = rs.Value("Indeks");
    rs.MovePrevious();
    rs.Delete();
    rs.MoveNext();
    EXPECT_EQ(rs.Value("Indeks"), at);

    auto grouped = db.OpenRecordset("SELECT Izvor, count(*) AS n FROM Razgovori GROUP BY Izvor ORDER BY Izvor");
    grouped.setCacheSize(16);
    grouped.MoveLast();
    EXPECT_EQ(grouped.RecordCount(), 50);
    EXPECT_EQ(grouped.Value("Izvor").toString(), "149");
    grouped.FindFirst("Izvor = '130'");
    EXPECT_EQ(grouped.AbsolutePosition(), 30);
    EXPECT_FALSE(grouped.Updatable());
}

TEST_F(LargeResult, ALongQueryCanBeCancelled) {
    auto rs = list(" ORDER BY Razgovori.Dialed DESC, Razgovori.Traenje");
    int calls = 0;
    db.SetProgressHandler([&] { return ++calls > 2; });
    EXPECT_EQ(errorOf([&] { rs.FindFirst("Opis Like '*9'"); }), dao::errCanceled);
    db.SetProgressHandler(nullptr);
    rs.FindFirst("Opis Like '*9'");
    EXPECT_FALSE(rs.NoMatch());
    // From another thread, while the query runs.
    const auto canceller = db.Canceller();
    auto slow = db.OpenRecordset("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n) SELECT count(*) AS c FROM n");
    std::unique_ptr<QThread> t(QThread::create([&] {
        QThread::msleep(100);
        canceller.Cancel();
    }));
    t->start();
    EXPECT_EQ(errorOf([&] { slow.MoveFirst(); }), dao::errCanceled);
    t->wait();
}

// A list left open on its first screen while calls are stored one by one:
// the log is checkpointed and stays small.
TEST(OpenList, DoesNotHoldTheCheckpointBack) {
    sample::CallFolder calls(500);
    auto viewer = calls.open();
    auto rs = viewer.OpenRecordset(QString(sample::kCallList) + " ORDER BY Razgovori.Data DESC, Razgovori.Vreme DESC");
    for (int i = 0; i < 30 && !rs.Eof(); ++i) rs.MoveNext();
    auto writer = calls.open();
    auto add = writer.OpenRecordset("Razgovori", dao::dbOpenTable);
    for (int i = 0; i < 3000; ++i) {
        add.AddNew();
        add.Fields("Data") = QDate(2027, 1, 1);
        add.Fields("Izvor") = QString::number(100 + i % 50);
        add.Fields("Dialed") = QString::number(3000000 + i);
        add.Update();
    }
    EXPECT_LT(QFileInfo(calls.path + "-wal").size(), 8 << 20);
    EXPECT_FALSE(rs.Eof());
    EXPECT_EQ(rs.AbsolutePosition(), 30);
    rs.Requery();
    EXPECT_EQ(rs.Value("Dialed").toString(), "3002999");
}

} // namespace
