// The reference grids (tariff zones, user access codes, outgoing lines):
// what a typed row stores in each, the keys that refuse duplicates, the
// main window's states, a table another program holds at a save, the
// database a grid writes to after File > Open, and re-pricing with the
// tariff zones as the grid left them.
#include "common/layout_shares.h"
#include "common/windowkeys.h"
#include "desktop/directories/imenik.h"
#include "desktop/directories/referencegrid.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/shell/repricejob.h"
#include "desktop/shell/rights.h"
#include "desktop/state.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <map>
#include <gtest/gtest.h>
#include <sqlite3.h>

using kolvex::MDIForma;
using kolvex::ReferenceGrid;
using kolvex::ReferenceGridKind;

namespace {

class RefGrids : public shell_fixture::Shell {
protected:
    void TearDown() override {
        if (auto *g = qobject_cast<MDIForma *>(kolvex::state().Main.data())) g->MdiArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Shell::TearDown();
    }
    // Opens a grid through its menu command.
    ReferenceGrid *open(MDIForma *g, const ReferenceGridKind &kind) {
        if (&kind == &kolvex::TariffZones()) g->meniAlatiTarifa_Click();
        else if (&kind == &kolvex::UserCodes()) g->meniAlatiKorisnickiKodovi_Click();
        else g->meniAlatiIzlezniLinii_Click();
        QApplication::processEvents();
        return ReferenceGrid::Opened(kind);
    }
    // The phone book's grid, the window opened by its command.
    static platform::DBGrid *phoneBook(MDIForma *g) {
        g->meniAlatiTelefonskiBroevi_Click();
        QApplication::processEvents();
        return kolvex::Imenik::Opened() ? kolvex::Imenik::Opened()->DBGrid1 : nullptr;
    }
    // Types a row into the grid's new-row line cell by cell, as a user does
    // (the row is written at the first cell, then changed at each next one).
    static void typeRow(ReferenceGrid *f, const QVariantList &cells) {
        platform::BoundModel *m = f->DBGrid1->boundModel();
        const int r = m->records();
        for (int c = 0; c < cells.size(); ++c)
            if (cells[c].isValid()) m->setData(m->index(r, c), cells[c]);
    }
    static QString shown(ReferenceGrid *f, int row, int col) { return shown(f->DBGrid1, row, col); }
    static QString shown(platform::DBGrid *grid, int row, int col) {
        platform::BoundModel *m = grid->boundModel();
        return m->data(m->index(row, col)).toString();
    }
    // The stored rows of a query, each as its columns joined with '|'.
    QStringList stored(const QString &sql, const QString &path = {}) {
        dao::Database db = path.isEmpty() ? calls() : dao::OpenDatabase(path, false, false, ";PWD=" + fixture::CallsPassword());
        QStringList out;
        auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs.FieldNames().size(); ++i) row << rs.Fields(i).toString();
            out << row.join('|');
        }
        rs.Close();
        db.Close();
        return out;
    }
};

TEST_F(RefGrids, TypedRowsAreCutToEachGridsLengths) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    const QString c20 = QString(20, 'k'), n30 = QString(30, 'N'), z60 = QString(60, 'z');
    const QString l10 = "L123456789", t40 = QString(40, '7'), o150 = QString(150, 'o');
    struct Case {
        const ReferenceGridKind &kind;
        QVariantList typed;
        const char *query;
        QString want;
    } cases[] = {
        // Codes 15, names 30, notes 50.
        {kolvex::UserCodes(), {c20, n30, z60}, "SELECT * FROM Korisnici", c20.left(15) + '|' + n30 + '|' + z60.left(50)},
        {kolvex::UserCodes(), {"short", "", "x"}, "SELECT * FROM Korisnici WHERE Access_code = 'short'", "short||x"},
        // Lines 8, numbers 32, descriptions 100.
        {kolvex::OutgoingLines(), {l10, t40, o150}, "SELECT * FROM Izlezni_linii",
         l10.left(8) + '|' + t40.left(32) + '|' + o150.left(100)},
        // Tariff keys as typed, with no check of their forms.
        {kolvex::TariffZones(), {" 07x*", "Mobile", 6, 0, 1, 60},
         "SELECT * FROM Tarifi WHERE Opis = 'Mobile'", " 07x*|Mobile|6|0|1|60"},
    };
    platform::ScriptedResponder ui; // no box is expected
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " " + c.want.left(20).toStdString());
        ReferenceGrid *f = open(g, c.kind);
        ASSERT_TRUE(f);
        typeRow(f, c.typed);
        EXPECT_EQ(stored(c.query).value(0), c.want);
    }
    // An emptied cell stays empty.
    ReferenceGrid *f = ReferenceGrid::Opened(kolvex::UserCodes());
    platform::BoundModel *m = f->DBGrid1->boundModel();
    m->setData(m->index(0, 2), QString());
    EXPECT_EQ(stored("SELECT Zabeleska FROM Korisnici WHERE Access_code = '" + c20.left(15) + "'"), QStringList({""}));
    EXPECT_EQ(ui.texts(), QStringList());
}

TEST_F(RefGrids, DuplicateKeysAreRefusedNamingTheValueAndTheGridShowsWhatIsStored) {
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Korisnici VALUES ('A1', 'Ana', ''), ('B2', 'Boris', '')");
        db.Execute("INSERT INTO Izlezni_linii VALUES ('L1', '021', 'one'), ('L2', '022', 'two')");
    }
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    struct Case {
        const ReferenceGridKind &kind;
        const char *query;
        long caption;
        QString first, second;
    } cases[] = {
        {kolvex::UserCodes(), "SELECT Access_code FROM Korisnici", 241, "A1", "B2"},
        {kolvex::OutgoingLines(), "SELECT Izlezna_linija FROM Izlezni_linii", 261, "L1", "L2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.name);
        ReferenceGrid *f = open(g, c.kind);
        ASSERT_TRUE(f);
        const QStringList before = stored(c.query);
        platform::ScriptedResponder ui;
        ui.thenOk(2);
        // A new row with a stored key.
        typeRow(f, {c.first});
        // A stored row's key changed to another stored one.
        platform::BoundModel *m = f->DBGrid1->boundModel();
        m->setData(m->index(1, 0), c.first);
        const QString refused = msg(c.caption) + " '" + c.first + "' " + msg(590);
        EXPECT_EQ(ui.texts(), QStringList({refused, refused}));
        EXPECT_EQ(stored(c.query), before);
        EXPECT_EQ(m->records(), 2);
        EXPECT_EQ(shown(f, 1, 0), c.second);
        EXPECT_EQ(shown(f, 2, 0), ""); // the new-row line
    }
    // Tariff zones have no unique key: a prefix may come twice.
    platform::ScriptedResponder ui;
    ReferenceGrid *f = open(g, kolvex::TariffZones());
    typeRow(f, {"070", "first"});
    typeRow(f, {"070", "second"});
    EXPECT_EQ(stored("SELECT Opis FROM Tarifi WHERE Broj = '070'"), QStringList({"first", "second"}));
    EXPECT_EQ(ui.texts(), QStringList());
}

// A row without its key is refused in every directory grid, whichever key
// writes it: a new row with only another cell typed, and a stored row whose
// key is emptied, by F5, Enter, Tab (the next cell) and leaving the row. The
// refusal names the key's column; nothing is stored, and the grid shows
// what is.
TEST_F(RefGrids, ARowWithoutItsKeyIsRefusedByEveryKeyThatWritesIt) {
    {
        dao::Database db = calls();
        db.Execute("DELETE FROM Tarifi");
        db.Execute("INSERT INTO Tarifi (Broj, Opis) VALUES ('070', 'Mobile')");
        db.Execute("INSERT INTO Korisnici VALUES ('A1', 'Ana', '')");
        db.Execute("INSERT INTO Izlezni_linii VALUES ('L1', '021', 'one')");
        dao::Database book = kvshared::OpenMainDatabase(false);
        book.Execute("DELETE FROM Telefonski_imenik");
        book.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('555', 'Ana')");
    }
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    struct Grid {
        const char *name;
        std::function<platform::DBGrid *()> open;
        const char *query; // every row, in the main database for the phone book
        long caption;
    };
    const Grid grids[] = {
        {"phone book", [&] { return phoneBook(g); },
         "SELECT * FROM Telefonski_imenik", 231},
        {"user codes", [&] { return open(g, kolvex::UserCodes())->DBGrid1; }, "SELECT * FROM Korisnici", 241},
        {"outgoing lines", [&] { return open(g, kolvex::OutgoingLines())->DBGrid1; }, "SELECT * FROM Izlezni_linii", 261},
        {"tariff zones", [&] { return open(g, kolvex::TariffZones())->DBGrid1; }, "SELECT * FROM Tarifi", 142},
    };
    struct Way {
        const char *name;
        bool newRow;
        Qt::Key key;
    };
    const Way ways[] = {
        {"new row, F5", true, Qt::Key_F5},           {"new row, Enter", true, Qt::Key_Return},
        {"new row, Tab", true, Qt::Key_Tab},         {"new row, Up", true, Qt::Key_Up},
        {"stored row, F5", false, Qt::Key_F5},       {"stored row, Enter", false, Qt::Key_Return},
        {"stored row, Tab", false, Qt::Key_Tab},     {"stored row, Down", false, Qt::Key_Down},
    };
    for (const Grid &grid : grids) {
        platform::DBGrid *d = grid.open();
        ASSERT_TRUE(d) << grid.name;
        const bool inMainDatabase = QLatin1String(grid.name) == QLatin1String("phone book");
        const auto rows = [&] {
            if (!inMainDatabase) return stored(grid.query);
            dao::Database db = kvshared::OpenMainDatabase(true);
            dao::Recordset rs = db.OpenRecordset(grid.query, dao::dbOpenSnapshot);
            QStringList out;
            for (; !rs.Eof(); rs.MoveNext()) out << rs.Fields(0).toString() + '|' + rs.Fields(1).toString();
            return out;
        };
        const QStringList before = rows();
        platform::BoundModel *m = d->boundModel();
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(grid.name) + ", " + way.name);
            platform::ScriptedResponder ui;
            ui.thenOk();
            if (way.newRow) {
                d->setCurrentIndex(m->index(m->records(), 1));
                windowkeys::Type(d, "Nobody");
            } else {
                d->setCurrentIndex(m->index(0, 0));
                // The key's cell opened, its text taken away.
                windowkeys::Click(d, Qt::Key_F2);
                windowkeys::ClickFocused(d, Qt::Key_A, Qt::ControlModifier);
                windowkeys::ClickFocused(d, Qt::Key_Backspace);
            }
            windowkeys::ClickFocused(d, way.key);
            EXPECT_EQ(ui.texts(), QStringList{msg(611) + " <" + msg(grid.caption) + ">"});
            EXPECT_EQ(rows(), before);
            EXPECT_EQ(m->records(), before.size());
            EXPECT_EQ(shown(d, 0, 0), before.value(0).section('|', 0, 0));
        }
        d->parentWidget()->close();
        QApplication::processEvents();
    }
}

// A text typed into a column of numbers (keys into the grid's window) is
// refused with a box in the chosen language that names the column and the
// value; the row keeps its stored values, and the next cell is reached.
TEST_F(RefGrids, AValueANumberColumnRefusesIsToldInTheChosenLanguage) {
    for (const char *language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        MDIForma *g = shell_fixture::ShowMainWindow(5);
        ReferenceGrid *f = open(g, kolvex::TariffZones());
        ASSERT_TRUE(f);
        platform::DBGrid *d = f->DBGrid1;
        const QStringList before = stored("SELECT * FROM Tarifi");
        // The delivered pulse price's row: its free seconds.
        d->setCurrentIndex(d->model()->index(0, 3));
        platform::ScriptedResponder ui;
        ui.thenOk();
        windowkeys::Type(d, "1x");
        windowkeys::ClickFocused(d, Qt::Key_Tab);
        EXPECT_EQ(ui.texts(), QStringList{msg(146) + " '1x' " + msg(612)});
        EXPECT_EQ(stored("SELECT * FROM Tarifi"), before);
        EXPECT_EQ(d->currentIndex(), d->model()->index(0, 4));
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
        delete g;
    }
}

// F5 pressed while a key is typed on the new-row line: the cell is written
// (with the grid's checks) and its editor closed, then the rows are read
// again, a row another program added meanwhile among them.
TEST_F(RefGrids, F5WritesTheCellBeingTypedAndReadsTheRowsAgain) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    struct Grid {
        const char *name;
        std::function<platform::DBGrid *()> open;
        const char *insertElsewhere, *typed;
        bool mainDatabase;
    };
    const Grid grids[] = {
        {"phone book", [&] { return phoneBook(g); },
         "INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('0700', 'Elsewhere')", "5550123", true},
        {"user codes", [&] { return open(g, kolvex::UserCodes())->DBGrid1; },
         "INSERT INTO Korisnici VALUES ('E1', 'Elsewhere', '')", "A7", false},
        {"outgoing lines", [&] { return open(g, kolvex::OutgoingLines())->DBGrid1; },
         "INSERT INTO Izlezni_linii VALUES ('E1', '023', 'Elsewhere')", "L7", false},
        {"tariff zones", [&] { return open(g, kolvex::TariffZones())->DBGrid1; },
         "INSERT INTO Tarifi (Broj, Opis) VALUES ('0800', 'Elsewhere')", "0900", false},
    };
    for (const Grid &grid : grids) {
        SCOPED_TRACE(grid.name);
        platform::DBGrid *d = grid.open();
        ASSERT_TRUE(d);
        platform::BoundModel *m = d->boundModel();
        const int before = m->records();
        d->setCurrentIndex(m->index(before, 0));
        windowkeys::Type(d, grid.typed);
        dao::Database other = grid.mainDatabase ? kvshared::OpenMainDatabase(false) : calls();
        other.Execute(grid.insertElsewhere);
        other.Close();
        platform::ScriptedResponder ui; // no box
        windowkeys::ClickFocused(d, Qt::Key_F5);
        EXPECT_EQ(m->records(), before + 2);
        QStringList keys;
        for (int r = 0; r < m->records(); ++r) keys << shown(d, r, 0);
        EXPECT_TRUE(keys.contains(grid.typed));
        const QList<QLineEdit *> editors = d->findChildren<QLineEdit *>();
        EXPECT_TRUE(std::none_of(editors.begin(), editors.end(), [](QLineEdit *e) { return e->isVisible(); }))
            << "an editor is left open";
        d->parentWidget()->close();
        QApplication::processEvents();
    }
}

TEST_F(RefGrids, EachGridSetsTheMainWindowsStatesAndOpensOnce) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    for (const ReferenceGridKind *kind : {&kolvex::TariffZones(), &kolvex::UserCodes(), &kolvex::OutgoingLines()}) {
        SCOPED_TRACE(kind->name);
        ReferenceGrid *f = open(g, *kind);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->objectName(), kind->name);
        EXPECT_STREQ(f->metaObject()->className(), (std::string("kolvex::") + kind->name).c_str());
        EXPECT_EQ(f->windowTitle(), msg(kind->caption));
        for (int i = 0; i < int(kind->columnCaptions.size()); ++i)
            EXPECT_EQ(f->DBGrid1->Columns(i).Caption(), msg(kind->columnCaptions[size_t(i)]));
        // The command again brings the same window forward.
        const int children = int(g->MdiArea->subWindowList().size());
        EXPECT_EQ(open(g, *kind), f);
        EXPECT_EQ(int(g->MdiArea->subWindowList().size()), children);
        for (int i = 1; i <= 4; ++i) EXPECT_FALSE(g->Panel(i)->isEnabled());
        EXPECT_EQ(g->Panel(1)->text(), msg(74));
        EXPECT_EQ(g->Panel(4)->text(), msg(470));
        for (QWidget *b : {(QWidget *)g->SlikaPrint, (QWidget *)g->SlikaNewFolder, (QWidget *)g->SlikaBrisiFolder})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(g->meniDatotekaOtvori->isEnabled());
        EXPECT_TRUE(g->meniProzori->isVisible());
        for (QAction *a : {g->meniPregledNajdi, g->meniPregledPecati, g->meniPregledTrosoci, g->meniPregledRecalculate,
                           g->meniPregledExport})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_EQ(g->meniAlatiBrisenje->isEnabled(), kolvex::Allowed("meniAlatiBrisenje"));
        // Closing gives back the open command and hides the Windows menu.
        f->Form_Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ReferenceGrid::Opened(*kind));
        EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
        EXPECT_FALSE(g->meniProzori->isVisible());
    }
}

TEST_F(RefGrids, LayoutFollowsTheWindowAndSkipsWhatCannotBeApplied) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    {
        // An empty table: only the new-row line, and no message.
        platform::ScriptedResponder ui;
        ReferenceGrid *codes = open(g, kolvex::UserCodes());
        ASSERT_TRUE(codes);
        EXPECT_EQ(codes->DBGrid1->boundModel()->records(), 0);
        EXPECT_EQ(codes->DBGrid1->boundModel()->rowCount(), 1);
        EXPECT_EQ(ui.texts(), QStringList());
    }
    ReferenceGrid *f = open(g, kolvex::TariffZones());
    ASSERT_TRUE(f);
    // The layout measures from the window's outer size: its frame's.
    QWidget *frame = f->parentWidget();
    ASSERT_TRUE(frame);
    frame->setMinimumSize(0, 0);
    // Wider than its columns need: the figures as wide as what they show,
    // what is left to the texts (prefix and name) in the proportions of
    // their shares.
    frame->resize(platform::twips(60000), platform::twips(3000));
    double W = platform::toTwips(f->DBGrid1->width());
    EXPECT_NEAR(W, 60000 - 135, 15);
    const double divisors[] = {8, 5.2, 8, 7, 7};
    std::map<int, double> shares;
    int given = 0;
    for (int i = 0; i < 5; ++i) {
        shares[i] = int(W / divisors[i]);
        given += int(W / divisors[i]);
    }
    shares[5] = W - given - 500;
    layout_shares::ExpectLeftToTheTextsInProportion(f->DBGrid1, shares,
                                                    [&](int i) { return f->DBGrid1->Columns(i).Figure().isFigure(); });
    frame->resize(platform::twips(1000), platform::twips(3000));
    W = platform::toTwips(f->DBGrid1->width());
    EXPECT_NEAR(W, 865, 15);
    int sum = 0;
    for (int i = 0; i < 5; ++i) sum += f->DBGrid1->Columns(i).Width();
    ASSERT_LT(W - sum - 500, 0);
    const int last = f->DBGrid1->Columns(5).Width();
    frame->resize(platform::twips(900), platform::twips(3000));
    EXPECT_EQ(f->DBGrid1->Columns(5).Width(), last); // a negative width is not applied
}

// A save that meets the table held by another program asks the locked-table
// question: OK writes it once the table is free, Cancel drops the change and
// the grid shows what is stored.
TEST_F(RefGrids, LockedTableAtASaveAsksAndCancelKeepsWhatIsStored) {
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Korisnici VALUES ('A1', 'Ana', '')");
    }
    // The window's connection waits a short while for the lock.
    dao::SetBusyTimeout(100);
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    ReferenceGrid *f = open(g, kolvex::UserCodes());
    ASSERT_TRUE(f);
    platform::BoundModel *m = f->DBGrid1->boundModel();
    for (const int answer : {platform::vbOK, platform::vbCancel}) {
        SCOPED_TRACE(answer);
        sqlite3 *lock = nullptr;
        sqlite3_open_v2(CallDatabase::calls.toUtf8().constData(), &lock, SQLITE_OPEN_READWRITE, nullptr);
        ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QStringList titles;
        const platform::Responder previous = platform::CurrentResponder();
        platform::SetResponder([&](const platform::Prompt &p) {
            titles << p.title;
            // The other program lets go while the user reads the question.
            sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr);
            return platform::Answer::Button(answer);
        });
        const QString name = answer == platform::vbOK ? "Anna" : "Ann";
        m->setData(m->index(0, 1), name);
        platform::SetResponder(previous);
        sqlite3_close(lock);
        EXPECT_EQ(titles, QStringList({msg(540)}));
        const QString want = "Anna"; // written at OK; Cancel leaves it
        EXPECT_EQ(stored("SELECT Ime FROM Korisnici"), QStringList({want}));
        EXPECT_EQ(shown(f, 0, 1), want);
    }
    dao::SetBusyTimeout(3000);
}

// File > Open while a grid is open: the grid goes on writing to the call
// database it was opened on.
TEST_F(RefGrids, AGridWritesToItsOwnDatabaseAfterAnotherIsChosen) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    ReferenceGrid *f = open(g, kolvex::OutgoingLines());
    ASSERT_TRUE(f);
    const QString other = pf.makeCallsDb("other.mdb");
    writeIni(other);
    ASSERT_EQ(baza(), other);
    platform::ScriptedResponder ui;
    typeRow(f, {"L9", "029", "nine"});
    EXPECT_EQ(stored("SELECT * FROM Izlezni_linii"), QStringList({"L9|029|nine"}));
    EXPECT_EQ(stored("SELECT * FROM Izlezni_linii", other), QStringList());
}

// Re-pricing loads the tariff zones at each run: a zone added in the grid
// prices the next run.
TEST_F(RefGrids, RepricingPricesWithTheZonesTheGridLeft) {
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Dialed, Traenje, Charge, Cena) VALUES "
                   "(1, '2026-03-02', '10:00:00', '101', '0771234', 60, 1, 0)");
    }
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    platform::ScriptedResponder ui;
    auto price = [&] { return stored("SELECT Cena FROM Razgovori").value(0).toDouble(); };
    kolvex::Recalculate_Ceni_na_Razgovori(QString());
    const double before = price();
    ReferenceGrid *f = open(g, kolvex::TariffZones());
    ASSERT_TRUE(f);
    // A zone of 6 seconds a pulse for numbers that begin with 077, both rates.
    typeRow(f, {"077", "Zone 077", 6, 0, 0, QVariant()});
    typeRow(f, {"077*", "Zone 077 reduced", 6, 0, 0, QVariant()});
    kolvex::Recalculate_Ceni_na_Razgovori(QString());
    EXPECT_EQ(ui.texts(), QStringList());
    kvshared::Napolni_Tarifi();
    const double want = kvshared::PricePerPulse() * 10; // 60 s at 6 s a pulse
    EXPECT_DOUBLE_EQ(price(), want);
    EXPECT_NE(before, want);
}

} // namespace
