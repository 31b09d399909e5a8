// Re-pricing from the main window's View menu: the confirmation, the rights,
// the condition the active child gives, the progress window per batch, the
// error box and the one summary of calls that could not be priced.
#include "desktop/calls/callview.h"
#include "desktop/shell/repricejob.h"
#include "desktop/common/form14.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "desktop/callmodel/querybuilder.h"
#include "shared/tariffs.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

using kolvex::MDIForma;

namespace {

// A child that gives its condition by name, as the call list does; its
// query sorts on a column of the joined extensions.
class ListChild : public kolvex::CallView {
    Q_OBJECT
public:
    explicit ListChild(const QString &condition) {
        query.Koloni = QStringLiteral("Razgovori.Indeks");
        query.Condition = condition;
        query.Order = QStringLiteral("Lokali.Kod, Razgovori.Data");
    }
    QString RepricingCondition() const override { return query.Condition; }
    QMdiSubWindow *Frame() const override { return nullptr; }
    void Pozicija_na_Zapis_Zapomni() override {}
    void Pozicija_na_Zapis_Vrati() override {}
    kolvex::CallQuery query;

protected:
    void FillPrintout(kolvex::CallsPrintout &) const override {}
    void ShowActivation() override {}
};

const double kOld = 99;

class Repricing : public shell_fixture::Shell {
protected:
    void SetUp() override {
        Shell::SetUp();
        dao::Database db = calls();
        // Calls: index, extension, dialled, duration, charged.
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Dialed, Traenje, Charge, Cena) VALUES "
                   "(1, '2026-03-02', '10:00:00', '101', '070123', 30, 1, 99), "
                   "(2, '2026-03-02', '11:00:00', '102', '021234', 120, 1, 99), "
                   "(3, '2026-03-03', '12:00:00', '101', '0038923', 95, 1, 99), "
                   "(4, '2026-03-03', '13:00:00', '103', '', 60, 0, 99), "
                   "(5, '2026-03-04', '14:00:00', '101', '099111', 60, 1, 99), "
                   "(6, '2026-03-04', '15:00:00', '102', '099222', 60, 1, 99)");
        db.Execute("INSERT INTO Lokali (Lokal, Kod) VALUES ('101', 'Z1'), ('102', 'A2')");
        // A zone whose pulse size is 0: its charged calls cannot be priced.
        db.Execute("INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Starten_trosok) VALUES ('099', 'Broken', 0, 0)");
        db.Close();
    }
    MDIForma *open(short level) { return shell_fixture::ShowMainWindow(level); }
    std::map<int, double> prices() {
        dao::Database db = calls();
        std::map<int, double> out;
        auto rs = db.OpenRecordset("SELECT Indeks, Cena FROM Razgovori", dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) out[rs.Value("Indeks").toInt()] = rs.Value("Cena").toDouble();
        rs.Close();
        db.Close();
        return out;
    }
    // The calls changed since the set-up.
    QList<int> repriced() {
        QList<int> out;
        for (const auto &[rowIndex, cena] : prices())
            if (cena != kOld) out << rowIndex;
        return out;
    }
    static void activate(MDIForma *g, QWidget *child) {
        QMdiSubWindow *w = g->AddChildWindow(child);
        w->show();
        g->MdiArea->setActiveSubWindow(w);
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static int progressWindows() {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<kolvex::Form14 *>(w)) ++n;
        return n;
    }
    QString summary(int count, const QStringList &calls) {
        QString t = msg(463) + " " + QString::number(count);
        for (const QString &c : calls) t += "\n" + msg(464) + " " + c;
        return t;
    }
};

TEST_F(Repricing, TheCommandAsksFirstAndFollowsTheRights) {
    // A level without the right: nothing is asked, nothing changes.
    MDIForma *g = open(1);
    g->meniPregledRecalculate->setEnabled(true);
    g->meniPregledRecalculate_Click();
    EXPECT_TRUE(repriced().isEmpty());
    delete g;

    g = open(5);
    EXPECT_TRUE(g->VoMeni(g->meniPregledRecalculate));
    platform::ScriptedResponder ui;
    ui.thenButton(platform::vbCancel);
    g->meniPregledRecalculate_Click();
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.texts(), QStringList{msg(460)});
    EXPECT_EQ(ui.titles(), QStringList{msg(461)});
    EXPECT_EQ(ui.prompts()[0].buttons & 7, platform::vbOKCancel);
    EXPECT_TRUE(repriced().isEmpty());

    // The menu entry runs the command.
    ui.clear();
    ui.thenButton(platform::vbCancel);
    g->meniPregledRecalculate->setEnabled(true);
    g->meniPregledRecalculate->trigger();
    EXPECT_EQ(ui.texts(), QStringList{msg(460)});
}

TEST_F(Repricing, OkRepricesTheActiveChildsConditionOrElseEveryCall) {
    MDIForma *g = open(5);
    platform::ScriptedResponder ui;

    // The active list's condition alone (its sort names a joined column).
    auto *list = new ListChild("Izvor='102'");
    activate(g, list);
    ui.thenOk(2); // the question and the summary (call 6)
    g->meniPregledRecalculate_Click();
    EXPECT_EQ(ui.texts().value(0), msg(460));
    EXPECT_EQ(repriced(), QList<int>({2, 6}));
    kvshared::Napolni_Tarifi();
    const double pulse = kvshared::PricePerPulse();
    EXPECT_DOUBLE_EQ(prices()[2], pulse * kvshared::Presmetaj(QStringView(u"021234"), 120, QTime(11, 0), QDate(2026, 3, 2)));
    EXPECT_EQ(prices()[6], 0); // could not be priced
    EXPECT_EQ(list->RepricingCondition(), "Izvor='102'");

    // A child without the member, then no child at all: every call.
    struct Case { const char *name; bool child; } cases[] = {{"plain child", true}, {"no child", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            dao::Database db = calls();
            db.Execute("UPDATE Razgovori SET Cena = 99");
        }
        g->MdiArea->closeAllSubWindows();
        settle();
        if (c.child) activate(g, new QWidget);
        ASSERT_EQ(g->MdiArea->activeSubWindow() != nullptr, c.child);
        ui.clear();
        ui.thenOk(2); // the question and the summary
        g->meniPregledRecalculate_Click();
        EXPECT_EQ(repriced(), QList<int>({1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(prices()[4], 0); // not charged
    }
}

TEST_F(Repricing, ProgressPerBatchAndOneSummaryOfUnpricedCalls) {
    // What the progress window shows each time the job yields.
    QList<std::pair<QString, QString>> shots;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<kolvex::Form14 *>(w); p && p->isVisible())
                shots.append({p->lblMax->text(), p->lblCur->text()});
    });
    watch.start();
    platform::ScriptedResponder ui;
    ui.thenOk();
    kolvex::Recalculate_Ceni_na_Razgovori(QString(), 2);
    watch.stop();
    EXPECT_EQ(shots, (QList<std::pair<QString, QString>>{{"6", "0"}, {"6", "2"}, {"6", "4"}, {"6", "6"}}));
    settle();
    EXPECT_EQ(progressWindows(), 0);
    // One box at the end: the count and the calls with their error.
    const QString error = "11 " + platform::ErrorText(11);
    EXPECT_EQ(ui.texts(), QStringList{summary(2, {"5: " + error, "6: " + error})});
    EXPECT_EQ(ui.titles(), QStringList{msg(461)});
    EXPECT_FALSE(kolvex::JobRunning(kolvex::Job::Repricing));
}

TEST_F(Repricing, DatabaseErrorsAndAnEmptySelectionShowOneBox) {
    struct Case { const char *condition; long number; } cases[] = {
        {"Lokali.Kod = 'Z1'", 0},   // a column Razgovori lacks: fails at once
        {"Izvor = 'nobody'", dao::errNoCurrentRecord},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        platform::ScriptedResponder ui;
        ui.thenOk();
        kolvex::Recalculate_Ceni_na_Razgovori(c.condition, 2);
        ASSERT_EQ(ui.texts().size(), 1);
        const QString want = "Recalculate_Ceni_na_Razgovori. Error number " + (c.number ? QString::number(c.number) : "");
        EXPECT_TRUE(ui.texts()[0].startsWith(want)) << ui.texts()[0].toStdString();
        settle();
        EXPECT_EQ(progressWindows(), 0);
        EXPECT_TRUE(repriced().isEmpty());
    }
}

} // namespace

#include "repricing_test.moc"
