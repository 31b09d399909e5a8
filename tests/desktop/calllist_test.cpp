// The call list window on a small call database: its numbering, its query
// and sort, its figures and the main window's panels, the grid's layout,
// column sizing and current cell, deletion, and its busy guard.
#include "calllist_fixture.h"
#include "common/file_faults.h"
#include "common/layout_shares.h"
#include "common/windowkeys.h"
#include "desktop/calls/commondialogopen.h"
#include "desktop/shell/repricejob.h"
#include "desktop/calls/form3.h"
#include "desktop/common/form14.h"
#include "desktop/shell/form18.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/print.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <map>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using calllist_fixture::CallList;
using kolvex::Form2;
using kolvex::SearchState;

const QString D0 = QStringLiteral("0:00'00\""); // a side the search left out

// The call indexes of the grid's rows, in its order.
QList<int> rows(Form2 &f) {
    platform::BoundModel *m = f.DBGrid1->boundModel();
    m->fetchAll();
    const int c = f.DBGrid1->ColumnCount() - 1; // the index column comes last
    QList<int> out;
    for (int r = 0; r < m->records(); ++r) out << m->index(r, c).data(Qt::EditRole).toInt();
    return out;
}

int currentIndeks(Form2 &f) {
    const QModelIndex cur = f.DBGrid1->currentIndex();
    return f.DBGrid1->boundModel()->index(cur.row(), f.DBGrid1->ColumnCount() - 1).data(Qt::EditRole).toInt();
}

QStringList labels(Form2 &f) {
    return {f.Label7->text(), f.Label8->text(), f.Label9->text(), f.Label10->text(),
            f.Label11->text(), f.Label12->text(), f.Label15->text()};
}

int remaining(dao::Database db) {
    auto rs = db.OpenRecordset("SELECT Count(*) AS n FROM Razgovori", dao::dbOpenSnapshot);
    return rs.Value("n").toInt();
}

bool progressShown() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<kolvex::Form14 *>(w) && w->isVisible()) return true;
    return false;
}

TEST_F(CallList, CaptionsCountEveryListAlsoAnEmptyOne) {
    QPointer<Form2> first = all();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), msg(60) + " 1");
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(g->Panel(1)->isEnabled()) << g->Panel(1)->text().toStdString();
    // A search without a result: message 80, the hand-over emptied, and the
    // window left for its opener to unload.
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        QPointer<Form2> empty = search([](SearchState &s) {
            s.price = true;
            s.Text4 = "1000";
        });
        EXPECT_EQ(ui.texts(), QStringList{msg(80)});
        EXPECT_TRUE(kolvex::state().Tekoven_SQL.Empty());
        ASSERT_TRUE(empty);
        EXPECT_FALSE(empty->isVisible());
        empty->Form_Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(empty);
    }
    // The panels are still those of the first list.
    EXPECT_TRUE(g->Panel(1)->isEnabled());
    QPointer<Form2> third = all();
    EXPECT_EQ(third->windowTitle(), msg(60) + " 3");
    EXPECT_EQ(g->MdiArea->subWindowList().size(), 2);
}

TEST_F(CallList, DefaultQueryListsEveryCallByDateAndTime) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    EXPECT_EQ(rows(*f), QList<int>({4, 2, 6, 1, 3, 5}));
    EXPECT_EQ(f->FormQuery.Order, "Razgovori.Data, Razgovori.Vreme");
    EXPECT_TRUE(f->FormQuery.Condition.isEmpty());
    EXPECT_EQ(f->RepricingCondition(), "");
    EXPECT_TRUE(f->SQL_String->text().endsWith(kolvex::kCallViewJoin + " ORDER BY Razgovori.Data, Razgovori.Vreme"));
    EXPECT_EQ(f->SQL_String_Klot->text(), "SELECT " + kolvex::Vrati_Lista_na_Koloni(kolvex::state().Koloni, false) + kolvex::kCallViewJoin);
    EXPECT_FALSE(f->SQL_String->isVisible());
    // The first row is current; the full result holds every column and call,
    // and after the sixteen columns the extension number find searches.
    EXPECT_EQ(currentIndeks(*f), 4);
    dao::Recordset full = f->Data2->Recordset();
    ASSERT_TRUE(full.isValid());
    EXPECT_EQ(full.FieldCount(), kolvex::CallColumnCount + 1);
    EXPECT_EQ(full.Fields(kolvex::CallColumnCount).Name(), "Izvor");
    int n = 0;
    QList<int> order;
    for (full.MoveFirst(); !full.Eof(); full.MoveNext(), ++n) order << full.Value("Indeks").toInt();
    EXPECT_EQ(order, QList<int>({4, 2, 6, 1, 3, 5}));
    // The grid: read-only, captions from the catalogue, cells in Arial 9,
    // the heading in the language font.
    EXPECT_FALSE(f->DBGrid1->AllowUpdate());
    EXPECT_EQ(f->DBGrid1->Columns(0).Caption(), msg(61));
    EXPECT_EQ(f->DBGrid1->Columns(14).Caption(), msg(78));
    EXPECT_EQ(f->DBGrid1->Columns(0).Alignment(), platform::dbgLeft);
    EXPECT_EQ(f->DBGrid1->Columns(7).Alignment(), platform::dbgLeft);
    EXPECT_EQ(f->DBGrid1->Columns(14).NumberFormat(), "###,###,###,##0.0");
    EXPECT_EQ(f->DBGrid1->font().family(), QFont("Arial").family());
    EXPECT_EQ(f->DBGrid1->font().pointSize(), 9);
    EXPECT_EQ(f->DBGrid1->HeadFont(), kvshared::LanguageFont(f->DBGrid1->font()));
    EXPECT_FALSE(progressShown());
    EXPECT_FALSE(f->IsBusy());
}

TEST_F(CallList, HeadingClicksSortAndReverseOnlyTheSortedHeading) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    struct Click {
        int column;
        QString sort;
        QList<int> order;
    };
    const QList<Click> clicks = {
        {1, "Razgovori.Vreme, Razgovori.Data", {5, 6, 4, 2, 1, 3}},
        {1, "Razgovori.Vreme DESC, Razgovori.Data", {3, 1, 2, 4, 6, 5}},
        {1, "Razgovori.Vreme, Razgovori.Data", {5, 6, 4, 2, 1, 3}},
        {0, "Razgovori.Data, Razgovori.Vreme", {4, 2, 6, 1, 3, 5}},
        {14, "Razgovori.Cena, Razgovori.Data, Razgovori.Vreme", {6, 1, 5, 3, 4, 2}},
        {0, "Razgovori.Data, Razgovori.Vreme", {4, 2, 6, 1, 3, 5}},
        {0, "Razgovori.Data DESC, Razgovori.Vreme", {5, 3, 6, 1, 4, 2}},
        {2, "Lokali.Kod, Razgovori.Data, Razgovori.Vreme", {5, 4, 6, 3, 2, 1}},
        {2, "Lokali.Kod DESC, Razgovori.Data, Razgovori.Vreme", {1, 2, 4, 6, 3, 5}},
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.sort.toStdString());
        emit f->DBGrid1->HeadClick(c.column);
        EXPECT_EQ(f->FormQuery.Order, c.sort);
        EXPECT_TRUE(f->SQL_String->text().endsWith(" ORDER BY " + c.sort));
        EXPECT_EQ(rows(*f), c.order);
        EXPECT_EQ(f->RepricingCondition(), "");
    }
    // The heading font is the first run's only: set apart, it stays.
    QFont other("Liberation Mono", 14);
    f->DBGrid1->setHeadFont(other);
    f->DBGrid1_HeadClick(3);
    EXPECT_EQ(f->DBGrid1->HeadFont(), other);
}

// A name heading sorts as Jet does (without regard to case, Latin before
// Cyrillic, Ѓ after Д; by bytes Ѓ would come before г), the charged heading
// puts charged calls first.
TEST_F(CallList, NameHeadingsSortInJetOrderChargedCallsFirst) {
    {
        dao::Database db = calls();
        db.Execute("UPDATE Lokali SET Kod = 'Ѓоце' WHERE Lokal = '101'");
        db.Execute("UPDATE Lokali SET Kod = 'гоце' WHERE Lokal = '102'");
        db.Execute("UPDATE Lokali SET Kod = 'Boris' WHERE Lokal = '103'");
    }
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    f->DBGrid1_HeadClick(2);
    EXPECT_EQ(rows(*f), QList<int>({5, 1, 2, 4, 6, 3}));
    f->DBGrid1_HeadClick(2);
    EXPECT_EQ(rows(*f), QList<int>({4, 6, 3, 2, 1, 5}));
    f->DBGrid1_HeadClick(12);
    EXPECT_EQ(rows(*f), QList<int>({4, 2, 6, 3, 1, 5}));
    f->DBGrid1_HeadClick(12);
    EXPECT_EQ(rows(*f), QList<int>({1, 5, 4, 2, 6, 3}));
}

TEST_F(CallList, FiguresAndPanelsOfEachKindOfSearch) {
    struct Case {
        const char *name;
        std::function<void(SearchState &)> set;
        QStringList labels; // Label7 .. Label12, Label15
    };
    const std::vector<Case> cases = {
        {"every call", [](auto &) {},
         {"4", "2", "6", "0:4'5\"", "1:1'40\"", "1:5'45\"", "14.50"}},
        {"incoming only: the outgoing side keeps its first captions, no price",
         [](auto &s) { s.dialled = s.incoming = true; },
         {"0", "2", "2", D0, "1:1'40\"", "1:1'40\"", "0.00"}},
        {"mobile only: the incoming side keeps its first captions",
         [](auto &s) { s.dialled = s.mobile = true; },
         {"1", "0", "1", "0:0'30\"", D0, "0:0'30\"", "3.00"}},
        {"no class over incoming calls: both sides computed",
         [](auto &s) {
             s.days = true;
             s.dataStart = QDate(2026, 3, 4);
             s.dataEnd = QDate(2026, 3, 4);
         },
         {"0", "1", "1", "0:0'0\"", "0:1'40\"", "0:1'40\"", "0.00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<Form2> f = search(c.set);
        ASSERT_TRUE(f);
        EXPECT_EQ(labels(*f), c.labels);
        // The active list fills the panels.
        ASSERT_EQ(g->MdiArea->activeSubWindow(), f->Frame());
        EXPECT_EQ(g->Panel(1)->text(), c.labels[0] + ' ' + msg(70) + ", " + c.labels[3] + ' ');
        EXPECT_EQ(g->Panel(2)->text(), c.labels[1] + ' ' + msg(71) + ", " + c.labels[4] + ' ');
        EXPECT_EQ(g->Panel(3)->text(), msg(72) + ' ' + c.labels[2] + ' ' + msg(73) + ", " + c.labels[5] + ' ');
        EXPECT_EQ(g->Panel(4)->text(), msg(471) + ' ' + c.labels[6] + ' ');
        for (int i = 1; i <= 4; ++i) EXPECT_TRUE(g->Panel(i)->isEnabled());
        for (QAction *a : {g->meniPregledNajdi, g->meniPregledTrosoci, g->meniPregledRecalculate, g->meniPregledExport})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        // The list prints (level 5 may).
        EXPECT_TRUE(g->meniPregledPecati->isEnabled());
        EXPECT_FALSE(g->meniDatotekaOtvori->isEnabled());
        f->Form_Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(f);
    }
    // The last list closed: the state without a child.
    EXPECT_EQ(g->Panel(1)->text(), msg(74));
    EXPECT_EQ(g->Panel(4)->text(), msg(470));
    EXPECT_FALSE(g->Panel(1)->isEnabled());
    EXPECT_FALSE(g->meniPregledPecati->isEnabled());
    EXPECT_FALSE(g->meniPregledExport->isEnabled());
    EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
}

TEST_F(CallList, CommandsFollowTheUsersRights) {
    // A viewer (level 1) may not print, export or re-price: an active list
    // enables only what the rights allow.
    delete g;
    g = shell_fixture::ShowMainWindow(1);
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    EXPECT_TRUE(g->Panel(1)->isEnabled());
    EXPECT_FALSE(g->meniPregledPecati->isEnabled());
    EXPECT_FALSE(g->meniPregledExport->isEnabled());
    EXPECT_FALSE(g->meniPregledRecalculate->isEnabled());
    EXPECT_FALSE(g->SlikaPrint->isEnabled());
}

TEST_F(CallList, ResortKeepsTheFiguresDeletionRenewsThem) {
    int aggregates = 0;
    QPointer<Form2> f = all([&](Form2 &w) {
        w.Presmetka = [&](dao::Database &db, const QString &condition, const kolvex::CallConditions &u) {
            ++aggregates;
            return kolvex::ComputeStatistics(db, condition, u);
        };
    });
    ASSERT_TRUE(f);
    EXPECT_EQ(aggregates, 1);
    const QStringList before = labels(*f);
    for (int c : {1, 1, 5, 14}) f->DBGrid1_HeadClick(c);
    EXPECT_EQ(aggregates, 1);
    EXPECT_EQ(labels(*f), before);
    f->DBGrid1_HeadClick(0);
    f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(0, 0));
    {
        shell_fixture::Confirmations ok(true);
        windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
    }
    EXPECT_EQ(aggregates, 2);
    EXPECT_EQ(f->Label9->text(), "5");
}

TEST_F(CallList, LayoutSharesTheGridsWidthInProportion) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    // A window wider than every column needs: the figures as wide as what
    // they show, the room left to the text columns by their shares.
    constexpr int kWide = 90135;
    f->Frame()->resize(platform::twips(kWide) + 1, platform::twips(6000));
    f->Form_Resize();
    const int W = platform::toTwips(f->Frame()->width());
    const int grid = platform::toTwips(f->DBGrid1->width());
    EXPECT_NEAR(grid, W - 135, 15);
    const int w = grid - 500;
    std::map<int, double> shares;
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const auto &k = f->Koloni_na_Formata[i];
        shares[i] = k.WidthTwips;
        EXPECT_EQ(k.CurrentWidth, f->DBGrid1->Columns(i).Width());
        EXPECT_TRUE(k.Shown);
        EXPECT_TRUE(f->DBGrid1->Columns(i).Visible());
        sum += f->DBGrid1->Columns(i).Width();
    }
    EXPECT_NEAR(sum, w, 15 * 15);
    layout_shares::ExpectLeftToTheTextsInProportion(f->DBGrid1, shares,
                                                    [&](int c) { return f->DBGrid1->Columns(c).Figure().isFigure(); });
    // The index column is hidden.
    EXPECT_FALSE(f->DBGrid1->Columns(15).Visible());
    EXPECT_FALSE(f->Koloni_na_Formata[15].Shown);
    // A grid too narrow to share keeps its columns, and gets them back
    // laid out when it is wide again.
    const int before2 = f->DBGrid1->Columns(2).Width();
    f->Frame()->setMinimumSize(0, 0);
    f->Frame()->resize(20, f->Frame()->height());
    f->Form_Resize();
    ASSERT_LE(platform::toTwips(f->Frame()->width()) - 135 - 500, 0);
    EXPECT_TRUE(f->DBGrid1->Columns(2).Visible());
    EXPECT_TRUE(f->Koloni_na_Formata[2].Shown);
    // Narrower than 135 twips: the grid keeps its width.
    const int gridBefore = f->DBGrid1->width();
    f->Frame()->resize(5, f->Frame()->height());
    f->Form_Resize();
    ASSERT_LT(platform::toTwips(f->Frame()->width()), 135);
    EXPECT_EQ(f->DBGrid1->width(), gridBefore);
    f->Frame()->resize(platform::twips(kWide) + 1, platform::twips(6000));
    f->Form_Resize();
    EXPECT_EQ(f->DBGrid1->Columns(2).Width(), before2);
}

TEST_F(CallList, LayoutWithoutWidthsShowsNoError) {
    // Only the index column displayed: nothing to share, no box.
    ASSERT_TRUE(kvshared::Snimi("View", "32768", kvshared::state().Pateka_INI));
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Koloni_na_Formata.size(), 1);
    f->Frame()->resize(500, 300);
    f->Form_Resize();
    EXPECT_FALSE(f->DBGrid1->Columns(0).Visible());
}

TEST_F(CallList, ColumnResizeGivesAndTakesFromTheNeighbour) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    const int narrowest = platform::toTwips(platform::twips(50));
    struct Case {
        const char *name;
        int column;
        std::function<int(int c, int next)> newWidth; // twips, from the widths before
        std::function<void(int c, int next, int cAfter, int nextAfter)> check;
    };
    const std::vector<Case> cases = {
        {"wider by 300", 2, [](int c, int) { return c + 300; },
         [](int c, int n, int ca, int na) {
             EXPECT_EQ(ca, c + 300);
             EXPECT_EQ(na, n - 300);
         }},
        {"narrower by 300", 2, [](int c, int) { return c - 300; },
         [](int c, int n, int ca, int na) {
             EXPECT_EQ(ca, c - 300);
             EXPECT_EQ(na, n + 300);
         }},
        {"wider than both", 2, [](int c, int n) { return c + n + 600; },
         [&](int c, int n, int ca, int na) {
             EXPECT_EQ(na, narrowest);
             EXPECT_EQ(ca, c + n - narrowest);
         }},
        {"narrower than 50", 5, [](int, int) { return 15; },
         [&](int c, int n, int ca, int na) {
             EXPECT_EQ(ca, narrowest);
             EXPECT_EQ(na, n + c - narrowest);
         }},
        {"the last shown column is refused", 14, [](int c, int) { return c + 600; },
         [](int c, int, int ca, int) { EXPECT_EQ(ca, c); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        f->Form_Resize();
        const int c = f->DBGrid1->Columns(k.column).Width(), n = f->DBGrid1->Columns(k.column + 1).Width();
        // The user drags the divider.
        f->DBGrid1->horizontalHeader()->resizeSection(k.column, platform::twips(k.newWidth(c, n)));
        const int ca = f->DBGrid1->Columns(k.column).Width(), na = f->DBGrid1->Columns(k.column + 1).Width();
        k.check(c, n, ca, na);
        if (k.column < 14) {
            EXPECT_EQ(f->Koloni_na_Formata[k.column].CurrentWidth, ca);
            EXPECT_EQ(f->Koloni_na_Formata[k.column + 1].CurrentWidth, na);
        }
    }
}

TEST_F(CallList, AnyCellUnderThePointerBecomesCurrent) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    platform::DBGrid *grid = f->DBGrid1;
    auto at = [&](int row, int col) {
        const QPoint p = grid->viewport()->mapTo(grid, grid->visualRect(grid->boundModel()->index(row, col)).center());
        return std::pair<int, int>(platform::toTwips(p.x()), platform::toTwips(p.y()));
    };
    struct Case {
        int row, col;
    };
    for (const Case &c : std::vector<Case>{{0, 0}, {0, 3}, {2, 0}, {3, 5}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        grid->setCurrentIndex(grid->boundModel()->index(4, 6));
        const auto [x, y] = at(c.row, c.col);
        f->Namesti_Tekovna_Kelija(x, y);
        EXPECT_EQ(grid->currentIndex().row(), c.row);
        EXPECT_EQ(grid->currentIndex().column(), c.col);
        // The grid's recordset follows.
        EXPECT_EQ(f->Data1->Recordset().AbsolutePosition(), c.row);
    }
    // Over the headings: nothing changes.
    grid->setCurrentIndex(grid->boundModel()->index(4, 6));
    f->Namesti_Tekovna_Kelija(at(0, 0).first, 15);
    EXPECT_EQ(grid->currentIndex().row(), 4);
}

TEST_F(CallList, DoubleClickOffTheDialledNumberOpensNoSearch) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    auto forms = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<kolvex::Form3 *>(w)) ++n;
        return n;
    };
    for (int col : {0, 1, 4, 14}) {
        f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(1, col));
        f->DBGrid1_DblClick();
        EXPECT_EQ(forms(), 0) << col;
    }
}

// The preset search of a dialled number, and of a call without one.
TEST_F(CallList, DoubleClickOnTheDialledNumberOpensAPresetSearch) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    const int dialed = 5; // every column shown: date, time, code, line, line number, dialled ...
    ASSERT_EQ(f->DBGrid1->Columns(dialed).Caption(), msg(kolvex::ColumnCaptionMessages()[dialed]));
    struct Case {
        int row;           // call 4 (070123), then call 1 (no number)
        bool byNumber;
        QString text;
    } cases[] = {{0, true, "070123"}, {3, false, ""}};
    for (const Case &c : cases) {
        f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(c.row, dialed));
        f->DBGrid1_DblClick();
        kolvex::Form3 *preset = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<kolvex::Form3 *>(w); s && s->isVisible()) preset = s;
        ASSERT_TRUE(preset) << c.row;
        EXPECT_FALSE(preset->isModal());
        EXPECT_TRUE(preset->Check3->isChecked());
        EXPECT_TRUE(preset->Check4->isVisible());
        EXPECT_EQ(preset->Check8->isChecked(), c.byNumber) << c.row;
        EXPECT_EQ(preset->Check9->isChecked(), !c.byNumber) << c.row;
        EXPECT_EQ(preset->Text2->text(), c.text);
        EXPECT_FALSE(preset->Check11->isChecked());
        preset->Command2_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The whole road: the search command's form views a list of the calls it
// asked for; a search without calls leaves no list behind.
TEST_F(CallList, TheSearchCommandOpensAListOfWhatItAsked) {
    kolvex::state().Prvo_Otvoranje = true;
    platform::SetClock(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    auto lists = [&] {
        QList<Form2 *> out;
        for (QMdiSubWindow *w : g->MdiArea->subWindowList())
            if (auto *l = qobject_cast<Form2 *>(w->widget())) out << l;
        return out;
    };
    {
        shell_fixture::SearchForms incoming([](kolvex::Form3 *s) {
            s->Check3->setChecked(true);
            s->Check9->setChecked(true);
            s->Command1_Click();
        });
        g->meniPregledRazgovori_Click();
        ASSERT_EQ(incoming.shown, 1);
    }
    ASSERT_EQ(lists().size(), 1);
    Form2 *l = lists().first();
    EXPECT_EQ(rows(*l), (QList<int>{1, 5}));
    EXPECT_EQ(l->Label8->text(), "2");
    EXPECT_EQ(l->windowTitle(), msg(60) + " 1");
    EXPECT_FALSE(kolvex::state().Prvo_Otvoranje);
    EXPECT_EQ(kolvex::state().Period_Od, QDate(2026, 3, 1));
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        shell_fixture::SearchForms nothing([](kolvex::Form3 *s) {
            s->Check3->setChecked(true);
            s->Text2->setText("999");
            s->Command1_Click();
        });
        g->meniPregledRazgovori_Click();
        EXPECT_EQ(ui.texts(), QStringList{msg(80)});
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(lists().size(), 1);
    EXPECT_TRUE(kolvex::state().Tekoven_SQL.Empty());
    EXPECT_EQ(kolvex::state().Broj_na_Pregledi, 2);
}

TEST_F(CallList, DeletionAsksNamesAndRenewsTheList) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    dao::Database db = calls();
    auto select = [&](int row) { f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(row, 0)); };
    kolvex::Form18 *confirm = kolvex::Form18::Instance();
    // Level 3 may not delete: nothing is asked.
    kolvex::state().Nivo_na_Korisnik = 3;
    select(1);
    windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
    EXPECT_FALSE(confirm->isVisible());
    EXPECT_EQ(remaining(db), 6);
    // Level 4, another key: nothing.
    kolvex::state().Nivo_na_Korisnik = 4;
    windowkeys::Click(f->DBGrid1, Qt::Key_Insert);
    EXPECT_EQ(remaining(db), 6);
    // Cancelled: nothing changes.
    {
        shell_fixture::Confirmations cancel(false);
        windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(remaining(db), 6);
    EXPECT_EQ(rows(*f), QList<int>({4, 2, 6, 1, 3, 5}));
    // The question names the call: date, time, extension, number.
    EXPECT_EQ(confirm->Label3->text(),
              platform::Format(QVariant(QDate(2026, 3, 1)), QString()) + " " +
                  platform::Format(QVariant(QTime(9, 0)), QString()) + " 102 0038923");
    // Confirmed: the call goes, the figures are renewed, the next row is current.
    {
        shell_fixture::Confirmations ok(true);
        windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
        EXPECT_EQ(ok.shown, 1);
    }
    EXPECT_EQ(remaining(db), 5);
    EXPECT_EQ(rows(*f), QList<int>({4, 6, 1, 3, 5}));
    EXPECT_EQ(labels(*f), QStringList({"3", "2", "5", "0:2'30\"", "1:1'40\"", "1:4'10\"", "4.50"}));
    EXPECT_EQ(currentIndeks(*f), 6);
    EXPECT_EQ(g->Panel(3)->text(), msg(72) + " 5 " + msg(73) + ", 1:4'10\" ");
    // Confirmed on the last row: the row before it is current.
    select(4);
    {
        shell_fixture::Confirmations ok(true);
        windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
        EXPECT_EQ(ok.shown, 1);
    }
    EXPECT_EQ(rows(*f), QList<int>({4, 6, 1, 3}));
    EXPECT_EQ(currentIndeks(*f), 3);
    // Released over the grid, the Delete key deletes too.
    select(0);
    {
        shell_fixture::Confirmations ok(true);
        windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
        EXPECT_EQ(ok.shown, 1);
    }
    EXPECT_EQ(rows(*f), QList<int>({6, 1, 3}));
    EXPECT_EQ(currentIndeks(*f), 6);
}

TEST_F(CallList, OnlyTheDeleteKeyAsksAndOnlyAtTheLevelsThatMayDelete) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    struct Case {
        short level;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool onGrid; // else on the window
        bool asks;
    };
    // The full stop has Qt's number 46, the Delete key's code: it deletes
    // nothing. Levels outside 1 to 5 have level 1's rights.
    const Case cases[] = {
        {5, Qt::Key_Delete, Qt::NoModifier, true, true},
        {4, Qt::Key_Delete, Qt::NoModifier, false, true},
        {4, Qt::Key_Delete, Qt::KeypadModifier, true, true},
        {5, Qt::Key_Delete, Qt::ShiftModifier, true, true},
        {5, Qt::Key_Period, Qt::NoModifier, true, false},
        {5, Qt::Key_Period, Qt::NoModifier, false, false},
        {5, Qt::Key_Period, Qt::KeypadModifier, true, false},
        {5, Qt::Key_Insert, Qt::NoModifier, true, false},
        {5, Qt::Key_N, Qt::NoModifier, true, false},
        {3, Qt::Key_Delete, Qt::NoModifier, true, false},
        {1, Qt::Key_Delete, Qt::NoModifier, true, false},
        {0, Qt::Key_Delete, Qt::NoModifier, true, false},
        {6, Qt::Key_Delete, Qt::NoModifier, true, false},
        {6, Qt::Key_Delete, Qt::NoModifier, false, false},
        {-1, Qt::Key_Delete, Qt::NoModifier, true, false},
        {100, Qt::Key_Delete, Qt::NoModifier, true, false},
    };
    dao::Database db = calls();
    for (const Case &c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " key " + QKeySequence(c.key).toString().toStdString() +
                     (c.modifiers & Qt::KeypadModifier ? " keypad" : "") + (c.onGrid ? " on the grid" : " on the window"));
        kolvex::state().Nivo_na_Korisnik = c.level;
        f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(1, 0));
        // The question is cancelled.
        shell_fixture::Confirmations cancel(false);
        QWidget *target = c.onGrid ? static_cast<QWidget *>(f->DBGrid1) : f.data();
        windowkeys::Click(target, Qt::Key(c.key), c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(cancel.shown, c.asks ? 1 : 0);
        EXPECT_EQ(remaining(db), 6);
        ASSERT_TRUE(f);
    }
}

TEST_F(CallList, PrintIsOnForEveryListAndPrintsTheActiveOne) {
    // Level 5 may print: View > Print, its shortcut and its tool button are
    // on with the rest of the list's row.
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    EXPECT_TRUE(g->Panel(1)->isEnabled());
    EXPECT_TRUE(g->meniPregledRecalculate->isEnabled());
    EXPECT_TRUE(g->meniPregledPecati->isEnabled());
    EXPECT_TRUE(g->SlikaPrint->isEnabled());
    // A second list, of the calls of 1 March: with either list active,
    // print is on and prints the active list.
    QPointer<Form2> second = search([](kolvex::SearchState &s) {
        s.days = true;
        s.dataStart = s.dataEnd = QDate(2026, 3, 1);
    });
    ASSERT_TRUE(second);
    // The first through the menu command, the second through the tool button.
    for (const auto &[window, calls] : {std::pair{f, 6}, std::pair{second, 2}}) {
        g->MdiArea->setActiveSubWindow(window->Frame());
        EXPECT_TRUE(g->meniPregledPecati->isEnabled());
        EXPECT_TRUE(g->SlikaPrint->isEnabled());
        platform::PrintRecorder recorder;
        platform::ScriptedResponder ui;
        ui.then(shell_fixture::PrintDialog());
        if (window == f) g->meniPregledPecati->trigger();
        else g->Slika_Click(g->SlikaPrint);
        EXPECT_EQ(ui.prompts().size(), 1);
        ASSERT_EQ(recorder.documents().size(), 1);
        // Title lines, the conditions (none, or the date span) and a blank,
        // header (two lines for every column) and rule, the calls, rule,
        // blank, statistics, blank, total and footer.
        const int conditionLines = window == f ? 1 : 2;
        EXPECT_EQ(recorder.documents()[0].lines().size(), 2 + conditionLines + 1 + 3 + calls + 2 + 4);
    }
}

TEST_F(CallList, DeletingTheLastCallClearsTheFigures) {
    QPointer<Form2> f = search([](SearchState &s) {
        s.dialled = s.mobile = true; // mobile: call 4 alone
    });
    ASSERT_TRUE(f);
    EXPECT_EQ(rows(*f), QList<int>({4}));
    EXPECT_EQ(f->Label15->text(), "3.00");
    {
        shell_fixture::Confirmations ok(true);
        platform::ScriptedResponder ui;
        ui.thenOk();
        windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
        EXPECT_EQ(ui.texts(), QStringList{msg(80)});
    }
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(kolvex::state().Tekoven_SQL.Empty());
    EXPECT_TRUE(rows(*f).isEmpty());
    EXPECT_EQ(labels(*f), QStringList({"0", "0", "0", "0:0'0\"", D0, "0:0'0\"", "0.00"}));
    dao::Recordset full = f->Data2->Recordset();
    ASSERT_TRUE(full.isValid());
    EXPECT_TRUE(full.BOF() && full.Eof());
    EXPECT_EQ(g->Panel(4)->text(), msg(471) + " 0.00 ");
    EXPECT_FALSE(progressShown());
}

TEST_F(CallList, BusyWindowRefusesAnotherJob) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    bool busy = false;
    int asked = -1;
    QTimer::singleShot(0, [&] {
        busy = f->IsBusy();
        // Were the deletion not refused, its question would come up: answer it.
        shell_fixture::Confirmations cancel(false);
        f->DBGrid1_HeadClick(1);
        f->Prikazi_Podatoci();
        windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
        asked = cancel.shown;
    });
    f->DBGrid1_HeadClick(2);
    EXPECT_TRUE(busy);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(f->FormQuery.Order, "Lokali.Kod, Razgovori.Data, Razgovori.Vreme");
    EXPECT_FALSE(f->IsBusy());
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
}

TEST_F(CallList, ClosingDuringARunEndsIt) {
    // Closed while its run yields: the run stops, the window goes.
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    QTimer::singleShot(0, [&] { f->Form_Unload(); });
    f->DBGrid1_HeadClick(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f);
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(g->Panel(1)->text(), msg(74));
    // Destroyed outright while its run yields: the run touches nothing of it.
    f = all();
    ASSERT_TRUE(f);
    QTimer::singleShot(0, [&] { delete f->Frame(); });
    f->Prikazi_Podatoci();
    EXPECT_FALSE(f);
    EXPECT_FALSE(progressShown());
    // Closed while the deletion asks: nothing is deleted.
    f = all();
    f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(0, 0));
    QTimer asking;
    asking.setInterval(1);
    QObject::connect(&asking, &QTimer::timeout, [&] {
        kolvex::Form18 *question = kolvex::Form18::Instance();
        if (!question || !question->isVisible()) return;
        asking.stop();
        f->Form_Unload();
        question->OKButton->click();
    });
    asking.start();
    windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
    EXPECT_FALSE(asking.isActive()); // it asked
    EXPECT_EQ(remaining(calls()), 6);
}

TEST_F(CallList, LockedTableRetriesOnOkAndClosesOnCancel) {
    // The figures' step meets a table another program holds.
    int attempts = 0;
    auto lockedOnce = [&](Form2 &w) {
        w.Presmetka = [&](dao::Database &db, const QString &condition, const kolvex::CallConditions &u) {
            if (++attempts == 1) throw dao::TableLockedError("Razgovori");
            return kolvex::ComputeStatistics(db, condition, u);
        };
    };
    {
        platform::ScriptedResponder ui;
        ui.thenButton(platform::vbOK);
        QPointer<Form2> f = all(lockedOnce);
        ASSERT_TRUE(f);
        EXPECT_EQ(ui.titles(), QStringList{msg(540)});
        EXPECT_EQ(attempts, 2);
        EXPECT_EQ(f->Label9->text(), "6");
        EXPECT_TRUE(f->isVisible());
    }
    attempts = 0;
    {
        platform::ScriptedResponder ui;
        ui.thenButton(platform::vbCancel);
        QPointer<Form2> f = all(lockedOnce);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(f);
        EXPECT_EQ(ui.prompts().size(), 1);
        EXPECT_FALSE(progressShown());
    }
    EXPECT_EQ(g->MdiArea->subWindowList().size(), 1);
}

// An archive of calls in a folder this user may not write (a CD, another
// user's files): the list shows its calls, a deletion says that the
// database is read-only, once, and the file keeps every call.
TEST_F(CallList, AReadOnlyCallDatabaseListsAndRefusesDeletion) {
    const QString dir = pf.file("archive");
    const QString archive = dir + "/log.mdb";
    ASSERT_TRUE(QDir().mkpath(dir));
    {
        dao::Database db = calls();
        db.Execute("VACUUM INTO " + shell_fixture::quoted(archive));
        db.Close();
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(archive.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_close(raw); // the last connection takes its log and shared memory away
    }
    ASSERT_FALSE(QFile::exists(archive + "-shm"));
    writeIni(archive);
    // Read-only by permissions, or (for root, whom they do not bind) as a
    // read-only mount of the folder.
    file_faults::ReadOnlyFolder readOnly(dir);
    if (!readOnly.ready()) GTEST_SKIP() << "neither permissions nor a read-only mount bind this user";

    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    EXPECT_EQ(rows(*f), QList<int>({4, 2, 6, 1, 3, 5}));
    kolvex::state().Nivo_na_Korisnik = 5;
    f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(1, 0));
    platform::ScriptedResponder ui;
    ui.thenOk();
    {
        shell_fixture::Confirmations ok(true);
        windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
        EXPECT_EQ(ok.shown, 1);
    }
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("Form2_KeyUp")) << ui.texts()[0].toStdString();
    EXPECT_TRUE(ui.texts()[0].contains("3027")) << ui.texts()[0].toStdString();
    EXPECT_TRUE(ui.texts()[0].contains("read-only")) << ui.texts()[0].toStdString();
    EXPECT_EQ(rows(*f), QList<int>({4, 2, 6, 1, 3, 5}));
    EXPECT_EQ(remaining(kvshared::Otvori_Baza_na_Razgovori()), 6);
    EXPECT_FALSE(QFile::exists(archive + "-wal"));
}

// The prices of a call database by call index.
QMap<int, QVariant> prices(dao::Database db) {
    QMap<int, QVariant> out;
    auto rs = db.OpenRecordset("SELECT Indeks, Cena FROM Razgovori", dao::dbOpenSnapshot);
    for (; !rs.Eof(); rs.MoveNext()) out[rs.Value("Indeks").toInt()] = rs.Value("Cena");
    rs.Close();
    return out;
}

// Makes the row of a call index current.
void selectCall(Form2 &f, int rowIndex) {
    const int r = int(rows(f).indexOf(rowIndex));
    ASSERT_GE(r, 0);
    f.DBGrid1->setCurrentIndex(f.DBGrid1->boundModel()->index(r, 0));
}

// A list counting the aggregates its figures take.
struct CountedList {
    int aggregates = 0;
    std::function<void(Form2 &)> counting() {
        return [this](Form2 &w) {
            w.Presmetka = [this](dao::Database &db, const QString &condition, const kolvex::CallConditions &u) {
                ++aggregates;
                return kolvex::ComputeStatistics(db, condition, u);
            };
        };
    }
};

TEST_F(CallList, AListWorksOnTheDatabaseItReadWhateverIsOpenedSince) {
    // B: another call database whose calls share A's indexes.
    const QString a = CallDatabase::calls;
    const QString b = pf.makeCallsDb("other.mdb");
    auto other = [&] { return dao::OpenDatabase(b, false, false, ";PWD=" + fixture::CallsPassword()); };
    {
        dao::Database db = other();
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Dialed, Traenje, Charge, Cena) VALUES "
                   "(2, '2026-05-01', '10:00:00', '109', '099', 10, 0, 99), (4, '2026-05-01', '11:00:00', '109', '', 20, 0, 99), "
                   "(7, '2026-05-02', '12:00:00', '109', '', 30, 0, 99)");
    }
    const QMap<int, QVariant> pricesOfB = prices(other());
    kolvex::Form18 *confirm = kolvex::Form18::Instance();
    struct Case {
        const char *how;
        std::function<void()> openB;
        int deleted;
    } cases[] = {
        {"File > Open", [&] {
             platform::ScriptedResponder ui;
             ui.thenText(b);
             g->meniDatotekaOtvori_Click();
             EXPECT_EQ(ui.prompts().size(), 1);
         }, 2},
        {"the chooser's stored path", [&] { kvshared::Snimi("baza", b, kvshared::state().Pateka_INI); }, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        kvshared::Snimi("baza", a, kvshared::state().Pateka_INI);
        QPointer<Form2> f = all();
        ASSERT_TRUE(f);
        const QList<int> before = rows(*f);
        EXPECT_EQ(f->CallDatabasePath(), a);
        c.openB();
        EXPECT_EQ(baza(), b);
        // A re-sort shows A's calls and A's figures.
        f->DBGrid1_HeadClick(3);
        f->DBGrid1_HeadClick(0);
        EXPECT_EQ(rows(*f), before);
        EXPECT_EQ(f->Label9->text(), QString::number(before.size()));
        // Deletion asks about A's call and deletes it from A alone.
        selectCall(*f, c.deleted);
        const QString dialled = f->Data1->Recordset().Value("Dialed").toString();
        {
            shell_fixture::Confirmations ok(true);
            windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
            EXPECT_EQ(ok.shown, 1);
        }
        EXPECT_TRUE(confirm->Label3->text().endsWith(dialled)) << qPrintable(confirm->Label3->text());
        EXPECT_FALSE(confirm->Label3->text().contains("109"));
        EXPECT_FALSE(rows(*f).contains(c.deleted));
        EXPECT_EQ(remaining(calls()), before.size() - 1);
        EXPECT_EQ(prices(other()), pricesOfB);
        // Re-pricing the active list's condition writes to A.
        {
            dao::Database db = calls();
            db.Execute("UPDATE Razgovori SET Cena = 99");
        }
        {
            platform::ScriptedResponder ui;
            ui.thenOk();
            g->meniPregledRecalculate_Click();
            EXPECT_EQ(ui.prompts().size(), 1) << qPrintable(ui.texts().join('|'));
        }
        for (const auto &[rowIndex, cena] : prices(calls()).asKeyValueRange()) EXPECT_NE(cena.toDouble(), 99) << rowIndex;
        EXPECT_EQ(prices(other()), pricesOfB);
        EXPECT_EQ(baza(), b);
        f->Form_Unload();
    }
}

TEST_F(CallList, ResortReusesTheFiguresOnlyWhileNothingWasWritten) {
    CountedList counted;
    QPointer<Form2> f = all(counted.counting());
    ASSERT_TRUE(f);
    EXPECT_EQ(counted.aggregates, 1);
    // Unchanged data: the figures of the last run, no aggregate.
    for (int c : {1, 1, 0}) f->DBGrid1_HeadClick(c);
    EXPECT_EQ(counted.aggregates, 1);
    EXPECT_EQ(f->Label9->text(), "6");
    // Calls stored through another connection: the grid and the figures
    // both count them.
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Dialed, Traenje, Charge, Cena) VALUES "
                   "(7, '2026-03-05', '10:00:00', '101', '070999', 60, 1, 2), "
                   "(8, '2026-03-05', '11:00:00', '102', '', 40, 0, Null)");
    }
    f->DBGrid1_HeadClick(1);
    EXPECT_EQ(counted.aggregates, 2);
    EXPECT_EQ(rows(*f).size(), 8);
    EXPECT_EQ(labels(*f), QStringList({"5", "3", "8", "0:5'5\"", "1:2'20\"", "1:7'25\"", "16.50"}));
    f->Form_Activate();
    EXPECT_EQ(g->Panel(3)->text(), msg(72) + " 8 " + msg(73) + ", " + f->Label12->text() + " ");
    // Unchanged again: reused.
    f->DBGrid1_HeadClick(0);
    EXPECT_EQ(counted.aggregates, 2);
    // A change of a price alone counts as a change too.
    {
        dao::Database db = calls();
        db.Execute("UPDATE Razgovori SET Cena = 1 WHERE Indeks = 7");
    }
    f->DBGrid1_HeadClick(1);
    EXPECT_EQ(counted.aggregates, 3);
    EXPECT_EQ(f->Label15->text(), "15.50");
}

TEST_F(CallList, OpenListsShowTheFiguresOfARepricing) {
    // Two lists: the repriced one and another over every call.
    CountedList first, second;
    QPointer<Form2> mobile = search([](SearchState &s) { s.dialled = s.mobile = true; }, first.counting());
    QPointer<Form2> every = all(second.counting());
    ASSERT_TRUE(mobile && every);
    EXPECT_EQ(mobile->Label15->text(), "3.00");
    EXPECT_EQ(every->Label15->text(), "14.50");
    // Re-priced through the command on the active list (every call).
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        g->meniPregledRecalculate_Click();
        ASSERT_EQ(ui.prompts().size(), 1) << qPrintable(ui.texts().join('|'));
    }
    double sum = 0, mobileSum = 0;
    for (const auto &[rowIndex, cena] : prices(calls()).asKeyValueRange()) {
        sum += cena.toDouble();
        if (rowIndex == 4) mobileSum = cena.toDouble();
    }
    ASSERT_NE(platform::Format(sum, "#,###,###,##0.00"), "14.50");
    // The active list at its next sort, the other one at its activation.
    every->DBGrid1_HeadClick(1);
    EXPECT_EQ(second.aggregates, 2);
    EXPECT_EQ(every->Label15->text(), platform::Format(sum, "#,###,###,##0.00"));
    g->MdiArea->setActiveSubWindow(mobile->Frame());
    // The re-read follows once the activation's event is delivered.
    QApplication::processEvents();
    EXPECT_EQ(first.aggregates, 2);
    EXPECT_EQ(mobile->Label15->text(), platform::Format(mobileSum, "#,###,###,##0.00"));
    EXPECT_EQ(g->Panel(4)->text(), msg(471) + " " + mobile->Label15->text() + " ");
    // Figures once renewed stay until the next change.
    g->MdiArea->setActiveSubWindow(every->Frame());
    g->MdiArea->setActiveSubWindow(mobile->Frame());
    mobile->DBGrid1_HeadClick(1);
    EXPECT_EQ(first.aggregates, 2);
    EXPECT_EQ(second.aggregates, 2);
}

} // namespace
