// The main window's keys as an X server delivers them, under a window
// manager (the keys_on_x test runs this suite on Xvfb with openbox; on any
// other platform it skips): Ctrl+F4 closes the active child window,
// Ctrl+Tab activates the next one, Tab leaves a grid (it walks no cells)
// that the arrow keys move in, Space ticks a check box, and the interactive
// view's message in place of its grid leaves no row on the screen. The
// first day's windows in both languages: the interactive view's panels
// under its prompt, meter pulses asked for over it, the first extension
// after F5. The keys are pressed and released, and the mouse clicked, on
// the server (xdotool).
#include "calllist_fixture.h"
#include "common/on_screen.h"
#include "desktop/calls/form11.h"
#include "desktop/common/departments.h"
#include "desktop/directories/imenik.h"
#include "desktop/directories/lokali.h"
#include "desktop/directories/referencegrid.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "platform/clock.h"
#include "platform/forms.h"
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
#include <QMenu>
#include <QMenuBar>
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
    // Types the cells of a grid's row on the server, Tab between them.
    static void typeCells(const QStringList &cells) {
        for (int i = 0; i < cells.size(); ++i) {
            if (i > 0) press("Tab");
            typeText(cells[i]);
        }
    }
    // Clicks the left mouse button on the server at p of w.
    static void clickAt(const QWidget *w, const QPoint &p) {
        const QPoint at = w->mapToGlobal(p);
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                     QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
                  0);
    }
    // The programs' language chosen as Prelin saves it, and the main window
    // made anew in it, maximised (its frame and status bar on the screen),
    // active.
    void inLanguage(const char *language) {
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        delete g;
        g = shell_fixture::ShowMainWindow(5);
        g->showMaximized();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_TRUE(QTest::qWaitFor([&] { return g->width() > screen.width() * 9 / 10 && screen.contains(g->frameGeometry()); },
                                    kStateMs));
        ASSERT_TRUE(activate(g));
    }
    // A picture of the screen for a person to look at, only when
    // KOLVEX_SHOTS names a folder.
    static void shoot(const QString &name, const char *language) {
        const QString dir = qEnvironmentVariable("KOLVEX_SHOTS");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QApplication::processEvents();
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(screen.save(QStringLiteral("%1/keys-%2-%3.png").arg(dir, name, QLatin1String(language))));
    }
    // The phone book or the extensions opened by its command: its grid.
    platform::DBGrid *openDirectory(bool phoneBook) {
        if (phoneBook) g->meniAlatiTelefonskiBroevi_Click();
        else g->meniAlatiLokali_Click();
        QApplication::processEvents();
        if (phoneBook) return kolvex::Imenik::Opened() ? kolvex::Imenik::Opened()->DBGrid1 : nullptr;
        return kolvex::Lokali::Opened() ? kolvex::Lokali::Opened()->DBGrid1 : nullptr;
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

        typeCells(c.typed);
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

// A row typed on a directory grid's new-row line, its key and then its
// second cell, whose editor is still open, and Ctrl+F4: the window closes
// and the row is stored whole, in each of the five directory grids.
TEST_F(OnX, CtrlF4WhileARowIsTypedStoresTheRowWhole) {
    struct Case {
        const char *window;
        std::function<platform::DBGrid *()> open;
        QStringList typed; // the key's cell, Tab, the next cell
        const char *query; // the row by its key, those two columns
        bool mainDatabase;
    };
    const auto reference = [this](const kolvex::ReferenceGridKind &kind) {
        return [this, &kind]() -> platform::DBGrid * {
            kolvex::ReferenceGrid::ShowWindow(g, kind);
            kolvex::ReferenceGrid *f = kolvex::ReferenceGrid::Opened(kind);
            return f ? f->DBGrid1 : nullptr;
        };
    };
    const Case cases[] = {
        {"phone book", [this] { return openDirectory(true); }, {"5550177", "Ana Petrovska"},
         "SELECT Broj, Opis FROM Telefonski_imenik WHERE Broj = ?", true},
        {"extensions", [this] { return openDirectory(false); }, {"7781", "K81"}, "SELECT Lokal, Kod FROM Lokali WHERE Lokal = ?",
         false},
        {"user codes", reference(kolvex::UserCodes()), {"A81", "Ana Petrovska"},
         "SELECT Access_code, Ime FROM Korisnici WHERE Access_code = ?", false},
        {"outgoing lines", reference(kolvex::OutgoingLines()), {"L81", "023116554"},
         "SELECT Izlezna_linija, Telefonski_broj FROM Izlezni_linii WHERE Izlezna_linija = ?", false},
        {"tariff zones", reference(kolvex::TariffZones()), {"0819", "Zone 81"}, "SELECT Broj, Opis FROM Tarifi WHERE Broj = ?",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        platform::DBGrid *grid = c.open();
        ASSERT_TRUE(grid);
        QPointer<QWidget> window = grid->parentWidget();
        ASSERT_EQ(activeChild(), window.data());
        ASSERT_TRUE(activate(g));
        grid->setCurrentIndex(grid->model()->index(grid->boundModel()->records(), 0));
        ASSERT_TRUE(focus(grid));
        typeText(c.typed[0]);
        press("Tab");
        typeText(c.typed[1]);
        // The second cell's editor has the focus, its text typed.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            return editor && grid->isAncestorOf(editor) && editor->text() == c.typed[1];
        }, kStateMs));

        press("ctrl+F4");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }, kStateMs));
        dao::Database db = c.mainDatabase ? kvshared::OpenMainDatabase(true) : calls();
        dao::Recordset rs = db.OpenRecordset(c.query, {c.typed[0]}, dao::dbOpenSnapshot);
        QStringList stored;
        for (; !rs.Eof(); rs.MoveNext()) stored << rs.Fields(0).Value().toString() + '|' + rs.Fields(1).Value().toString();
        EXPECT_EQ(stored, QStringList{c.typed.join('|')});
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
        ASSERT_NO_FATAL_FAILURE(inLanguage(language));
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
    ASSERT_NO_FATAL_FAILURE(inLanguage("Makedonski"));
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
        inLanguage(language);
        const auto save = [&](const QString &name) { shoot(name, language); };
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
            typeCells(w.typed);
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

// An office's calls for the interactive view: department 11 (a long name)
// holds extensions 2015 and 2016, whose nine calls (seven charged, two
// incoming) to 13-digit numbers cost 21.00 together.
void AddOfficeCalls(dao::Database &db) {
    db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (11, 'Продажба и маркетинг, втор кат', 0), "
               "(12, 'Customer care and technical support', 0)");
    db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES "
               "('2015', 'Ана Петровска-Николовска', 'Продажба, канцеларија 214', 11), "
               "('2016', 'Marko Stojanovski', 'Marketing and public relations', 11), "
               "('2110', 'Elena Ristova', 'Help desk, first line', 12)");
    db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, "
               "Centrala) VALUES "
               "(101, '2026-03-09', '08:12:40', '2015', '03', '0038923116554', 207, 1, 3.00, 'Outgoing', 'SMDR Fixed'), "
               "(102, '2026-03-09', '09:31:05', '2016', '03', '0038970123456', 95, 1, 2.25, 'Outgoing', 'SMDR Fixed'), "
               "(103, '2026-03-09', '10:02:37', '2015', '02', '0038111234567', 415, 1, 4.50, 'Outgoing', 'SMDR Fixed'), "
               "(104, '2026-03-10', '11:45:00', '2016', '02', '0038923117788', 48, 0, 0, 'Incoming', 'SMDR Fixed'), "
               "(105, '2026-03-10', '12:20:19', '2015', '01', '0038975987654', 62, 1, 0.75, 'Outgoing', 'SMDR Fixed'), "
               "(106, '2026-03-11', '14:05:51', '2016', '01', '0038924556677', 301, 1, 3.25, 'Outgoing', 'SMDR Fixed'), "
               "(107, '2026-03-11', '15:30:00', '2015', '03', '0049301234567', 520, 1, 5.00, 'Outgoing', 'SMDR Fixed'), "
               "(108, '2026-03-12', '09:15:42', '2016', '03', '0038923112233', 133, 0, 0, 'Incoming', 'SMDR Fixed'), "
               "(109, '2026-03-12', '16:48:09', '2015', '02', '0038971000111', 180, 1, 2.25, 'Outgoing', 'SMDR Fixed'), "
               "(110, '2026-03-13', '08:00:00', '2110', '01', '0038922333444', 60, 1, 1.10, 'Outgoing', 'SMDR Fixed')");
}

// The interactive view in both languages: a department's nine calls
// clicked in the tree, then the root "All calls", which shows the prompt:
// the status bar shows no figures under it (none of the department's),
// also when the view is activated again after a call list.
TEST_F(OnX, TheAllCallsNodeShowsNoFiguresOfTheNodeClickedBefore) {
    using kolvex::Interaktiven_Pregled;
    {
        dao::Database db = calls();
        AddOfficeCalls(db);
    }
    for (const char *language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language);
        inLanguage(language);
        QPointer<Form2> list = all();
        ASSERT_TRUE(list);
        ASSERT_TRUE(activate(g));
        press("ctrl+i");
        ASSERT_TRUE(QTest::qWaitFor([] { return Interaktiven_Pregled::Opened() != nullptr; }, kStateMs));
        QPointer<Interaktiven_Pregled> v = Interaktiven_Pregled::Opened();
        ASSERT_TRUE(QTest::qWaitFor([&] { return v && !v->IsBusy() && v->Label_Poraka->text() == msg(504); }, kStateMs));
        v->Drvo1->expandAll(); // as a person opens the groups to look
        const auto panels = [&] {
            QStringList texts;
            for (int i = 1; i <= 4; ++i) texts << g->Panel(i)->text();
            return texts;
        };
        // The node clicked with the mouse, until the view shows it.
        const auto clickNode = [&](const QString &key, const std::function<bool()> &shown) {
            QTreeWidgetItem *n = nullptr;
            for (QTreeWidgetItemIterator it(v->Drvo1); *it && !n; ++it)
                if (kolvex::Nodes::KeyOf(*it) == key) n = *it;
            ASSERT_TRUE(n) << key.toStdString();
            ASSERT_TRUE(activate(g)); // a display's progress window takes the focus while it is up
            v->Drvo1->scrollToItem(n);
            const QRect r = v->Drvo1->visualItemRect(n);
            clickAt(v->Drvo1->viewport(), QPoint(r.left() + std::min(r.width() / 2, 40), r.center().y()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return v && v->Posleden_Jazol == key && !v->IsBusy() && shown(); }, kStateMs));
        };
        clickNode("Sektori_11", [&] { return v->DBGrid1->isVisible(); });
        EXPECT_EQ(v->DBGrid1->boundModel()->records(), 9);
        EXPECT_TRUE(panels()[2].startsWith(msg(72) + " 9 " + msg(73) + ", ")) << panels()[2].toStdString();
        EXPECT_EQ(panels()[3], msg(471) + " 21.00 ");

        clickNode("r", [&] { return v->Label_Poraka->isVisible() && v->Label_Poraka->text() == msg(504); });
        EXPECT_EQ(v->Drvo1->currentItem()->text(0), msg(455));
        const QString none = QStringLiteral("0:00'00\" ");
        const QStringList prompt{"0 " + msg(70) + ", " + none, "0 " + msg(71) + ", " + none,
                                 msg(72) + " 0 " + msg(73) + ", " + none, msg(471) + " 0 "};
        EXPECT_EQ(panels(), prompt);
        shoot("interactive-all-calls", language);

        // Away to the call list and back: the activation shows the same.
        press("ctrl+Tab");
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeChild() == list.data(); }, kStateMs));
        EXPECT_NE(panels(), prompt);
        press("ctrl+Tab");
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeChild() == v.data(); }, kStateMs));
        EXPECT_EQ(panels(), prompt);
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
    }
}

// Meter pulses asked for (View menu, clicked) while the interactive view is
// in front, a call list open behind it: a box says that a call list is
// counted, in the chosen language, and no empty meter-pulse window opens.
TEST_F(OnX, MeterPulsesOverTheInteractiveViewSaysThatItCountsACallList) {
    using kolvex::Interaktiven_Pregled;
    for (const char *language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language);
        inLanguage(language);
        QPointer<Form2> list = all();
        ASSERT_TRUE(list);
        ASSERT_TRUE(g->meniPregledTrosoci->isEnabled());
        ASSERT_TRUE(activate(g));
        press("ctrl+i");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Interaktiven_Pregled::Opened() && activeChild() == Interaktiven_Pregled::Opened(); },
                                    kStateMs));
        ASSERT_TRUE(activate(g));
        // A meter-pulse window that opens is closed and told.
        bool opened = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *f = qobject_cast<kolvex::Form11 *>(QApplication::activeModalWidget())) {
                opened = true;
                f->reject();
            }
        });
        closer.start(10);
        platform::ScriptedResponder answers;
        answers.thenOk();
        QMenu *view = g->meniPregled->menu<QMenu *>();
        ASSERT_TRUE(view);
        clickAt(g->menuBar(), g->menuBar()->actionGeometry(g->meniPregled).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, kStateMs));
        clickAt(view, view->actionGeometry(g->meniPregledTrosoci).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return (!answers.prompts().isEmpty() || opened) && !view->isVisible(); }, kStateMs));
        QApplication::processEvents();
        closer.stop();
        EXPECT_EQ(answers.texts(), QStringList{msg(139)});
        EXPECT_EQ(answers.titles(), QStringList{msg(130)});
        EXPECT_FALSE(opened);
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
    }
}

// The first extension of a fresh call database, and F5: the tree shows it,
// its group "Extensions without department" open, in both languages, be
// it typed on the grid's new-row line (F5 while its cells are typed) or
// written by another desk.
TEST_F(OnX, TheFirstExtensionsF5ShowsItInTheTree) {
    struct Case {
        const char *how;
        bool typed; // else written by another connection
    };
    const Case cases[] = {{"typed", true}, {"another desk", false}};
    for (const char *language : {"Makedonski", "English"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(language) + ", " + c.how);
            {
                dao::Database db = calls();
                db.Execute("DELETE FROM Lokali");
            }
            inLanguage(language);
            platform::DBGrid *grid = openDirectory(false);
            ASSERT_TRUE(grid);
            kolvex::Lokali *f = kolvex::Lokali::Opened();
            QTreeWidgetItem *group = f->Nodes_().Item("Lokali_0");
            ASSERT_TRUE(group && group->childCount() == 0);
            ASSERT_TRUE(activate(g));
            const QString number = QStringLiteral("2015");
            if (c.typed) {
                grid->setCurrentIndex(grid->model()->index(grid->boundModel()->records(), 0));
                ASSERT_TRUE(focus(grid));
                typeCells({number, "RECEPTION-SWITCHBOARD-01", "Reception and switchboard, ground floor west"});
            } else {
                dao::Database other = calls();
                other.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('2015', "
                              "'Ана Петровска-Николовска', 'Продажба, канцеларија 214', 0)");
                ASSERT_TRUE(focus(f->Drvo1));
            }
            press("F5");
            // Its node under the group, the group open, the node in sight.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                if (f->Busy()) return false;
                QTreeWidgetItem *n = f->Nodes_().Item("Lokali_" + number);
                if (!n || n->parent() != f->Nodes_().Item("Lokali_0")) return false;
                for (QTreeWidgetItem *p = n->parent(); p; p = p->parent())
                    if (!p->isExpanded()) return false;
                return f->Drvo1->viewport()->rect().contains(f->Drvo1->visualItemRect(n));
            }, kStateMs));
            EXPECT_EQ(f->Nodes_().Item("Lokali_0")->text(0), msg(552));
            if (c.typed) shoot("extensions-first-F5", language);
            g->MdiArea->closeAllSubWindows();
            QApplication::processEvents();
        }
    }
}

} // namespace
