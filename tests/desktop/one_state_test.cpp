// Every figure a call view shows is of one state of the file. Another
// program commits calls while this one opens lists and the interactive
// view over 400,000 calls (summed in key ranges on several connections):
// each view's count, durations and total are those of one committed state,
// and its grid holds the calls it counts. And this program's re-pricing,
// done from the View menu: every open list and the interactive view show
// the new prices as soon as it ends, each on the call it stood on, whether
// activated again or not.
#include "calllist_fixture.h"
#include "common/other_program.h"
#include "desktop/callmodel/callstats.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/mainwindow/mdiforma.h"
#include "platform/format.h"
#include "shared/databases.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using kolvex::Form2;
using kolvex::Interaktiven_Pregled;

// How long a state is waited for at most: a bound for a machine whose every
// core is busy, not a pace.
constexpr int kStateMs = 60000;

QString money(double v) { return platform::Format(v, QStringLiteral("#,###,###,##0.00")); }

// What a view shows of its figures.
struct Shown {
    QString count, outCount, inCount, duration, outDuration, inDuration, price;
    int rows = 0; // the records its grid holds, once Ctrl+End has taken it to the last
};

// Ctrl+End in a view's grid; the records it then holds.
int rowsAfterCtrlEnd(platform::DBGrid *grid) {
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    return grid->boundModel()->records();
}

// 400,000 calls from extension 101, every other one outgoing with a price,
// and another program that, in each of its transactions, stores an
// outgoing call of 10 seconds at 1.00 and moves 0.50 and a second from the
// first call to one of the last: in its k-th state the file holds k calls
// more, k more outgoing ones, k more in money and 10k more seconds of
// outgoing calls, and nothing else changed.
class ManyCalls : public shell_fixture::Shell {
protected:
    static constexpr long kCalls = 400000;
    kolvex::MDIForma *g = nullptr;
    long outgoing0 = 0;
    long long seconds0 = 0, outgoingSeconds0 = 0;
    double price0 = 0;

    void SetUp() override {
        Shell::SetUp();
            kvshared::Definiraj_Linkovi_kon_Tabeli();
        {
            dao::Database db = calls();
            db.Execute("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('101', 'R1', 1)");
        }
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(CallDatabase::calls.toUtf8().constData(), &h), SQLITE_OK);
        // The indexes built in memory, not through the log.
        sqlite3_exec(h, "PRAGMA cache_size = -400000", nullptr, nullptr, nullptr);
        const QByteArray fill =
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, Centrala) "
                "SELECT i, date('2026-01-01', '+' || (i / 1440) || ' days'), time(i % 1440 * 60, 'unixepoch'), "
                "'101', 'L1', CASE i % 2 WHEN 1 THEN '070' || (100000 + i % 900000) ELSE '' END, 60 + i % 100, i % 2, "
                "CASE i % 2 WHEN 1 THEN 2.5 END, 'Outgoing', 'SMDR Fixed' FROM n")
                .arg(kCalls)
                .toUtf8();
        ASSERT_EQ(sqlite3_exec(h, fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "SELECT sum(Charge), sum(Traenje), sum(Traenje * Charge), sum(Cena) FROM Razgovori", -1, &st,
                           nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        outgoing0 = long(sqlite3_column_int64(st, 0));
        seconds0 = sqlite3_column_int64(st, 1);
        outgoingSeconds0 = sqlite3_column_int64(st, 2);
        price0 = sqlite3_column_double(st, 3);
        sqlite3_finalize(st);
        sqlite3_close(h);
        g = shell_fixture::ShowMainWindow(5);
        g->resize(1000, 700);
    }

    std::unique_ptr<other_program::Writer> startWriter() {
        auto w = std::make_unique<other_program::Writer>(
            CallDatabase::calls,
            QStringList{"INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, Centrala) "
                        "VALUES ('2026-12-31', '23:00:00', '101', 'L1', '070999999', 10, 1, 1.0, 'Outgoing', 'SMDR Fixed')",
                        "UPDATE Razgovori SET Cena = Cena - 0.5, Traenje = Traenje - 1 WHERE Indeks = 1",
                        "UPDATE Razgovori SET Cena = Cena + 0.5, Traenje = Traenje + 1 WHERE Indeks = 399999"},
            0.0005);
        EXPECT_TRUE(w->Started()) << w->Errors().toStdString();
        return w;
    }

    // The figures shown are those of the writer's k-th state, for the k
    // their count gives, and the grid holds that many calls.
    void expectOneState(const Shown &s) {
        const long k = s.count.toLong() - kCalls;
        ASSERT_GE(k, 0) << s.count.toStdString();
        EXPECT_EQ(s.outCount, QString::number(outgoing0 + k));
        EXPECT_EQ(s.inCount, QString::number(kCalls - outgoing0));
        EXPECT_EQ(s.price, money(price0 + double(k)));
        EXPECT_EQ(s.outDuration, kolvex::Sekundi_vo_Tekst(long(outgoingSeconds0 + 10 * k)));
        EXPECT_EQ(s.inDuration, kolvex::Sekundi_vo_Tekst(long(seconds0 - outgoingSeconds0)));
        EXPECT_EQ(s.duration, kolvex::Sekundi_vo_Tekst(long(seconds0 + 10 * k)));
        EXPECT_EQ(s.rows, s.count.toInt());
    }

    // Waits until the file holds more calls than a view counted: the next
    // view reads another state.
    bool movedOnFrom(const Shown &s) {
        return QTest::qWaitFor([&] { return other_program::RowsOf(CallDatabase::calls, "Razgovori") > s.count.toInt(); },
                               kStateMs);
    }
};

TEST_F(ManyCalls, EveryViewsFiguresAndRowsAreOfOneStateWhileAnotherProgramStoresCalls) {
    auto writer = startWriter();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // A list of every call, opened as the search form opens one.
        QPointer<Form2> f = new Form2;
        f->ShowWindow(g);
        ASSERT_TRUE(f);
        Shown s{f->Label9->text(), f->Label7->text(), f->Label8->text(), f->Label12->text(),
                f->Label10->text(), f->Label11->text(), f->Label15->text()};
        s.rows = rowsAfterCtrlEnd(f->DBGrid1);
        expectOneState(s);
        // The status bar shows the list's count.
        EXPECT_EQ(g->Panel(3)->text(), msg(72) + ' ' + s.count + ' ' + msg(73) + ", " + s.duration + ' ');
        ASSERT_TRUE(movedOnFrom(s));
        f->Form_Unload();
    }
    // The interactive view, the extension's node clicked twice.
    g->meniPregledRazgovoriInteraktivno->trigger();
    Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
    ASSERT_TRUE(v);
    QTreeWidgetItem *extension = nullptr;
    for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
        if (kolvex::Nodes::KeyOf(*it) == "Lokali_101") extension = *it;
    ASSERT_TRUE(extension);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        v->Drvo1->scrollToItem(extension);
        QTest::mouseClick(v->Drvo1->viewport(), Qt::LeftButton, {}, v->Drvo1->visualItemRect(extension).center());
        ASSERT_TRUE(v->DBGrid1->isVisible());
        Shown s{v->Label104->text(), v->Label100->text(), v->Label102->text(), v->Label105->text(),
                v->Label101->text(), v->Label103->text(), v->Label106->text()};
        s.rows = rowsAfterCtrlEnd(v->DBGrid1);
        expectOneState(s);
        ASSERT_TRUE(movedOnFrom(s));
    }
    EXPECT_GT(writer->Stop(), 0);
}

// The call list fixture's six calls, with the prices a re-pricing would
// not give them.
class RepricingShown : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database db = calls();
        db.Execute("UPDATE Razgovori SET Cena = 99");
    }
    QMap<int, double> stored() {
        QMap<int, double> out;
        dao::Recordset rs = calls().OpenRecordset("SELECT Indeks, Cena FROM Razgovori", dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) out[rs.Value("Indeks").toInt()] = rs.Value("Cena").toDouble();
        return out;
    }
    // The call and the price in the row the grid highlights.
    static std::pair<int, double> highlighted(const Form2 &f) {
        int index = -1, price = -1;
        for (int i = 0; i < f.Koloni_na_Formata.size(); ++i) {
            if (f.Koloni_na_Formata[i].Expression == "Razgovori.Indeks") index = i;
            if (f.Koloni_na_Formata[i].Expression == "Razgovori.Cena") price = i;
        }
        const auto *m = f.DBGrid1->boundModel();
        const int row = f.DBGrid1->currentIndex().row();
        return {m->index(row, index).data(Qt::EditRole).toInt(), m->index(row, price).data(Qt::EditRole).toDouble()};
    }
};

TEST_F(RepricingShown, OpenViewsShowWhatTheRepricingStoredAsSoonAsItEnds) {
    // A tariff zone added since the calls were priced.
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Starten_trosok) VALUES ('0038', 'Abroad', 10, 2)");
    }
    // The interactive view on extension 101, a list of the mobile calls and
    // a list of every call, the last active, on its third call.
    g->meniPregledRazgovoriInteraktivno->trigger();
    Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
    ASSERT_TRUE(v);
    for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it) {
        if (kolvex::Nodes::KeyOf(*it) != "Lokali_101") continue;
        v->Drvo1->scrollToItem(*it);
        QTest::mouseClick(v->Drvo1->viewport(), Qt::LeftButton, {}, v->Drvo1->visualItemRect(*it).center());
    }
    ASSERT_TRUE(v->DBGrid1->isVisible());
    EXPECT_EQ(v->Label106->text(), "297.00");
    QPointer<Form2> mobile = search([](kolvex::SearchState &s) { s.dialled = s.mobile = true; });
    QPointer<Form2> every = all();
    ASSERT_TRUE(mobile && every);
    ASSERT_EQ(g->MdiArea->activeSubWindow(), every->Frame());
    every->DBGrid1->setFocus();
    QTest::keyClick(every->DBGrid1, Qt::Key_Down);
    QTest::keyClick(every->DBGrid1, Qt::Key_Down);
    const auto [call, before] = highlighted(*every);
    EXPECT_EQ(before, 99);
    EXPECT_EQ(every->Label15->text(), "594.00");

    // View > Update call prices, OK.
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        g->meniPregledRecalculate->trigger();
        EXPECT_EQ(ui.texts(), QStringList{msg(460)});
    }
    const QMap<int, double> prices = stored();
    double total = 0, mobileTotal = 0, extensionTotal = 0;
    for (const auto &[index, price] : prices.asKeyValueRange()) total += price;
    for (int index : {4}) mobileTotal += prices[index];
    for (int index : {3, 4, 6}) extensionTotal += prices[index];
    ASSERT_NE(prices[call], 99);
    // Without a click or an activation: the active list, its status bar and
    // its highlighted call, the other list and the interactive view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return every->Label15->text() == money(total); }, kStateMs))
        << every->Label15->text().toStdString() << " for " << money(total).toStdString();
    EXPECT_EQ(g->MdiArea->activeSubWindow(), every->Frame());
    EXPECT_EQ(g->Panel(4)->text(), msg(471) + ' ' + money(total) + ' ');
    EXPECT_EQ(highlighted(*every), std::make_pair(call, prices[call]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mobile->Label15->text() == money(mobileTotal); }, kStateMs))
        << mobile->Label15->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->Label106->text() == money(extensionTotal); }, kStateMs))
        << v->Label106->text().toStdString();
    // Still active, and its panels still its own.
    EXPECT_EQ(g->MdiArea->activeSubWindow(), every->Frame());
    EXPECT_EQ(g->Panel(4)->text(), msg(471) + ' ' + money(total) + ' ');
}

} // namespace
