// Every grid of the desktop over long and realistic values, at the screen
// sizes people use, in both languages: figures and headings whole, short
// texts whole, columns as wide as the rows read, and grids filling their
// windows. KOLVEX_SHOTS names a folder for pictures of them.
#include "calllist_fixture.h"
#include "common/layout_check.h"
#include "common/on_screen.h"
#include "common/windowkeys.h"
#include "desktop/calls/form11.h"
#include "desktop/directories/imenik.h"
#include "desktop/directories/lokali.h"
#include "desktop/directories/referencegrid.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/limits/limit_check.h"
#include "desktop/limits/limit_edit.h"
#include "desktop/common/departments.h"
#include "desktop/shell/form19.h"
#include "desktop/shell/form6.h"
#include "desktop/shell/form8.h"
#include "shared/databases.h"

#include <QApplication>
#include <QPointer>
#include <map>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QMdiArea>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace kolvex;

const char *const kLanguages[] = {"Makedonski", "English"};
const QSize kScreens[] = {{1024, 768}, {1280, 800}, {1440, 900}};
const QString kLongName = QString("Department of long names and long texts").leftJustified(40, 'x');

// A shown grid window: the window a person sees (an MDI child's frame, or
// a dialog), the grid, which of its columns hold figures, and how to close it.
struct Shown {
    QWidget *window = nullptr;
    QTableView *grid = nullptr;
    std::function<bool(int column)> figure;
};

// Figure cells of the rows shown that are narrower than their text.
QStringList cutFigures(const Shown &s) {
    QStringList cut;
    const int margin = s.grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, s.grid) + 1;
    QAbstractItemModel *m = s.grid->model();
    const int first = std::max(0, s.grid->rowAt(0));
    for (int r = first; r < m->rowCount() && s.grid->rowViewportPosition(r) < s.grid->viewport()->height(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            if (s.grid->isColumnHidden(c) || !s.figure(c)) continue;
            const QModelIndex i = m->index(r, c);
            const QVariant f = i.data(Qt::FontRole);
            const QFontMetrics fm(f.canConvert<QFont>() ? f.value<QFont>() : s.grid->font());
            const QString text = i.data().toString();
            if (fm.horizontalAdvance(text) + 2 * margin > s.grid->columnWidth(c))
                cut << QString("%1: \"%2\" in %3 px").arg(m->headerData(c, Qt::Horizontal).toString(), text).arg(s.grid->columnWidth(c));
        }
    return cut;
}

// The width of a grid column that the grid shows (0 for a column beyond
// its edge).
int shownWidth(const QTableView *grid, int column) {
    const int left = grid->columnViewportPosition(column);
    const int right = std::min(left + grid->columnWidth(column), grid->viewport()->width());
    return std::max(0, right - std::max(0, left));
}

// Cells of the rows shown in the given columns that do not show their text
// whole (texts as well as figures) in the part of the column on the screen.
QStringList cutCells(const QTableView *grid, const QList<int> &columns) {
    QStringList cut;
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const QAbstractItemModel *m = grid->model();
    const int first = std::max(0, grid->rowAt(0));
    for (int r = first; r < m->rowCount() && grid->rowViewportPosition(r) < grid->viewport()->height(); ++r)
        for (int c : columns) {
            const QModelIndex i = m->index(r, c);
            const QVariant f = i.data(Qt::FontRole);
            const QFontMetrics fm(f.canConvert<QFont>() ? f.value<QFont>() : grid->font());
            const QString text = i.data().toString();
            if (!text.isEmpty() && fm.horizontalAdvance(text) + 2 * margin > shownWidth(grid, c))
                cut << QString("%1: \"%2\" in %3 px").arg(m->headerData(c, Qt::Horizontal).toString(), text).arg(shownWidth(grid, c));
        }
    return cut;
}

// Nodes of a tree with nodes below them (its groups) and departments that
// the tree does not show whole: cut by its column or by the pane's edge.
QStringList cutGroups(const QTreeWidget *tree) {
    QStringList cut;
    const int shown = std::min(tree->header()->sectionViewportPosition(0) + tree->columnWidth(0), tree->viewport()->width());
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        if ((*it)->childCount() == 0 && !Nodes::KeyOf(*it).startsWith("Sektori_")) continue;
        const QModelIndex i = tree->indexFromItem(*it);
        const int need = tree->visualRect(i).left() + tree->sizeHintForIndex(i).width();
        if (need > shown) cut << QString("\"%1\" needs %2, has %3").arg((*it)->text(0)).arg(need).arg(shown);
    }
    return cut;
}

// What the layout checker finds wrong with the grid itself.
QStringList gridFaults(const Shown &s) {
    QStringList own;
    for (const QString &f : layout_check::Faults(s.window))
        if (f.startsWith(s.grid->objectName() + ':')) own << f;
    return own + cutFigures(s);
}

std::function<bool(int)> boundFigures(platform::DBGrid *grid) {
    return [grid](int c) { return grid->Columns(c).Figure().isFigure(); };
}

Shown child(QWidget *inner, platform::DBGrid *grid) { return {inner->parentWidget(), grid, boundFigures(grid)}; }

class GridWidths : public calllist_fixture::CallList {
protected:
    std::unique_ptr<QDialog> dialog; // a dialog window under test

    void SetUp() override {
        CallList::SetUp();
        dao::Database db = calls();
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Traenje_String, "
                   "Traenje_na_Zvonenje, Charge, Cena, Kod, Tip, Centrala) VALUES "
                   "(7, '2026-12-28', '12:00:00', '101', 'L1', '389701234567890', 2147483647, '999:59''59\"', 99999, 1, "
                   "9876543.21, '123456789', 'Outgoing', 'SMDR Fixed'), "
                   "(8, '2026-09-28', '11:00:00', '101', 'L1', '389701234567891', 86399, '23:59''59\"', 60, 0, "
                   "9876543.21, '389701234567890', 'Outgoing', 'SMDR Fixed')");
        db.Execute("INSERT INTO Korisnici (Access_code, Ime, Zabeleska) VALUES ('123456789', 'Ana Petrova', '" + kLongName +
                   "'), ('389701234567890', '" + kLongName + "', '')");
        db.Execute("INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj, Opis) VALUES ('L1', '389701234567890', '" +
                   kLongName + "')");
        db.Execute("INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES "
                   "('00389', '" + kLongName + "', 1234567.891, 2147483647, 9876543.21, 2147483647)");
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, '" + kLongName + "', 0)");
        db.Execute("UPDATE Lokali SET Opis = '" + kLongName + "'");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('12345678', 'R9', 'Hall', 1)");
        db.Execute("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period, Komentar, Tekovna_suma, "
                   "Posledna_proverka) VALUES (3, '123456789', 9876543.21, 4, NULL, '" + kLongName +
                   "', 9876543.21, '12-28-2026 12:00:00'), (1, '101', 9876543.21, 3, NULL, '', 0, '09-28-2026 11:00:00')");
        db.Execute("INSERT INTO Periodi_na_snimanje VALUES ('2026-12-28', '12:00:00', '2026-09-28', '11:00:00')");
        // Realistic values beside the long ones: extensions and codes of
        // three and four digits, numbers of 9 to 15 digits, the delivered
        // types and exchanges in both languages, a 20-character name.
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Traenje_String, "
                   "Traenje_na_Zvonenje, Charge, Cena, Kod, Tip, Centrala) VALUES "
                   "(9, '2026-03-12', '09:15:42', '201', '03', '071234567', 207, '00:03''27\"', 5, 1, 18, '4711', "
                   "'Outgoing', 'SMDR Fixed'), "
                   "(10, '2026-03-12', '09:21:05', '205', '01', '023117788', 48, '00:00''48\"', 14, 0, 0, '', "
                   "'Дојдовен', 'SMDR Fixed'), "
                   "(11, '2026-03-13', '10:02:37', '2045', '02', '0038111234567', 415, '00:06''55\"', 12, 1, 87.5, "
                   "'1001', 'Излезен', 'SMDR Tab'), "
                   "(12, '2026-03-13', '10:05:10', '210', '01', '075123456', 62, '00:01''02\"', 25, 0, 0, '', "
                   "'Incoming', 'SMDR Tab')");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('201', '4711', 'Reception', 1), "
                   "('2045', '1001', 'Sales office', 1)");
        db.Execute("INSERT INTO Korisnici (Access_code, Ime, Zabeleska) VALUES ('4711', 'Ana Petrova', ''), "
                   "('1001', 'Goran Ilievski', '')");
        db.Execute("INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj, Opis) VALUES ('01', '023117788', "
                   "'City line'), ('02', '0038923117788', 'Mobile line')");
        db.Execute("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period, Komentar, Tekovna_suma, "
                   "Posledna_proverka) VALUES (1, '201', 5000, 3, NULL, '', 18, NULL), "
                   "(2, '02', 20000, 3, NULL, '', 87.5, NULL)");
        db.Close();
        addUser("administrator", "x", 5);
        calls().Execute("UPDATE Programski_Korisnici SET Opis = '" + kLongName + "'");
        kolvex::state().Tekoven_Korisnik = "administrator";
        dao::Database main = kvshared::OpenMainDatabase(false);
        main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('389701234567890', '" + kLongName + "'), "
                     "('071234567', 'Makpetrol Skopje DOO'), ('0038111234567', 'Zlatko Trajkovski AD')");
    }
    void TearDown() override {
        dialog.reset();
        CallList::TearDown();
    }

    // Calls `first` to `last` of one kind with short values, one a minute
    // from midnight of the first of March 2026 (call i at i minutes).
    static void minuteCalls(dao::Database &db, int first, int last) {
        for (int i = first; i <= last; ++i)
            db.Execute(QString("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, "
                               "Cena, Tip, Centrala) VALUES (%1, '2026-03-01', '%2', '201', '01', '071234567', 60, 1, "
                               "1.5, 'Outgoing', 'SMDR Fixed')")
                           .arg(i)
                           .arg(QTime(0, 0).addSecs(i * 60).toString("HH:mm:ss")));
    }

    void mainWindowIn(const QString &language, QSize screen) {
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        delete g;
        g = shell_fixture::ShowMainWindow(5);
        g->resize(screen);
        QApplication::processEvents();
    }

    // A dialog loaded and shown (not modal, so that the test goes on), with
    // its bound grid unless another is named.
    template <class D> Shown shownDialog(D *f, Shown s = {}) {
        dialog.reset(f);
        f->Form_Load();
        f->show();
        if (!s.window) {
            if constexpr (requires { f->DBGrid1; }) s = Shown{f, f->DBGrid1, boundFigures(f->DBGrid1)};
        }
        return s;
    }

    // Each grid window, opened as its command opens it.
    struct Window {
        const char *name;
        std::function<Shown(GridWidths &)> open;
        bool fills; // sized from its window's outer size
    };
    static const std::vector<Window> &windows() {
        static const std::vector<Window> all = {
            {"Form2", [](GridWidths &t) {
                 Form2 *f = t.all();
                 return child(f, f->DBGrid1);
             }, true},
            {"Interaktiven_Pregled", [](GridWidths &t) {
                 t.g->meniPregledRazgovoriInteraktivno_Click();
                 Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
                 for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
                     if (Nodes::KeyOf(*it) == "Lokali_101") v->Drvo1_NodeClick(*it);
                 return child(v, v->DBGrid1);
             }, true},
            {"Form12", [](GridWidths &t) {
                 t.g->meniAlatiTarifa_Click();
                 ReferenceGrid *f = ReferenceGrid::Opened(TariffZones());
                 return child(f, f->DBGrid1);
             }, true},
            {"Form16", [](GridWidths &t) {
                 t.g->meniAlatiKorisnickiKodovi_Click();
                 ReferenceGrid *f = ReferenceGrid::Opened(UserCodes());
                 return child(f, f->DBGrid1);
             }, true},
            {"Form17", [](GridWidths &t) {
                 t.g->meniAlatiIzlezniLinii_Click();
                 ReferenceGrid *f = ReferenceGrid::Opened(OutgoingLines());
                 return child(f, f->DBGrid1);
             }, true},
            {"Imenik", [](GridWidths &t) {
                 t.g->meniAlatiTelefonskiBroevi_Click();
                 Imenik *f = Imenik::Opened();
                 return child(f, f->DBGrid1);
             }, true},
            {"Lokali", [](GridWidths &t) {
                 t.g->meniAlatiLokali_Click();
                 Lokali *f = Lokali::Opened();
                 return child(f, f->DBGrid1);
             }, true},
            {"Limit_Check", [](GridWidths &t) {
                 t.g->meniAlatiLimitProverka_Click();
                 Limit_Check *f = Limit_Check::Opened();
                 // The source, the amounts and the time of the check.
                 return Shown{f->parentWidget(), f->MSHFlexGrid1, [](int c) { return c == 3 || c >= 5; }};
             }, true},
            {"Form6", [](GridWidths &t) {
                 t.g->meniPregledPeriodi_Click();
                 Form6 *f = t.g->findChild<Form6 *>();
                 return child(f, f->DBGrid1);
             }, true},
            {"Limit_Edit", [](GridWidths &t) { return t.shownDialog(new Limit_Edit); }, false},
            {"Form9", [](GridWidths &t) { return t.shownDialog(new Form9); }, false},
            {"Form19", [](GridWidths &t) { return t.shownDialog(new Form19); }, false},
            {"Form11", [](GridWidths &t) {
                 t.all();
                 auto *f = new Form11(t.g);
                 // The pulses and the costs.
                 return t.shownDialog(f, Shown{f, f->Grid1, [](int c) { return c > 0; }});
             }, false},
        };
        return all;
    }

    // Opens each window in each language at each screen size, hands it to
    // the check, and saves its picture when asked.
    void forEveryGrid(const std::function<void(const Window &, const Shown &)> &check) {
        const QString dir = qEnvironmentVariable("KOLVEX_SHOTS");
        if (!dir.isEmpty()) QDir().mkpath(dir);
        for (const QString language : kLanguages)
            for (const QSize screen : kScreens) {
                mainWindowIn(language, screen);
                for (const Window &w : windows()) {
                    SCOPED_TRACE(QString("%1 %2 %3x%4").arg(w.name, language).arg(screen.width()).arg(screen.height()).toStdString());
                    const Shown s = w.open(*this);
                    ASSERT_TRUE(s.window && s.grid);
                    QApplication::processEvents();
                    ASSERT_TRUE(s.grid->isVisible());
                    check(w, s);
                    if (!dir.isEmpty())
                        s.window->grab().save(QString("%1/grid-%2-%3-%4.png").arg(dir, w.name, language).arg(screen.width()));
                    dialog.reset();
                    g->MdiArea->closeAllSubWindows();
                    QApplication::processEvents();
                }
            }
    }
};

TEST_F(GridWidths, FiguresAndHeadingsShowWhole) {
    forEveryGrid([](const Window &, const Shown &s) { EXPECT_EQ(gridFaults(s), QStringList()); });
}

// At the delivered defaults (every column of the call list) short texts a
// person reads are whole on the first screen: the call list's headings, its
// types, exchanges and prices, the limit status's source kinds and periods,
// the tariff zones' names, and the group nodes and a 30-character department
// of the interactive view's and the extensions window's trees.
TEST_F(GridWidths, ShortTextsAndGroupsShowWhole) {
    const std::map<QString, QList<int>> whole = {
        {"Form2", {11, 13, 14}},   // type, exchange, price
        {"Limit_Check", {2, 4}},   // source kind, period (the check's comment)
        {"Form12", {0, 1}},        // prefix, zone name
        {"Interaktiven_Pregled", {0, 1, 2, 3}}, // date, time, extension, line
    };
    // The realistic values alone where they are checked.
    dao::Database db = calls();
    db.Execute("DELETE FROM Tarifi WHERE Opis = '" + kLongName + "'");
    db.Execute("UPDATE Limit SET Komentar = '' WHERE Komentar = '" + kLongName + "'");
    db.Execute("UPDATE Sektori SET Opis = 'Sales and marketing department' WHERE Sifra = 1");
    db.Execute("DELETE FROM Razgovori WHERE Indeks IN (7, 8)");
    db.Execute("UPDATE Izlezni_linii SET Telefonski_broj = '023117700' WHERE Izlezna_linija = 'L1'");
    db.Close();
    forEveryGrid([&](const Window &w, const Shown &s) {
        if (const auto it = whole.find(w.name); it != whole.end()) {
            EXPECT_EQ(cutCells(s.grid, it->second), QStringList());
        }
        if (QString(w.name) == "Form2") {
            QStringList headings;
            for (const QString &f : layout_check::Faults(s.window))
                if (f.contains("heading")) headings << f;
            EXPECT_EQ(headings, QStringList());
        }
        if (QString(w.name) == "Interaktiven_Pregled") {
            Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
            ASSERT_TRUE(v);
            v->Drvo1->expandAll();
            QApplication::processEvents();
            EXPECT_EQ(cutGroups(v->Drvo1), QStringList());
        }
        if (QString(w.name) == "Lokali") {
            Lokali *f = Lokali::Opened();
            ASSERT_TRUE(f);
            f->Drvo1->expandAll();
            QApplication::processEvents();
            EXPECT_EQ(cutGroups(f->Drvo1), QStringList());
        }
    });
}

// A figure read later (scrolling down, End) that is wider than those read
// before widens its column at once.
TEST_F(GridWidths, FiguresReadLaterWidenTheirColumns) {
    dao::Database db = calls();
    db.Execute("DELETE FROM Razgovori");
    minuteCalls(db, 1, 400);
    db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, "
               "Centrala) VALUES (401, '2026-03-02', '10:00:00', '201', '01', '389212345678901', 60, 1, 1234567.89, "
               "'Outgoing', 'SMDR Fixed')");
    db.Close();
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 800)}) {
        SCOPED_TRACE(screen.width());
        mainWindowIn("English", screen);
        Form2 *f = all();
        ASSERT_TRUE(f);
        QApplication::processEvents();
        const int price = f->DBGrid1->columnWidth(14), dialled = f->DBGrid1->columnWidth(5);
        f->DBGrid1->setFocus();
        f->DBGrid1->setCurrentIndex(f->DBGrid1->model()->index(0, 0));
        QTest::keyClick(f->DBGrid1, Qt::Key_End, Qt::ControlModifier);
        // At once: before the event loop runs again.
        const QModelIndex last = f->DBGrid1->currentIndex();
        ASSERT_EQ(last.row(), 400);
        EXPECT_EQ(last.siblingAtColumn(14).data().toString(), "1,234,567.9");
        EXPECT_EQ(last.siblingAtColumn(5).data().toString(), "389212345678901");
        EXPECT_GT(f->DBGrid1->columnWidth(14), price);
        EXPECT_GT(f->DBGrid1->columnWidth(5), dialled);
        EXPECT_EQ(cutCells(f->DBGrid1, {5, 14}), QStringList());
        QApplication::processEvents();
        EXPECT_EQ(cutCells(f->DBGrid1, {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 14}), QStringList());
        f->close();
        QApplication::processEvents();
    }
}

// Figure columns of a grid that the screen shows cut: a column partly in
// sight at an edge with anything drawn in its part (its cells' place or its
// heading's), and a column whole in sight narrower than a value it shows.
QStringList cutOnScreen(platform::DBGrid *grid) {
    QStringList cut = cutFigures(child(grid, grid));
    const QImage pixels = on_screen::WindowPixels(grid);
    const int right = grid->viewport()->width();
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || !grid->Columns(c).Figure().isFigure()) continue;
        const int x = grid->columnViewportPosition(c), w = grid->columnWidth(c);
        if (x >= right || x + w <= 0 || (x >= 0 && x + w <= right)) continue;
        for (QWidget *part : {grid->viewport(), grid->horizontalHeader()->viewport()}) {
            const QRect place = on_screen::PlaceIn(pixels, part);
            const QRect shown(place.left() + std::max(0, x), place.top(), std::min(x + w, right) - std::max(0, x), place.height());
            QSet<QRgb> colours;
            for (int py = shown.top(); py <= shown.bottom(); ++py)
                for (int px = shown.left(); px <= shown.right(); ++px) colours.insert(pixels.pixel(px, py));
            if (colours.size() > 1)
                cut << QString("%1 at the edge, %2 of %3 px in sight").arg(grid->Columns(c).Caption()).arg(right - x).arg(w);
        }
    }
    return cut;
}

// Ctrl+End in a call list whose last rows are wider than the first: the
// horizontal scroll bar comes with the rows read there, after the scroll,
// and the last row stays whole in sight above it, in both languages. The
// screen then shows no figure cut, the last price (the current cell)
// whole; nor at the list's left end (Home), nor scrolled fully right.
TEST_F(GridWidths, CtrlEndShowsTheLastRowWholeAboveTheScrollBar) {
    dao::Database db = calls();
    minuteCalls(db, 100, 160);
    db.Close();
    for (const char *language : kLanguages) {
        SCOPED_TRACE(language);
        mainWindowIn(language, QSize(1024, 768));
        QPointer<Form2> f = all();
        ASSERT_TRUE(f);
        QApplication::processEvents();
        platform::DBGrid *grid = f->DBGrid1;
        ASSERT_FALSE(grid->horizontalScrollBar()->isVisible()); // the first rows fit
        // Pictures for a person to look at, when KOLVEX_SHOTS names a folder.
        const auto picture = [&](const char *when) {
            const QString dir = qEnvironmentVariable("KOLVEX_SHOTS");
            if (dir.isEmpty()) return;
            QDir().mkpath(dir);
            QApplication::processEvents();
            f->Frame()->grab().save(QString("%1/calllist-%2-%3.png").arg(dir, when, language));
        };
        picture("first");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(grid->currentIndex().row(), grid->model()->rowCount() - 1);
        auto lastRowWhole = [&] {
            const QRect cell = grid->visualRect(grid->currentIndex());
            return cell.top() >= 0 && cell.bottom() < grid->viewport()->height();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->horizontalScrollBar()->isVisible() && lastRowWhole(); }, 60000))
            << "row at " << grid->visualRect(grid->currentIndex()).bottom() << " in "
            << grid->viewport()->height() << " px";
        QApplication::processEvents();
        const int price = 14;
        ASSERT_EQ(grid->Columns(price).Caption(), msg(78));
        EXPECT_EQ(grid->currentIndex().column(), price);
        const QRect current = grid->visualRect(grid->currentIndex());
        EXPECT_TRUE(grid->viewport()->rect().contains(current)) << current.left() << ".." << current.right();
        EXPECT_EQ(cutOnScreen(grid), QStringList());
        picture("ctrl-end");
        windowkeys::Click(grid, Qt::Key_Home);
        QApplication::processEvents();
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(cutOnScreen(grid), QStringList());
        picture("home");
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        EXPECT_EQ(cutOnScreen(grid), QStringList());
        const QRect last = grid->visualRect(grid->currentIndex().siblingAtColumn(price));
        EXPECT_TRUE(grid->viewport()->rect().contains(last)) << last.left() << ".." << last.right();
        f->close();
        QApplication::processEvents();
    }
}

// The grid reaches to the bottom of its window, within it: no band.
TEST_F(GridWidths, GridsFillTheirWindows) {
    forEveryGrid([](const Window &w, const Shown &s) {
        if (!w.fills) return;
        QWidget *inner = s.grid->parentWidget();
        const int below = inner->height() - (s.grid->y() + s.grid->height());
        EXPECT_GE(below, 0);
        EXPECT_LE(below, 4);
        EXPECT_LE(s.grid->x() + s.grid->width(), inner->width());
    });
}

} // namespace
