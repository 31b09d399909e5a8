// Every grid of the desktop over long values, at the screen sizes people
// use, in both languages: figures and headings whole, and grids filling
// their windows. KOLVEX_SHOTS names a folder for pictures of them.
#include "calllist_fixture.h"
#include "common/layout_check.h"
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
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace kolvex;

const char *const kLanguages[] = {"Makedonski", "English"};
const QSize kScreens[] = {{1024, 768}, {1440, 900}};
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
        db.Close();
        addUser("administrator", "x", 5);
        calls().Execute("UPDATE Programski_Korisnici SET Opis = '" + kLongName + "'");
        kolvex::state().Tekoven_Korisnik = "administrator";
        dao::Database main = kvshared::OpenMainDatabase(false);
        main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('389701234567890', '" + kLongName + "')");
    }
    void TearDown() override {
        dialog.reset();
        CallList::TearDown();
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
