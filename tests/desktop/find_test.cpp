// The find window over a call list: the criteria its boxes make, the calls
// it finds in the list's order (date and number read in a day-first
// locale, the extension by its number, line, dialled number, duration,
// boxes combined), find next against find first with Ctrl held, the
// nothing-found message, a failing search reported, and the main window's
// find command.
#include "calllist_fixture.h"
#include "common/windowkeys.h"
#include "desktop/calls/form13.h"
#include "platform/format.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using kolvex::Form13;

// Calls of the fixture in the list's order (date and time): 4, 2, 6, 1, 3, 5.
class Find : public calllist_fixture::CallList {
protected:
    QPointer<kolvex::Form2> list;
    QPointer<Form13> find;

    void SetUp() override {
        CallList::SetUp();
        list = all();
        ASSERT_TRUE(list);
        find = Form13::ShowWindow(g);
        ASSERT_TRUE(find);
        ASSERT_EQ(find->Target, list.data());
    }
    void TearDown() override {
        delete find.data();
        platform::ResetRegional();
        CallList::TearDown();
    }

    int current() {
        const QModelIndex cur = list->DBGrid1->currentIndex();
        return list->DBGrid1->boundModel()->index(cur.row(), list->DBGrid1->ColumnCount() - 1).data(Qt::EditRole).toInt();
    }
    void boxes(const QStringList &t) {
        QLineEdit *b[] = {find->Text1, find->Text2, find->Text3, find->Text4, find->Text5};
        for (int i = 0; i < 5; ++i) b[i]->setText(t.value(i));
    }
    // Presses the find button once for each call expected: the call the
    // grid moves to, or 0 for message 160 (nothing found). Any other box
    // fails the test.
    QList<int> presses(const QList<int> &expected) {
        QList<int> out;
        for (int e : expected) {
            platform::ScriptedResponder ui;
            if (e == 0) ui.thenOk();
            find->Command1->click();
            out << (ui.texts() == QStringList{msg(160)} ? 0 : current());
        }
        return out;
    }
    static void dayFirst() {
        platform::RegionalSettings r;
        r.shortDate = "d.M.yyyy";
        r.dateSeparator = '.';
        r.decimalSymbol = ',';
        r.groupSymbol = '.';
        platform::SetRegional(r);
    }
};

TEST_F(Find, CriteriaOfTheBoxes) {
    dayFirst();
    struct Case {
        QStringList boxes;
        QString criteria;
    } cases[] = {
        {{"", "", "", "0038"}, "[Dialed] like '0038*'"},
        {{"", "", "12", "0038"}, "[Destinacija] like '12*' and [Dialed] like '0038*'"},
        {{"", "", "A'B"}, "[Destinacija] like 'A''B*'"},
        {{"", "", "", "", "90"}, "[Traenje]=90"},
        {{"", "", "", "", "abc"}, "[Traenje]=0"},
        {{"", "", "", "", " 9 0s"}, "[Traenje]=90"},
        {{"", "", "", "", "2,5"}, "[Traenje]=2"},
        {{"no date", "", "", "07"}, "[Dialed] like '07*'"},
        // Day first, whatever the numbers: 3.13 is no date, never 13 March.
        {{"5.3.2026"}, "[Data]=#3/5/2026#"},
        {{"13.3.2026"}, "[Data]=#3/13/2026#"},
        {{"3.13.2026"}, ""},
        {{"5.3.2026 10:00"}, ""},
        {{"  "}, ""},
        {{"", "1?1", "", "", ""}, "[Izvor] like '1?1*'"},
        {{"", "  "}, "[Izvor] like '  *'"},
        {{"1.3.2026", "101", "L1", "07", "30"},
         "[Data]=#3/1/2026# and [Izvor] like '101*' and [Destinacija] like 'L1*' and [Dialed] like '07*' and [Traenje]=30"},
    };
    for (const Case &c : cases) {
        boxes(c.boxes);
        EXPECT_EQ(find->Criterion(), c.criteria) << c.boxes.join('|').toStdString();
    }
}

TEST_F(Find, ByDateInADayFirstLocale) {
    dayFirst();
    ASSERT_EQ(current(), 4);
    // 2 March: calls 6 and 1, then nothing; the row stays on the last found.
    boxes({"2.3.2026"});
    EXPECT_EQ(presses({6, 1, 0}), QList<int>({6, 1, 0}));
    EXPECT_EQ(current(), 1);
    // 4.3 is 4 March (call 5), not 3 April.
    boxes({"4.3.2026"});
    EXPECT_EQ(presses({5}), QList<int>({5}));
    // A date month-first is not a date here: the other boxes alone.
    boxes({"3.13.2026", "", "", "070"});
    find->Command1->setText(msg(159));
    EXPECT_EQ(presses({4}), QList<int>({4}));
}

TEST_F(Find, EachBoxAlone) {
    struct Case {
        QStringList boxes;
        QList<int> found; // from the first row, pressed until nothing is found
    } cases[] = {
        {{"", "10"}, {2, 6, 1, 3, 5, 0}},  // extension numbers 10x, not codes
        {{"", "101"}, {6, 3, 0}},
        {{"", "R1"}, {0}},
        {{"", "", "L2"}, {6, 1, 0}},
        {{"", "", "", "0038"}, {2, 0}},
        {{"", "", "", "2"}, {3, 0}},
        {{"", "", "", "0"}, {2, 6, 0}},
        {{"", "", "", "", "3600"}, {1, 0}},
        {{"", "", "", "", "0"}, {3, 0}},
    };
    for (const Case &c : cases) {
        list->DBGrid1->setCurrentIndex(list->DBGrid1->boundModel()->index(0, 0));
        boxes(c.boxes);
        EXPECT_EQ(presses(c.found), c.found) << c.boxes.join('|').toStdString();
    }
}

TEST_F(Find, CombinedBoxesAndFindFirstWithCtrl) {
    boxes({"", "101", "L1"});
    // Next after the current row (call 4, itself a match): call 3.
    EXPECT_EQ(presses({3}), QList<int>({3}));
    // Ctrl held: the button finds the first, from the first row.
    windowkeys::Down(find->Text2, Qt::Key_Control);
    EXPECT_EQ(find->Command1->text(), msg(159));
    EXPECT_EQ(presses({4, 4}), QList<int>({4, 4}));
    windowkeys::Up(find->Text2, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(find->Command1->text(), msg(157));
    EXPECT_EQ(presses({3, 0}), QList<int>({3, 0}));
    // Another key changes nothing.
    windowkeys::Click(find->Text2, Qt::Key_Shift);
    EXPECT_EQ(find->Command1->text(), msg(157));
    // The search follows the grid: from call 6 on the next is call 3.
    list->DBGrid1->setCurrentIndex(list->DBGrid1->boundModel()->index(2, 0));
    EXPECT_EQ(presses({3}), QList<int>({3}));
}

TEST_F(Find, NothingFoundAndEmptyBoxes) {
    // Every box empty after a search that found something: nothing at all.
    boxes({"", "", "", "0038"});
    EXPECT_EQ(presses({2}), QList<int>({2}));
    boxes({});
    EXPECT_EQ(presses({2}), QList<int>({2}));
    // A search that finds nothing shows message 160 and leaves the row.
    boxes({"", "", "", "999"});
    EXPECT_EQ(presses({0}), QList<int>({0}));
    EXPECT_EQ(current(), 2);
    // With every box empty the message comes again only after that.
    boxes({});
    EXPECT_EQ(presses({0}), QList<int>({0}));
}

TEST_F(Find, FailingSearchIsReportedAndOtherTargets) {
    // A duration no number can hold.
    boxes({"", "", "", "", "1e999"});
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        find->Command1->click();
        ASSERT_EQ(ui.texts().size(), 1);
        EXPECT_TRUE(ui.texts()[0].startsWith("Form13_Command1_Click. Error number 6.")) << ui.texts()[0].toStdString();
    }
    EXPECT_EQ(current(), 4);
    // Another child with a full result of its own (as the interactive view
    // has) is searched there, without a grid to move.
    auto *other = new QWidget;
    auto *data2 = new platform::DataControl(other);
    data2->setObjectName("Data2");
    dao::Database db = calls();
    data2->Database = db;
    data2->setRecordset(db.OpenRecordset("SELECT Indeks, Data FROM Razgovori ORDER BY Indeks", dao::dbOpenDynaset));
    g->AddChildWindow(other)->show();
    g->MdiArea->setActiveSubWindow(g->MdiArea->subWindowList().last());
    find->Form_Activate();
    ASSERT_EQ(find->Target, other);
    // Its own fields are searched there: Data of call 3.
    boxes({"3/3/2026"});
    find->Command1->setText(msg(159));
    {
        platform::ScriptedResponder ui;
        find->Command1->click();
        EXPECT_TRUE(ui.texts().isEmpty());
    }
    EXPECT_EQ(data2->Recordset().Value("Indeks").toInt(), 3);
    // The target gone: nothing to search, nothing said.
    g->MdiArea->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    find->Form_Activate();
    {
        platform::ScriptedResponder ui;
        find->Command1->click();
        EXPECT_TRUE(ui.texts().isEmpty());
    }
}

TEST_F(Find, MainWindowCommandAndCaptions) {
    EXPECT_TRUE(g->VoMeni(g->meniPregledNajdi));
    EXPECT_TRUE(g->meniPregledNajdi->isEnabled());
    EXPECT_EQ(find->windowTitle(), msg(150));
    EXPECT_EQ(find->Label6->text(), msg(151));
    EXPECT_EQ(find->Label5->text(), msg(156));
    EXPECT_EQ(find->Command2->text(), msg(158));
    EXPECT_TRUE(find->Command1->isDefault());
    // The command shows the one window again, keeping the typed texts.
    find->Text4->setText("07");
    g->meniPregledNajdi->trigger();
    EXPECT_EQ(Form13::Instance(), find.data());
    EXPECT_EQ(find->Text4->text(), "07");
    // Esc closes it; the list closed, the command goes off.
    QTest::keyClick(find->Text4, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find);
    list->Form_Unload();
    QCoreApplication::processEvents();
    EXPECT_FALSE(g->meniPregledNajdi->isEnabled());
}

} // namespace
