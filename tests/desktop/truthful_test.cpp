// Windows that say what is true: the meter-pulse window uses the price its
// box shows, find on a list that has become empty says that nothing
// matches, and the interactive view prints what it shows (the prompt, a
// filter that failed, its title line beside the call list's) and shows the
// new prices after re-pricing.
#include "calllist_fixture.h"
#include "desktop/calls/form11.h"
#include "desktop/calls/form13.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/mainwindow/mdiforma.h"
#include "platform/format.h"
#include "platform/print.h"
#include "shared/tariffs.h"

#include <QCheckBox>
#include <QMap>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using kolvex::Form11;
using kolvex::Interaktiven_Pregled;
using platform::Currency;

QString standard(double v) { return platform::Format(v, QStringLiteral("Standard")); }

// The call list fixture with the tariff's pulse price at 0.127.
class Truthful : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database db = calls();
        db.Execute("UPDATE Tarifi SET Sekundi_impuls = 0.127 WHERE Broj = '-'");
        db.Close();
    }
};

TEST_F(Truthful, MeterPulsesUseThePriceTheBoxShows) {
    ASSERT_TRUE(all());
    // The count at the price shown: L1's stored 14.50 are 14.50 / 0.13 pulses.
    Form11 f(g);
    f.Form_Load();
    EXPECT_EQ(f.Text1->text(), standard(0.13));
    EXPECT_DOUBLE_EQ(f.Cena(), 0.13);
    ASSERT_EQ(f.Linii().size(), 2u);
    EXPECT_NEAR(f.Linii()[0].pulseCount, 14.5 / 0.13, 1e-9);
    const auto counted = f.Linii();

    struct Case {
        const char *typed;
        double used; // 0: refused with the price message
    } cases[] = {
        {"0.13", 0.13},   {"0.129", 0.129}, {"2", 2},           {"1e308", 0}, {"0", 0},
        {"-1", 0},        {"abc", 0},       {"", 0},
        // Within the range of money, but the costs are not.
        {"900000000000000", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Form11 w(g);
        w.Form_Load();
        w.Text1->clear();
        w.Text1->setText(QString::fromLatin1(c.typed));
        ASSERT_EQ(w.Command2->text(), msg(136));
        platform::ScriptedResponder ui;
        if (c.used == 0) ui.thenOk();
        w.Command2_Click();
        if (c.used == 0) {
            EXPECT_EQ(ui.texts(), QStringList{msg(137)});
            EXPECT_EQ(w.Command2->text(), msg(136));
        } else {
            EXPECT_TRUE(ui.texts().isEmpty());
            EXPECT_EQ(w.Command2->text(), msg(135));
        }
        ASSERT_EQ(w.Linii().size(), counted.size());
        for (size_t i = 0; i < counted.size(); ++i) {
            EXPECT_EQ(w.Linii()[i].pulseCount, counted[i].pulseCount);
            const Currency cost = c.used == 0 ? counted[i].costValue : dao::ToCurrency(counted[i].pulseCount * c.used);
            EXPECT_EQ(w.Linii()[i].costValue, cost) << i;
            EXPECT_EQ(w.Grid1->item(int(i), 2)->text(), platform::Format(cost, QStringLiteral("Standard")));
        }
    }

    // Left, a typed price reads as the box then shows it, and that is used.
    Form11 w(g);
    w.Form_Load();
    w.Text1->setText("0.129");
    w.Text1_LostFocus();
    EXPECT_EQ(w.Text1->text(), standard(0.13));
    w.Command2_Click();
    EXPECT_EQ(w.Linii()[0].costValue, dao::ToCurrency(counted[0].pulseCount * 0.13));
}

TEST_F(Truthful, MeterPulsesRefuseATooLargePriceWhenTheyCount) {
    // No tariff price: the count waits for a typed one; one whose costs
    // leave the range of money is refused, then a good one counts.
    dao::Database db = calls();
    db.Execute("UPDATE Tarifi SET Sekundi_impuls = 0 WHERE Broj = '-'");
    db.Close();
    ASSERT_TRUE(all());
    Form11 f(g);
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        f.Form_Load();
        EXPECT_EQ(ui.texts(), QStringList{msg(137)});
    }
    for (const char *typed : {"900000000000000", "1e308"}) {
        f.Text1->setText(typed);
        platform::ScriptedResponder ui;
        ui.thenOk();
        f.Command2_Click();
        EXPECT_EQ(ui.texts(), QStringList{msg(137)}) << typed;
        EXPECT_TRUE(f.Linii().empty());
    }
    f.Text1->setText("0.5");
    f.Command2_Click();
    ASSERT_EQ(f.Linii().size(), 2u);
    EXPECT_EQ(f.Linii()[0].costValue, *Currency::FromText(u"14.5"));
    EXPECT_DOUBLE_EQ(f.Linii()[0].pulseCount, 29);
}

TEST_F(Truthful, FindOnAListThatHasBecomeEmptySaysNothingMatches) {
    QPointer<kolvex::Form2> list = all();
    ASSERT_TRUE(list);
    QPointer<kolvex::Form13> find = kolvex::Form13::ShowWindow(g);
    ASSERT_TRUE(find);
    find->Text4->setText("0");
    dao::Database db = calls();
    db.Execute("DELETE FROM Razgovori");
    db.Close();
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        list->Prikazi_Podatoci();
        EXPECT_EQ(ui.texts().size(), 1); // no calls to show
    }
    ASSERT_TRUE(list);
    ASSERT_EQ(find->Target, list.data());
    // Find next, then find first (Ctrl held).
    for (int caption : {157, 159}) {
        SCOPED_TRACE(caption);
        find->Command1->setText(msg(caption));
        platform::ScriptedResponder ui;
        ui.thenOk();
        find->Command1_Click();
        EXPECT_EQ(ui.texts(), QStringList{msg(160)});
    }
    delete find.data();
}

TEST_F(Truthful, TheCallListsTitleLineKeepsItsSpacesAfterTheTitle) {
    ASSERT_TRUE(all());
    EXPECT_EQ(printed().value(0), msg(120) + "   ");
}

// The interactive view over the same calls.
class TruthfulView : public Truthful {
protected:
    Interaktiven_Pregled *v = nullptr;

    void SetUp() override {
        Truthful::SetUp();
        g->meniPregledRazgovoriInteraktivno_Click();
        v = Interaktiven_Pregled::Opened();
        ASSERT_TRUE(v);
    }
    void click(const QString &key) {
        for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
            if (kolvex::Nodes::KeyOf(*it) == key) return v->Drvo1_NodeClick(*it);
        ADD_FAILURE() << key.toStdString();
    }
    int priceColumn() {
        for (int i = 0; i < v->Koloni.size(); ++i)
            if (v->Koloni[i].Expression.endsWith(".Cena")) return i;
        ADD_FAILURE() << "no price column";
        return 0;
    }
    // Per call shown, its index and the text of its price cell.
    QMap<int, QString> prices() {
        QMap<int, QString> out;
        if (!v->DBGrid1->isVisible()) return out;
        platform::BoundModel *m = v->DBGrid1->boundModel();
        m->fetchAll();
        const int price = priceColumn();
        const int rowIndex = v->DBGrid1->ColumnCount() - 1;
        for (int r = 0; r < m->records(); ++r)
            out[m->index(r, rowIndex).data(Qt::EditRole).toInt()] = m->index(r, price).data().toString();
        return out;
    }
    static bool hasStatistics(const QStringList &lines) {
        return std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.contains(msg(122)); });
    }
};

TEST_F(TruthfulView, TheTitleLineHasItsSpacesFirstAndTheStatisticsDescribeTheCallsPrinted) {
    click("Lokali_101"); // calls 3, 4 and 6
    ASSERT_EQ(prices().keys(), QList<int>({3, 4, 6}));
    const QStringList shown = printed();
    EXPECT_EQ(shown.value(0), "   " + msg(120));
    EXPECT_TRUE(hasStatistics(shown));
    const QString charged = v->Label101->text();
    EXPECT_TRUE(shown.join('|').contains(msg(122) + ' ' + charged));

    // The prompt: the labels keep their figures, the printout has none.
    click("Lokali");
    ASSERT_EQ(v->Label_Poraka->text(), msg(504));
    EXPECT_EQ(v->Label101->text(), charged);
    const QStringList prompt = printed();
    EXPECT_EQ(prompt.value(0), "   " + msg(120));
    EXPECT_FALSE(hasStatistics(prompt)) << prompt.join('|').toStdString();
    EXPECT_TRUE(prompt.contains(msg(125) + "0.00 " + msg(412)));

    // A display without calls prints none either.
    v->Check20->setChecked(true);
    v->Text4->setText("1000");
    v->Text5->setText("2000");
    click("Lokali_101");
    ASSERT_EQ(v->Label_Poraka->text(), msg(503));
    EXPECT_FALSE(hasStatistics(printed()));
}

TEST_F(TruthfulView, AFilterThatFailsLeavesTheLastAppliedConditionInGridAndPrintout) {
    click("Lokali_101");
    const QMap<int, QString> before = prices();
    ASSERT_EQ(before.keys(), QList<int>({3, 4, 6}));
    const QString query = v->SQL_String_Global_Full;
    const QString line101 = msg(568) + " 101";
    EXPECT_TRUE(printed().contains(line101));

    // A price beyond a Double, on another node: the error, and no change.
    v->Check20->setChecked(true);
    v->Text5->setText("1e999");
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        click("Lokali_102");
        EXPECT_EQ(ui.texts().size(), 1);
    }
    EXPECT_EQ(prices(), before);
    EXPECT_EQ(v->SQL_String_Global_Full, query);
    EXPECT_EQ(v->Posleden_Jazol, "Lokali_101");
    const QStringList lines = printed();
    EXPECT_TRUE(lines.contains(line101)) << lines.join('|').toStdString();
    EXPECT_FALSE(lines.join('|').contains(msg(569))) << "the failed price filter is worded";
    EXPECT_TRUE(hasStatistics(lines));

    // A good filter then applies as usual.
    v->Text5->setText("5");
    click("Lokali_102");
    EXPECT_EQ(v->Posleden_Jazol, "Lokali_102");
    EXPECT_TRUE(printed().join('|').contains(msg(569)));
}

TEST_F(TruthfulView, ActivationAfterRepricingShowsTheNewPricesInTheGrid) {
    click("Lokali_101"); // call 6 is charged and has no price yet
    const QMap<int, QString> before = prices();
    ASSERT_EQ(before.value(6), QString());
    // The grid stands on the last call.
    v->DBGrid1->setCurrentIndex(v->DBGrid1->boundModel()->index(2, 0));
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        g->meniPregledRecalculate_Click();
    }
    dao::Database db = calls();
    dao::Recordset rs = db.OpenRecordset("SELECT Cena FROM Razgovori WHERE Indeks = 6", dao::dbOpenSnapshot);
    const QVariant stored = rs.Value("Cena");
    rs.Close();
    db.Close();
    ASSERT_FALSE(stored.isNull());
    v->Form_Activate();
    // Every cell as stored now.
    const QMap<int, QString> after = prices();
    ASSERT_EQ(after.keys(), before.keys());
    db = calls();
    for (int rowIndex : after.keys()) {
        rs = db.OpenRecordset(QStringLiteral("SELECT Cena FROM Razgovori WHERE Indeks = %1").arg(rowIndex), dao::dbOpenSnapshot);
        const QVariant cena = rs.Value("Cena");
        rs.Close();
        EXPECT_EQ(after.value(rowIndex), cena.isNull() ? QString() : platform::Format(cena, v->Koloni[priceColumn()].Format))
            << rowIndex;
    }
    db.Close();
    // Still on the same call.
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 2);
}

} // namespace
