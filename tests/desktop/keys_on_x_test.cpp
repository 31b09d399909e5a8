// The main window's keys as an X server delivers them, under a window
// manager (the keys_on_x test runs this suite on Xvfb with openbox; on any
// other platform it skips): Ctrl+F4 closes the active child window,
// Ctrl+Tab activates the next one, Tab leaves a grid (it walks no cells)
// that the arrow keys move in, Space ticks a check box, and the interactive
// view's message in place of its grid leaves no row on the screen. The keys
// are pressed and released on the server (xdotool).
#include "calllist_fixture.h"
#include "common/on_screen.h"
#include "desktop/common/departments.h"
#include "desktop/directories/imenik.h"
#include "desktop/directories/lokali.h"
#include "desktop/directories/referencegrid.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "platform/clock.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/maindb.h"
#include "shared/scramble.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kolvex::Form2;

// How long a state is waited for at most: a bound for a machine whose every
// core is busy, not a pace (each wait ends as soon as its state holds).
constexpr int kStateMs = 60000;

class OnX : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (ctest's keys_on_x_desktop runs these on one)";
        CallList::SetUp();
        g->show();
        ASSERT_TRUE(activate(g));
    }
    void TearDown() override {
        if (g) g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
        CallList::TearDown();
    }
    // Presses and releases keys on the X server, into the window that has
    // the focus there.
    static void press(const QString &keys) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0) << keys.toStdString();
    }
    // The window the manager has made active on the server, 0 for none.
    static WId activeOnServer() {
        QProcess p;
        p.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        if (!p.waitForFinished(kStateMs) || p.exitCode() != 0) return 0;
        return WId(p.readAllStandardOutput().trimmed().toULongLong());
    }
    // Waits until w is the active window both for the program and on the
    // server (where the keys go), no other window of the program shown (a
    // progress window that a loaded manager maps late takes the focus);
    // the request is repeated while the manager has not followed it.
    static bool activate(QWidget *w) {
        QElapsedTimer asked;
        return QTest::qWaitFor([&] {
            const QWidgetList shown = QApplication::topLevelWidgets();
            const bool alone = std::none_of(shown.begin(), shown.end(), [&](QWidget *o) { return o != w && o->isVisible(); });
            if (alone && QApplication::activeWindow() == w && activeOnServer() == w->winId()) return true;
            if (!asked.isValid() || asked.hasExpired(1000)) {
                w->activateWindow();
                asked.start();
            }
            return false;
        }, kStateMs);
    }
    // Waits until w has the keyboard focus.
    static bool focus(QWidget *w) {
        w->setFocus();
        return QTest::qWaitFor([&] { return w->hasFocus(); }, kStateMs);
    }
    // Several keys in one go, each pressed and released on the server, as
    // fast as a person types them: the program reads them after the last.
    static void pressAll(const QStringList &keys) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys), 0)
            << keys.join(' ').toStdString();
    }
    // Types a text on the server, into the focused control.
    static void typeText(const QString &text) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--"), text}), 0)
            << text.toStdString();
    }
    // The phone book or the extensions opened by its command: its grid.
    platform::DBGrid *openDirectory(bool phoneBook) {
        if (phoneBook) g->meniAlatiTelefonskiBroevi_Click();
        else g->meniAlatiLokali_Click();
        QApplication::processEvents();
        if (phoneBook) return kolvex::Imenik::Opened() ? kolvex::Imenik::Opened()->DBGrid1 : nullptr;
        return kolvex::Lokali::Opened() ? kolvex::Lokali::Opened()->DBGrid1 : nullptr;
    }
    // The main window again, in a language, over the whole screen.
    bool mainWindowIn(const char *language) {
        if (!kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                             kvshared::KeyForm::Scrambled))
            return false;
        kvshared::Definiraj_Jazik();
        delete g;
        g = shell_fixture::ShowMainWindow(5);
        g->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        return true;
    }
    QWidget *activeChild() const {
        QMdiSubWindow *w = g->MdiArea->activeSubWindow();
        return w ? w->widget() : nullptr;
    }
};

TEST_F(OnX, CtrlTabActivatesTheNextChildAndCtrlF4ClosesTheActiveOne) {
    QPointer<Form2> first = all();
    QPointer<Form2> second = all();
    ASSERT_TRUE(first && second);
    QApplication::processEvents();
    ASSERT_EQ(activeChild(), second.data());
    ASSERT_TRUE(activate(g));
    ASSERT_TRUE(focus(second->DBGrid1));

    press("ctrl+Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeChild() == first.data(); }, kStateMs));
    press("ctrl+Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeChild() == second.data(); }, kStateMs));

    press("ctrl+F4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second; }, kStateMs));
    ASSERT_TRUE(first);
    EXPECT_EQ(g->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeChild() == first.data(); }, kStateMs));
    // Closed as by its close box: the main window's commands follow.
    press("ctrl+F4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->MdiArea->subWindowList().isEmpty(); }, kStateMs));
    EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_TRUE(g->isVisible());
}

// A new row typed on a directory grid's new-row line, then (with F5 or
// without) Ctrl+Tab into an open call list: the row is written, which moves
// the file's data version, so the list reads again at its activation; the
// program lives on, the list active and the row stored.
TEST_F(OnX, CtrlTabFromADirectoryGridWhileARowIsTyped) {
    struct Case {
        const char *window;
        bool f5;
        QString number;
    };
    const Case cases[] = {
        {"Imenik", true, "5550123"}, {"Imenik", false, "5550124"},
        {"Lokali", true, "7771"},    {"Lokali", false, "7772"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.f5 ? " with F5 " : " without F5 ") + c.number.toStdString());
        QPointer<Form2> list = all();
        ASSERT_TRUE(list);
        const bool phoneBook = QLatin1String(c.window) == QLatin1String("Imenik");
        platform::DBGrid *grid = openDirectory(phoneBook);
        ASSERT_TRUE(grid);
        QPointer<QWidget> directory = grid->parentWidget();
        ASSERT_EQ(activeChild(), directory.data());
        ASSERT_TRUE(activate(g));
        grid->setCurrentIndex(grid->model()->index(grid->boundModel()->records(), 0));
        ASSERT_TRUE(focus(grid));

        QStringList keys;
        for (QChar digit : c.number) keys << QString(digit);
        if (c.f5) keys << QStringLiteral("F5");
        keys << QStringLiteral("ctrl+Tab");
        pressAll(keys);

        EXPECT_TRUE(QTest::qWaitFor([&] { return list && activeChild() == list.data(); }, kStateMs));
        const QString stored = [&] {
            dao::Database db = phoneBook ? kvshared::OpenMainDatabase(true) : calls();
            dao::Recordset rs = db.OpenRecordset(phoneBook ? "SELECT Broj FROM Telefonski_imenik WHERE Broj = ?"
                                                           : "SELECT Lokal FROM Lokali WHERE Lokal = ?",
                                                 {c.number}, dao::dbOpenSnapshot);
            return rs.Eof() ? QString() : rs.Fields(0).Value().toString();
        }();
        EXPECT_EQ(stored, c.number);
        // The list read again (its activation's re-read, once the key was
        // delivered) and stays the active child with its calls.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list && QApplication::focusWidget() && list->isAncestorOf(QApplication::focusWidget()); },
                                    kStateMs));
        ASSERT_TRUE(list);
        EXPECT_EQ(activeChild(), list.data());
        EXPECT_GT(list->DBGrid1->boundModel()->records(), 0);
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
    }
}

// A row typed on a directory grid's new-row line and F5, nothing pressed
// after it: F5 reaches the window although the cell editor has the focus,
// the typed cell is written with the grid's checks, the editor closes, and
// the extensions' tree shows the new extension.
TEST_F(OnX, F5WhileARowIsTypedStoresItAndShowsIt) {
    struct Case {
        const char *window;
        QStringList typed; // a text for each cell, Tab between them
        QStringList stored; // the row's values afterwards, in the grid's columns
    };
    const Case cases[] = {
        {"Lokali", {"7771"}, {"7771", "7771", ""}},
        {"Lokali", {"7772", "K72", "Desk 72"}, {"7772", "K72", "Desk 72"}},
        {"Imenik", {"5550123", "Ana Petrovska"}, {"5550123", "Ana Petrovska"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.typed.join(" Tab ").toStdString());
        const bool phoneBook = QLatin1String(c.window) == QLatin1String("Imenik");
        platform::DBGrid *grid = openDirectory(phoneBook);
        ASSERT_TRUE(grid);
        // The extensions' groups open, as a person opens them to look.
        if (!phoneBook) kolvex::Lokali::Opened()->Drvo1->expandAll();
        ASSERT_TRUE(activate(g));
        const QModelIndex newRow = grid->model()->index(grid->boundModel()->records(), 0);
        grid->setCurrentIndex(newRow);
        ASSERT_TRUE(focus(grid));

        for (int i = 0; i < c.typed.size(); ++i) {
            if (i > 0) press("Tab");
            typeText(c.typed[i]);
        }
        press("F5");

        const QString key = c.stored[0];
        const auto stored = [&] {
            dao::Database db = phoneBook ? kvshared::OpenMainDatabase(true) : calls();
            dao::Recordset rs = db.OpenRecordset(phoneBook ? "SELECT Broj, Opis FROM Telefonski_imenik WHERE Broj = ?"
                                                           : "SELECT Lokal, Kod, Opis FROM Lokali WHERE Lokal = ?",
                                                 {key}, dao::dbOpenSnapshot);
            QStringList values;
            if (!rs.Eof())
                for (int f = 0; f < rs.FieldCount(); ++f) values << rs.Fields(f).Value().toString();
            return values;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == c.stored; }, kStateMs)) << stored().join('|').toStdString();
        // The cell's editor closed.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<QLineEdit *> editors = grid->findChildren<QLineEdit *>();
            return std::none_of(editors.begin(), editors.end(), [](QLineEdit *e) { return e->isVisible(); });
        }, kStateMs));
        if (!phoneBook) {
            kolvex::Lokali *f = kolvex::Lokali::Opened();
            EXPECT_TRUE(QTest::qWaitFor([&] {
                QTreeWidgetItem *n = f->Nodes_().Item("Lokali_" + key);
                return n && n->parent() && kolvex::Nodes::KeyOf(n->parent()) == "Lokali_0" && n->parent()->isExpanded();
            }, kStateMs));
        }
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
    }
}

// A Makedonski text in Latin letters, as xdotool can type it on the test's
// server (its Cyrillic keys do not reach the program there).
QString latin(const QString &text) {
    static const QHash<QChar, QString> letters = [] {
        const char *const pairs[][2] = {
            {"а", "a"}, {"б", "b"}, {"в", "v"}, {"г", "g"}, {"д", "d"}, {"ѓ", "gj"}, {"е", "e"}, {"ж", "zh"},
            {"з", "z"}, {"ѕ", "dz"}, {"и", "i"}, {"ј", "j"}, {"к", "k"}, {"л", "l"}, {"љ", "lj"}, {"м", "m"},
            {"н", "n"}, {"њ", "nj"}, {"о", "o"}, {"п", "p"}, {"р", "r"}, {"с", "s"}, {"т", "t"}, {"ќ", "kj"},
            {"у", "u"}, {"ф", "f"}, {"х", "h"}, {"ц", "c"}, {"ч", "ch"}, {"џ", "dzh"}, {"ш", "sh"}};
        QHash<QChar, QString> map;
        for (const auto &p : pairs) {
            const QChar lower = QString::fromUtf8(p[0]).at(0);
            map.insert(lower, QString::fromLatin1(p[1]));
            QString upper = QString::fromLatin1(p[1]);
            upper[0] = upper[0].toUpper();
            map.insert(lower.toUpper(), upper);
        }
        return map;
    }();
    QString out;
    for (const QChar c : text) out += letters.value(c, QString(c));
    return out;
}

// The tariff zones as delivered, walked in both languages: each stored row
// cell by cell (F2, Tab to its last cell, F5), then each typed again on the
// new-row line of an emptied table (its texts, Tab between them, an empty
// cell passed with Tab alone, F5). No box comes; the table holds what was
// typed each time: the delivered zones (their names in Latin letters where
// typed).
TEST_F(OnX, TabThroughEveryDeliveredTariffZoneStoresWhatWasTyped) {
    const auto zones = [&] {
        dao::Recordset rs = calls().OpenRecordset("SELECT * FROM Tarifi", dao::dbOpenSnapshot);
        QList<QStringList> rows;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList row;
            for (int f = 0; f < rs.FieldCount(); ++f) row << rs.Fields(f).Value().toString();
            rows << row;
        }
        return rows;
    };
    const QList<QStringList> delivered = zones();
    ASSERT_GE(delivered.size(), 10);
    ASSERT_TRUE(std::any_of(delivered.begin(), delivered.end(), [](const QStringList &r) { return r.contains(QString()); }));
    for (const char *language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(mainWindowIn(language));
        platform::ScriptedResponder noBox;
        g->meniAlatiTarifa_Click();
        QApplication::processEvents();
        kolvex::ReferenceGrid *f = kolvex::ReferenceGrid::Opened(kolvex::TariffZones());
        ASSERT_TRUE(f);
        platform::DBGrid *grid = f->DBGrid1;
        const int columns = grid->ColumnCount();
        const auto editorOpen = [&] {
            const QList<QLineEdit *> editors = grid->findChildren<QLineEdit *>();
            return std::any_of(editors.begin(), editors.end(), [](QLineEdit *e) { return e->isVisible(); });
        };
        // Every stored row walked (the delivered ones, then those typed).
        const QList<QStringList> start = zones();
        for (int r = 0; r < start.size(); ++r) {
            SCOPED_TRACE(r);
            ASSERT_TRUE(activate(g));
            grid->setCurrentIndex(grid->model()->index(r, 0));
            ASSERT_TRUE(focus(grid));
            QStringList keys{"F2"};
            for (int c = 1; c < columns; ++c) keys << "Tab";
            keys << "F5";
            pressAll(keys);
            ASSERT_TRUE(QTest::qWaitFor([&] { return grid->currentIndex().column() == columns - 1 && !editorOpen(); }, kStateMs));
        }
        EXPECT_EQ(zones(), start);
        // Every row typed again.
        calls().Execute("DELETE FROM Tarifi");
        ASSERT_TRUE(activate(g));
        ASSERT_TRUE(focus(grid));
        press("F5");
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->boundModel()->records() == 0; }, kStateMs));
        for (const QStringList &row : delivered) {
            SCOPED_TRACE(row.join('|').toStdString());
            ASSERT_TRUE(activate(g));
            const int before = grid->boundModel()->records();
            grid->setCurrentIndex(grid->model()->index(before, 0));
            ASSERT_TRUE(focus(grid));
            for (int c = 0; c < row.size(); ++c) {
                if (c > 0) press("Tab");
                if (!row[c].isEmpty()) typeText(latin(row[c]));
            }
            press("F5");
            ASSERT_TRUE(QTest::qWaitFor([&] { return grid->boundModel()->records() == before + 1 && !editorOpen(); }, kStateMs));
        }
        QList<QStringList> typed = delivered;
        for (QStringList &row : typed) row[1] = latin(row[1]);
        EXPECT_EQ(zones(), typed);
        EXPECT_EQ(noBox.texts(), QStringList());
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
    }
}

// A value refused while a person types on: a text in the pulse seconds of a
// new zone, the keys after it typed before the box is seen. The box names
// the column and the value in the chosen language, Enter closes it, and the
// keys typed around it reach the grid in their order: the next cells get
// what was typed for them.
TEST_F(OnX, KeysTypedAroundABoxAreNotLost) {
    ASSERT_TRUE(mainWindowIn("Makedonski"));
    g->meniAlatiTarifa_Click();
    QApplication::processEvents();
    kolvex::ReferenceGrid *f = kolvex::ReferenceGrid::Opened(kolvex::TariffZones());
    ASSERT_TRUE(f);
    platform::DBGrid *grid = f->DBGrid1;
    ASSERT_TRUE(activate(g));
    grid->setCurrentIndex(grid->model()->index(grid->boundModel()->records(), 0));
    ASSERT_TRUE(focus(grid));
    // The program's own boxes, answered on the server: Enter once the box
    // is the active window there (a timer, as the box's loop runs).
    const platform::Responder scripted = platform::CurrentResponder();
    platform::SetResponder({});
    QStringList shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || activeOnServer() != box->window()->winId()) return;
        shown << box->text();
        press("Return");
    });
    answer.start(50);
    QStringList keys;
    for (const QChar c : QStringLiteral("0038111")) keys << QString(c);
    keys << "Tab";
    for (const QChar c : QStringLiteral("Belgrade")) keys << QString(c);
    keys << "Tab" << "1" << "x" << "Tab" << "Tab" << "1" << "Tab" << "6" << "0" << "F5";
    pressAll(keys);
    const auto row = [&] {
        dao::Recordset rs = calls().OpenRecordset("SELECT * FROM Tarifi WHERE Broj = '0038111'", dao::dbOpenSnapshot);
        QStringList values;
        if (!rs.Eof())
            for (int i = 0; i < rs.FieldCount(); ++i) values << rs.Fields(i).Value().toString();
        return values.join('|');
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return row() == "0038111|Belgrade|||1|60"; }, kStateMs)) << row().toStdString();
    answer.stop();
    platform::SetResponder(scripted);
    EXPECT_EQ(shown, QStringList{msg(143) + " '1x' " + msg(612)});
}

// Pictures of the screen for a person to look at, written only when
// KOLVEX_SHOTS names a folder: the extensions and the phone book with a row
// being typed on the new-row line (its cell editor open), then after F5, in
// both languages.
TEST_F(OnX, Screenshots) {
    const QString dir = qEnvironmentVariable("KOLVEX_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    QDir().mkpath(dir);
    {
        dao::Database db = calls();
        db.Execute("UPDATE Lokali SET Opis = 'Reception desk' WHERE Lokal = '101'");
        db.Execute("UPDATE Lokali SET Opis = 'Sales, second floor' WHERE Lokal = '102'");
        dao::Database book = kvshared::OpenMainDatabase(false);
        book.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('023116554', 'Ana Petrovska'), "
                     "('070123456', 'Marko Nikolovski'), ('025512345', 'Пекара Златна Круна')");
    }
    for (const char *language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language);
        const bool english = QLatin1String(language) == QLatin1String("English");
        ASSERT_TRUE(mainWindowIn(language));
        ASSERT_TRUE(activate(g));
        const auto save = [&](const QString &name) {
            QApplication::processEvents();
            const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            EXPECT_TRUE(screen.save(QStringLiteral("%1/keys-%2-%3.png").arg(dir, name, language)));
        };
        const struct {
            bool phoneBook;
            QStringList typed;
        } windows[] = {{false, {english ? "206" : "205", "K20", english ? "Warehouse" : "Magacin"}},
                       {true, {english ? "075987655" : "075987654", english ? "Elena Ristova" : "Jovan Stojanovski"}}};
        for (const auto &w : windows) {
            platform::DBGrid *grid = openDirectory(w.phoneBook);
            ASSERT_TRUE(grid);
            if (!w.phoneBook) kolvex::Lokali::Opened()->Drvo1->expandAll();
            ASSERT_TRUE(activate(g));
            grid->setCurrentIndex(grid->model()->index(grid->boundModel()->records(), 0));
            ASSERT_TRUE(focus(grid));
            for (int i = 0; i < w.typed.size(); ++i) {
                if (i > 0) press("Tab");
                typeText(w.typed[i]);
            }
            const QString name = w.phoneBook ? "phonebook" : "extensions";
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && qobject_cast<QLineEdit *>(QApplication::focusWidget()) &&
                                                     qobject_cast<QLineEdit *>(QApplication::focusWidget())->text() == w.typed.last(); },
                                        kStateMs));
            save(name + "-typing");
            press("F5");
            EXPECT_TRUE(QTest::qWaitFor([&] { return !qobject_cast<QLineEdit *>(QApplication::focusWidget()); }, kStateMs));
            save(name + "-after-F5");
            g->MdiArea->closeAllSubWindows();
            QApplication::processEvents();
        }
    }
}

TEST_F(OnX, TabLeavesTheCallGridAndTheArrowsMoveInIt) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    QApplication::processEvents();
    f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(0, 0));
    ASSERT_TRUE(activate(g));
    ASSERT_TRUE(focus(f->DBGrid1));
    press("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->DBGrid1->currentIndex().row() == 1; }, kStateMs));
    press("Right");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->DBGrid1->currentIndex().column() == 1; }, kStateMs));
    // Tab walks no cells: it goes on to the next control (the list holds
    // no other, so the focus comes round to the grid again).
    press("Tab");
    press("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->DBGrid1->currentIndex().row() == 2; }, kStateMs));
    EXPECT_EQ(f->DBGrid1->currentIndex().column(), 1);
}

TEST_F(OnX, SpaceTicksTheInteractiveViewsBoxesAndTabLeavesItsGrid) {
    using kolvex::Interaktiven_Pregled;
    g->meniPregledRazgovoriInteraktivno_Click();
    QApplication::processEvents();
    Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
    ASSERT_TRUE(v);
    ASSERT_TRUE(activate(g));
    QCheckBox *switches[] = {v->Check10, v->Check20, v->Check30};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        v->TabStrip1->setCurrentIndex(page - 1);
        QCheckBox *box = switches[page - 1];
        ASSERT_TRUE(focus(box));
        press("space");
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked(); }, kStateMs));
        EXPECT_FALSE(box->isDown());
    }
    ASSERT_TRUE(focus(v->Check[1]));
    press("space");
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->Check[1]->isChecked(); }, kStateMs));

    for (QCheckBox *box : switches) box->click(); // the pages off: every call of the node
    QTreeWidgetItem *extension = nullptr;
    for (QTreeWidgetItemIterator it(v->Drvo1); *it && !extension; ++it)
        if (kolvex::Nodes::KeyOf(*it) == "Lokali_101") extension = *it;
    ASSERT_TRUE(extension);
    v->Drvo1_NodeClick(extension);
    ASSERT_TRUE(v->DBGrid1->isVisible());
    ASSERT_TRUE(activate(g)); // the progress window of the display had the focus
    ASSERT_TRUE(focus(v->DBGrid1));
    press("Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !v->DBGrid1->hasFocus(); }, kStateMs));
    EXPECT_TRUE(v->isAncestorOf(QApplication::focusWidget()));
}

// Ctrl+I, a department with calls shown by Enter, this month's period ticked
// by Space (the calls are of another month), Enter on the department again,
// then on another department: the screen shows the message alone where the
// grid was, none of the rows shown before.
TEST_F(OnX, TheInteractiveViewsMessageLeavesNoRowOnTheScreen) {
    using kolvex::Interaktiven_Pregled;
    platform::SetClock(QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Sales', 0), (2, 'Support', 0)");
    }
    press("ctrl+i");
    ASSERT_TRUE(QTest::qWaitFor([] { return Interaktiven_Pregled::Opened() != nullptr; }, kStateMs));
    QPointer<Interaktiven_Pregled> v = Interaktiven_Pregled::Opened();
    auto node = [&](const QString &key) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
            if (kolvex::Nodes::KeyOf(*it) == key) return *it;
        return nullptr;
    };
    // The node chosen in the tree, then Enter, until the view shows what
    // `shown` tells (a display's progress window takes the focus from the
    // main window while it is shown).
    auto enterOn = [&](const QString &key, const std::function<bool()> &shown) {
        QTreeWidgetItem *n = node(key);
        ASSERT_TRUE(n) << key.toStdString();
        ASSERT_TRUE(activate(g));
        v->Drvo1->setCurrentItem(n);
        ASSERT_TRUE(focus(v->Drvo1));
        press("Return");
        ASSERT_TRUE(QTest::qWaitFor([&] { return v && v->Posleden_Jazol == key && !v->IsBusy() && shown(); }, kStateMs));
    };
    auto colours = [&] { return on_screen::ColoursIn(v->DBGrid1, v->Label_Poraka); };
    enterOn("Sektori_1", [&] { return v->DBGrid1->isVisible(); });
    EXPECT_EQ(v->DBGrid1->boundModel()->records(), 4);
    ASSERT_TRUE(activate(g));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colours() > 1; }, kStateMs)) << "the rows are not on the screen";

    ASSERT_TRUE(focus(v->Check10));
    press("space");
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Check10->isChecked(); }, kStateMs));
    for (const char *key : {"Sektori_1", "Sektori_2"}) {
        SCOPED_TRACE(key);
        enterOn(key, [&] { return v->Label_Poraka->text() == msg(503); });
        EXPECT_FALSE(v->DBGrid1->isVisible());
        ASSERT_TRUE(activate(g));
        EXPECT_TRUE(QTest::qWaitFor([&] { return colours() == 1; }, kStateMs)) << "rows left around the message";
    }
}

} // namespace
