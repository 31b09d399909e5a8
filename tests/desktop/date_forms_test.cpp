// The forms in which the windows show dates and times: the regional short
// date and long time wherever no fixed form is laid down, the fixed forms
// where they are, and stored texts left as they were written.
#include "calllist_fixture.h"
#include "common/regional_dates.h"
#include "desktop/calls/form3.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/limits/limit_check.h"
#include "desktop/limits/limit_edit.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/form6.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/pickers.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMap>
#include <QTableWidget>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Window, field, what it shows under the en-US defaults and under a day-first
// setting with a 24-hour clock.
struct Shown {
    const char *field, *enUS, *dayFirst;
};
const Shown kShown[] = {
    // Regional forms.
    {"Form3.Data_Start1", "12/1/2026", "1.12.2026"},
    {"Form3.Data_End1", "12/14/2026", "14.12.2026"},
    {"Interaktiven_Pregled.Data_Start1", "12/1/2026", "1.12.2026"},
    {"Interaktiven_Pregled.Data_End1", "12/14/2026", "14.12.2026"},
    {"Interaktiven_Pregled.Vreme_Start1", "12:00:00 AM", "00:00:00"},
    {"Form2.date", "3/1/2026", "1.3.2026"},
    {"Form2.time", "8:00:00 AM", "08:00:00"},
    {"Form2.time (afternoon)", "5:00:00 PM", "17:00:00"},
    {"Form18.Label3", "3/1/2026 8:00:00 AM 101 070123", "1.3.2026 08:00:00 101 070123"},
    {"Form6.Data_start", "1/1/2026", "1.1.2026"},
    {"Form6.Vreme_end", "5:30:00 PM", "17:30:00"},
    {"Limit_Check.checked", "12/14/2026 11:05:09 PM      ", "14.12.2026 23:05:09      "},
    {"Limit_Check.canonical", "12/1/2026 8:00:00 AM      ", "1.12.2026 08:00:00      "},
    // A stored text that is no date shows as it is stored.
    {"Limit_Check.unreadable", "last Tuesday      ", "last Tuesday      "},
    // Fixed forms: a duration's hours, the limit editor's fields.
    {"Interaktiven_Pregled.DTPicker3", "00:00:00", "00:00:00"},
    {"Limit_Edit.date", "5 / 3 / 2004", "5 / 3 / 2004"},
    {"Limit_Edit.time", "08:05:00", "08:05:00"},
};

class DateForms : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        platform::ResetRegional();
        CallList::SetUp();
        platform::SetClock(QDateTime(QDate(2026, 12, 14), QTime(23, 5, 9)));
        dao::Database db = calls();
        db.Execute("DELETE FROM Periodi_na_snimanje");
        db.Execute("INSERT INTO Periodi_na_snimanje VALUES ('2026-01-01', '08:00:00', '2026-01-01', '17:30:00')");
        // Checked now; passed over (no such period kind) keeping a canonical
        // and an unreadable time.
        db.Execute("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period, Posledna_proverka) VALUES "
                   "(1, '101', 70, 4, Null, Null), (1, '102', 70, 9, Null, '2026-12-01 08:00:00'), "
                   "(1, '103', 70, 9, Null, 'last Tuesday'), (1, '104', 70, 1, '2004-03-05 08:05:00', Null)");
    }
    void TearDown() override {
        CallList::TearDown();
        platform::ResetRegional();
    }

    static QString cell(platform::DBGrid *grid, int row, int column) {
        return grid->boundModel()->index(row, column).data().toString();
    }

    // Every window of the table opened afresh, and what its fields show.
    QMap<QString, QString> shown() {
        QMap<QString, QString> out;
        // The windows of an earlier call are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kolvex::state().Prvo_Otvoranje = true;
        {
            kolvex::Form3 search(g);
            search.Form_Load();
            out["Form3.Data_Start1"] = search.Data_Start1->text();
            out["Form3.Data_End1"] = search.Data_End1->text();
        }
        g->meniPregledRazgovoriInteraktivno_Click();
        if (kolvex::Interaktiven_Pregled *v = kolvex::Interaktiven_Pregled::Opened()) {
            out["Interaktiven_Pregled.Data_Start1"] = v->Data_Start1->text();
            out["Interaktiven_Pregled.Data_End1"] = v->Data_End1->text();
            out["Interaktiven_Pregled.Vreme_Start1"] = v->Vreme_Start1->text();
            out["Interaktiven_Pregled.DTPicker3"] = v->DTPicker3->text();
            v->Form_Unload();
        }
        if (QPointer<kolvex::Form2> f = all()) {
            // In date and time order: the first call at 08:00, the last at 17:00.
            out["Form2.date"] = cell(f->DBGrid1, 0, 0);
            out["Form2.time"] = cell(f->DBGrid1, 0, 1);
            out["Form2.time (afternoon)"] = cell(f->DBGrid1, 4, 1);
            f->Form_Unload();
        }
        {
            dao::Database db = calls();
            dao::Recordset rs = db.OpenRecordset("SELECT * FROM Razgovori WHERE Indeks = 4", dao::dbOpenSnapshot);
            out["Form18.Label3"] = kolvex::DescribeCall(rs);
        }
        g->meniPregledPeriodi_Click();
        if (kolvex::Form6 *f = kolvex::Form6::Opened()) {
            out["Form6.Data_start"] = cell(f->DBGrid1, 0, 0);
            out["Form6.Vreme_end"] = cell(f->DBGrid1, 0, 3);
            f->Form_Unload();
        }
        g->meniAlatiLimitProverka_Click();
        if (kolvex::Limit_Check *f = kolvex::Limit_Check::Opened()) {
            constexpr int lastCheck = 7;
            out["Limit_Check.checked"] = f->MSHFlexGrid1->item(0, lastCheck)->text();
            out["Limit_Check.canonical"] = f->MSHFlexGrid1->item(1, lastCheck)->text();
            out["Limit_Check.unreadable"] = f->MSHFlexGrid1->item(2, lastCheck)->text();
            f->Form_Unload();
        }
        {
            kolvex::Limit_Edit f;
            f.Form_Load();
            f.show();
            QApplication::processEvents();
            f.DBGrid1->setRow(3);
            QApplication::processEvents();
            out["Limit_Edit.date"] = f.TextDataD1->text() + ' ' + f.TextDataSeparator1->text() + ' ' +
                                     f.TextDataM1->text() + ' ' + f.TextDataSeparator2->text() + ' ' + f.TextDataY1->text();
            out["Limit_Edit.time"] = f.TextVremeH1->text() + f.TextVremeSeparator1->text() + f.TextVremeM1->text() +
                                     f.TextVremeSeparator2->text() + f.TextVremeS1->text();
            f.OKButton_Click();
        }
        return out;
    }

    QStringList storedCheckTimes() {
        QStringList out;
        dao::Database db = calls();
        for (dao::Recordset rs = db.OpenRecordset("SELECT Posledna_proverka FROM Limit ORDER BY Sifra", dao::dbOpenSnapshot);
             !rs.Eof(); rs.MoveNext())
            out << rs.Value("Posledna_proverka").toString();
        return out;
    }
};

TEST_F(DateForms, EachWindowShowsTheRegionalFormsAndKeepsTheFixedOnes) {
    for (const bool regional : {false, true}) {
        SCOPED_TRACE(regional ? "d.M.yyyy, HH:mm:ss" : "en-US");
        // Day first with a 24-hour clock, or the defaults.
        std::optional<fixture::RegionalDates> dayFirst;
        if (regional) dayFirst.emplace("d.M.yyyy", "HH:mm:ss");
        const QMap<QString, QString> out = shown();
        for (const Shown &s : kShown)
            EXPECT_EQ(out.value(s.field, "(not shown)"), regional ? s.dayFirst : s.enUS) << s.field;
        // What is stored keeps its own form, whatever the regional settings.
        EXPECT_EQ(storedCheckTimes(), QStringList({"12-14-2026 23:05:09", "2026-12-01 08:00:00", "last Tuesday", "12-14-2026 23:05:09"}));
    }
}

// A picker shows a date and a time as the grids write them, reads typed
// text in that form and is wide enough for its text wherever it was placed.
TEST_F(DateForms, PickersShowAndReadTheRegionalForms) {
    struct Case {
        const char *shortDate, *longTime, *date, *time;
    };
    const Case cases[] = {
        {"M/d/yyyy", "h:mm:ss tt", "12/4/2026", "9:05:09 PM"},
        {"d.M.yyyy", "HH:mm:ss", "4.12.2026", "21:05:09"},
        {"dd/MM/yyyy", "H:mm:ss", "04/12/2026", "21:05:09"},
        {"yyyy-MM-dd", "hh:mm:ss tt", "2026-12-04", "09:05:09 PM"},
        {"dd MMM yy", "HH'h'mm", "04 Dec 26", "21h05"},
        {"d. MMMM yyyy 'g.'", "HH.mm.ss", "4. December 2026 g.", "21.05.09"},
    };
    const QDate day(2026, 12, 4);
    const QTime time(21, 5, 9);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortDate);
        const fixture::RegionalDates regional(c.shortDate, c.longTime);
        ASSERT_EQ(platform::FormatShortDate(day), c.date);
        ASSERT_EQ(platform::FormatLongTime(time), c.time);
        QWidget window;
        auto *datePicker = new QDateEdit(&window);
        auto *timePicker = new QTimeEdit(&window);
        for (QDateTimeEdit *p : std::initializer_list<QDateTimeEdit *>{datePicker, timePicker}) {
            p->setGeometry(0, 0, 30, 20); // far too narrow
            p == datePicker ? platform::ShowShortDate(p) : platform::ShowLongTime(p);
        }
        datePicker->setDate(day);
        timePicker->setTime(time);
        window.show();
        EXPECT_EQ(datePicker->text(), c.date);
        EXPECT_EQ(timePicker->text(), c.time);
        for (QDateTimeEdit *p : std::initializer_list<QDateTimeEdit *>{datePicker, timePicker}) {
            auto *box = p->findChild<QLineEdit *>();
            ASSERT_TRUE(box);
            EXPECT_GE(box->contentsRect().width(), box->fontMetrics().horizontalAdvance(p->text())) << p->text().toStdString();
        }
        // Typed text in the same form.
        const QDate other(2027, 1, 23);
        datePicker->findChild<QLineEdit *>()->setText(platform::FormatShortDate(other));
        datePicker->interpretText();
        EXPECT_EQ(datePicker->date(), other);
    }
}

} // namespace
