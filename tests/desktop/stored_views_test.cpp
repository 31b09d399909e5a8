// An open call view shows what is stored: after re-pricing in this program
// or a write by another desk (a second connection to the call database), an
// activated call list or interactive view shows the stored prices in its
// grid, its figures and its printout, on the call it stood on; nothing is
// read again when nothing changed, and a busy view reads again once its job
// has ended. The interactive view's export keeps it busy: a node chosen
// meanwhile is shown afterwards, and the workbook's durations are those of
// its rows.
#include "calllist_fixture.h"
#include "common/workbook_reader.h"
#include "desktop/calls/callview.h"
#include "desktop/calls/export.h"
#include "desktop/common/departments.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "platform/format.h"
#include "platform/print.h"

#include <QMap>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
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
    void activate(CallView *v) { emit g->MdiArea->subWindowActivated(v->Frame()); }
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

} // namespace
