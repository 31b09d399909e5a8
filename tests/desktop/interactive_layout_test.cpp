// The interactive view at the sizes people use, in both languages: every
// filter page whole (the strip widens, or scrolls in a narrow window), the
// keys of every control (F5 shows the node again, Delete in a box edits its
// text), and the tree shown by keyboard, also when the choice comes during a
// display.
#include "common/layout_check.h"
#include "common/windowkeys.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/shell/form18.h"
#include "desktop/mainwindow/mdiforma.h"
#include "platform/forms.h"
#include "platform/keys.h"
#include "shared/config.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kolvex::Interaktiven_Pregled;
using kolvex::Nodes;

const char *const kLanguages[] = {"Makedonski", "English"};

// The main window's size on a screen of 1024x768, 1280x800 and 1440x900
// with the window manager's title bar and a panel taken off.
const QSize kMainWindows[] = {{1024, 700}, {1280, 732}, {1440, 832}};

class InteractiveLayout : public shell_fixture::Shell {
protected:
    kolvex::MDIForma *g = nullptr;

    void SetUp() override {
        Shell::SetUp();
        static const char *const calls[][9] = {
            {"1", "2026-03-01", "08:00:00", "101", "070123", "30", "1", "3", "Outgoing"},
            {"2", "2026-03-01", "09:00:00", "101", "~", "95", "0", "0", "Incoming"},
            {"3", "2026-03-02", "07:00:00", "101", "021234", "120", "1", "9876543.21", "Outgoing"},
            {"4", "2026-03-02", "12:00:00", "102", "0038923", "3600", "1", "10", "Outgoing"}};
        dao::Database db = withCalls({"Indeks", "Data", "Vreme", "Izvor", "Dialed", "Traenje", "Charge", "Cena", "Tip"},
                                     calls, {{"Centrala", "SMDR Fixed"}});
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Sales and after-sales service dept. 01', 0)");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('101', 'R1', 1), ('102', 'R2', 1)");
        db.Close();
    }

    // The view in the language, its main window at the size.
    Interaktiven_Pregled *open(const QString &language, QSize size) {
        EXPECT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        delete g;
        g = shell_fixture::ShowMainWindow(5);
        g->resize(size);
        QApplication::processEvents();
        g->meniPregledRazgovoriInteraktivno_Click();
        QApplication::processEvents();
        return Interaktiven_Pregled::Opened();
    }
    Interaktiven_Pregled *open() { return open(QStringLiteral("English"), kMainWindows[0]); }

    static QTreeWidgetItem *node(Interaktiven_Pregled &v, const QString &key) {
        for (QTreeWidgetItemIterator it(v.Drvo1); *it; ++it)
            if (Nodes::KeyOf(*it) == key) return *it;
        return nullptr;
    }
    // The call indexes the grid shows.
    static QList<int> rows(Interaktiven_Pregled &v) {
        QList<int> out;
        if (!v.DBGrid1->isVisible()) return out;
        platform::BoundModel *m = v.DBGrid1->boundModel();
        m->fetchAll();
        const int c = v.DBGrid1->ColumnCount() - 1; // the index column comes last
        for (int r = 0; r < m->records(); ++r) out << m->index(r, c).data(Qt::EditRole).toInt();
        return out;
    }
    // The period page on, over the fixture's month.
    static void periodOn(Interaktiven_Pregled &v) {
        v.Data_Start1->setDate(QDate(2026, 3, 1));
        v.Data_End1->setDate(QDate(2026, 3, 31));
        v.Check10->click();
    }
    static void showPage(Interaktiven_Pregled &v, int page) {
        v.TabStrip1->setCurrentIndex(page - 1);
        QCheckBox *on[] = {nullptr, v.Check10, v.Check20, v.Check30};
        if (!on[page]->isChecked()) on[page]->click();
        QApplication::processEvents();
    }
    // What is wrong with the filter strip as shown: its own faults and its
    // place in the window.
    static QStringList stripFaults(Interaktiven_Pregled &v) {
        QStringList faults = layout_check::Faults(v.Frame1);
        if (!v.rect().contains(v.Frame1->geometry())) faults << "Frame1 outside the window";
        if (v.Drvo1->width() < v.Frame1->width()) faults << "the tree is narrower than the strip";
        if (v.DBGrid1->x() < v.Frame1->geometry().right()) faults << "the grid is not beside the strip";
        return faults;
    }
    int storedCalls() {
        return calls().OpenRecordset("SELECT Count(*) AS n FROM Razgovori", dao::dbOpenSnapshot).Value("n").toInt();
    }
};

TEST_F(InteractiveLayout, EveryFilterPageWholeAtCommonSizesInBothLanguages) {
    for (const QString language : kLanguages)
        for (const QSize size : kMainWindows) {
            Interaktiven_Pregled *v = open(language, size);
            ASSERT_TRUE(v);
            v->Drvo1_NodeClick(node(*v, "Lokali_101"));
            // The long department name shows whole; the tree scrolls to it.
            QTreeWidgetItem *department = node(*v, "Sektori_1");
            ASSERT_TRUE(department);
            v->Drvo1->scrollToItem(department);
            QApplication::processEvents();
            const int textRoom = v->Drvo1->visualItemRect(department).width() - v->Drvo1->iconSize().width();
            EXPECT_GE(textRoom, v->Drvo1->fontMetrics().horizontalAdvance(department->text(0)));
            for (int page = 1; page <= 3; ++page) {
                SCOPED_TRACE(QStringLiteral("%1 %2x%3 page %4").arg(language).arg(size.width()).arg(size.height()).arg(page).toStdString());
                showPage(*v, page);
                EXPECT_EQ(stripFaults(*v), QStringList());
                // At these sizes the strip has its room without scrolling.
                EXPECT_EQ(v->FilterScroll->horizontalScrollBar()->maximum(), 0);
            }
            v->Form_Unload();
        }
}

TEST_F(InteractiveLayout, ANarrowWindowScrollsTheStripAndKeepsTheGridBesideIt) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    v->Drvo1_NodeClick(node(*v, "Lokali_101"));
    const int need = v->FilterStripNeeds().width();
    v->Frame()->resize(platform::twips(need) + 60, 500);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        showPage(*v, page);
        // Half the window for the strip, the rest for the grid; the pages
        // are reached by scrolling.
        EXPECT_LE(v->Frame1->width(), v->Frame()->width() / 2 + 1);
        EXPECT_GT(v->FilterScroll->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(stripFaults(*v), QStringList());
    }
}

// F5 from every kind of control shows the node again with the pages as
// they are now.
TEST_F(InteractiveLayout, F5FromEveryControlShowsTheNodeAgain) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    v->Check20->click();
    v->Check30->click();
    periodOn(*v);
    v->Drvo1_NodeClick(node(*v, "Lokali_101"));
    ASSERT_EQ(rows(*v), QList<int>({1, 2, 3}));
    const struct {
        const char *what;
        QWidget *control;
    } controls[] = {{"text box", v->Text4},        {"time picker", v->DTPicker3}, {"date picker", v->Data_End1},
                    {"check box", v->Check[6]},    {"tab strip", v->TabStrip1},  {"grid", v->DBGrid1},
                    {"tree", v->Drvo1}};
    bool incoming = false;
    for (const auto &c : controls) {
        SCOPED_TRACE(c.what);
        // Each time the other way round: the incoming calls only, or all.
        incoming = !incoming;
        v->Check[6]->setChecked(incoming);
        windowkeys::Click(c.control, Qt::Key_F5);
        EXPECT_EQ(rows(*v), incoming ? QList<int>({2}) : QList<int>({1, 2, 3}));
    }
}

TEST_F(InteractiveLayout, DeleteInABoxEditsItsTextAndDeletesNoCall) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    kolvex::state().Nivo_na_Korisnik = 5;
    v->Check20->click();
    periodOn(*v);
    v->Drvo1_NodeClick(node(*v, "Lokali_101"));
    ASSERT_EQ(rows(*v).size(), 3);
    // Whether the confirmation came; it is answered Cancel.
    v->Text4->setText("12.5");
    v->Text4->setCursorPosition(0);
    v->DTPicker3->setTime(QTime(1, 2, 3));
    const struct {
        const char *what;
        QWidget *control;
        std::function<QString()> text;
    } boxes[] = {{"text box", v->Text4, [v] { return v->Text4->text(); }},
                 {"time picker", v->DTPicker3, [v] { return v->DTPicker3->text(); }},
                 {"date picker", v->Data_Start1, [v] { return v->Data_Start1->text(); }}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.what);
        const QString before = b.text();
        shell_fixture::Confirmations cancel(false);
        windowkeys::Click(b.control, Qt::Key_Delete);
        QApplication::processEvents();
        EXPECT_EQ(cancel.shown, 0);
        EXPECT_NE(b.text(), before);
        EXPECT_EQ(storedCalls(), 4);
        EXPECT_EQ(rows(*v).size(), 3);
    }
    EXPECT_EQ(v->Text4->text(), "2.5");
    // In the grid Delete still offers to delete the current call.
    shell_fixture::Confirmations cancel(false);
    windowkeys::Click(v->DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(storedCalls(), 4);
}

TEST_F(InteractiveLayout, KeyboardSelectionInTheTreeShowsTheNode) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    v->Drvo1->expandAll();
    v->Drvo1->setFocus();
    // Enter and Space show the current node at once.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        v->Drvo1->setCurrentItem(node(*v, key == Qt::Key_Space ? "Lokali_102" : "Lokali_101"));
        v->Posleden_Jazol.clear();
        QTest::keyClick(v->Drvo1, key);
        EXPECT_EQ(v->Posleden_Jazol, key == Qt::Key_Space ? "Lokali_102" : "Lokali_101");
    }
    EXPECT_EQ(rows(*v), QList<int>({4}));
    // Moving keys show the node they rest on after a pause; a quick run of
    // them shows only the last.
    const struct {
        const char *from;
        std::vector<Qt::Key> keys;
    } moves[] = {{"Lokali_101", {Qt::Key_Down}},
                 {"Lokali_102", {Qt::Key_Up}},
                 {"Sektori_1", {Qt::Key_Down, Qt::Key_Down}},
                 {"Lokali_101", {Qt::Key_Home}},
                 {"r", {Qt::Key_End}},
                 {"Lokali_101", {Qt::Key_PageDown}}};
    for (const auto &m : moves) {
        SCOPED_TRACE(m.from);
        v->Drvo1->setCurrentItem(node(*v, m.from));
        v->Posleden_Jazol.clear();
        for (Qt::Key key : m.keys) QTest::keyClick(v->Drvo1, key);
        const QString reached = Nodes::KeyOf(v->Drvo1->currentItem());
        ASSERT_NE(reached, m.from);
        EXPECT_EQ(v->Posleden_Jazol, QString()); // not before the pause
        EXPECT_TRUE(QTest::qWaitFor([&] { return v->Posleden_Jazol == reached; }, 5000));
    }
}

// Keys pressed and released in the filter pages reach their controls:
// Space ticks each page's switch box and a class box, an arrow steps a time
// box; Tab leaves the grid, whose arrows move within it.
TEST_F(InteractiveLayout, KeysReachTheControlsAndTabLeavesTheGrid) {
    Interaktiven_Pregled *v = open();
    ASSERT_TRUE(v);
    const auto pressAndRelease = [](QWidget *control, Qt::Key key) {
        windowkeys::Click(control, key);
        QApplication::processEvents();
    };
    QCheckBox *switches[] = {v->Check10, v->Check20, v->Check30};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        v->TabStrip1->setCurrentIndex(page - 1);
        QCheckBox *box = switches[page - 1];
        ASSERT_FALSE(box->isChecked());
        pressAndRelease(box, Qt::Key_Space);
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(box->isDown());
    }
    // Their clicks ran: the pages' controls are on.
    EXPECT_TRUE(v->Data_Start1->isEnabled());
    EXPECT_TRUE(v->Text4->isEnabled());
    EXPECT_TRUE(v->Check[1]->isEnabled());
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const bool before = v->Check[i]->isChecked();
        pressAndRelease(v->Check[i], Qt::Key_Space);
        EXPECT_NE(v->Check[i]->isChecked(), before);
    }
    pressAndRelease(v->Check10, Qt::Key_Space);
    EXPECT_FALSE(v->Check10->isChecked());
    EXPECT_FALSE(v->Data_Start1->isEnabled());

    // An arrow steps the section of a time box it is in, once.
    v->DTPicker3->setTime(QTime(0, 0, 10));
    v->DTPicker3->setCurrentSection(QDateTimeEdit::SecondSection);
    pressAndRelease(v->DTPicker3, Qt::Key_Up);
    EXPECT_EQ(v->DTPicker3->time(), QTime(0, 0, 11));
    QTest::qWait(600); // a key still held would step again by now
    EXPECT_EQ(v->DTPicker3->time(), QTime(0, 0, 11));
    // Typing edits a text box.
    v->Text4->clear();
    QTest::keyClicks(v->Text4, "12");
    EXPECT_EQ(v->Text4->text(), "12");

    // The duration and class pages off again: every call of the node.
    v->Check20->click();
    v->Check30->click();
    v->Drvo1_NodeClick(node(*v, "Lokali_101"));
    ASSERT_EQ(rows(*v).size(), 3);
    v->Frame()->activateWindow();
    v->DBGrid1->setFocus();
    v->DBGrid1->setCurrentIndex(v->DBGrid1->boundModel()->index(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->DBGrid1->hasFocus(); }, 5000));
    pressAndRelease(v->DBGrid1, Qt::Key_Down);
    EXPECT_EQ(v->DBGrid1->currentIndex().row(), 1);
    pressAndRelease(v->DBGrid1, Qt::Key_Tab);
    EXPECT_FALSE(v->DBGrid1->hasFocus());
    EXPECT_EQ(v->DBGrid1->currentIndex(), v->DBGrid1->boundModel()->index(1, 0));
}

// The first layout is the final one: the filter strip stays where it
// stands when the first node is clicked.
TEST_F(InteractiveLayout, TheFirstNodeClickMovesNothing) {
    for (const QSize size : kMainWindows) {
        SCOPED_TRACE(size.width());
        Interaktiven_Pregled *v = open(QStringLiteral("English"), size);
        ASSERT_TRUE(v);
        QApplication::processEvents();
        const auto places = [v] {
            QStringList out;
            for (const QWidget *w : {static_cast<QWidget *>(v->Frame1), static_cast<QWidget *>(v->Drvo1),
                                     static_cast<QWidget *>(v->FilterScroll), static_cast<QWidget *>(v->TabStrip1)}) {
                const QRect r = w->geometry();
                out << QStringLiteral("%1 %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            }
            return out;
        };
        const QStringList before = places();
        QTreeWidgetItem *n = node(*v, "Lokali_101");
        v->Drvo1->scrollToItem(n);
        QTest::mouseClick(v->Drvo1->viewport(), Qt::LeftButton, {}, v->Drvo1->visualItemRect(n).center());
        QApplication::processEvents();
        ASSERT_EQ(v->Posleden_Jazol, "Lokali_101");
        EXPECT_EQ(places(), before);
        v->Form_Unload();
    }
}

// A node chosen while a display yields is shown once it ends, without a
// box; a window closed meanwhile shows nothing.
TEST_F(InteractiveLayout, ANodeChosenDuringADisplayIsShownAfterIt) {
    for (bool closed : {false, true})
        for (bool byKey : {true, false}) {
            SCOPED_TRACE(std::string(byKey ? "key" : "click") + (closed ? ", window closed" : ""));
            QPointer<Interaktiven_Pregled> v = open();
            ASSERT_TRUE(v);
            platform::ScriptedResponder ui;
            v->Drvo1->expandAll();
            QTreeWidgetItem *second = node(*v, "Lokali_102");
            QTimer::singleShot(0, [&] {
                ASSERT_TRUE(v->IsBusy());
                v->Drvo1->setCurrentItem(second);
                if (byKey) QTest::keyClick(v->Drvo1, Qt::Key_Return);
                else QTest::mouseClick(v->Drvo1->viewport(), Qt::LeftButton, {}, v->Drvo1->visualItemRect(second).center());
                if (closed) v->Form_Unload();
            });
            v->Drvo1_NodeClick(node(*v, "Lokali_101"));
            if (closed) {
                QTest::qWait(50);
                EXPECT_TRUE(!v || v->Posleden_Jazol != "Lokali_102");
            } else {
                EXPECT_EQ(v->Posleden_Jazol, "Lokali_101");
                EXPECT_TRUE(QTest::qWaitFor([&] { return v->Posleden_Jazol == "Lokali_102"; }, 5000));
                EXPECT_EQ(rows(*v), QList<int>({4}));
                v->Form_Unload();
            }
            EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join(" | ").toStdString();
            QApplication::processEvents();
        }
}

// Pictures of every filter page at the three sizes in both languages, for
// a person to look at: written only when KOLVEX_SHOTS names a folder.
TEST_F(InteractiveLayout, Screenshots) {
    const QString dir = qEnvironmentVariable("KOLVEX_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    QDir().mkpath(dir);
    for (const QString language : kLanguages)
        for (const QSize size : kMainWindows) {
            Interaktiven_Pregled *v = open(language, size);
            ASSERT_TRUE(v);
            v->Drvo1->expandAll();
            v->Drvo1->setCurrentItem(node(*v, "Sektori_1"));
            v->Drvo1_NodeClick(node(*v, "Sektori_1"));
            for (int page = 1; page <= 3; ++page) {
                showPage(*v, page);
                EXPECT_TRUE(g->grab().save(QStringLiteral("%1/Interaktiven_Pregled-%2x%3-page%4-%5.png")
                                               .arg(dir).arg(size.width()).arg(size.height()).arg(page).arg(language)));
            }
            // A window too narrow for the strip: page 3 scrolled to its end.
            if (size == kMainWindows[0]) {
                v->Frame()->resize(platform::twips(v->FilterStripNeeds().width()) + 60, 500);
                v->FilterScroll->horizontalScrollBar()->setValue(v->FilterScroll->horizontalScrollBar()->maximum());
                QApplication::processEvents();
                EXPECT_TRUE(v->Frame()->grab().save(dir + "/Interaktiven_Pregled-narrow-page3-" + language + ".png"));
            }
            v->Form_Unload();
        }
}

} // namespace
