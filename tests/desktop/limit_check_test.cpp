// The limit status check: where each period starts, the sums at the start
// of a period, what a failing or skipped limit keeps, stopping the check,
// the spending column of a call database made before, the marks of the
// list, the window under the main window's command, the check never
// beside a re-pricing or a deletion of calls, and every limit of a check
// summed in one state while another program re-prices.
#include "desktop/limits/limit_check.h"
#include "desktop/limits/limit_period.h"
#include "desktop/limits/limit_spending.h"
#include "desktop/common/form14.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/calls/form2.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/rights.h"
#include "desktop/state.h"
#include "common/layout_shares.h"
#include "common/other_program.h"
#include "common/windowkeys.h"
#include "platform/boundgrid.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "shared/databases.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <sqlite3.h>

using kolvex::Limit_Check;
using kolvex::MDIForma;
using platform::Currency;
namespace limits = kolvex::limits;

namespace {

QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss"); }

TEST(LimitPeriod, StartOfEachKindAtItsBoundaries) {
    struct Case {
        int kind;
        const char *fixed; // "" for none
        const char *now;
        const char *start; // "" for no start
    };
    const Case cases[] = {
        {1, "2005-03-10 14:00:00", "2026-06-01 08:00:00", "2005-03-10 14:00:00"},
        {1, "", "2026-06-01 08:00:00", ""},
        {2, "", "2026-03-15 14:37:12", "2026-03-15 14:00:00"},
        {2, "", "2026-03-15 00:00:00", "2026-03-15 00:00:00"},
        {2, "", "2026-03-15 23:59:59", "2026-03-15 23:00:00"},
        {3, "", "2024-02-29 23:59:59", "2024-02-29 00:00:00"},
        {3, "", "2026-01-01 00:00:00", "2026-01-01 00:00:00"},
        {4, "", "2024-02-29 12:00:00", "2024-02-01 00:00:00"},
        {4, "", "2026-01-31 23:59:59", "2026-01-01 00:00:00"},
        {4, "", "2026-03-01 00:00:00", "2026-03-01 00:00:00"},
        {4, "", "2026-04-30 23:59:59", "2026-04-01 00:00:00"},
        {5, "", "2026-02-15 10:00:00", "2026-01-01 00:00:00"},
        {5, "", "2026-03-31 23:59:59", "2026-01-01 00:00:00"},
        {5, "", "2026-04-01 00:00:00", "2026-04-01 00:00:00"},
        {5, "", "2026-09-30 23:59:59", "2026-07-01 00:00:00"},
        {5, "", "2026-10-01 00:00:00", "2026-10-01 00:00:00"},
        {5, "", "2026-12-31 23:59:59", "2026-10-01 00:00:00"},
        {6, "", "2026-06-30 23:59:59", "2026-01-01 00:00:00"},
        {6, "", "2026-07-01 00:00:00", "2026-07-01 00:00:00"},
        {6, "", "2026-12-31 23:59:59", "2026-07-01 00:00:00"},
        {7, "", "2024-02-29 12:00:00", "2024-01-01 00:00:00"},
        {7, "", "2026-12-31 23:59:59", "2026-01-01 00:00:00"},
        {7, "", "2027-01-01 00:00:00", "2027-01-01 00:00:00"},
        {0, "", "2026-06-01 08:00:00", ""},
        {8, "", "2026-06-01 08:00:00", ""},
        {-1, "", "2026-06-01 08:00:00", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + c.now);
        const auto start = limits::PeriodStart(c.kind, *c.fixed ? at(c.fixed) : QDateTime(), at(c.now));
        if (!*c.start) {
            EXPECT_FALSE(start.has_value());
        } else {
            ASSERT_TRUE(start.has_value());
            EXPECT_EQ(*start, at(c.start));
        }
    }
    // A fixed start counts from its whole second.
    QDateTime fixed = at("2005-03-10 14:00:00").addMSecs(700);
    EXPECT_EQ(limits::PeriodStart(1, fixed, at("2026-01-01 00:00:00")), at("2005-03-10 14:00:00"));
}

TEST(LimitMarks, SpendingIsComparedAsShown) {
    struct Case {
        const char *amount, *spending;
        limits::Mark mark;
    };
    const Case cases[] = {
        {"100.00", "100.00", limits::Mark::Reached},
        {"100.00", "100.01", limits::Mark::Exceeded},
        {"100.00", "99.99", limits::Mark::None},
        {"1,000,000.00", "1,000,000.00", limits::Mark::Reached},
        {"9,876,543.21", "9,876,543.22", limits::Mark::Exceeded},
        {"", "1.00", limits::Mark::None},
        {"1.00", "", limits::Mark::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " / " + c.spending);
        EXPECT_EQ(limits::MarkOf(c.amount, c.spending), c.mark);
    }
    // As formatted: 100.004 shows as 100.00, 100.006 as 100.01.
    const QString amount = platform::Format(Currency::FromUnits(1000000), limits::AmountFormat);
    EXPECT_EQ(limits::MarkOf(amount, platform::Format(Currency::FromUnits(1000040), limits::AmountFormat)), limits::Mark::Reached);
    EXPECT_EQ(limits::MarkOf(amount, platform::Format(Currency::FromUnits(1000060), limits::AmountFormat)), limits::Mark::Exceeded);
}

// Counts the progress windows shown while it lives; with press, each one's
// button is pressed when the message loop first runs after it came up.
class ProgressWindows : public QObject {
public:
    explicit ProgressWindows(bool press) : press_(press) { qApp->installEventFilter(this); }
    ~ProgressWindows() override { qApp->removeEventFilter(this); }
    int shown = 0;
    bool eventFilter(QObject *o, QEvent *e) override {
        auto *p = qobject_cast<kolvex::Form14 *>(o);
        if (p && e->type() == QEvent::Show) {
            ++shown;
            if (press_) QTimer::singleShot(0, p, [p] { p->Command->click(); });
        }
        return false;
    }

private:
    bool press_;
};

class LimitCheck : public shell_fixture::Shell {
protected:
    void SetUp() override {
        Shell::SetUp();
        platform::SetClock(at("2005-03-12 10:00:00"));
    }
    void TearDown() override {
        if (auto *g = qobject_cast<MDIForma *>(kolvex::state().Main.data())) g->MdiArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Shell::TearDown();
    }
    // A call of an extension on a line, with an access code and a price
    // ("NULL" for none).
    void call(const QString &data, const QString &vreme, const QString &source, const QString &cena,
              const QString &destination = "700", const QString &codeText = "") {
        dao::Database db = calls();
        db.Execute(QStringLiteral("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Kod, Dialed, Cena, Charge) "
                                  "VALUES ('%1', '%2', %3, %4, %5, '021234', %6, 1)")
                       .arg(data, vreme, shell_fixture::quoted(source), shell_fixture::quoted(destination),
                            shell_fixture::quoted(codeText), cena));
        db.Close();
    }
    // A limit with its stored result; returns its Sifra.
    long limit(int kind, const QString &source, const QString &periodKind, const QString &period = "NULL",
               const QString &limitAmount = "100", const QString &stored = "12.34") {
        dao::Database db = calls();
        db.Execute(QStringLiteral("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period, Komentar, "
                                  "Tekovna_suma, Posledna_proverka) VALUES (%1, %2, %3, %4, %5, 'old', %6, '01-01-2000 00:00:00')")
                       .arg(kind)
                       .arg(shell_fixture::quoted(source), limitAmount, periodKind, period, stored));
        dao::Recordset rs = db.OpenRecordset("SELECT Max(Sifra) AS s FROM Limit", dao::dbOpenSnapshot);
        const long sifra = rs.Value("s").toLongLong();
        db.Close();
        return sifra;
    }
    struct Stored {
        QVariant spent;
        QString commentText, checkResult;
    };
    Stored stored(long sifra) {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Limit WHERE Sifra = " + QString::number(sifra), dao::dbOpenSnapshot);
        Stored s{rs.Value("Tekovna_suma"), rs.Value("Komentar").toString(), rs.Value("Posledna_proverka").toString()};
        db.Close();
        return s;
    }
    static Currency money(const char *text) { return *Currency::FromText(QString::fromLatin1(text)); }
    // n calls of extension 201 on 11 March 2005, each at 2.50, numbered
    // from 1.
    void sameCalls(int n) {
        dao::Database db = calls();
        db.BeginTrans();
        dao::Command add = db.Prepare("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Cena, Charge) "
                                      "VALUES ('2005-03-11', '09:00:00', '201', '700', '021234', 60, 2.5, 1)");
        for (int i = 0; i < n; ++i) add.Execute({});
        db.CommitTrans();
    }
    limits::CheckOutcome check(const limits::CheckProgress &progress = {}) {
        dao::Database db = calls();
        return limits::CheckLimits(db, progress);
    }
    // A check during which another desk changes the limits once the first
    // limit is done.
    limits::CheckOutcome checkWhileAnotherDesk(const std::function<void(dao::Database &)> &change) {
        int steps = 0;
        limits::CheckProgress progress;
        progress.next = [&] {
            if (++steps == 1) {
                dao::Database other = dao::OpenDatabase(CallDatabase::calls, false, false, ";PWD=" + fixture::CallsPassword());
                change(other);
                other.Close();
            }
            return true;
        };
        return check(progress);
    }
    // The texts of a query's result, a row per entry, fields joined by '|'.
    static QString raw(const QString &file, const QString &sql) {
        sqlite3 *h = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
                out << row.join('|');
            }
        } else {
            out << QString::fromUtf8(sqlite3_errmsg(h));
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out.join('\n');
    }
};

// Every source kind sums its own column from the start of the period: a
// call at the start counts, one a second before does not; unpriced calls
// add nothing; money is summed exactly and stored as money.
TEST_F(LimitCheck, SumsCountTheCallsFromTheStartOfThePeriod) {
    call("2005-03-10", "13:59:59", "201", "100");
    call("2005-03-10", "14:00:00", "201", "2.5");
    call("2005-03-11", "09:00:00", "201", "1.25");
    call("2005-03-11", "09:00:00", "201", "NULL");
    call("2005-03-11", "09:00:00", "2010", "40");          // another extension
    call("2005-03-12", "09:00:00", "202", "NULL");
    call("2005-03-01", "00:00:00", "203", "9876543.2", "701");
    call("2005-03-12", "09:59:59", "203", "0.01", "701");
    call("2005-02-28", "23:59:59", "203", "5", "701");      // the month before
    call("2005-01-01", "00:00:00", "204", "3", "700", "O'Neil");
    call("2004-12-31", "23:59:59", "204", "4", "700", "O'Neil");
    struct Case {
        int kind;
        const char *source, *periodKind, *period;
        const char *spending;
        const char *comment;
    };
    const Case cases[] = {
        {1, "201", "1", "'2005-03-10 14:00:00'", "3.75", "Since 3/10/2005 2:00:00 PM"},
        {1, "202", "3", "NULL", "0", "Current day from 3/12/2005 12:00:00 AM"},
        {2, "701", "4", "NULL", "9876543.21", "Current month from 3/1/2005 12:00:00 AM"},
        {3, "O'Neil", "7", "NULL", "3", "Current year from 1/1/2005 12:00:00 AM"},
        {1, "201", "2", "NULL", "0", "Current hour from 3/12/2005 10:00:00 AM"},
    };
    std::vector<long> codes;
    for (const Case &c : cases) codes.push_back(limit(c.kind, c.source, c.periodKind, c.period));
    const limits::CheckOutcome outcome = check();
    EXPECT_EQ(outcome.limits, 5);
    EXPECT_EQ(outcome.checked, 5);
    EXPECT_EQ(outcome.failed, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].comment);
        const Stored s = stored(codes[i]);
        ASSERT_TRUE(s.spent.canConvert<Currency>());
        EXPECT_EQ(s.spent.value<Currency>(), money(cases[i].spending));
        EXPECT_EQ(s.commentText, cases[i].comment);
        EXPECT_EQ(s.checkResult, "03-12-2005 10:00:00");
    }
}

// A sum that fails (an overflow of the money sum) writes nothing of its
// limit: spending, comment and check time stay; the next limits go on.
TEST_F(LimitCheck, AFailingSumLeavesTheStoredValuesAndTheCheckTime) {
    call("2005-03-11", "09:00:00", "201", "900000000000000");
    call("2005-03-11", "09:00:01", "201", "900000000000000");
    call("2005-03-11", "09:00:00", "202", "7");
    const long failing = limit(1, "201", "7");
    const long fine = limit(1, "202", "7");
    const limits::CheckOutcome outcome = check();
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.checked, 1);
    ASSERT_TRUE(outcome.firstFailure.has_value());
    const Stored s = stored(failing);
    EXPECT_EQ(s.spent.value<Currency>(), money("12.34"));
    EXPECT_EQ(s.commentText, "old");
    EXPECT_EQ(s.checkResult, "01-01-2000 00:00:00");
    EXPECT_EQ(stored(fine).spent.value<Currency>(), money("7"));

    // The window shows the failure once and lists both limits.
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    platform::ScriptedResponder ui;
    ui.thenOk();
    g->meniAlatiLimitProverka_Click();
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("Proveri_Limiti. Error number ")) << ui.texts()[0].toStdString();
    ASSERT_TRUE(Limit_Check::Opened());
    EXPECT_EQ(Limit_Check::Opened()->MSHFlexGrid1->rowCount(), 2);
}

// A limit without a source kind whose column exists, or without a valid
// period, keeps its spending and check time; its comment says why.
TEST_F(LimitCheck, ALimitWithoutPeriodOrSourceKindIsSkippedWithAReason) {
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Limit_Tip_na_Izvor (Sifra, Pole, Makedonski, English) VALUES (9, 'Cena; DROP TABLE Limit', 'x', 'x')");
        db.Close();
    }
    call("2005-03-11", "09:00:00", "201", "1");
    struct Case {
        int kind;
        const char *periodKind, *period;
        long message;
    };
    const Case cases[] = {
        {99, "7", "NULL", 357}, // no such kind
        {9, "7", "NULL", 357},  // its Pole names no column of the calls
        {0, "7", "NULL", 357},
        {1, "0", "NULL", 356},
        {1, "8", "NULL", 356},
        {1, "NULL", "NULL", 356},
        {1, "1", "NULL", 356}, // a fixed start without its moment
    };
    std::vector<long> codes;
    for (const Case &c : cases) codes.push_back(limit(c.kind, "201", c.periodKind, c.period));
    const long checked = limit(1, "201", "7");
    const limits::CheckOutcome outcome = check();
    EXPECT_EQ(outcome.skipped, long(std::size(cases)));
    EXPECT_EQ(outcome.checked, 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Stored s = stored(codes[i]);
        EXPECT_EQ(s.spent.value<Currency>(), money("12.34"));
        EXPECT_EQ(s.checkResult, "01-01-2000 00:00:00");
        EXPECT_EQ(s.commentText, msg(cases[i].message));
        EXPECT_LE(s.commentText.size(), 60);
    }
    EXPECT_EQ(stored(checked).spent.value<Currency>(), money("1"));
    EXPECT_TRUE(calls().HasTable("Limit"));
}

// Stopping: after a limit the next ones keep their values; a sum that is
// interrupted writes nothing of its limit.
TEST_F(LimitCheck, ACancelledCheckKeepsTheLimitsNotYetChecked) {
    call("2005-03-11", "09:00:00", "201", "1");
    const long a = limit(1, "201", "7"), b = limit(1, "201", "7"), c = limit(1, "201", "7");
    int steps = 0;
    limits::CheckProgress stopAfterFirst;
    stopAfterFirst.next = [&] { return ++steps < 1; };
    limits::CheckOutcome outcome = check(stopAfterFirst);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(stored(a).spent.value<Currency>(), money("1"));
    for (long s : {b, c}) {
        EXPECT_EQ(stored(s).spent.value<Currency>(), money("12.34"));
        EXPECT_EQ(stored(s).checkResult, "01-01-2000 00:00:00");
    }

    // The progress window's button, pressed while the first of three limits
    // is checked: only that one is new, all three are listed.
    platform::SetClock(at("2005-03-13 10:00:00"));
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    {
        ProgressWindows progress(true);
        g->meniAlatiLimitProverka_Click();
        EXPECT_EQ(progress.shown, 1);
    }
    EXPECT_EQ(stored(a).checkResult, "03-13-2005 10:00:00");
    EXPECT_EQ(stored(b).checkResult, "01-01-2000 00:00:00");
    ASSERT_TRUE(Limit_Check::Opened());
    EXPECT_EQ(Limit_Check::Opened()->MSHFlexGrid1->rowCount(), 3);

    // A sum interrupted while it runs writes nothing of its limit.
    {
        dao::Database db = calls();
        db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                   "INSERT INTO Razgovori (Data, Vreme, Izvor, Cena) SELECT '2005-03-11', '10:00:00', '201', 1 FROM n");
        db.Close();
    }
    platform::SetClock(at("2005-03-14 10:00:00"));
    limits::CheckProgress interruptNow;
    interruptNow.interrupted = [] { return true; };
    outcome = check(interruptNow);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(stored(a).checkResult, "03-13-2005 10:00:00");
    EXPECT_EQ(stored(a).spent.value<Currency>(), money("1"));
}

// A call database made before stored the spending as a single-precision
// number: the desktop's opening makes the column money, the value stays.
TEST_F(LimitCheck, AnOldFilesFloatSpendingBecomesMoney) {
    QFile schema(QStringLiteral(DATA_DIR "/calls-schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    QByteArray text = schema.readAll();
    ASSERT_TRUE(text.contains("Tekovna_suma       CURRENCY"));
    const QString old = pf.writeFile("old-schema.sql", text.replace("Tekovna_suma       CURRENCY", "Tekovna_suma       FLOAT"));
    QStringList scripts = fixture::Scripts("calls");
    scripts[0] = old;
    dao::ReleaseConnections();
    QFile::remove(CallDatabase::calls);
    dao::CreateDatabase(CallDatabase::calls, scripts, fixture::CallsPassword());
    const long sifra = limit(1, "201", "7", "NULL", "100", "9876543.21");
    EXPECT_TRUE(raw(CallDatabase::calls, "SELECT sql FROM sqlite_master WHERE name = 'Limit'").contains("Tekovna_suma       FLOAT"));
    {
        platform::ScriptedResponder ui;
        dao::Database db = kvshared::Otvori_Baza_na_Razgovori();
        ASSERT_TRUE(db.isValid());
        dao::Recordset rs = db.OpenRecordset("SELECT Tekovna_suma FROM Limit", dao::dbOpenSnapshot);
        EXPECT_EQ(rs.Fields("Tekovna_suma").DeclaredType(), "CURRENCY");
        EXPECT_EQ(rs.Value("Tekovna_suma").value<Currency>(), money("9876543.21"));
        rs.Close();
        // Once is enough: a later opening finds nothing to change.
        EXPECT_EQ(dao::ChangeColumnType(db, "Limit", "Tekovna_suma", "CURRENCY"), 0);
    }
    EXPECT_TRUE(raw(CallDatabase::calls, "SELECT sql FROM sqlite_master WHERE name = 'Limit'").contains("Tekovna_suma       CURRENCY"));
    // The check stores exact money in it.
    call("2005-03-11", "09:00:00", "201", "9876543.21");
    call("2005-03-11", "09:00:01", "201", "0.01");
    check();
    EXPECT_EQ(stored(sifra).spent.value<Currency>(), money("9876543.22"));
    EXPECT_EQ(raw(CallDatabase::calls, "SELECT typeof(Tekovna_suma) FROM \"Limit\""), "real");
}

// Each sum is one aggregate served by an index of the calls; the queries of
// the window run through the data layer as written, Limit a keyword and all.
TEST_F(LimitCheck, TheSumIsServedByAnIndexAndTheListQueriesRun) {
    for (const char *fieldText : {"Izvor", "Destinacija", "Kod", "Dialed"}) {
        SCOPED_TRACE(fieldText);
        QString sql = dao::TranslateJet(limits::SpendingQuery(fieldText, at("2005-03-10 14:00:00")));
        sql.replace("SumCurrency(", "total("); // a plain connection has no such function
        const QString plan = raw(CallDatabase::calls, "EXPLAIN QUERY PLAN " + sql);
        EXPECT_TRUE(plan.contains("USING INDEX")) << plan.toStdString();
        EXPECT_FALSE(plan.contains("SCAN Razgovori")) << plan.toStdString();
    }
    limit(1, "201", "7");
    dao::Database db = calls();
    for (const QString &sql : {QString("select * from Limit"), QString("select * from Limit_Tip_na_Izvor"),
                               "SELECT Limit_tip_na_izvor." + kvshared::state().Tekoven_Jazik +
                                   ", Limit.Izvor, Limit.Komentar, Limit.Iznos, Limit.Tekovna_Suma, Limit.Posledna_proverka "
                                   "FROM Limit_tip_na_izvor RIGHT JOIN Limit ON Limit_tip_na_izvor.Sifra = Limit.Tip_na_izvor"}) {
        SCOPED_TRACE(sql.toStdString());
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenDynaset);
        EXPECT_FALSE(rs.Eof());
        rs.Close();
    }
}

// The command: checks while the window opens, lists every limit with its
// spending marked, sets the main window's states; chosen again it only
// brings the window to the front; closing restores the open command.
TEST_F(LimitCheck, TheWindowChecksOnceListsAndMarksTheSpending) {
    call("2005-03-11", "09:00:00", "201", "100.004");
    call("2005-03-11", "09:00:00", "202", "100.006");
    call("2005-03-11", "09:00:00", "203", "99.99");
    limit(1, "201", "7");
    limit(1, "202", "7");
    limit(1, "203", "7");
    limit(99, "204", "7", "NULL", "5", "7"); // no kind: listed, with its old values
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    ASSERT_TRUE(g->VoMeni(g->meniAlatiLimitProverka));
    g->meniAlatiLimitProverka_Click();
    QApplication::processEvents();
    Limit_Check *f = Limit_Check::Opened();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), msg(340));
    EXPECT_EQ(f->Path(), CallDatabase::calls);
    QTableWidget *grid = f->MSHFlexGrid1;
    ASSERT_EQ(grid->rowCount(), 4);
    ASSERT_EQ(grid->columnCount(), 8);
    EXPECT_TRUE(grid->isColumnHidden(1));
    for (int c = 2; c < 8; ++c) EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), msg(350 + c - 2));
    struct Row {
        const char *kind, *spent;
        QColor colour;
        bool bold;
    };
    const QColor plain = grid->item(2, 6)->foreground().color();
    const Row rows[] = {{"Extension", "100.00", QColor(0, 0, 255), true},
                        {"Extension", "100.01", QColor(255, 0, 0), true},
                        {"Extension", "99.99", plain, false},
                        {"", "7.00", QColor(255, 0, 0), true}};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(grid->item(r, 2)->text(), rows[r].kind);
        EXPECT_EQ(grid->item(r, 5)->text(), r == 3 ? "5.00" : "100.00");
        EXPECT_EQ(grid->item(r, 6)->text(), rows[r].spent);
        EXPECT_EQ(grid->item(r, 6)->foreground().color(), rows[r].colour);
        EXPECT_EQ(grid->item(r, 6)->font().bold(), rows[r].bold);
        EXPECT_EQ(grid->item(r, 5)->foreground().color(), plain); // only the spending is marked
    }
    EXPECT_EQ(grid->item(0, 7)->text(), "3/12/2005 10:00:00 AM      ");
    EXPECT_EQ(grid->item(3, 7)->text(), "1/1/2000 12:00:00 AM      ");
    EXPECT_EQ(grid->currentColumn(), 1);
    // The columns share the grid's visible width by the layout rule, in a
    // window wide enough for every share to hold its text.
    f->parentWidget()->resize(platform::twips(90000), f->parentWidget()->height());
    const int visible = grid->width() - 2 * grid->frameWidth();
    int total = 0;
    for (int c = 0; c < 8; ++c)
        if (!grid->isColumnHidden(c)) total += grid->columnWidth(c);
    EXPECT_LE(total, visible);
    EXPECT_EQ(grid->columnWidth(0), platform::twips(290));
    EXPECT_GE(total, visible - 6);
    // The source's code, the amounts and the time of the check as wide as
    // their widest value; what is left to the texts (the source kind and the
    // comment) in the proportions of their shares.
    const double V = platform::toTwips(visible);
    auto share = [&](double divisor) { return double(std::lround(V / divisor)); };
    std::map<int, double> shares = {{2, share(7.9)}, {3, share(14.5)}, {5, share(8.5)}, {6, share(8.5)}, {7, share(5.5)}};
    double taken = 290;
    for (const auto &[c, share] : shares) taken += share;
    shares[4] = V - taken;
    layout_shares::ExpectLeftToTheTextsInProportion(grid, shares, [](int c) { return c == 3 || c >= 5; });
    // The state of a child without call statistics.
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(g->Panel(i)->isEnabled());
    EXPECT_EQ(g->Panel(4)->text(), msg(470));
    EXPECT_FALSE(g->SlikaPrint->isEnabled());
    EXPECT_FALSE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_FALSE(g->meniPregledPecati->isEnabled());
    EXPECT_TRUE(g->meniProzori->isVisible());
    EXPECT_TRUE(g->meniAlatiBrisenje->isEnabled() == kolvex::Allowed("meniAlatiBrisenje"));

    // Again while it is open: no new check.
    platform::SetClock(at("2005-03-12 11:00:00"));
    g->meniAlatiLimitProverka_Click();
    QApplication::processEvents();
    EXPECT_EQ(Limit_Check::Opened(), f);
    EXPECT_EQ(g->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(stored(1).checkResult, "03-12-2005 10:00:00");

    g->MdiArea->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Limit_Check::Opened());
    EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_FALSE(g->meniProzori->isVisible());
}

// No limits: message 80 once, no progress window, no window left.
TEST_F(LimitCheck, NoLimitsShowsTheMessageAndNoWindow) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    ProgressWindows progress(false);
    platform::ScriptedResponder ui;
    ui.thenOk();
    g->meniAlatiLimitProverka_Click();
    QApplication::processEvents();
    EXPECT_EQ(ui.texts(), QStringList{msg(80)});
    EXPECT_EQ(progress.shown, 0);
    EXPECT_FALSE(Limit_Check::Opened());
    EXPECT_TRUE(g->MdiArea->subWindowList().isEmpty());
}

} // namespace

namespace {

// The window closed or deleted, or the command chosen again, from inside
// the check's first yield: the check stops or refuses, nothing crashes, no
// window of that check stays, and the command works again afterwards.
TEST_F(LimitCheck, TheCheckSurvivesWhatHappensWhileItYields) {
    call("2005-03-11", "09:00:00", "201", "1");
    const long a = limit(1, "201", "7"), b = limit(1, "201", "7");
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    enum What { Close, Delete, Again };
    for (What what : {Close, Delete, Again}) {
        SCOPED_TRACE(int(what));
        platform::ScriptedResponder ui;
        if (what == Again) ui.thenOk();
        bool ran = false;
        QTimer::singleShot(0, g, [&] {
            ran = true;
            Limit_Check *f = Limit_Check::Opened();
            ASSERT_TRUE(f);
            EXPECT_TRUE(f->Checking());
            if (what == Close) f->close();
            else if (what == Delete) delete f;
            else g->meniAlatiLimitProverka_Click();
        });
        g->meniAlatiLimitProverka_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ran);
        if (what == Again) {
            EXPECT_EQ(ui.texts(), QStringList{msg(190)});
            ASSERT_TRUE(Limit_Check::Opened());
            EXPECT_EQ(g->MdiArea->subWindowList().size(), 1);
            EXPECT_EQ(Limit_Check::Opened()->MSHFlexGrid1->rowCount(), 2);
            EXPECT_EQ(stored(b).checkResult, "03-12-2005 10:00:00");
        } else {
            EXPECT_TRUE(ui.texts().isEmpty());
            EXPECT_FALSE(Limit_Check::Opened());
            EXPECT_TRUE(g->MdiArea->subWindowList().isEmpty());
            // Stopped after the first limit at the latest.
            EXPECT_EQ(stored(b).checkResult, "01-01-2000 00:00:00");
        }
        g->MdiArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The program goes on: the command checks and shows the window.
    g->meniAlatiLimitProverka_Click();
    ASSERT_TRUE(Limit_Check::Opened());
    EXPECT_EQ(stored(a).spent.value<Currency>(), money("1"));
    EXPECT_EQ(stored(b).checkResult, "03-12-2005 10:00:00");
}

// A limit deleted by another program while the check runs is passed over;
// no other row gets its results.
TEST_F(LimitCheck, ALimitDeletedMeanwhileIsPassedOver) {
    call("2005-03-11", "09:00:00", "201", "1");
    call("2005-03-11", "09:00:00", "202", "2");
    const long a = limit(1, "201", "7"), b = limit(1, "202", "7"), c = limit(1, "202", "7");
    const limits::CheckOutcome outcome =
        checkWhileAnotherDesk([&](dao::Database &other) { other.Execute("DELETE FROM Limit WHERE Sifra = " + QString::number(b)); });
    EXPECT_EQ(outcome.checked, 2);
    EXPECT_EQ(outcome.gone, 1);
    EXPECT_EQ(stored(a).spent.value<Currency>(), money("1"));
    EXPECT_EQ(stored(c).spent.value<Currency>(), money("2"));
    EXPECT_EQ(raw(CallDatabase::calls, "SELECT count(*) FROM \"Limit\""), "2");
}

} // namespace

// Another desk changes limits after the check has read them: each sum is
// stored only onto the definition it was made for, so no source's spending
// ever lands under another source or period.
TEST_F(LimitCheck, ALimitChangedMeanwhileGetsTheSumOfItsNewDefinition) {
    call("2005-03-11", "09:00:00", "101", "4.5");
    call("2005-03-11", "09:00:00", "102", "10");
    call("2005-03-12", "09:30:00", "103", "1.25");
    call("2005-03-11", "09:00:00", "103", "7");
    const long first = limit(1, "103", "7");
    const long source = limit(1, "102", "7");
    const long period = limit(1, "103", "7");
    const limits::CheckOutcome outcome = checkWhileAnotherDesk([&](dao::Database &other) {
        other.Execute("UPDATE Limit SET Izvor = '101' WHERE Sifra = " + QString::number(source));
        // The current day: from midnight of the check's day.
        other.Execute("UPDATE Limit SET Tip_na_period = 3 WHERE Sifra = " + QString::number(period));
    });
    EXPECT_EQ(outcome.checked, 3);
    EXPECT_EQ(outcome.changed, 0);
    EXPECT_EQ(stored(first).spent.value<Currency>(), money("8.25"));
    EXPECT_EQ(raw(CallDatabase::calls, "SELECT Izvor, printf('%.2f', Tekovna_suma) FROM \"Limit\" WHERE Sifra = " +
                                           QString::number(source)),
              "101|4.50");
    const Stored day = stored(period);
    EXPECT_EQ(day.spent.value<Currency>(), money("1.25"));
    EXPECT_EQ(day.commentText, "Current day from 3/12/2005 12:00:00 AM");
}

// A limit another desk changes under every sum of it (here from inside
// each sum) is passed over as stored, and the check reports it as it
// reports a failure: the data changed (3197).
TEST_F(LimitCheck, ALimitChangedUnderEverySumIsReportedAsAFailure) {
    {
        dao::Database db = calls();
        db.BeginTrans();
        dao::Command add = db.Prepare("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Kod, Dialed, Cena, Charge) "
                                      "VALUES ('2005-03-11', '09:00:00', ?, '700', '', '021234', 1, 1)");
        for (int i = 0; i < 20000; ++i) add.Execute({i % 2 ? "101" : "102"});
        db.CommitTrans();
    }
    const long sifra = limit(1, "101", "7");
    int sums = 0;
    limits::CheckProgress progress;
    progress.interrupted = [&] {
        // While it is summed, the other desk gives the limit another period
        // each time (one the current year's sum does not read).
        ++sums;
        dao::Database other = dao::OpenDatabase(CallDatabase::calls, false, false, ";PWD=" + fixture::CallsPassword());
        other.Execute("UPDATE Limit SET Period = '" + QDateTime(QDate(2001, 1, 1), QTime(0, 0)).addSecs(sums).toString("yyyy-MM-dd HH:mm:ss") +
                      "' WHERE Sifra = " + QString::number(sifra));
        other.Close();
        return false;
    };
    const limits::CheckOutcome outcome = check(progress);
    ASSERT_GE(sums, 3);
    EXPECT_EQ(outcome.changed, 1);
    EXPECT_EQ(outcome.checked, 0);
    ASSERT_TRUE(outcome.firstFailure);
    EXPECT_EQ(outcome.firstFailure->Number, dao::errDataChanged);
    EXPECT_EQ(stored(sifra).spent.value<Currency>(), money("12.34"));
}

namespace {

// Runs a command once, from the message loop, while a progress window
// shows its job part done (more than nothing, less than all): inside that
// job's yield, as a user's command would come.
class MidwayThroughAJob {
public:
    explicit MidwayThroughAJob(std::function<void()> command) : command_(std::move(command)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *p = qobject_cast<kolvex::Form14 *>(w);
                if (!p || !p->isVisible() || !command_) continue;
                const long step = p->lblCur->text().toLong(), most = p->lblMax->text().toLong();
                if (step <= 0 || step >= most) continue;
                timer_.stop();
                auto once = std::move(command_);
                command_ = nullptr;
                once();
                return;
            }
        });
        timer_.start();
    }
    bool ran() const { return !command_; }

private:
    std::function<void()> command_;
    QTimer timer_;
};

// The limit check and this program's re-pricing never run together: the
// check asked for inside the re-pricing's yield, and the re-pricing inside
// the check's, are refused with message 190. Every stored spending is the
// sum of one state of the calls (two limits over the same calls store the
// same), and once the re-pricing has ended the check stores the new sum.
TEST_F(LimitCheck, ACheckAndARepricingAskedForInsideEachOthersYieldAreRefused) {
    // More calls than a re-pricing writes in one batch, priced otherwise
    // than the tariffs price them.
    sameCalls(12000);
    // The phone-book link the start-up makes, which call lists read.
    kvshared::Definiraj_Linkovi_kon_Tabeli();
    auto sum = [&] {
        dao::Database db = calls();
        return Currency::FromUnits(
            db.OpenRecordset("SELECT SumCurrency(Cena) AS s FROM Razgovori", dao::dbOpenSnapshot).Value("s").toLongLong());
    };
    const Currency before = sum();
    const long a = limit(1, "201", "7"), b = limit(1, "201", "7");
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    {
        // The check from the re-pricing's progress window, after its first
        // batch: refused; the limits keep what they held.
        platform::ScriptedResponder ui;
        ui.thenOk().thenOk(); // the re-pricing's question, then message 190
        MidwayThroughAJob inside([g] { g->meniAlatiLimitProverka_Click(); });
        g->meniPregledRecalculate_Click();
        EXPECT_TRUE(inside.ran());
        EXPECT_EQ(ui.texts(), QStringList({msg(460), msg(190)}));
        EXPECT_FALSE(Limit_Check::Opened());
        for (long sifra : {a, b}) EXPECT_EQ(stored(sifra).spent.value<Currency>(), money("12.34"));
    }
    const Currency after = sum();
    ASSERT_NE(after, before);
    // Afterwards the check stores the sum of the new prices.
    g->meniAlatiLimitProverka_Click();
    ASSERT_TRUE(Limit_Check::Opened());
    for (long sifra : {a, b}) EXPECT_EQ(stored(sifra).spent.value<Currency>(), after);
    g->MdiArea->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        // The re-pricing from the check's progress window, after its first
        // limit: refused before its question; both limits store the sum of
        // the calls as they stand, which nothing changed meanwhile.
        dao::Database db = calls();
        db.Execute("UPDATE Razgovori SET Cena = 2.5");
    }
    {
        platform::ScriptedResponder ui;
        ui.thenOk(); // message 190
        MidwayThroughAJob inside([g] { g->meniPregledRecalculate_Click(); });
        g->meniAlatiLimitProverka_Click();
        EXPECT_TRUE(inside.ran());
        EXPECT_EQ(ui.texts(), QStringList{msg(190)});
        EXPECT_EQ(sum(), before);
        for (long sifra : {a, b}) EXPECT_EQ(stored(sifra).spent.value<Currency>(), before);
    }
    g->MdiArea->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Delete pressed in a call list inside the check's yield: refused
    // before its question; nothing is deleted between the two limits.
    QPointer<kolvex::Form2> list = new kolvex::Form2;
    list->ShowWindow(g);
    ASSERT_TRUE(list);
    list->DBGrid1->setCurrentIndex(list->DBGrid1->boundModel()->index(0, 0));
    kolvex::Form18 *question = kolvex::Form18::Instance();
    bool asked = false;
    platform::ScriptedResponder ui;
    ui.thenOk(); // message 190
    MidwayThroughAJob inside([&] {
        // Were it not refused, its question would come up: agreed.
        QTimer::singleShot(0, question, [&] {
            asked = question->isVisible();
            if (asked) question->OKButton->click();
        });
        windowkeys::Click(list->DBGrid1, Qt::Key_Delete);
    });
    g->meniAlatiLimitProverka_Click();
    EXPECT_TRUE(inside.ran());
    EXPECT_FALSE(asked);
    EXPECT_EQ(ui.texts(), QStringList{msg(190)});
    for (long sifra : {a, b}) EXPECT_EQ(stored(sifra).spent.value<Currency>(), before);
}

// Another program re-prices the calls while the window checks: each of its
// transactions raises one call's price by 1.00. Limits over the same calls
// store one figure, the sum of one state the other program committed.
TEST_F(LimitCheck, LimitsOverTheSameCallsStoreOneFigureWhileAnotherProgramReprices) {
    constexpr int kCalls = 3000;
    sameCalls(kCalls);
    const Currency before = money("7500");
    std::vector<long> sifri;
    for (int i = 0; i < 6; ++i) sifri.push_back(limit(1, "201", "7"));
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    other_program::Writer writer(CallDatabase::calls,
                                 {QStringLiteral("UPDATE Razgovori SET Cena = Cena + 1 WHERE Indeks = 1 + :k % %1").arg(kCalls)},
                                 0.002);
    ASSERT_TRUE(writer.Started()) << writer.Errors().toStdString();
    g->meniAlatiLimitProverka->trigger();
    ASSERT_TRUE(Limit_Check::Opened());
    const long committed = writer.Stop();
    ASSERT_GT(committed, 0);
    const Currency first = stored(sifri[0]).spent.value<Currency>();
    for (long sifra : sifri) EXPECT_EQ(stored(sifra).spent.value<Currency>().toString(), first.toString()) << sifra;
    // The sum of a state: a whole number of raises, at most as many as
    // were committed.
    const Currency raised = first - before;
    EXPECT_EQ(raised.units % Currency::kScale, 0) << first.toString().toStdString();
    EXPECT_GE(raised.units, 0);
    EXPECT_LE(raised.units, qint64(committed) * Currency::kScale);
}

} // namespace
