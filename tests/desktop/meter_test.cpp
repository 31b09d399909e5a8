// The meter-pulse window and its count per outgoing line, over the call
// list fixture with a fractional pulse price, calls without a line, charged
// calls with and without a stored price and incoming calls.
#include "desktop/callmodel/meter.h"
#include "desktop/calls/form11.h"
#include "desktop/common/form14.h"
#include "calllist_fixture.h"

#include "platform/format.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using kolvex::Form11;
using platform::Currency;

QString standard(double v) { return platform::Format(v, QStringLiteral("Standard")); }
QString standard(Currency v) { return platform::Format(v, QStringLiteral("Standard")); }
Currency money(const char *t) { return *Currency::FromText(QString::fromLatin1(t)); }

const double kPrice = 0.127;

class Meter : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database db = calls();
        // Beside the list's calls (lines L1 and L2): a call with no line
        // (Null) and one with an empty line, a charged call that costs 0
        // (line L3, not listed) and an incoming call on L4 (never priced).
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, "
                   "Centrala) VALUES "
                   "(7, '2026-03-05', '08:00:00', '101', Null, '070999', 40, 1, 2.25, 'Outgoing', 'SMDR Fixed'), "
                   "(8, '2026-03-05', '09:00:00', '102', '', '070555', 65, 1, Null, 'Outgoing', 'SMDR Fixed'), "
                   "(9, '2026-03-05', '10:00:00', '102', 'L3', '070444', 65, 1, 0, 'Outgoing', 'SMDR Fixed'), "
                   "(10, '2026-03-05', '11:00:00', '102', 'L4', '070333', 65, 0, Null, 'Outgoing', 'SMDR Fixed')");
        db.Execute(QStringLiteral("UPDATE Tarifi SET Sekundi_impuls = %1 WHERE Broj = '-'").arg(kPrice));
        kvshared::Napolni_Tarifi(db);
        db.Close();
    }
    // Presmetaj's pulses of one stored call.
    double pulsesOf(int rowIndex) {
        dao::Database db = calls();
        auto rs = db.OpenRecordset(QStringLiteral("SELECT Dialed, Traenje, Vreme, Data FROM Razgovori WHERE Indeks = %1")
                                       .arg(rowIndex),
                                   dao::dbOpenSnapshot);
        const double p = kvshared::PulsesOfCall(rs.Value("Dialed"), rs.Value("Traenje"), rs.Value("Vreme"), rs.Value("Data")).pulses;
        rs.Close();
        db.Close();
        return p;
    }
    static QStringList row(const Form11 &f, int r) {
        QStringList out;
        for (int c = 0; c < 3; ++c) out << (f.Grid1->item(r, c) ? f.Grid1->item(r, c)->text() : QString());
        return out;
    }
};

TEST_F(Meter, CountsChargedCallsPerLineInTheListsOrderAtTheShownPrice) {
    QPointer<kolvex::Form2> list = all();
    ASSERT_TRUE(list);
    Form11 f(g);
    f.Form_Load();
    // The box shows two decimals, and the count used the price shown.
    const double shown = 0.13;
    EXPECT_EQ(f.Text1->text(), standard(shown));
    EXPECT_DOUBLE_EQ(f.Cena(), shown);
    EXPECT_EQ(f.Command2->text(), msg(135));
    EXPECT_EQ(f.windowTitle(), msg(130));

    const double p6 = pulsesOf(6), p8 = pulsesOf(8);
    ASSERT_GT(p6, 0);
    ASSERT_GT(p8, 0);
    const Currency c6 = dao::ToCurrency(shown * p6), c8 = dao::ToCurrency(shown * p8);
    // L1: calls 4, 2, 3 with stored prices; L2: call 6 priced (call 1 is
    // incoming); the calls without a line (7 stored, 8 priced) under one row.
    ASSERT_EQ(f.Linii().size(), 3u);
    EXPECT_EQ(f.Grid1->rowCount(), 3);
    EXPECT_EQ(row(f, 0), QStringList({"L1", standard(14.5 / shown), "14.50"}));
    EXPECT_EQ(f.Linii()[0].costValue, money("14.5"));
    EXPECT_EQ(row(f, 1), QStringList({"L2", standard(p6), standard(c6)}));
    EXPECT_EQ(f.Linii()[1].costValue, c6);
    EXPECT_EQ(row(f, 2), QStringList({msg(459), standard(2.25 / shown + p8), standard(money("2.25") + c8)}));
    EXPECT_EQ(f.Linii()[2].costValue, money("2.25") + c8);
    EXPECT_NEAR(f.Linii()[2].pulseCount, 2.25 / shown + p8, 1e-9);
    // The list's grid is shown again.
    EXPECT_TRUE(list->DBGrid1->isVisibleTo(list));
}

// In both languages each heading stands over its column with room between
// it and the next (Makedonski's "Импулси" and "Трошоци" are wider than the
// figures below them), and the window ends a margin below its button.
TEST_F(Meter, HeadingsApartOverTheirColumnsAndNoEmptyBand) {
    for (const char *language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        // A list captioned in the language.
        QPointer<kolvex::Form2> list = all();
        ASSERT_TRUE(list);
        Form11 f(g);
        f.Form_Load();
        f.show();
        ASSERT_GT(f.Linii().size(), 0u);
        const QLabel *headings[] = {f.Label1, f.Label2, f.Label3};
        const int left = f.Grid1->x() + f.Grid1->frameWidth();
        for (int c = 0; c < 3; ++c) {
            const QLabel *h = headings[c];
            const int text = h->fontMetrics().horizontalAdvance(h->text());
            if (c > 0) {
                EXPECT_EQ(h->x(), left + f.Grid1->columnViewportPosition(c)) << c;
            }
            // The text ends before the next column begins, with a gap.
            const int columnEnd = left + f.Grid1->columnViewportPosition(c) + f.Grid1->columnWidth(c);
            EXPECT_LT(h->x() + text, columnEnd) << h->text().toStdString();
            EXPECT_GE(h->width(), text) << h->text().toStdString();
        }
        // No band: the lowest control ends a margin (120 twips) above the
        // window's bottom.
        const int lowest = std::max({f.Command2->geometry().bottom(), f.Text1->geometry().bottom(), f.Label4->geometry().bottom()});
        EXPECT_LE(f.height() - 1 - lowest, platform::twips(120) + 1);
        EXPECT_GE(f.height() - 1 - lowest, 0);
    }
}

TEST_F(Meter, AnotherPriceRecomputesTheCostsAndLeavesThePulses) {
    all();
    Form11 f(g);
    f.Form_Load();
    const auto before = f.Linii();
    f.Text1->setText("1.00");
    EXPECT_EQ(f.Command2->text(), msg(136));
    f.Command2_Click();
    EXPECT_EQ(f.Command2->text(), msg(135));
    ASSERT_EQ(f.Linii().size(), before.size());
    for (int r = 0; r < int(before.size()); ++r) {
        EXPECT_EQ(f.Linii()[size_t(r)].pulseCount, before[size_t(r)].pulseCount);
        EXPECT_EQ(f.Linii()[size_t(r)].costValue, dao::ToCurrency(before[size_t(r)].pulseCount));
        EXPECT_EQ(row(f, r)[1], row(f, r)[2]) << r; // cost equal to pulses at 1.00
    }
    // Half a unit a pulse, exactly.
    f.Text1->setText("0.5");
    f.Command2_Click();
    EXPECT_EQ(f.Linii()[0].costValue, dao::ToCurrency(before[0].pulseCount * 0.5));
    // The next press closes the window.
    f.Command2_Click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(Meter, APriceOfZeroIsRefused) {
    all();
    Form11 f(g);
    f.Form_Load();
    const auto before = f.Linii();
    platform::ScriptedResponder ui;
    ui.thenOk(3);
    // Typed and left: the box shows 0.00, the message comes, the focus
    // goes back; the button refuses it; a text that is no number likewise.
    f.Text1->setText("0");
    f.Text1_LostFocus();
    EXPECT_EQ(f.Text1->text(), standard(0.0));
    f.Command2_Click();
    f.Text1->setText("abc");
    f.Command2_Click();
    EXPECT_EQ(ui.texts(), QStringList(3, msg(137)));
    EXPECT_EQ(f.Command2->text(), msg(136));
    ASSERT_EQ(f.Linii().size(), before.size());
    EXPECT_EQ(f.Linii()[0].costValue, before[0].costValue);
}

TEST_F(Meter, WithoutATariffPriceTheCountWaitsForOne) {
    dao::Database db = calls();
    db.Execute("UPDATE Tarifi SET Sekundi_impuls = 0 WHERE Broj = '-'");
    db.Close();
    all();
    platform::ScriptedResponder ui;
    ui.thenOk();
    Form11 f(g);
    f.Form_Load();
    EXPECT_EQ(ui.texts(), QStringList{msg(137)});
    EXPECT_TRUE(f.Linii().empty());
    EXPECT_EQ(f.Grid1->rowCount(), 1);
    // A price typed: the press counts.
    f.Text1->setText("0.5");
    f.Command2_Click();
    ASSERT_EQ(f.Linii().size(), 3u);
    EXPECT_EQ(row(f, 0), QStringList({"L1", "29.00", "14.50"}));
    EXPECT_EQ(f.Command2->text(), msg(135));
}

TEST_F(Meter, ASearchCountsOnlyItsCalls) {
    // Extension 101 only: calls 4 and 3 (L1), 6 (L2), 7 (no line).
    all([](kolvex::Form2 &list) {
        list.FormQuery.Koloni = kolvex::Vrati_Lista_na_Koloni(kolvex::state().Koloni, false);
        list.FormQuery.Condition = "Razgovori.Izvor = '101'";
    });
    Form11 f(g);
    f.Form_Load();
    ASSERT_EQ(f.Linii().size(), 3u);
    EXPECT_EQ(f.Linii()[0].lineText, "L1");
    EXPECT_EQ(f.Linii()[0].costValue, money("4.5"));
    EXPECT_EQ(f.Linii()[2].costValue, money("2.25"));
}

TEST_F(Meter, AChildThatIsNoCallListCountsNothing) {
    auto *other = new QWidget;
    other->setWindowTitle("Something else");
    other->resize(300, 200);
    QMdiSubWindow *w = g->AddChildWindow(other);
    w->show();
    g->MdiArea->setActiveSubWindow(w);
    Form11 f(g);
    f.Form_Load();
    EXPECT_TRUE(f.Linii().empty());
    EXPECT_EQ(f.Grid1->rowCount(), 1);
    EXPECT_EQ(f.Command2->text(), msg(135));
}

TEST_F(Meter, CancellingTheCountClosesTheWindowAndShowsTheListAgain) {
    QPointer<kolvex::Form2> list = all();
    // The progress window's button, pressed as soon as the count yields.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<kolvex::Form14 *>(w); p && p->isVisible()) p->Command->click();
    });
    Form11 f(g);
    f.Form_Load();
    EXPECT_TRUE(f.Zatvori());
    EXPECT_TRUE(f.Linii().empty());
    EXPECT_TRUE(list->DBGrid1->isVisibleTo(list));
    EXPECT_EQ(f.Command2->text(), Form11::Start);
}

TEST_F(Meter, ManyLinesInTheOrderOfTheirFirstCall) {
    // 600 lines, each with two calls, numbered against the date order.
    dao::Database db = calls();
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
               "INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, "
               "Centrala) SELECT 100 + i, '2026-04-01', time(i * 10, 'unixepoch'), '101', 'M' || (2000 - i % 600), "
               "'070123', 10, 1, 0.5, 'Outgoing', 'SMDR Fixed' FROM n");
    db.Close();
    all();
    Form11 f(g);
    f.Form_Load();
    ASSERT_EQ(f.Linii().size(), 3u + 600u);
    for (int i = 0; i < 600; ++i) {
        const auto &l = f.Linii()[size_t(3 + i)];
        EXPECT_EQ(l.lineText, QStringLiteral("M%1").arg(2000 - i)) << i;
        EXPECT_EQ(l.costValue, money("1")) << i;
    }
    EXPECT_EQ(f.Grid1->rowCount(), 603);
    EXPECT_EQ(row(f, 602)[0], "M1401");
}

TEST_F(Meter, ACallPricedAtZeroNeitherCountsNorPlacesItsLine) {
    // Line L9's first call in the list costs 0 when priced (Presmetaj's
    // pulses at a price so small that it rounds away); its later call has a
    // stored price and places it.
    dao::Database db = calls();
    db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, "
               "Centrala) VALUES "
               "(20, '2026-02-01', '08:00:00', '101', 'L9', '070999', 40, 1, Null, 'Outgoing', 'SMDR Fixed'), "
               "(21, '2026-03-06', '08:00:00', '101', 'L9', '070999', 40, 1, 7, 'Outgoing', 'SMDR Fixed')");
    kolvex::CallQuery query;
    query.Koloni = "Razgovori.Indeks";
    query.Order = "Razgovori.Data, Razgovori.Vreme";
    const double tiny = 0.00001;
    ASSERT_TRUE(dao::ToCurrency(tiny * pulsesOf(20)).isZero());
    const kolvex::PulsesResult r = kolvex::PulsesPerLine(db, query, tiny);
    db.Close();
    QStringList order;
    for (const auto &l : r.linii) order << l.lineText;
    // L9 (first counted call 21) comes after the calls without a line (7);
    // L2's one charged call costs 0 at this price: no row.
    ASSERT_EQ(order, QStringList({"L1", "", "L9"}));
    EXPECT_EQ(r.linii[2].costValue, money("7"));
    EXPECT_DOUBLE_EQ(r.linii[2].pulseCount, 7 / tiny);
}

TEST_F(Meter, TheCommandIsEnabledWhileACallListIsActive) {
    EXPECT_FALSE(g->meniPregledTrosoci->isEnabled());
    EXPECT_TRUE(g->VoMeni(g->meniPregledTrosoci));
    QPointer<kolvex::Form2> list = all();
    EXPECT_TRUE(g->meniPregledTrosoci->isEnabled());
    // The command opens the window modal; it closes with its button.
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *f = qobject_cast<Form11 *>(QApplication::activeModalWidget())) {
            opened = f->Linii().size() == 3;
            f->Command2_Click();
        }
    });
    closer.start(10);
    g->meniPregledTrosoci_Click();
    closer.stop();
    EXPECT_TRUE(opened);
    list->Form_Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(g->meniPregledTrosoci->isEnabled());
}

} // namespace
