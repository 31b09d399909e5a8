// The limit editor over a call database with a few limits: the date and
// time fields' ranges, steps and leading zeros, the browse, new and edit
// modes told apart by the buttons, what a save stores (the fixed start as a
// date value, the amount exactly), the refusals, and the queries the window
// runs on the table named Limit.
#include "shell_fixture.h"

#include "desktop/common/datetimefields.h"
#include "desktop/limits/limit_edit.h"
#include "desktop/mainwindow/mdiforma.h"
#include "platform/currency.h"
#include "platform/format.h"
#include "platform/updown.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

using kolvex::Limit_Edit;

class LimitEditor : public shell_fixture::Shell {
protected:
    void TearDown() override {
        f.reset();
        Shell::TearDown();
    }
    // The window as the Tools command shows it, but not modal, so the test
    // can drive it.
    Limit_Edit *open() {
        f = std::make_unique<Limit_Edit>();
        f->Form_Load();
        f->show();
        QApplication::setActiveWindow(f.get());
        QApplication::processEvents();
        return f.get();
    }
    void addLimit(const QString &values) {
        dao::Database db = calls();
        db.Execute("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period) VALUES (" + values + ")");
        db.Close();
    }
    // The stored limits, each as its columns joined with '|', in Sifra order.
    QStringList stored() {
        dao::Database db = calls();
        QStringList out;
        dao::Recordset rs = db.OpenRecordset(
            "SELECT Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period FROM Limit ORDER BY Sifra", dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            const QDateTime period = rs.Value("Period").toDateTime();
            out << rs.Value("Tip_na_izvor").toString() + '|' + rs.Value("Izvor").toString() + '|' +
                       dao::ToCurrency(rs.Value("Iznos")).toString() + '|' + rs.Value("Tip_na_period").toString() +
                       '|' + (period.isValid() ? period.toString("yyyy-MM-dd HH:mm:ss") : QString());
        }
        rs.Close();
        db.Close();
        return out;
    }
    QString fields() const {
        QStringList t;
        for (QLineEdit *e : {f->TextDataD1, f->TextDataM1, f->TextDataY1, f->TextVremeH1, f->TextVremeM1, f->TextVremeS1})
            t << e->text();
        return t.join(' ');
    }
    // The buttons: enabled flag and caption of Add, Change/Save, Delete, End/Cancel.
    QString buttons() const {
        QStringList t;
        for (QPushButton *b : {f->Command1, f->Command2, f->Command3, f->OKButton})
            t << QString(b->isEnabled() ? "+" : "-") + b->text().remove('&');
        return t.join(' ');
    }
    void selectRow(int row) {
        platform::BoundModel *m = f->DBGrid1->boundModel();
        f->DBGrid1->setCurrentIndex(m->index(row, 0));
    }
    void fill(const QString &kind, const QString &source, const QString &amount) {
        f->Combo1->setCurrentIndex(f->Combo1->findText(kind));
        f->Text4->setText(source);
        f->Text5->setText(amount);
    }
    // Runs SQL on the call database past the data layer (the fault drills'
    // triggers).
    void raw(const char *sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(CallDatabase::calls.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::unique_ptr<Limit_Edit> f;
};

const QString Browse = "+Add +Change +Delete +End", Editing = "-Add +Save -Delete +Cancel";

// Each field at its ends, by the arrow keys, the spinner and typed text;
// then the text on leaving.
TEST_F(LimitEditor, FieldsWrapStepAndGetTheirLeadingZero) {
    open();
    f->Command1_Click(); // a new limit: the fields are open
    enum Action { Up, Down, SpinUp, SpinDown, Type };
    struct Case {
        QLineEdit *Limit_Edit::*field;
        const char *start;
        Action action;
        const char *typed;
        const char *held, *left;
    };
    const Case cases[] = {
        {&Limit_Edit::TextDataD1, "31", Up, "", "1", "01"},
        {&Limit_Edit::TextDataD1, "1", Down, "", "31", "31"},
        {&Limit_Edit::TextDataD1, "05", SpinUp, "", "6", "06"},
        {&Limit_Edit::TextDataM1, "12", SpinUp, "", "1", "1"},
        {&Limit_Edit::TextDataM1, "1", SpinDown, "", "12", "12"},
        {&Limit_Edit::TextDataY1, "2099", Up, "", "1980", "1980"},
        {&Limit_Edit::TextDataY1, "1980", SpinDown, "", "2099", "2099"},
        {&Limit_Edit::TextVremeH1, "23", Up, "", "0", "00"},
        {&Limit_Edit::TextVremeH1, "0", SpinDown, "", "23", "23"},
        {&Limit_Edit::TextVremeM1, "00", Down, "", "59", "59"},
        {&Limit_Edit::TextVremeS1, "59", SpinUp, "", "0", "00"},
        {&Limit_Edit::TextDataD1, "1", Type, "45", "1", "01"},
        {&Limit_Edit::TextVremeM1, "0", Type, "75", "0", "00"},
        {&Limit_Edit::TextDataD1, "12", Type, "", "31", "31"},
        {&Limit_Edit::TextDataM1, "3", Type, "", "12", "12"},
        {&Limit_Edit::TextDataM1, "3", Type, "x", "12", "12"},
        {&Limit_Edit::TextDataD1, "1", Type, "5", "5", "05"},
        {&Limit_Edit::TextDataM1, "1", Type, "5", "5", "5"},
        {&Limit_Edit::TextVremeS1, "7", Type, "", "", "0"},
        {&Limit_Edit::TextVremeH1, "7", Type, "ab", "ab", "ab"},
        {&Limit_Edit::TextDataY1, "2000", Type, "7", "2000", "2000"}, // the year only steps
    };
    for (const Case &c : cases) {
        QLineEdit *field = (*f).*c.field;
        SCOPED_TRACE(field->objectName().toStdString() + " " + c.start + " " + std::to_string(c.action) + " " + c.typed);
        f->Text4->setFocus(Qt::TabFocusReason);
        field->setText(c.start);
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), field->text()); // the whole text selected on entry
        platform::UpDown *spinner = field == f->TextVremeH1 || field == f->TextVremeM1 || field == f->TextVremeS1
                                        ? f->UpDown1
                                        : f->UpDown3;
        switch (c.action) {
        case Up: QTest::keyClick(field, Qt::Key_Up, Qt::ShiftModifier); break;
        case Down: QTest::keyClick(field, Qt::Key_Down); break;
        case SpinUp:
        case SpinDown:
            ASSERT_TRUE(spinner->isEnabled());
            QTest::mouseClick(c.action == SpinUp ? spinner->UpArrow() : spinner->DownArrow(), Qt::LeftButton);
            EXPECT_TRUE(field->hasFocus());
            break;
        case Type: // over the selected text; nothing typed: the text deleted
            if (*c.typed) QTest::keyClicks(field, c.typed);
            else QTest::keyClick(field, Qt::Key_Backspace);
            break;
        }
        EXPECT_EQ(field->text(), c.held);
        f->Text4->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(field->text(), c.left);
        EXPECT_FALSE(spinner->isEnabled());
    }
}

TEST_F(LimitEditor, SpinnersLiveWhileTheirGroupHasTheFocus) {
    open();
    auto spinners = [&] { return QString(f->UpDown3->isEnabled() ? "1" : "0") + (f->UpDown1->isEnabled() ? "1" : "0"); };
    EXPECT_EQ(spinners(), "00");
    f->Command1_Click(); // the focus goes to the day
    EXPECT_TRUE(f->TextDataD1->hasFocus());
    EXPECT_EQ(spinners(), "10");
    QTest::keyClick(f->TextDataD1, Qt::Key_Tab);
    EXPECT_TRUE(f->TextDataM1->hasFocus());
    EXPECT_EQ(spinners(), "10");
    f->TextVremeM1->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(spinners(), "01");
    // A spinner steps its own group's field only.
    QTest::mouseClick(f->UpDown1->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(fields(), "01 1 2000 00 1 00"); // the day was left: its leading zero
    f->Text5->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(spinners(), "00");
    // A click selects the whole text of the amount, so typing replaces it.
    f->Text5->setText("0.00");
    f->Text5->setCursorPosition(0);
    QTest::mouseClick(f->Text5, Qt::LeftButton);
    EXPECT_EQ(f->Text5->selectedText(), "0.00");
}

// What the fields show for a stored limit; the range rule leaves the
// texts written into disabled fields alone.
TEST_F(LimitEditor, StoredLimitsShowInTheFields) {
    addLimit("1, '201', 2500.26, 1, '2004-03-05 08:05:00'");
    addLimit("2, '7', 10, 2, NULL");
    addLimit("3, '123', NULL, 1, NULL");
    addLimit("9, '55', 1, 7, NULL");
    open();
    struct Case {
        int row;
        const char *kind, *source, *amount, *fields;
        bool fixed;
        int period;
    } cases[] = {
        {0, "Extension", "201", "2500.26", "5 3 2004 08 05 00", true, -1},
        {1, "Outgoing line", "7", "10", "00 00 0000 00 00 00", false, 0},
        {2, "Access code", "123", "0.00", "1 1 2000 00 00 00", true, -1},
        {3, "Extension", "55", "1", "00 00 0000 00 00 00", false, 5}, // a kind without a row: the first entry
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        selectRow(c.row);
        EXPECT_EQ(f->Combo1->currentText(), c.kind);
        EXPECT_EQ(f->Text4->text(), c.source);
        EXPECT_EQ(f->Text5->text(), c.amount);
        EXPECT_EQ(fields(), c.fields);
        EXPECT_EQ(f->Option1->isChecked(), c.fixed);
        EXPECT_EQ(f->Combo2->currentIndex(), c.period);
        EXPECT_FALSE(f->TextDataD1->isEnabled());
        EXPECT_EQ(buttons(), Browse);
    }
    // The grid: the kind's name (empty without one), the source, the amount
    // grouped with one decimal.
    platform::BoundModel *m = f->DBGrid1->boundModel();
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "2,500.3");
    EXPECT_EQ(m->data(m->index(3, 0)).toString(), "");
    EXPECT_FALSE(f->DBGrid1->Columns(3).Visible());
    // A disabled field keeps what is written into it.
    f->TextDataD1->setText("0");
    f->TextVremeH1->setText("99");
    EXPECT_EQ(f->TextDataD1->text() + f->TextVremeH1->text(), "099");
}

TEST_F(LimitEditor, AddThenSaveStoresTheNewLimitAndMakesItCurrent) {
    addLimit("1, '201', 5, 3, NULL");
    open();
    EXPECT_EQ(buttons(), Browse);
    f->Command1_Click();
    EXPECT_EQ(buttons(), Editing);
    EXPECT_FALSE(f->DBGrid1->isEnabled());
    EXPECT_TRUE(f->Option1->isChecked());
    EXPECT_FALSE(f->Combo2->isEnabled());
    EXPECT_EQ(fields(), "1 1 2000 00 00 00");
    EXPECT_EQ(f->Text4->text() + "|" + f->Text5->text(), "|0.00");
    fill("Outgoing line", "7", "2500.26");
    f->TextDataD1->setText("31");
    f->TextDataM1->setText("4");
    f->TextDataY1->setText("2005");
    f->TextVremeH1->setText("10");
    f->Command2_Click();
    EXPECT_EQ(buttons(), Browse);
    EXPECT_EQ(stored(), QStringList({"1|201|5|3|", "2|7|2500.26|1|2005-05-01 10:00:00"}));
    // The new limit is the grid's last row and shows what was stored.
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(f->Text4->text(), "7");
    EXPECT_EQ(fields(), "1 5 2005 10 00 00");
    EXPECT_TRUE(f->DBGrid1->isEnabled());
}

TEST_F(LimitEditor, ChangeThenSaveKeepsTheLimitCurrent) {
    addLimit("1, '201', 5, 1, '2004-03-05 08:05:00'");
    addLimit("2, '7', 10, 1, '2006-01-02 03:04:05'");
    addLimit("3, '9', 1, 4, NULL");
    open();
    selectRow(1);
    f->Command2_Click();
    EXPECT_EQ(buttons(), Editing);
    EXPECT_TRUE(f->TextDataD1->hasFocus());
    // The current-period option: the list gets its first entry and the focus.
    QTest::mouseClick(f->Label18, Qt::LeftButton);
    EXPECT_TRUE(f->Option2->isChecked());
    EXPECT_EQ(f->Combo2->currentIndex(), 0);
    EXPECT_FALSE(f->TextDataD1->isEnabled());
    f->Combo2->setCurrentIndex(3);
    fill("Access code", "8", "12.5");
    f->Command2_Click();
    EXPECT_EQ(stored(), QStringList({"1|201|5|1|2004-03-05 08:05:00", "3|8|12.5|5|2006-01-02 03:04:05",
                                     "3|9|1|4|"})); // the old start stays in the row
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(f->Text4->text(), "8");
    EXPECT_EQ(f->Combo2->currentIndex(), 3);

    // A kind-4 limit changed to the fixed start: the zero fields take the defaults.
    selectRow(2);
    f->Command2_Click();
    QTest::mouseClick(f->Label17, Qt::LeftButton);
    EXPECT_EQ(fields(), "1 1 2000 00 00 00");
    EXPECT_TRUE(f->TextDataD1->hasFocus());
    f->Command2_Click();
    EXPECT_EQ(stored().last(), "3|9|1|1|2000-01-01 00:00:00");
    // In browse the option labels do nothing.
    QTest::mouseClick(f->Label18, Qt::LeftButton);
    EXPECT_TRUE(f->Option1->isChecked());
}

TEST_F(LimitEditor, CancelWritesNothingAndShowsTheStoredValues) {
    addLimit("2, '7', 10, 2, NULL");
    open();
    const QStringList before = stored();
    for (bool add : {true, false}) {
        SCOPED_TRACE(add);
        add ? f->Command1_Click() : f->Command2_Click();
        fill("Dialled number", "999", "1");
        f->TextDataD1->setText("9");
        f->OKButton_Click();
        EXPECT_EQ(buttons(), Browse);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(f->Combo1->currentText() + "|" + f->Text4->text() + "|" + f->Text5->text(), "Outgoing line|7|10");
        EXPECT_EQ(fields(), "00 00 0000 00 00 00");
        EXPECT_TRUE(f->Option2->isChecked());
    }
    // End closes the window; so does the close box while a limit is edited,
    // saving nothing.
    f->OKButton_Click();
    EXPECT_FALSE(f->isVisible());
    open();
    f->Command1_Click();
    fill("Dialled number", "999", "1");
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(stored(), before);
}

// Typed values that cannot be stored are refused with a message; the row
// stays as it was and the fields stay open for a correction.
TEST_F(LimitEditor, RefusesANonNumericAmountAndAMissingSource) {
    addLimit("1, '201', 5, 3, NULL");
    open();
    struct Case {
        bool add;
        const char *source, *amount;
        long message;
    } cases[] = {
        {true, "7", "12a", 317}, {true, "7", "", 317},   {false, "7", "1,5", 317},
        {false, "7", "1e3", 317}, {true, "", "5", 318}, {false, "   ", "5", 318},
    };
    const QStringList before = stored();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + "/" + c.amount);
        c.add ? f->Command1_Click() : f->Command2_Click();
        fill("Extension", c.source, c.amount);
        platform::ScriptedResponder r;
        r.thenOk();
        f->Command2_Click();
        EXPECT_EQ(r.texts(), QStringList{msg(c.message)});
        EXPECT_EQ(buttons(), Editing);
        EXPECT_EQ(stored(), before);
        f->OKButton_Click();
    }
    // Once corrected, the same editing saves.
    f->Command2_Click();
    fill("Extension", "202", "0.0001");
    f->Command2_Click();
    EXPECT_EQ(stored(), QStringList{"1|202|0.0001|3|"});
}

// The fixed start is built from the fields' values, whatever the regional
// date form: a day past the month's end runs on into the next month.
TEST_F(LimitEditor, TheFixedStartIsADateValue) {
    open();
    f->Command1_Click();
    platform::RegionalSettings dayFirst;
    dayFirst.shortDate = "d.M.yyyy";
    dayFirst.dateSeparator = '.';
    dayFirst.longTime = "HH:mm:ss";
    struct Case {
        const char *d, *m, *y, *h, *mi, *s;
        const char *start;
    } cases[] = {
        {"31", "4", "2005", "10", "00", "00", "2005-05-01 10:00:00"},
        {"30", "2", "2001", "00", "00", "00", "2001-03-02 00:00:00"},
        {"29", "2", "2004", "23", "59", "59", "2004-02-29 23:59:59"},
        {"31", "12", "2099", "00", "00", "01", "2099-12-31 00:00:01"},
        {"5", "3", "2004", "8", "5", "x", "2004-03-05 08:05:00"},
        {"1", "13", "2005", "00", "00", "00", "2005-01-01 00:00:00"}, // 13 is out of range: the month wraps to 1
    };
    for (bool regional : {false, true}) {
        if (regional) platform::SetRegional(dayFirst);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.start) + (regional ? " day-first" : ""));
            f->TextDataD1->setText(c.d);
            f->TextDataM1->setText(c.m);
            f->TextDataY1->setText(c.y);
            f->TextVremeH1->setText(c.h);
            f->TextVremeM1->setText(c.mi);
            f->TextVremeS1->setText(c.s);
            EXPECT_EQ(f->FixedPeriodStart().toString("yyyy-MM-dd HH:mm:ss"), c.start);
        }
    }
    platform::ResetRegional();
    // And so it is stored, also under a day-first form.
    platform::SetRegional(dayFirst);
    fill("Extension", "201", "1");
    for (auto [e, t] : {std::pair{f->TextDataD1, "31"}, {f->TextDataM1, "4"}, {f->TextDataY1, "2005"}}) e->setText(t);
    f->Command2_Click();
    platform::ResetRegional();
    EXPECT_EQ(stored(), QStringList{"1|201|1|1|2005-05-01 00:00:00"});
}

TEST_F(LimitEditor, DeleteRemovesTheSelectedLimitAtOnce) {
    addLimit("1, '201', 5, 3, NULL");
    addLimit("2, '7', 10, 2, NULL");
    addLimit("3, '9', 1, 4, NULL");
    open();
    selectRow(1);
    f->Command3_Click();
    EXPECT_EQ(stored(), QStringList({"1|201|5|3|", "3|9|1|4|"}));
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), 0);
    EXPECT_EQ(f->Text4->text(), "201");
    EXPECT_EQ(buttons(), Browse);
    f->Command3_Click();
    f->Command3_Click();
    EXPECT_TRUE(stored().isEmpty());
    // An empty table: Change and Delete do nothing; Add and Save make the first limit.
    f->Command3_Click();
    f->Command2_Click();
    EXPECT_EQ(buttons(), Browse);
    EXPECT_EQ(f->Combo1->currentText() + "|" + f->Text4->text() + "|" + f->Text5->text(), "Extension||0.00");
    f->Command1_Click();
    fill("Extension", "300", "1");
    f->Command2_Click();
    EXPECT_EQ(stored(), QStringList{"1|300|1|1|2000-01-01 00:00:00"});
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), 0);
}

// Amounts are read in the form the box shows them: plain digits with the
// regional decimal sign; stored exactly.
TEST_F(LimitEditor, AmountsAreReadAsTheBoxShowsThem) {
    addLimit("1, '201', 2500.26, 3, NULL");
    open();
    platform::RegionalSettings comma;
    comma.decimalSymbol = ',';
    comma.groupSymbol = '.';
    struct Case {
        bool commaDecimal;
        const char *typed;
        const char *stored; // nullptr: refused
    } cases[] = {
        {false, " 7 ", "7"},          {false, "9876543.21", "9876543.21"}, {false, "0.00005", "0.0001"},
        {false, "1,000", nullptr},    {true, "2500,26", "2500.26"},        {true, "2500.26", nullptr},
        {true, "12", "12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.commaDecimal) platform::SetRegional(comma);
        else platform::ResetRegional();
        f->Command2_Click();
        f->Text5->setText(c.typed);
        platform::ScriptedResponder r;
        if (!c.stored) r.thenOk();
        f->Command2_Click();
        if (c.stored) {
            EXPECT_EQ(buttons(), Browse);
            EXPECT_EQ(stored(), QStringList{"1|201|" + QString(c.stored) + "|3|"});
            // The box shows the stored amount with the regional sign.
            EXPECT_EQ(f->Text5->text(), QString(c.stored).replace('.', platform::Regional().decimalSymbol));
        } else {
            EXPECT_EQ(r.texts(), QStringList{msg(317)});
            f->OKButton_Click();
        }
    }
    // A new limit's amount as the box first shows it reads back as 0.
    f->Command1_Click();
    EXPECT_EQ(f->Text5->text(), "0,00");
    f->Text4->setText("300");
    f->Command2_Click();
    EXPECT_EQ(stored().last(), "1|300|0|1|2000-01-01 00:00:00");
    platform::ResetRegional();
}

// A save or delete the database refuses is reported; a refused save leaves
// nothing pending and the fields open, so it can be tried again.
TEST_F(LimitEditor, RefusedWritesAreReported) {
    addLimit("1, '201', 5, 3, NULL");
    open();
    raw("CREATE TRIGGER refuse_insert BEFORE INSERT ON \"Limit\" BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_delete BEFORE DELETE ON \"Limit\" BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    f->Command1_Click();
    fill("Extension", "202", "1");
    {
        platform::ScriptedResponder r;
        r.thenOk();
        f->Command2_Click();
        ASSERT_EQ(r.texts().size(), 1);
        EXPECT_TRUE(r.texts()[0].startsWith("Limit_Edit_Command2_Click. Error number ")) << r.texts()[0].toStdString();
    }
    EXPECT_EQ(buttons(), Editing);
    EXPECT_EQ(f->Text4->text(), "202");
    {
        platform::ScriptedResponder r;
        r.thenOk();
        f->OKButton_Click();
        f->Command3_Click();
        ASSERT_EQ(r.texts().size(), 1);
        EXPECT_TRUE(r.texts()[0].startsWith("Limit_Edit_Command3_Click. Error number ")) << r.texts()[0].toStdString();
    }
    EXPECT_EQ(stored(), QStringList{"1|201|5|3|"});
    EXPECT_EQ(f->Text4->text(), "201"); // the list shown again
    raw("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_delete;");
    f->Command1_Click();
    fill("Extension", "202", "1");
    f->Command2_Click();
    EXPECT_EQ(stored(), QStringList({"1|201|5|3|", "1|202|1|1|2000-01-01 00:00:00"}));
}

// The window's queries, as written, run through the data layer on the table
// named Limit; a language that is no name column of the kinds never reaches
// the SQL.
TEST_F(LimitEditor, TheQueriesRunOnTheLimitTable) {
    addLimit("1, '201', 5, 3, NULL");
    addLimit("9, '7', 10, 2, NULL");
    dao::Database db = calls();
    for (const QString &jazik : {QStringLiteral("English"), QStringLiteral("Makedonski")}) {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT Limit_tip_na_izvor." + jazik +
                ", Limit.Izvor, Limit.Iznos, Limit.Tip_na_izvor, Limit.Tip_na_period, Limit.Period, Limit.Sifra FROM "
                "Limit_tip_na_izvor RIGHT JOIN Limit ON Limit_tip_na_izvor.Sifra = Limit.Tip_na_izvor",
            dao::dbOpenDynaset);
        QStringList rows;
        for (; !rs.Eof(); rs.MoveNext()) rows << rs.Fields(0).Value().toString() + "|" + rs.Fields(1).Value().toString();
        EXPECT_EQ(rows, QStringList({(jazik == "English" ? "Extension" : "Локал") + QString("|201"), "|7"}));
    }
    dao::Recordset all = db.OpenRecordset("select * from Limit", dao::dbOpenDynaset);
    all.MoveLast();
    EXPECT_EQ(all.RecordCount(), 2);
    db.Close();

    // A kinds table without a name column for the language: the window
    // says so and runs no display query.
    db = calls();
    db.Execute("ALTER TABLE Limit_Tip_na_Izvor RENAME COLUMN English TO Anglais");
    db.Close();
    platform::ScriptedResponder r;
    r.thenOk();
    open();
    ASSERT_EQ(r.texts().size(), 1);
    EXPECT_TRUE(r.texts()[0].startsWith("Limit_Edit_Form_Activate. Error number 3265")) << r.texts()[0].toStdString();
    EXPECT_EQ(f->DBGrid1->boundModel()->rowCount(), 0);
    EXPECT_EQ(buttons(), Browse); // the window stays; End closes it
}

// Another program adds, changes and deletes limits while the window is
// open: a save or delete writes only into the limit shown, as the window
// showed it; otherwise it is refused with a message, writes nothing and the
// window shows what is stored.
TEST_F(LimitEditor, WritesGoOnlyIntoTheLimitShownAsItWasRead) {
    struct Case {
        const char *name;
        const char *other;   // what the other program does after the window showed limit 2
        bool remove;         // Delete, else Change and Save
        long refused;        // 0: written
        QStringList after;   // the stored limits
    };
    const QString a = "1|201|5|3|", b = "2|7|10|2|", c = "3|9|1|4|";
    const Case cases[] = {
        {"neighbour added", "INSERT INTO \"Limit\" (Tip_na_izvor, Izvor, Iznos, Tip_na_period) VALUES (4, 'D', 1, 3)", false, 0,
         {a, "2|7|77|2|", c, "4|D|1|3|"}},
        {"neighbour deleted", "DELETE FROM \"Limit\" WHERE Sifra = 1", false, 0, {"2|7|77|2|", c}},
        {"neighbour changed", "UPDATE \"Limit\" SET Iznos = 3 WHERE Sifra = 3", false, 0, {a, "2|7|77|2|", "3|9|3|4|"}},
        {"check wrote it", "UPDATE \"Limit\" SET Tekovna_suma = 3, Komentar = 'x' WHERE Sifra = 2", false, 0,
         {a, "2|7|77|2|", c}},
        {"deleted, then another added", "DELETE FROM \"Limit\" WHERE Sifra = 2; INSERT INTO \"Limit\" (Tip_na_izvor, "
         "Izvor, Iznos, Tip_na_period) VALUES (4, 'D', 1, 3)", false, 3167, {a, c, "4|D|1|3|"}},
        {"changed", "UPDATE \"Limit\" SET Izvor = '8' WHERE Sifra = 2", false, 3197, {a, "2|8|10|2|", c}},
        {"neighbour added, delete", "INSERT INTO \"Limit\" (Tip_na_izvor, Izvor, Iznos, Tip_na_period) VALUES (4, 'D', 1, 3)",
         true, 0, {a, c, "4|D|1|3|"}},
        {"deleted, delete", "DELETE FROM \"Limit\" WHERE Sifra = 2", true, 3167, {a, c}},
        {"changed, delete", "UPDATE \"Limit\" SET Iznos = 11 WHERE Sifra = 2", true, 3197, {a, "2|7|11|2|", c}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        raw("DELETE FROM \"Limit\"; DELETE FROM sqlite_sequence WHERE name = 'Limit';");
        addLimit("1, '201', 5, 3, NULL");
        addLimit("2, '7', 10, 2, NULL");
        addLimit("3, '9', 1, 4, NULL");
        open();
        selectRow(1);
        ASSERT_EQ(f->Text4->text(), "7");
        if (!k.remove) {
            f->Command2_Click();
            f->Text5->setText("77");
        }
        raw(k.other);
        platform::ScriptedResponder r;
        if (k.refused) r.thenOk();
        k.remove ? f->Command3_Click() : f->Command2_Click();
        EXPECT_EQ(stored(), k.after);
        if (k.refused) {
            ASSERT_EQ(r.texts().size(), 1);
            const QString proc = k.remove ? "Limit_Edit_Command3_Click" : "Limit_Edit_Command2_Click";
            EXPECT_TRUE(r.texts()[0].startsWith(proc + ". Error number " + QString::number(k.refused) + ". "))
                << r.texts()[0].toStdString();
            if (k.refused == 3167) { EXPECT_EQ(r.texts()[0], proc + ". Error number 3167. Record is deleted."); }
        }
        // Back in Browse, the grid lists what is stored and the fields show
        // its current row as stored.
        EXPECT_EQ(buttons(), Browse);
        EXPECT_EQ(f->DBGrid1->boundModel()->rowCount(), k.after.size());
        if (!k.remove && !k.refused) { EXPECT_EQ(f->Text5->text(), "77"); }
        const QStringList now = stored();
        const QString shown = f->Text4->text();
        EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const QString &row) { return row.section('|', 1, 1) == shown; }))
            << shown.toStdString();
        // The next save writes into the row shown, also one added by the
        // other program.
        selectRow(int(k.after.size()) - 1);
        f->Command2_Click();
        f->Text4->setText("last");
        f->Command2_Click();
        QStringList expected = k.after;
        expected.last() = expected.last().section('|', 0, 0) + "|last|" + expected.last().section('|', 2);
        EXPECT_EQ(stored(), expected);
        f.reset();
    }
}

// A new limit saved while another program adds one is the limit shown after
// the save; the other's is listed too.
TEST_F(LimitEditor, ANewLimitIsShownAfterSaveWhenAnotherWasAddedMeanwhile) {
    addLimit("1, '201', 5, 3, NULL");
    open();
    f->Command1_Click();
    fill("Extension", "300", "1");
    addLimit("2, '7', 10, 2, NULL");
    f->Command2_Click();
    EXPECT_EQ(stored(), QStringList({"1|201|5|3|", "2|7|10|2|", "1|300|1|1|2000-01-01 00:00:00"}));
    EXPECT_EQ(f->DBGrid1->boundModel()->rowCount(), 3);
    EXPECT_EQ(f->Text4->text(), "300");
    addLimit("2, '8', 10, 2, NULL");
    f->Command2_Click();
    f->Text5->setText("2");
    f->Command2_Click();
    EXPECT_EQ(stored()[2], "1|300|2|1|2000-01-01 00:00:00");
    EXPECT_EQ(stored()[3], "2|8|10|2|");
}

TEST_F(LimitEditor, TheToolsCommandShowsTheEditorModal) {
    kolvex::MDIForma *g = shell_fixture::ShowMainWindow(5);
    addLimit("1, '201', 5, 3, NULL");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *e = qobject_cast<Limit_Edit *>(QApplication::activeModalWidget());
        ASSERT_TRUE(e);
        seen = e->isModal() && e->Text4->text() == "201" && e->windowTitle() == msg(300);
        QTest::mouseClick(e->OKButton, Qt::LeftButton);
    });
    g->meniAlatiLimitPromena_Click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

} // namespace
