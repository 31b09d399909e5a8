// The interactive view on a small call database: the tree's nodes and the
// keys they carry, the node clicks with their rows and statistics, the sort
// toggle, F5, deletion with the neighbour restored, the filter pages'
// switches, the main window's states and the printout.
#include "common/layout_shares.h"
#include "common/on_screen.h"
#include "common/workbook_reader.h"
#include "desktop/calls/export.h"
#include "desktop/calls/form13.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/shell/form18.h"
#include "desktop/mainwindow/mdiforma.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/keys.h"
#include "platform/print.h"
#include "shared/config.h"
#include "shared/tariffs.h"
#include "shell_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QTimeEdit>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <map>

namespace {

using kolvex::Interaktiven_Pregled;
using kolvex::Nodes;


// Calls: index, date, time, extension, line, dialled, duration, charged,
// price, access code ("~" for Null).
const char *const kCalls[][10] = {
    {"1", "2026-03-01", "08:00:00", "101", "L 1", "070123", "30", "1", "3", "11"},
    {"2", "2026-03-01", "09:00:00", "102", "L 1", "0038923", "95", "1", "10", "12"},
    {"3", "2026-03-02", "07:00:00", "101", "L2", "021234", "120", "1", "~", "~"},
    {"4", "2026-03-02", "12:00:00", "103", "L2", "~", "3600", "0", "~", ""},
    {"5", "2026-03-03", "17:00:00", "205", "L 1", "2123456", "0", "1", "1.5", "13"},
    {"6", "2026-03-04", "06:30:00", "205", "~", "~", "100", "0", "~", "99"},
};


class Interactive : public shell_fixture::Shell {
protected:
    kolvex::MDIForma *g = nullptr;

    void SetUp() override {
        Shell::SetUp();
        dao::Database db = withCalls({"Indeks", "Data", "Vreme", "Izvor", "Destinacija", "Dialed", "Traenje", "Charge",
                                      "Cena", "Kod"},
                                     kCalls, {{"Tip", "Outgoing"}, {"Centrala", "SMDR Fixed"}});
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Sales', 0), (2, 'Support', 1), "
                   "(3, 'Empty', 0)");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('101', 'R1', 1), ('102', 'R2', 2), ('103', 'R3', 0)");
        db.Execute("INSERT INTO Korisnici (Access_code, Ime) VALUES ('11', 'Ana'), ('12', 'Ana'), ('13', 'O''Neil')");
        db.Execute("INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj) VALUES ('L 1', '3001'), ('L2', Null)");
        db.Close();
        g = shell_fixture::ShowMainWindow(5);
        g->resize(1200, 800);
    }

    Interaktiven_Pregled *open() {
        g->meniPregledRazgovoriInteraktivno_Click();
        Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
        EXPECT_TRUE(v);
        return v;
    }
    static QTreeWidgetItem *node(Interaktiven_Pregled &v, const QString &key) {
        for (QTreeWidgetItemIterator it(v.Drvo1); *it; ++it)
            if (Nodes::KeyOf(*it) == key) return *it;
        return nullptr;
    }
    static void click(Interaktiven_Pregled &v, const QString &key) {
        QTreeWidgetItem *n = node(v, key);
        ASSERT_TRUE(n) << key.toStdString();
        v.Drvo1_NodeClick(n);
    }
    // The call indexes of the grid's rows in its order.
    static QList<int> rows(Interaktiven_Pregled &v) {
        QList<int> out;
        if (!v.DBGrid1->isVisible()) return out;
        dao::Recordset rs = v.Data1->Recordset();
        platform::BoundModel *m = v.DBGrid1->boundModel();
        m->fetchAll();
        const int c = v.DBGrid1->ColumnCount() - 1; // the index column comes last
        for (int r = 0; r < m->records(); ++r) out << m->index(r, c).data(Qt::EditRole).toInt();
        return out;
    }
    static QList<int> fullResult(Interaktiven_Pregled &v) {
        QList<int> out;
        dao::Recordset rs = v.Data2->Recordset();
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) out << rs.Value("Indeks").toInt();
        return out;
    }
    static int current(Interaktiven_Pregled &v) {
        const QModelIndex cur = v.DBGrid1->currentIndex();
        return v.DBGrid1->boundModel()->index(cur.row(), v.DBGrid1->ColumnCount() - 1).data(Qt::EditRole).toInt();
    }
    static QStringList labels(Interaktiven_Pregled &v) {
        return {v.Label100->text(), v.Label101->text(), v.Label102->text(), v.Label103->text(),
                v.Label104->text(), v.Label105->text(), v.Label106->text()};
    }
    static int column(Interaktiven_Pregled &v, const QString &sort) {
        for (int i = 0; i < v.Koloni.size(); ++i)
            if (v.Koloni[i].Sorting == sort) return i;
        return -1;
    }
};

TEST_F(Interactive, OpeningFillsTheTreeWithKeysAsData) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->windowTitle(), msg(451));
    EXPECT_FALSE(v->DBGrid1->isVisible());
    EXPECT_EQ(v->Label_Poraka->text(), msg(504));
    EXPECT_FALSE(v->Data1->Recordset().isValid());
    EXPECT_EQ(v->Tekovna_Strana, 1);
    EXPECT_TRUE(v->Frame2[1]->isVisible());
    EXPECT_FALSE(v->Frame2[2]->isVisible());
    // key, text, parent key
    const struct {
        const char *key;
        QString text;
        const char *parent;
    } nodes[] = {
        {"r", msg(455), ""},
        {"Lokali", msg(551), "r"},
        {"Lokali_0", msg(552), "Lokali"},
        {"Lokali_103", "103", "Lokali_0"},
        {"Sektori_0", msg(553), "Lokali"},
        {"Sektori_1", "Sales", "Sektori_0"},
        {"Lokali_101", "101", "Sektori_1"},
        {"Sektori_2", "Support", "Sektori_1"},
        {"Lokali_102", "102", "Sektori_2"},
        {"Sektori_3", "Empty", "Sektori_0"},
        // calls but no extension row: once, and only that one
        {"Lokali_205*", "205 *", "Lokali"},
        {"Korisnici", msg(457), "r"},
        // two holders with one name are two nodes
        {"Korisnici_11", "Ana", "Korisnici"},
        {"Korisnici_12", "Ana", "Korisnici"},
        {"Korisnici_13", "O'Neil", "Korisnici"},
        {"Korisnici_", msg(459), "Korisnici"},
        {"Izlezni Linii", msg(458), "r"},
        {"Izlezni Linii_L 1", "L 1   3001", "Izlezni Linii"},
        {"Izlezni Linii_L2", "L2", "Izlezni Linii"},
        {"Izlezni Linii_", msg(459), "Izlezni Linii"},
    };
    int count = 0;
    for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it) ++count;
    EXPECT_EQ(count, int(std::size(nodes)));
    for (const auto &n : nodes) {
        SCOPED_TRACE(n.key);
        QTreeWidgetItem *i = node(*v, n.key);
        ASSERT_TRUE(i);
        EXPECT_EQ(i->text(0), n.text);
        EXPECT_EQ(i->parent() ? Nodes::KeyOf(i->parent()) : QString(), QString(n.parent));
    }
    EXPECT_EQ(node(*v, "Korisnici_11")->data(0, Nodes::ValueRole).toString(), "11");
    EXPECT_EQ(node(*v, "Izlezni Linii_L 1")->data(0, Nodes::ValueRole).toString(), "L 1");
    EXPECT_TRUE(node(*v, "Korisnici_")->data(0, Nodes::ValueRole).isNull());
}

TEST_F(Interactive, NodeClicksShowTheirCallsAndStatistics) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    const QString none = "0:0'0\"";
    const struct {
        const char *key;
        QList<int> calls; // in date and time order; empty: a message in place of the grid
        QStringList stats; // Label100 .. Label106 (kept from before when no calls)
        long message;
    } cases[] = {
        {"Lokali_101", {1, 3}, {"2", "0:2'30\"", "0", none, "2", "0:2'30\"", "3.00"}, 0},
        {"Sektori_1", {1, 2, 3}, {"3", "0:4'5\"", "0", none, "3", "0:4'5\"", "13.00"}, 0},
        {"Sektori_2", {2}, {"1", "0:1'35\"", "0", none, "1", "0:1'35\"", "10.00"}, 0},
        {"Lokali_205*", {5, 6}, {"1", none, "1", "0:1'40\"", "2", "0:1'40\"", "1.50"}, 0},
        {"Korisnici_11", {1}, {"1", "0:0'30\"", "0", none, "1", "0:0'30\"", "3.00"}, 0},
        {"Korisnici_12", {2}, {"1", "0:1'35\"", "0", none, "1", "0:1'35\"", "10.00"}, 0},
        {"Korisnici_", {3, 4, 6}, {"1", "0:2'0\"", "2", "1:1'40\"", "3", "1:3'40\"", "0.00"}, 0},
        {"Korisnici", {3, 4}, {"1", "0:2'0\"", "1", "1:0'0\"", "2", "1:2'0\"", "0.00"}, 0},
        {"Izlezni Linii_L 1", {1, 2, 5}, {"3", "0:2'5\"", "0", none, "3", "0:2'5\"", "14.50"}, 0},
        {"Izlezni Linii_", {6}, {"0", none, "1", "0:1'40\"", "1", "0:1'40\"", "0.00"}, 0},
        // no calls: the statistics stay those of the click before
        {"Lokali_0", {}, {"0", none, "1", "0:1'40\"", "1", "0:1'40\"", "0.00"}, 503},
        // no condition: the prompt
        {"Sektori_3", {}, {"0", none, "1", "0:1'40\"", "1", "0:1'40\"", "0.00"}, 504},
        {"r", {}, {"0", none, "1", "0:1'40\"", "1", "0:1'40\"", "0.00"}, 504},
        {"Izlezni Linii", {}, {"0", none, "1", "0:1'40\"", "1", "0:1'40\"", "0.00"}, 504},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        click(*v, c.key);
        EXPECT_EQ(v->Posleden_Jazol, c.key);
        EXPECT_EQ(rows(*v), c.calls);
        EXPECT_EQ(labels(*v), c.stats);
        if (c.calls.isEmpty()) {
            EXPECT_FALSE(v->DBGrid1->isVisible());
            EXPECT_EQ(v->Label_Poraka->text(), msg(c.message));
            continue;
        }
        EXPECT_FALSE(v->Label_Poraka->isVisible());
        EXPECT_EQ(fullResult(*v), c.calls);
        EXPECT_EQ(current(*v), c.calls.first());
        EXPECT_TRUE(v->SQL_String->text().endsWith(" ORDER BY Razgovori.Data, Razgovori.Vreme"));
        EXPECT_EQ(g->Panel(1)->text(), c.stats[0] + ' ' + msg(70) + ", " + c.stats[1] + ' ');
        EXPECT_EQ(g->Panel(4)->text(), msg(471) + ' ' + c.stats[6] + ' ');
    }
    // A click without calls writes the zero texts into the panels.
    click(*v, "Lokali_0");
    EXPECT_EQ(g->Panel(4)->text(), msg(471) + " 0.00 ");
    EXPECT_TRUE(kolvex::state().Tekoven_SQL.Empty());
}

// A node with calls, then one that shows none: the screen shows the message
// alone where the grid was, no row of the node before (a grid hidden while
// a display held off its drawing left its rows on the screen).
TEST_F(Interactive, AMessageInPlaceOfTheGridLeavesNoRowOnTheScreen) {
    // This month holds none of the calls (all of March).
    platform::SetClock(QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
    g->resize(780, 560); // whole on the offscreen screen
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g));
    auto mouseOn = [&](const QString &key) {
        QTreeWidgetItem *n = node(*v, key);
        ASSERT_TRUE(n) << key.toStdString();
        v->Drvo1->scrollToItem(n);
        QTest::mouseClick(v->Drvo1->viewport(), Qt::LeftButton, {}, v->Drvo1->visualItemRect(n).center());
    };
    // Rows drawn in the grid's place, or a plain background besides the
    // message; bounded waits for a busy machine, each ends once its state
    // holds.
    auto rowsOnScreen = [&] {
        return QTest::qWaitFor([&] { return on_screen::ColoursIn(v->DBGrid1, v->Label_Poraka) > 1; }, 60000);
    };
    auto messageAlone = [&] {
        return QTest::qWaitFor([&] { return on_screen::ColoursIn(v->DBGrid1, v->Label_Poraka) == 1; }, 60000);
    };
    auto period = [&] { QTest::keyClick(v->Check10, Qt::Key_Space); };
    const struct {
        const char *what;
        std::function<void()> before; // a change of the filter pages
        QString key;
        long message;
        std::function<void()> after; // the pages back as they were
    } cases[] = {
        {"the same node, this month's period ticked", period, "Sektori_1", 503, period},
        {"another node without calls", {}, "Lokali_0", 503, {}},
        {"a node without a condition", {}, "r", 504, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mouseOn("Sektori_1");
        ASSERT_EQ(rows(*v), QList<int>({1, 2, 3}));
        ASSERT_TRUE(rowsOnScreen());
        if (c.before) c.before();
        mouseOn(c.key);
        EXPECT_FALSE(v->DBGrid1->isVisible());
        EXPECT_EQ(v->Label_Poraka->text(), msg(c.message));
        EXPECT_TRUE(messageAlone());
        if (c.after) c.after();
    }
}

TEST_F(Interactive, NodeClicksSetTheConditionsThePrintoutWords) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    // Nothing shown yet: re-pricing gets a selection without calls.
    EXPECT_EQ(v->RepricingCondition(), "False");
    click(*v, "Sektori_1");
    EXPECT_TRUE(v->UslovLokal);
    EXPECT_EQ(v->UslovLokalBroj, "R1, R2");
    EXPECT_EQ(v->RepricingCondition(), "Razgovori.Izvor IN ('101', '102')");
    click(*v, "Korisnici_13");
    EXPECT_FALSE(v->UslovLokal);
    EXPECT_TRUE(v->UslovKorisnik);
    EXPECT_EQ(v->UslovKorisnikIme, "O'Neil");
    EXPECT_EQ(v->RepricingCondition(), "Razgovori.Kod = '13'");
    click(*v, "Korisnici_");
    EXPECT_EQ(v->UslovKorisnikIme, "NULL");
    click(*v, "Lokali_205*");
    EXPECT_EQ(v->UslovLokalBroj, "205");
    EXPECT_FALSE(v->UslovKorisnik);
    click(*v, "r");
    EXPECT_EQ(v->RepricingCondition(), "False");
    EXPECT_FALSE(v->CallDatabasePath().isEmpty());
}

TEST_F(Interactive, HeadClicksToggleTheSortOfGridAndFullResult) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    // Before any node: nothing to sort, nothing happens.
    v->DBGrid1_HeadClick(0);
    EXPECT_FALSE(v->Data1->Recordset().isValid());
    click(*v, "Izlezni Linii_L 1");
    const int date = column(*v, "Razgovori.Data, Razgovori.Vreme");
    const int dialled = column(*v, "Razgovori.Dialed, Razgovori.Data, Razgovori.Vreme");
    ASSERT_GE(date, 0);
    ASSERT_GE(dialled, 0);
    const struct {
        int column;
        QString sort;
        QList<int> calls;
    } steps[] = {
        {date, "Razgovori.Data DESC, Razgovori.Vreme", {5, 1, 2}}, // the time stays ascending
        {date, "Razgovori.Data, Razgovori.Vreme", {1, 2, 5}},
        {dialled, "Razgovori.Dialed, Razgovori.Data, Razgovori.Vreme", {2, 1, 5}},
        {dialled, "Razgovori.Dialed DESC, Razgovori.Data, Razgovori.Vreme", {5, 1, 2}},
        {dialled, "Razgovori.Dialed, Razgovori.Data, Razgovori.Vreme", {2, 1, 5}},
    };
    const QStringList before = labels(*v);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.sort.toStdString());
        v->DBGrid1_HeadClick(s.column);
        EXPECT_TRUE(v->SQL_String->text().endsWith(" ORDER BY " + s.sort));
        EXPECT_TRUE(v->SQL_String_Klot->text().endsWith(" ORDER BY " + s.sort));
        EXPECT_EQ(rows(*v), s.calls);
        EXPECT_EQ(fullResult(*v), s.calls);
        EXPECT_EQ(labels(*v), before);
    }
    // A call stored elsewhere meanwhile: the next sort shows fresh figures.
    dao::Database other = calls();
    other.Execute("UPDATE Razgovori SET Cena = 5 WHERE Indeks = 5");
    other.Close();
    v->DBGrid1_HeadClick(date);
    EXPECT_EQ(v->Label106->text(), "18.00");
    // F5 shows the node again, sorted by date and time.
    v->Form_KeyUp(platform::vbKeyF5, 0);
    EXPECT_EQ(rows(*v), QList<int>({1, 2, 5}));
    EXPECT_TRUE(v->SQL_String->text().endsWith(" ORDER BY Razgovori.Data, Razgovori.Vreme"));
}

TEST_F(Interactive, DeleteKeepsTheNeighbourAndNeedsLevelFour) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    click(*v, "Izlezni Linii_L 1"); // 1, 2, 5
    auto select = [&](int row) { v->DBGrid1->setCurrentIndex(v->DBGrid1->boundModel()->index(row, 0)); };
    auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            kolvex::Form18 *f = kolvex::Form18::Instance();
            (ok ? f->OKButton : f->CancelButton)->click();
        });
    };
    // Below level 4 nothing is asked and nothing goes.
    for (short level : {1, 2, 3}) {
        kolvex::state().Nivo_na_Korisnik = level;
        select(1);
        v->Form_KeyUp(platform::vbKeyDelete, 0);
        EXPECT_EQ(rows(*v), QList<int>({1, 2, 5}));
    }
    kolvex::state().Nivo_na_Korisnik = 4;
    // Cancel keeps the call.
    select(1);
    answer(false);
    v->Form_KeyUp(platform::vbKeyDelete, 0);
    EXPECT_EQ(rows(*v), QList<int>({1, 2, 5}));
    // A call in the middle: the grid goes to the one after it.
    select(1);
    answer(true);
    v->Form_KeyUp(platform::vbKeyDelete, 0);
    EXPECT_EQ(rows(*v), QList<int>({1, 5}));
    EXPECT_EQ(current(*v), 5);
    EXPECT_EQ(v->Label100->text(), "2");
    // The last call: the one before it.
    select(1);
    answer(true);
    v->Form_KeyUp(platform::vbKeyDelete, 0);
    EXPECT_EQ(rows(*v), QList<int>({1}));
    EXPECT_EQ(current(*v), 1);
    // The only call: the no-records message.
    select(0);
    answer(true);
    v->Form_KeyUp(platform::vbKeyDelete, 0);
    EXPECT_TRUE(rows(*v).isEmpty());
    EXPECT_EQ(v->Label_Poraka->text(), msg(503));
    dao::Database db = calls();
    dao::Recordset rs = db.OpenRecordset("SELECT Count(*) AS n FROM Razgovori", dao::dbOpenSnapshot);
    EXPECT_EQ(rs.Value("n").toInt(), 3);
}

TEST_F(Interactive, FilterPageSwitchesAndTheIncomingRule) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    // Every page starts off: its controls disabled.
    for (QWidget *w : std::initializer_list<QWidget *>{v->Data_Start1, v->Vreme_End1, v->DTPicker3, v->Text5, v->Check[1],
                                                      v->Check[6], v->Text2, v->Label24})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(v->Data_Start1->date(), QDate(platform::Today().year(), platform::Today().month(), 1));
    EXPECT_EQ(v->Data_End1->date(), platform::Today());
    // A caption's click does nothing while its box is disabled.
    v->Label19_Click();
    EXPECT_FALSE(v->Check[1]->isChecked());
    v->Check30->click();
    EXPECT_TRUE(v->Check[1]->isEnabled() && v->Text2->isEnabled() && v->Label20->isEnabled());
    v->Label19_Click();
    v->Label21_Click();
    EXPECT_TRUE(v->Check[1]->isChecked() && v->Check[2]->isChecked());
    v->Label21_Click();
    EXPECT_FALSE(v->Check[2]->isChecked());
    v->Text2_Click();
    EXPECT_TRUE(v->Check[5]->isChecked());
    // Incoming (through its caption): the classes unticked and disabled.
    v->Label24_Click();
    EXPECT_TRUE(v->Check[6]->isChecked());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_FALSE(v->Check[i]->isChecked()) << i;
        EXPECT_FALSE(v->Check[i]->isEnabled()) << i;
    }
    EXPECT_FALSE(v->Text2->isEnabled());
    v->Text2_Click();
    EXPECT_FALSE(v->Check[5]->isChecked());
    v->Label24_Click();
    EXPECT_TRUE(v->Check[1]->isEnabled() && v->Text2->isEnabled());
    v->Text2_Click();
    // The pages read as values.
    v->Check10->click();
    EXPECT_TRUE(v->Data_Start1->isEnabled() && v->Label2->isEnabled());
    v->Text2->setText("07");
    const kolvex::FilterPages p = v->Pages();
    EXPECT_TRUE(p.Check10 && p.Check30 && !p.Check20);
    EXPECT_TRUE(p.Check[5]);
    EXPECT_EQ(p.Text2, "07");
    v->Check30->click();
    EXPECT_FALSE(v->Check[1]->isEnabled());
    EXPECT_TRUE(v->Check[5]->isChecked()); // values are not touched
    // The tabs: one page shown at a time.
    v->TabStrip1->setCurrentIndex(2);
    EXPECT_EQ(v->Tekovna_Strana, 3);
    EXPECT_TRUE(v->Frame2[3]->isVisible());
    EXPECT_FALSE(v->Frame2[1]->isVisible());
}

TEST_F(Interactive, MainWindowStatesOneInstanceAndClosing) {
    g->meniPregledTrosoci->setEnabled(true);
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(g->MdiArea->activeSubWindow(), v->Frame());
    EXPECT_TRUE(g->Panel(1)->isEnabled());
    EXPECT_EQ(g->Panel(1)->text(), "0 " + msg(70) + ", 0:00'00\" ");
    EXPECT_TRUE(g->meniPregledNajdi->isEnabled());
    EXPECT_TRUE(g->meniPregledPecati->isEnabled());
    EXPECT_TRUE(g->SlikaPrint->isEnabled());
    EXPECT_FALSE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_FALSE(g->meniAlatiBrisenje->isEnabled());
    EXPECT_TRUE(g->meniPregledTrosoci->isEnabled()); // left as it was
    EXPECT_TRUE(g->meniProzori->isVisible());
    // The command again: the same window, in front.
    g->meniPregledRazgovoriInteraktivno_Click();
    EXPECT_EQ(Interaktiven_Pregled::Opened(), v);
    EXPECT_EQ(g->MdiArea->subWindowList().size(), 1);
    click(*v, "Lokali_101");
    EXPECT_EQ(g->Panel(3)->text(), msg(72) + " 2 " + msg(73) + ", 0:2'30\" ");
    QPointer<Interaktiven_Pregled> p(v);
    v->Form_Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(p);
    EXPECT_FALSE(g->Panel(1)->isEnabled());
    EXPECT_EQ(g->Panel(1)->text(), msg(74));
    EXPECT_FALSE(g->meniPregledNajdi->isEnabled());
    EXPECT_FALSE(g->meniPregledTrosoci->isEnabled());
    EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_FALSE(Interaktiven_Pregled::Opened());
}

TEST_F(Interactive, PrintsTheShownCallsWithAnExactTotal) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    auto print = [&] {
        platform::ScriptedResponder ui;
        ui.then(shell_fixture::PrintDialog());
        g->meniPregledPecati_Click();
    };
    // Nothing shown: an empty report, total 0.00.
    {
        platform::PrintRecorder recorder;
        print();
        ASSERT_EQ(recorder.documents().size(), 1);
        EXPECT_TRUE(recorder.documents()[0].lines().contains(msg(125) + "0.00 " + msg(412)));
    }
    click(*v, "Lokali_101");
    platform::PrintRecorder recorder;
    print();
    ASSERT_EQ(recorder.documents().size(), 1);
    const QStringList lines = recorder.documents()[0].lines();
    EXPECT_EQ(lines.value(0), "   " + msg(120));
    EXPECT_TRUE(lines.contains(msg(563)));
    // Call 3 has no stored price: charged, so it counts with the price
    // re-pricing would store.
    dao::Database db = calls();
    kvshared::Napolni_Tarifi(db);
    const kvshared::PriceResult p = kvshared::PulsesOfCall(u"021234", 120, QTime(7, 0), QDate(2026, 3, 2));
    const platform::Currency total = platform::Currency::FromUnits(3 * platform::Currency::kScale) + dao::ToCurrency(kvshared::PricePerPulse() * p.pulses);
    EXPECT_TRUE(lines.contains(msg(125) + platform::Format(total, "###,###,###,###,###,##0.00") + ' ' + msg(412)))
        << lines.join('|').toStdString();
    // The statistics line carries the view's duration captions.
    bool stats = false;
    for (const QString &l : lines)
        stats = stats || (l.contains(msg(122) + ' ' + v->Label101->text()) && l.contains(v->Label105->text()));
    EXPECT_TRUE(stats);
}

TEST_F(Interactive, APrintoutToPdfReadsBackWithItsConditionRowsStatisticsAndTotal) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    click(*v, "Lokali_101");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("view.pdf");
    {
        platform::ScriptedResponder ui;
        platform::Answer a;
        a.copies = 1;
        a.orientation = platform::vbPRORPortrait;
        a.printer = pdf;
        ui.then(a);
        g->meniPregledPecati_Click();
    }
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess reader;
    reader.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(reader.waitForFinished(30000));
    QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
    for (QString &l : lines) l = l.simplified();
    lines.removeAll(QString());
    const QString text = lines.join('\n');
    EXPECT_EQ(lines.value(0), msg(120).simplified()) << text.toStdString();
    EXPECT_TRUE(text.contains(msg(563).simplified())) << text.toStdString();
    // One line a call of the node, with its dialled number.
    for (const char *dialled : {"070123", "021234"}) EXPECT_TRUE(text.contains(dialled)) << dialled;
    EXPECT_TRUE(text.contains(msg(122) + ' ' + v->Label101->text()));
    EXPECT_TRUE(text.contains(v->Label105->text()));
    EXPECT_EQ(lines.filter(msg(125).trimmed()).size(), 1);
    EXPECT_TRUE(text.endsWith(msg(411).simplified()));
}

} // namespace

namespace {

TEST_F(Interactive, FindAndExportWorkOnTheViewsFullResult) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    click(*v, "Izlezni Linii_L 1"); // 1, 2, 5
    QPointer<kolvex::Form13> find = kolvex::Form13::ShowWindow(g);
    ASSERT_TRUE(find);
    EXPECT_EQ(find->Target, v);
    find->Text4->setText("2123");
    find->Command1->click();
    EXPECT_EQ(current(*v), 5);
    delete find.data();

    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    QTemporaryDir folder;
    kolvex::state().ExportFolder = folder.path();
    const QString out = folder.filePath("view.xlsx");
    {
        platform::ScriptedResponder ui;
        ui.thenText(out);
        kolvex::Export_View(v->Source(), "Excel");
        EXPECT_EQ(ui.prompts().size(), 1) << ui.texts().join(" | ").toStdString();
    }
    const auto s = workbook_reader::readBack(out);
    ASSERT_TRUE(s);
    auto text = [&](const QString &cell) { return s->cell(cell).value("value").toString(); };
    // Three calls in rows 7 to 9, the total, then the view's durations.
    EXPECT_FALSE(text("B9").isEmpty());
    EXPECT_TRUE(text("B10").isEmpty());
    EXPECT_EQ(text("B11"), msg(125) + "14.50 " + msg(412));
    EXPECT_EQ(text("B13"), msg(122) + ' ' + v->Label101->text());
    EXPECT_EQ(text("B14"), msg(123) + ' ' + v->Label103->text());
    EXPECT_EQ(text("B15"), msg(124) + ' ' + v->Label105->text());
}

TEST_F(Interactive, RepricingWorksOnTheViewsSelectionOnly) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    auto prices = [&] {
        QMap<int, QVariant> out;
        dao::Recordset rs = calls().OpenRecordset("SELECT Indeks, Cena FROM Razgovori", dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) out[rs.Value("Indeks").toInt()] = rs.Value("Cena");
        return out;
    };
    const QMap<int, QVariant> before = prices();
    // Nothing shown: an empty selection, no call priced.
    {
        platform::ScriptedResponder ui;
        ui.thenOk(2); // the question, and the box of an empty selection
        g->meniPregledRecalculate_Click();
        EXPECT_EQ(ui.texts().value(0), msg(460));
    }
    EXPECT_EQ(prices(), before);
    click(*v, "Lokali_101"); // 1, 3
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        g->meniPregledRecalculate_Click();
    }
    const QMap<int, QVariant> after = prices();
    EXPECT_FALSE(after[3].isNull());
    for (int other : {2, 4, 5, 6}) EXPECT_EQ(after[other], before[other]) << other;
    // The view's figures follow the new prices at its next activation.
    v->Form_Activate();
    EXPECT_NE(v->Label106->text(), "3.00");
}

TEST_F(Interactive, LayoutFromTheWindowsOuterSize) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    click(*v, "Lokali_101");
    auto tw = [](int px) { return platform::toTwips(px); };
    // outer width and height in twips; the tree's height
    const struct {
        int W, H;
        bool tall;   // room for the filter frame under a tree that fills the rest
        bool shares; // wide enough for every column's share to hold its text
    } sizes[] = {{12000, 9000, true, false}, {15000, 6000, true, false}, {12000, 2900, false, false}, {100000, 9000, true, true}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.H);
        v->Frame()->resize(platform::twips(c.W), platform::twips(c.H));
        v->Form_Resize();
        const int W = tw(v->Frame()->width()), H = tw(v->Frame()->height());
        // The strip: a fifth of the window, or what its pages need up to
        // half the window (it scrolls beyond); its frame at least 2493 high.
        const QSize need = v->FilterStripNeeds();
        const int strip = std::max(W / 5, std::min(need.width(), W / 2));
        const int frame1 = need.height() + (strip < need.width() ? tw(v->FilterScroll->horizontalScrollBar()->sizeHint().height()) : 0);
        EXPECT_GE(need.height(), 2493);
        const int tree = c.tall ? H - frame1 - 450 : H / 20 * 11;
        // The tree as wide as its nodes need, at least as the strip, as far
        // as the grid keeps its columns' least widths or up to a third of
        // the window; the edge beside it.
        const int treeW = tw(v->Drvo1->width());
        EXPECT_GE(treeW, strip - 15);
        const int needs = tw(platform::TreeNeed(v->Drvo1));
        const int gridLeast = tw(v->DBGrid1->LeastWidth()) + 500;
        const int room = std::max(W - 220 - gridLeast, W / 3);
        if (treeW > strip + 15) {
            EXPECT_NEAR(treeW, std::min(needs, room), 15);
        }
        if (needs <= room) {
            EXPECT_GE(treeW, needs - 15);
        }
        EXPECT_NEAR(tw(v->Drvo1->height()), tree, 15);
        EXPECT_NEAR(tw(v->Frame1->y()), tree, 15);
        EXPECT_NEAR(tw(v->Frame1->height()), frame1, 15);
        EXPECT_NEAR(tw(v->TreeEdge->x()), treeW, 15);
        EXPECT_NEAR(tw(v->DBGrid1->x()), treeW + 90, 15);
        EXPECT_NEAR(tw(v->DBGrid1->width()), W - treeW - 220, 30); // the tree's width measured in pixels
        EXPECT_NEAR(tw(v->DBGrid1->height()), H - 420, 15);
        // The columns share the grid's width less 500 by their relative
        // widths, the figures as wide as what they show and what is left to
        // the text columns in those proportions where there is room; the
        // index column (width 0) is hidden.
        std::map<int, double> shares;
        for (int i = 0; i < v->Koloni.size(); ++i) {
            if (v->Koloni[i].WidthTwips <= 0) EXPECT_FALSE(v->DBGrid1->Columns(i).Visible()) << i;
            else shares[i] = v->Koloni[i].WidthTwips;
        }
        if (c.shares)
            layout_shares::ExpectLeftToTheTextsInProportion(v->DBGrid1, shares,
                                                            [&](int i) { return v->DBGrid1->Columns(i).Figure().isFigure(); });
    }
}

// The edge between the tree and the grid gives the tree more room (or
// less, down to the filter strip's width) as a person drags it; the width
// stays through every layout and in a view opened again while the program
// runs, and no settings file learns it.
TEST_F(Interactive, TheTreesEdgeGivesItRoomUntilTheProgramEnds) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    click(*v, "Lokali_101");
    v->Frame()->resize(1000, 700);
    v->Form_Resize();
    QFile ini(kvshared::state().Pateka_INI);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    ini.close();
    const int before = v->Drvo1->width();
    shell_fixture::DragEdge(v->TreeEdge, 150);
    const int wider = v->Drvo1->width();
    EXPECT_NEAR(wider, before + 150, 2);
    EXPECT_EQ(v->TreeEdge->x(), wider);
    EXPECT_EQ(v->DBGrid1->x(), v->TreeEdge->x() + v->TreeEdge->width());
    EXPECT_LE(v->DBGrid1->x() + v->DBGrid1->width(), v->width());
    // Kept through a layout and in a view opened again.
    v->Frame()->resize(1010, 700);
    v->Form_Resize();
    EXPECT_EQ(v->Drvo1->width(), wider);
    v->Frame()->close();
    QApplication::processEvents();
    v = open();
    ASSERT_TRUE(v);
    v->Frame()->resize(1000, 700);
    v->Form_Resize();
    EXPECT_EQ(v->Drvo1->width(), wider);
    // Never narrower than the filter strip.
    shell_fixture::DragEdge(v->TreeEdge, -2000);
    EXPECT_NEAR(v->Drvo1->width(), v->Frame1->width(), 1);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), settings);
}

TEST_F(Interactive, TheViewKeepsTheCallDatabaseItWasFilledFrom) {
    const QString a = CallDatabase::calls;
    const QString b = pf.makeCallsDb("other.mdb");
    {
        dao::Database db = dao::OpenDatabase(b, false, false, ";PWD=" + fixture::CallsPassword());
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Traenje, Charge) VALUES "
                   "(7, '2026-05-01', '10:00:00', '101', 10, 0)");
    }
    kvshared::Snimi("baza", a, kvshared::state().Pateka_INI);
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    // Another call database chosen since: the view's clicks, sorts and
    // deletions stay on the one it was filled from.
    kvshared::Snimi("baza", b, kvshared::state().Pateka_INI);
    click(*v, "Lokali_101");
    EXPECT_EQ(rows(*v), QList<int>({1, 3}));
    v->DBGrid1_HeadClick(0);
    v->Form_KeyUp(platform::vbKeyF5, 0);
    EXPECT_EQ(rows(*v), QList<int>({1, 3}));
    EXPECT_EQ(QFileInfo(v->CallDatabasePath()).canonicalFilePath(), QFileInfo(a).canonicalFilePath());
    kolvex::state().Nivo_na_Korisnik = 4;
    v->DBGrid1->setCurrentIndex(v->DBGrid1->boundModel()->index(0, 0));
    QTimer::singleShot(0, [] { kolvex::Form18::Instance()->OKButton->click(); });
    v->Form_KeyUp(platform::vbKeyDelete, 0);
    EXPECT_EQ(rows(*v), QList<int>({3}));
    dao::Database other = dao::OpenDatabase(b, false, false, ";PWD=" + fixture::CallsPassword());
    EXPECT_EQ(other.OpenRecordset("SELECT Count(*) AS n FROM Razgovori", dao::dbOpenSnapshot).Value("n").toInt(), 1);
}

} // namespace
