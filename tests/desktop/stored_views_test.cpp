// An open call view shows what is stored: after re-pricing in this program
// or a write by another desk (a second connection to the call database), an
// activated call list or interactive view shows the stored prices in its
// grid, its figures and its printout, on the call it stood on; nothing is
// read again when nothing changed, and a busy view reads again once its job
// has ended. The interactive view's export keeps it busy: a node chosen
// meanwhile is shown afterwards, and the workbook's durations are those of
// its rows.
//
// The grid's highlighted row and the view's record are one call whatever
// went elsewhere, and Delete takes that call; a view emptied elsewhere shows
// figures of none, and new calls later. A print, an export and the meter
// count read the view again first and then one state of the file, whatever
// another desk writes while they run; this program's re-pricing, sorts and
// deletions wait for them. A phone-book name changed shows in the open list.
#include "calllist_fixture.h"
#include "common/workbook_reader.h"
#include "desktop/calls/callview.h"
#include "desktop/calls/export.h"
#include "desktop/calls/form11.h"
#include "desktop/common/departments.h"
#include "desktop/shell/form18.h"
#include "shared/databases.h"
#include "shared/tariffs.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "platform/format.h"
#include "platform/keys.h"
#include "platform/print.h"

#include <QFileInfo>
#include <QMap>
#include <QMdiSubWindow>
#include <QTime>
#include <QTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

using kolvex::CallView;
using kolvex::Interaktiven_Pregled;
using platform::Currency;

const QString kTotalFormat = QStringLiteral("###,###,###,###,###,##0.00");
const QString kFigureFormat = QStringLiteral("#,###,###,##0.00");

class StoredViews : public calllist_fixture::CallList {
public:
    // Another desk: a connection of its own to the call database.
    void anotherDesk(const QString &sql) {
        dao::Database other = calls();
        other.Execute(sql);
        other.Close();
    }
    // The main window's re-pricing of the active view's condition.
    void repriceHere() {
        // A pulse price: every charged call gets a price.
        anotherDesk("UPDATE Tarifi SET Sekundi_impuls = 0.127 WHERE Broj = '-'");
        platform::ScriptedResponder ui;
        ui.thenOk(); // the question
        g->meniPregledRecalculate_Click();
    }
    // The call list of every call.
    CallView *list() { return all(); }
    // The interactive view showing extension 101's calls (3, 4 and 6).
    CallView *view() {
        g->meniPregledRazgovoriInteraktivno_Click();
        Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
        EXPECT_TRUE(v);
        if (v) v->Drvo1_NodeClick(node(v, "Lokali_101"));
        return v;
    }
    static QTreeWidgetItem *node(Interaktiven_Pregled *v, const char *key) {
        for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
            if (kolvex::Nodes::KeyOf(*it) == QLatin1String(key)) return *it;
        ADD_FAILURE() << key;
        return nullptr;
    }

    // The list of extension 101's calls (3, 4 and 6), as a search opens it.
    CallView *list101() {
        return search([](kolvex::SearchState &s) {
            s.extension = true;
            s.extensionNumber = {kolvex::ChosenExtension::Lokal, 0, QStringLiteral("101"), QStringLiteral("R1")};
        });
    }
    // In place of every call: n calls of extension 101, each of 10 seconds,
    // charged, at this price.
    void manyCalls(int n, const QString &price) {
        dao::Database other = calls();
        other.Execute("DELETE FROM Razgovori");
        other.BeginTrans();
        dao::Command add = other.Prepare(
            "INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, Centrala) "
            "VALUES (?, '2026-03-10', ?, '101', 'L1', ?, 10, 1, " + price + ", 'Outgoing', 'SMDR Fixed')");
        for (int i = 0; i < n; ++i)
            add.Execute({100 + i, QTime(0, 0).addSecs(i).toString("HH:mm:ss"), "070" + QString::number(100000 + i)});
        other.CommitTrans();
        other.Close();
    }
    // Another desk's change, made once from inside the next long query of
    // the view's own connection (its progress handler); armed() tells
    // whether the handler acts from now on. Returns whether it was made.
    struct ChangeInsideTheJob {
        dao::Database viewDatabase;
        bool fired = false;
        ChangeInsideTheJob(StoredViews &t, CallView *v, const QStringList &sql, std::function<bool()> armed = {})
            : viewDatabase(v->Data1->Database) {
            viewDatabase.SetProgressHandler([this, &t, sql, armed] {
                if (!fired && (!armed || armed())) {
                    fired = true;
                    for (const QString &q : sql) t.anotherDesk(q);
                }
                return false;
            });
        }
        ~ChangeInsideTheJob() { viewDatabase.SetProgressHandler({}); }
    };
    // The main window's print, export and meter count on the active view.
    void printJob() { printed(); }
    void exportJob() {
        QTemporaryDir folder;
        platform::ScriptedResponder ui;
        ui.thenText(folder.filePath("list.xlsx"));
        g->meniPregledExport_Click();
        EXPECT_TRUE(QFileInfo::exists(folder.filePath("list.xlsx"))) << ui.texts().join('|').toStdString();
    }
    void meterJob() {
        dao::Database db = calls();
        kvshared::Napolni_Tarifi(db);
        kolvex::Form11 f(g);
        f.Form_Load();
        EXPECT_FALSE(f.Linii().empty());
    }
    // The call of the view's record (0: none).
    static qint64 recordCall(CallView *v) {
        try {
            return v->Data1->Recordset().Value("Indeks").toLongLong();
        } catch (const dao::Error &) {
            return 0;
        }
    }
    // Delete on the view, the question answered yes; the call it named
    // ("" when none was asked).
    static QString deleteWithYes(CallView *v) {
        QString named;
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            kolvex::Form18 *f = kolvex::Form18::Instance();
            if (!f->isVisible()) return;
            named = f->Label3->text();
            f->OKButton->click();
        });
        answer.start();
        if (auto *list = qobject_cast<kolvex::Form2 *>(v)) list->Form_KeyUp(platform::vbKeyDelete, 0);
        else static_cast<Interaktiven_Pregled *>(v)->Form_KeyUp(platform::vbKeyDelete, 0);
        return named;
    }
    // A call as the question names it.
    QString described(qint64 rowIndex) {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM RAZGOVORI WHERE Indeks = " + QString::number(rowIndex), dao::dbOpenDynaset);
        return kolvex::DescribeCall(rs);
    }
    QList<qint64> storedCalls() {
        QList<qint64> out;
        dao::Database db = calls();
        for (dao::Recordset rs = db.OpenRecordset("SELECT Indeks FROM Razgovori ORDER BY Indeks", dao::dbOpenSnapshot); !rs.Eof();
             rs.MoveNext())
            out << rs.Value("Indeks").toLongLong();
        return out;
    }

protected:
    // Per call of the view's condition, its stored price (Null: none).
    QMap<qint64, QVariant> stored(CallView *v) {
        const QString condition = v->RepricingCondition();
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT Indeks, Cena FROM Razgovori" + (condition.isEmpty() ? QString() : " WHERE " + condition), dao::dbOpenSnapshot);
        QMap<qint64, QVariant> out;
        for (; !rs.Eof(); rs.MoveNext()) out[rs.Value("Indeks").toLongLong()] = rs.Value("Cena");
        rs.Close();
        db.Close();
        return out;
    }
    static Currency sum(const QMap<qint64, QVariant> &prices) {
        Currency total;
        for (const QVariant &p : prices)
            if (!p.isNull()) total += p.value<Currency>();
        return total;
    }
    static const kolvex::ViewColumn &priceColumn() {
        for (const kolvex::ViewColumn &k : kolvex::state().Koloni.Vidlivi_Koloni)
            if (k.Expression.endsWith(".Cena")) return k;
        ADD_FAILURE() << "no price column";
        return kolvex::state().Koloni.Vidlivi_Koloni.front();
    }
    // Per call the grid shows, the text of its price cell.
    static QMap<qint64, QString> gridPrices(CallView *v) {
        QMap<qint64, QString> out;
        platform::BoundModel *m = v->DBGrid1->boundModel();
        m->fetchAll();
        const auto &columns = kolvex::state().Koloni.Vidlivi_Koloni;
        const int price = int(&priceColumn() - columns.data());
        const int rowIndex = v->DBGrid1->ColumnCount() - 1;
        for (int r = 0; r < m->records(); ++r)
            out[m->index(r, rowIndex).data(Qt::EditRole).toLongLong()] = m->index(r, price).data().toString();
        return out;
    }
    static qint64 currentCall(CallView *v) {
        const QModelIndex i = v->DBGrid1->currentIndex();
        return i.isValid() ? i.sibling(i.row(), v->DBGrid1->ColumnCount() - 1).data(Qt::EditRole).toLongLong() : 0;
    }
    // Stands the grid on the call with this index.
    static void standOn(CallView *v, qint64 rowIndex) {
        platform::BoundModel *m = v->DBGrid1->boundModel();
        m->fetchAll();
        for (int r = 0; r < m->records(); ++r)
            if (m->index(r, v->DBGrid1->ColumnCount() - 1).data(Qt::EditRole).toLongLong() == rowIndex)
                v->DBGrid1->setCurrentIndex(m->index(r, 0));
        ASSERT_EQ(currentCall(v), rowIndex);
    }
    // The frame's activation, as the main window's area tells it.
    // The frame made the active one and its activation told; the re-read
    // due follows once that event is done.
    void activate(CallView *v) {
        g->MdiArea->setActiveSubWindow(v->Frame());
        emit g->MdiArea->subWindowActivated(v->Frame());
        QApplication::processEvents();
    }
    // The grid, the figures and the printout against what is stored now.
    void expectStored(CallView *v) {
        const QMap<qint64, QVariant> prices = stored(v);
        QMap<qint64, QString> expected;
        for (auto it = prices.begin(); it != prices.end(); ++it)
            expected[it.key()] = it.value().isNull() ? QString() : platform::Format(it.value(), priceColumn().Format);
        EXPECT_EQ(gridPrices(v), expected);
        const Currency total = sum(prices);
        EXPECT_TRUE(v->PanelTexts().value(3).contains(platform::Format(total, kFigureFormat)))
            << v->PanelTexts().value(3).toStdString() << " against " << platform::Format(total, kFigureFormat).toStdString();
        const QString totalLine = msg(125) + platform::Format(total, kTotalFormat) + ' ' + msg(412);
        const QStringList lines = printed();
        EXPECT_TRUE(lines.contains(totalLine)) << lines.join(" | ").toStdString();
    }
};

// A view, and a change made while it is open: re-pricing in this program,
// or another desk's re-pricing or deletion (a call that goes: 0 for none).
struct Change {
    const char *name;
    std::function<void(StoredViews &)> make;
    qint64 gone;
};
struct ChangeCase {
    const char *view;
    CallView *(StoredViews::*open)();
    Change change;
};
const Change kRepricingHere{"RepricingHere", [](StoredViews &t) { t.repriceHere(); }, 0};
const Change kRepricingElsewhere{
    "RepricingAtAnotherDesk", [](StoredViews &t) { t.anotherDesk("UPDATE Razgovori SET Cena = Indeks * 10 + 0.5 WHERE Charge = True"); }, 0};
const Change kDeletionElsewhere{"DeletionAtAnotherDesk",
                                [](StoredViews &t) { t.anotherDesk("DELETE FROM Razgovori WHERE Indeks = 4"); }, 4};

void PrintTo(const ChangeCase &c, std::ostream *os) { *os << c.view << ", " << c.change.name; }

class StoredAfterChange : public StoredViews, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(StoredAfterChange, TheActivatedViewShowsWhatIsStoredOnItsCall) {
    const ChangeCase &c = GetParam();
    // Every charged call priced: the printout's total is the stored sum.
    anotherDesk("UPDATE Razgovori SET Cena = 2.25 WHERE Indeks = 6");
    CallView *v = (this->*c.open)();
    ASSERT_TRUE(v);
    const QMap<qint64, QString> before = gridPrices(v);
    standOn(v, 6);
    c.change.make(*this);
    // Until the view reads again, its grid shows the calls as read.
    EXPECT_EQ(gridPrices(v), before);
    activate(v);
    expectStored(v);
    if (c.change.gone) {
        EXPECT_FALSE(gridPrices(v).contains(c.change.gone));
    }
    EXPECT_EQ(currentCall(v), 6);
}

INSTANTIATE_TEST_SUITE_P(Views, StoredAfterChange,
                         ::testing::Values(ChangeCase{"List", &StoredViews::list, kRepricingHere},
                                           ChangeCase{"List", &StoredViews::list, kRepricingElsewhere},
                                           ChangeCase{"List", &StoredViews::list, kDeletionElsewhere},
                                           ChangeCase{"Interactive", &StoredViews::view, kRepricingHere},
                                           ChangeCase{"Interactive", &StoredViews::view, kRepricingElsewhere},
                                           ChangeCase{"Interactive", &StoredViews::view, kDeletionElsewhere}),
                         [](const ::testing::TestParamInfo<ChangeCase> &i) {
                             return std::string(i.param.view) + i.param.change.name;
                         });

TEST_F(StoredViews, NothingIsReadAgainWhileNothingChangedAndABusyViewReadsOnceItsJobEnds) {
    int computed = 0;
    QPointer<kolvex::Form2> f = all([&](kolvex::Form2 &w) {
        w.Presmetka = [&](dao::Database &db, const QString &condition, const kolvex::CallConditions &u) {
            ++computed;
            return kolvex::ComputeStatistics(db, condition, u);
        };
    });
    ASSERT_TRUE(f);
    const int first = computed;
    int resets = 0;
    QObject::connect(f->DBGrid1->boundModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (int i = 0; i < 3; ++i) activate(f);
    EXPECT_EQ(computed, first);
    EXPECT_EQ(resets, 0);

    // Busy: the activation leaves the rows; the job's end reads them.
    std::shared_ptr<void> job = f->Source().MarkBusy();
    anotherDesk("UPDATE Razgovori SET Cena = 7.25 WHERE Indeks = 6");
    activate(f);
    EXPECT_EQ(gridPrices(f).value(6), QString());
    EXPECT_EQ(computed, first);
    job.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(gridPrices(f).value(6), platform::Format(QVariant::fromValue(*Currency::FromText(QStringLiteral("7.25"))), priceColumn().Format));
    EXPECT_EQ(computed, first + 1);
}

// A node chosen while the view exports waits for the export's end; the
// workbook's duration lines are those of the rows it holds.
TEST_F(StoredViews, ANodeChosenDuringTheExportIsShownAfterItAndTheWorkbookKeepsItsOwnDurations) {
    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString out = folder.filePath("view.xlsx");
    auto *v = static_cast<Interaktiven_Pregled *>(view());
    ASSERT_TRUE(v);
    ASSERT_EQ(v->Posleden_Jazol, "Lokali_101");
    const platform::Responder before = platform::CurrentResponder();
    int prompts = 0;
    platform::SetResponder([&](const platform::Prompt &p) {
        ++prompts;
        EXPECT_EQ(p.kind, platform::Prompt::SaveFile);
        // Extension 102's node clicked while the name is asked for.
        v->ShowChosenNode(node(v, "Lokali_102"));
        return platform::Answer::Text(out);
    });
    g->meniPregledExport_Click();
    platform::SetResponder(before);
    EXPECT_EQ(prompts, 1);
    // Extension 101's calls: 0, 30 and 120 seconds, all charged.
    const auto s = workbook_reader::readBack(out);
    ASSERT_TRUE(s);
    auto text = [&](const char *cell) { return s->cell(cell).value("value").toString(); };
    EXPECT_EQ(text("B13"), msg(122) + " 0:2'30\"");
    EXPECT_EQ(text("B14"), msg(123) + " 0:0'0\"");
    EXPECT_EQ(text("B15"), msg(124) + " 0:2'30\"");
    // The node chosen meanwhile, once the export has ended.
    EXPECT_EQ(v->Posleden_Jazol, "Lokali_101");
    QCoreApplication::processEvents();
    EXPECT_EQ(v->Posleden_Jazol, "Lokali_102");
    EXPECT_EQ(gridPrices(v).keys(), QList<qint64>({2}));
}

// The grid's row and the view's record after another desk deleted the call
// they stood on: its neighbour in the grid's order, and Delete deletes (by
// its key) the call the grid highlights, named in the question; with no
// call highlighted Delete does nothing and says nothing.
struct DeleteCase {
    const char *name;
    CallView *(StoredViews::*open)();
    qint64 neighbour, after; // highlighted after the activation, and after the deletion
    QList<qint64> left;      // stored afterwards
};
void PrintTo(const DeleteCase &c, std::ostream *os) { *os << c.name; }
class DeleteAfterElsewhere : public StoredViews, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteAfterElsewhere, DeletesTheHighlightedCallOrNothing) {
    const DeleteCase &c = GetParam();
    kolvex::state().Nivo_na_Korisnik = 4;
    CallView *v = (this->*c.open)();
    ASSERT_TRUE(v);
    standOn(v, 6);
    anotherDesk("DELETE FROM Razgovori WHERE Indeks = 6");
    activate(v);
    EXPECT_EQ(currentCall(v), c.neighbour);
    EXPECT_EQ(recordCall(v), c.neighbour);
    const QString question = described(c.neighbour);
    EXPECT_EQ(deleteWithYes(v), question);
    EXPECT_EQ(storedCalls(), c.left);
    EXPECT_EQ(currentCall(v), c.after);
    EXPECT_EQ(recordCall(v), c.after);
    // Nothing highlighted: nothing asked, nothing deleted.
    v->DBGrid1->setCurrentIndex(QModelIndex());
    EXPECT_EQ(deleteWithYes(v), QString());
    EXPECT_EQ(storedCalls(), c.left);
    // A highlighted call deleted elsewhere since the grid read it: the same.
    standOn(v, c.after);
    anotherDesk("DELETE FROM Razgovori WHERE Indeks = " + QString::number(c.after));
    platform::ScriptedResponder ui;
    EXPECT_EQ(deleteWithYes(v), QString());
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, DeleteAfterElsewhere,
                         // The list of every call in the order 4, 2, 6, 1, 3, 5; the view of
                         // extension 101's calls 4, 6, 3.
                         ::testing::Values(DeleteCase{"List", &StoredViews::list, 1, 3, {2, 3, 4, 5}},
                                           DeleteCase{"Interactive", &StoredViews::view, 3, 4, {1, 2, 4, 5}}),
                         [](const ::testing::TestParamInfo<DeleteCase> &i) { return std::string(i.param.name); });

// The view's last call deleted elsewhere: no box; the grid and the record
// stand on the call before it, and the figures are of the calls left. A
// view whose calls all went shows figures of none without a box, and the
// calls stored later once it is activated again.
struct EmptiedCase {
    const char *name;
    CallView *(StoredViews::*open)();
    qint64 last, before; // the last call of the view, and the one before it
};
void PrintTo(const EmptiedCase &c, std::ostream *os) { *os << c.name; }
class GoneElsewhere : public StoredViews, public ::testing::WithParamInterface<EmptiedCase> {};

TEST_P(GoneElsewhere, NoBoxAndTheFiguresOfTheCallsLeft) {
    const EmptiedCase &c = GetParam();
    anotherDesk("UPDATE Razgovori SET Cena = 2.25 WHERE Indeks = 6");
    CallView *v = (this->*c.open)();
    ASSERT_TRUE(v);
    standOn(v, c.last);
    anotherDesk("DELETE FROM Razgovori WHERE Indeks = " + QString::number(c.last));
    {
        platform::ScriptedResponder ui;
        activate(v);
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('|').toStdString();
    }
    EXPECT_EQ(currentCall(v), c.before);
    EXPECT_EQ(recordCall(v), c.before);
    expectStored(v);
    EXPECT_FALSE(gridPrices(v).contains(c.last));

    // Every call of the view goes elsewhere: figures of none.
    anotherDesk("DELETE FROM Razgovori WHERE Izvor = '101'");
    {
        platform::ScriptedResponder ui;
        activate(v);
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('|').toStdString();
    }
    EXPECT_EQ(recordCall(v), 0);
    const QString none = msg(471) + " 0.00 ";
    EXPECT_EQ(g->Panel(4)->text(), none);
    EXPECT_TRUE(g->Panel(3)->text().startsWith(msg(72) + " 0 ")) << g->Panel(3)->text().toStdString();
    // New calls stored later show at the next activation, with their figures.
    anotherDesk("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, Centrala) "
                "VALUES (7, '2026-03-05', '10:00:00', '101', 'L1', '070999', 60, 1, 2.5, 'Outgoing', 'SMDR Fixed')");
    activate(v);
    EXPECT_EQ(gridPrices(v).keys(), QList<qint64>({7}));
    EXPECT_EQ(g->Panel(4)->text(), msg(471) + " 2.50 ");
    EXPECT_TRUE(g->Panel(3)->text().startsWith(msg(72) + " 1 ")) << g->Panel(3)->text().toStdString();
    const QStringList lines = printed();
    EXPECT_TRUE(lines.contains(msg(125) + platform::Format(2.5, kTotalFormat) + ' ' + msg(412))) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.filter(msg(122) + " 0:1'0\"").size() == 1) << lines.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, GoneElsewhere,
                         ::testing::Values(EmptiedCase{"List", &StoredViews::list101, 3, 6},
                                           EmptiedCase{"Interactive", &StoredViews::view, 3, 6}),
                         [](const ::testing::TestParamInfo<EmptiedCase> &i) { return std::string(i.param.name); });

// A print, an export and the meter count read the view again first: the
// window shows what they read.
struct JobCase {
    const char *name;
    void (StoredViews::*run)();
};
void PrintTo(const JobCase &c, std::ostream *os) { *os << c.name; }
class ReadAgainFirst : public StoredViews, public ::testing::WithParamInterface<JobCase> {};

TEST_P(ReadAgainFirst, TheWindowShowsWhatTheJobRead) {
    anotherDesk("UPDATE Tarifi SET Sekundi_impuls = 0.127 WHERE Broj = '-'");
    CallView *v = list();
    ASSERT_TRUE(v);
    standOn(v, 6);
    anotherDesk("UPDATE Razgovori SET Cena = Indeks * 10 + 0.5 WHERE Charge = True");
    (this->*GetParam().run)();
    QMap<qint64, QString> expected;
    const QMap<qint64, QVariant> prices = stored(v);
    for (auto it = prices.begin(); it != prices.end(); ++it)
        expected[it.key()] = it.value().isNull() ? QString() : platform::Format(it.value(), priceColumn().Format);
    EXPECT_EQ(gridPrices(v), expected);
    EXPECT_TRUE(v->PanelTexts().value(3).contains(platform::Format(sum(prices), kFigureFormat))) << v->PanelTexts().value(3).toStdString();
    EXPECT_EQ(currentCall(v), 6);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ReadAgainFirst,
                         ::testing::Values(JobCase{"Print", &StoredViews::printJob}, JobCase{"Export", &StoredViews::exportJob},
                                           JobCase{"MeterCount", &StoredViews::meterJob}),
                         [](const ::testing::TestParamInfo<JobCase> &i) { return std::string(i.param.name); });

// A printout while another desk re-prices every call (from inside the
// print's reading): every row, the total and the durations are of the
// state the print began with; the other desk's change shows afterwards.
struct PrintCase {
    const char *name;
    CallView *(StoredViews::*open)();
};
void PrintTo(const PrintCase &c, std::ostream *os) { *os << c.name; }
class PrintOfOneState : public StoredViews, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintOfOneState, EveryFigureIsOfTheStateThePrintBeganWith) {
    manyCalls(3000, "12345.5");
    CallView *v = (this->*GetParam().open)();
    ASSERT_TRUE(v);
    QStringList lines;
    {
        ChangeInsideTheJob change(*this, v, {"UPDATE Razgovori SET Cena = Cena * 10"});
        lines = printed();
        EXPECT_TRUE(change.fired);
    }
    EXPECT_EQ(lines.filter("12,345.5").size(), 3000);
    EXPECT_TRUE(lines.filter("123,455").isEmpty());
    EXPECT_TRUE(lines.contains(msg(125) + "37,036,500.00 " + msg(412))) << lines.filter(msg(125)).join('|').toStdString();
    EXPECT_EQ(lines.filter(msg(122) + " 8:20'0\"").size(), 1) << lines.filter(msg(122)).join('|').toStdString();
    // The change stored meanwhile shows at the next activation.
    activate(v);
    EXPECT_TRUE(v->PanelTexts().value(3).contains("370,365,000.00")) << v->PanelTexts().value(3).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, PrintOfOneState,
                         ::testing::Values(PrintCase{"List", &StoredViews::list}, PrintCase{"Interactive", &StoredViews::view}),
                         [](const ::testing::TestParamInfo<PrintCase> &i) { return std::string(i.param.name); });

// An export while another desk deletes most calls and re-prices the rest
// (from inside the export's reading, after its name was asked): the
// workbook holds every call the export counted, at the prices then, with
// their total and durations. This program's re-pricing, a sort and Delete
// asked for meanwhile are refused with message 190.
TEST_F(StoredViews, AnExportIsOfOneStateAndThisProgramWaitsForIt) {
    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    kolvex::state().Nivo_na_Korisnik = 5;
    // Five thousand: more pages than the export has read before its name is
    // asked (the first, and the last one the count reaches).
    manyCalls(5000, "12345.5");
    QPointer<kolvex::Form2> f = qobject_cast<kolvex::Form2 *>(list());
    ASSERT_TRUE(f);
    standOn(f, 2000);
    QTemporaryDir folder;
    const QString out = folder.filePath("calls.xlsx");
    bool named = false;
    QStringList refusals;
    const platform::Responder before = platform::CurrentResponder();
    platform::SetResponder([&](const platform::Prompt &p) {
        if (p.kind == platform::Prompt::SaveFile) {
            // Asked for while the export runs: each is refused.
            g->meniPregledRecalculate_Click();
            f->DBGrid1_HeadClick(1);
            f->Form_KeyUp(platform::vbKeyDelete, 0);
            named = true;
            return platform::Answer::Text(out);
        }
        refusals << p.text;
        return platform::Answer::Button(platform::vbOK);
    });
    {
        ChangeInsideTheJob change(*this, f, {"DELETE FROM Razgovori WHERE Indeks >= 1100", "UPDATE Razgovori SET Cena = 2.5"},
                                  [&] { return named; });
        g->meniPregledExport_Click();
        EXPECT_TRUE(change.fired);
    }
    platform::SetResponder(before);
    EXPECT_EQ(refusals, QStringList({msg(190), msg(190), msg(190)}));
    const auto s = workbook_reader::readBack(out);
    ASSERT_TRUE(s);
    auto text = [&](const QString &cell) { return s->cell(cell).value("value").toVariant().toString(); };
    EXPECT_FALSE(text("B5006").isEmpty());
    EXPECT_TRUE(text("B5007").isEmpty());
    EXPECT_EQ(text("B5008"), msg(125) + "61,727,500.00 " + msg(412));
    EXPECT_EQ(text("B5010"), msg(122) + " 13:53'20\"");
    // Nothing of this program's was done meanwhile; the other desk's change
    // shows at the next activation.
    EXPECT_EQ(storedCalls().size(), 1000);
    activate(f);
    EXPECT_TRUE(f->PanelTexts().value(3).contains("2,500.00")) << f->PanelTexts().value(3).toStdString();
    EXPECT_EQ(currentCall(f), 1099);
}

// A name changed in the phone book (by this program, or at another desk)
// shows in the open list at its activation.
TEST_F(StoredViews, APhoneBookNameChangedHereOrElsewhereShowsInTheOpenList) {
    const QString mainFile = pf.file("RIRA_ZO.MDB");
    auto rename = [&](dao::Database db, const QString &name) {
        db.Execute("DELETE FROM Telefonski_imenik");
        db.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('070123', " + shell_fixture::quoted(name) + ")");
        db.Close();
    };
    rename(dao::OpenDatabase(mainFile, false, false, ";PWD=" + fixture::MainPassword()), "Ana");
    CallView *v = list();
    ASSERT_TRUE(v);
    const auto &columns = kolvex::state().Koloni.Vidlivi_Koloni;
    int nameColumn = -1;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].Expression == "Telefonski_imenik_linked.Opis") nameColumn = i;
    ASSERT_GE(nameColumn, 0);
    auto shownName = [&] {
        platform::BoundModel *m = v->DBGrid1->boundModel();
        const int rowIndex = v->DBGrid1->ColumnCount() - 1;
        for (int r = 0; r < m->records(); ++r)
            if (m->index(r, rowIndex).data(Qt::EditRole).toLongLong() == 4) return m->index(r, nameColumn).data().toString();
        return QString("no call 4");
    };
    EXPECT_EQ(shownName(), "Ana");
    // Here: through this program's own connection to the main database.
    rename(kvshared::OpenMainDatabase(false), "Boris");
    activate(v);
    EXPECT_EQ(shownName(), "Boris");
    // Elsewhere.
    rename(dao::OpenDatabase(mainFile, false, false, ";PWD=" + fixture::MainPassword()), "Vera");
    activate(v);
    EXPECT_EQ(shownName(), "Vera");
}

} // namespace
