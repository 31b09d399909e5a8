// Pictures of the shell's windows in both languages, for a person to look
// at: written only when KOLVEX_SHOTS names a folder.
#include "desktop/calls/form11.h"
#include "desktop/directories/referencegrid.h"
#include "desktop/directories/imenik.h"
#include "desktop/mainwindow/form10.h"
#include "desktop/common/form14.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/form19.h"
#include "desktop/shell/form5.h"
#include "desktop/directories/lokali.h"
#include "desktop/limits/limit_check.h"
#include "desktop/limits/limit_edit.h"
#include "desktop/shell/form6.h"
#include "desktop/shell/form7.h"
#include "desktop/shell/form8.h"
#include "desktop/shell/form_opcii.h"
#include "desktop/shell/form_passcheck.h"
#include "calllist_fixture.h"
#include "desktop/calls/form13.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "platform/clock.h"
#include "platform/print.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The folder the pictures go to ("" when none is asked for), made.
QString shotsFolder() {
    // Reads the folder from the environment. An unset or empty variable gives an empty string, and
    // each test below takes that as the sign to skip.
    const QString dir = qEnvironmentVariable("KOLVEX_SHOTS");
    // mkpath also makes any missing parent folders and succeeds when the folder already exists, so
    // a run can name a fresh nested path and still get its pictures.
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// These are the two values written as the language setting. They are also the suffix of every
// picture's file name, so each window gives one file per language.
const char *const kLanguages[] = {"Makedonski", "English"};

// Stores the encoded language under the "language" key of the settings file the shared state
// names, with the key scrambled. Callers assert on the result before building any window, because
// every later picture depends on it.
bool configureLanguage(const QString &language) {
    return kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                           kvshared::KeyForm::Scrambled);
}

class Screenshots : public shell_fixture::Shell {};

TEST_F(Screenshots, EveryShellWindowInBothLanguages) {
    const QString dir = shotsFolder();
    // GTEST_SKIP returns from the test body, so when the folder is empty nothing below runs and no
    // file is written.
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    for (const QString language : kLanguages) {
        ASSERT_TRUE(configureLanguage(language));
        // The state is reset after the language is written, which drops what the previous pass
        // set, such as the user level and the current user.
        kolvex::state().reset();
        // Builds names such as "<dir>/Form10-English.png". The streamed name identifies the
        // failing window when a save fails.
        auto save = [&](QWidget *w, const QString &name) {
            EXPECT_TRUE(w->grab().save(dir + '/' + name + '-' + language + ".png")) << name.toStdString();
        };
        {
            // The login form lives only in this block, so it is destroyed before the splash and
            // the main window are shown.
            kolvex::Form10 login;
            login.Form_Load();
            login.Text16->setText("operator");
            login.Text1->setText("secret");
            save(&login, "Form10");
        }
        kolvex::Form4 *splash = kolvex::Form4::ShowWindow();
        // The splash's timer is stopped so it cannot fire between showing the splash and taking
        // its picture.
        splash->Timer1->stop();
        save(splash, "Form4");
        // The level is set before the main window is built, so the menus it shows are those of
        // level 5.
        kolvex::state().Nivo_na_Korisnik = 5;
        // The immediately called lambda limits the SearchForms object's life to the main window's
        // creation, the moment its first activation brings up the search form.
        kolvex::MDIForma *g = [] {
            shell_fixture::SearchForms cancel; // the first activation's search form
            return kolvex::MDIForma::ShowWindow();
        }();
        g->resize(900, 600);
        g->SlikaPrint->setEnabled(true);
        g->Slika_MouseMove(g->slikaOpen, 0, 0, 30, 30);
        // Pending events are handled so that the resize and the forced hover reach the window
        // before it is grabbed.
        QApplication::processEvents();
        save(g, "MDIForma");
        // The main window with each menu open beside it.
        for (QAction *title : {g->meniDatoteka, g->meniPregled, g->meniPomos}) {
            QMenu *menu = title->menu<QMenu *>();
            menu->popup(g->mapToGlobal(QPoint(10, 30)));
            QApplication::processEvents();
            // A popup menu is a top-level window of its own and does not appear in the main
            // window's grab. Both are therefore grabbed while the menu is up and joined on one
            // canvas.
            const QPixmap base = g->grab(), open = menu->grab();
            // The canvas has the window's width and is tall enough for the menu drawn lower down.
            // For example, a 600-high window and a 700-high menu give a 730-high canvas, with the
            // dark grey fill showing below the window.
            QPixmap both(base.width(), std::max(base.height(), open.height() + 30));
            both.fill(Qt::darkGray);
            QPainter p(&both);
            p.drawPixmap(0, 0, base);
            const QRect bar = g->menuBar()->actionGeometry(title);
            // The menu is placed 200 pixels right of its title, just under the menu bar, so it
            // stands beside the window's content and leaves the title visible.
            p.drawPixmap(bar.left() + 200, g->menuBar()->geometry().bottom() + 1, open);
            p.end();
            // The menu is hidden before the next title is opened, so two popups are never up at
            // once.
            menu->hide();
            // The title's object name tells the three menu pictures apart.
            EXPECT_TRUE(both.save(dir + "/MDIForma-" + title->objectName() + '-' + language + ".png"));
        }
        kolvex::Form7 about;
        about.Form_Load();
        save(&about, "Form7");
        // The administration windows.
        addUser("administrator", "x", 5);
        // The administrator added just above becomes the current user before the user windows
        // load.
        kolvex::state().Tekoven_Korisnik = "administrator";
        {
            kolvex::Form19 users;
            users.Form_Load();
            save(&users, "Form19");
            // The edit window takes the user list as parent. Form_Activate follows Form_Load,
            // matching the order in which the window is shown.
            kolvex::Program_User_Edit edit(&users, "Edit");
            edit.Form_Load();
            edit.Form_Activate();
            save(&edit, "Program_User_Edit");
        }
        {
            kolvex::Form5 own;
            own.Form_Load();
            save(&own, "Form5");
            kolvex::Form_PassCheck check;
            check.Form_Load();
            save(&check, "Form_PassCheck");
            kolvex::Form_Opcii options;
            options.Form_Load();
            save(&options, "Form_Opcii-1");
            // Index 1 is the options dialog's second page, saved as "-2".
            options.TabStrip1->setCurrentIndex(1);
            save(&options, "Form_Opcii-2");
            kolvex::Form18 confirm;
            confirm.Form_Load();
            confirm.Label3->setText("01.01.2026 10:00:00 101 070123456");
            save(&confirm, "Form18");
            kolvex::Form14 progress;
            progress.Form_Load();
            // The progress window gets a maximum and a step before the grab, so its picture shows
            // values set by the test.
            progress.SetMaximum(10);
            progress.SetStep(4);
            save(&progress, "Form14");
            kolvex::Form8 gate;
            gate.Form_Load();
            save(&gate, "Form8");
            kolvex::Form9 grid;
            grid.Form_Load();
            save(&grid, "Form9");
        }
        {
            dao::Database db = calls();
            // The recording periods are cleared first, so exactly one period shows whatever
            // earlier runs left in the table.
            db.Execute("DELETE FROM Periodi_na_snimanje");
            db.Execute("INSERT INTO Periodi_na_snimanje VALUES ('2026-01-01', '08:00:00', '2026-01-01', '17:00:00')");
            kolvex::Form6 periods;
            periods.Form_Load();
            periods.resize(520, 200);
            save(&periods, "Form6");
            // This removes every program user, including the administrator added above. Without
            // it, the next language pass would call addUser again on a table that still holds the
            // administrator.
            db.Execute("DELETE FROM Programski_Korisnici");
        }
        // The search form, fresh and with every group ticked.
        {
            dao::Database db = calls();
            // One department, one extension and one user give the search form's lists an entry to
            // show. The three tables are emptied again at the end of the block, before the next
            // pass.
            db.Execute("INSERT INTO Sektori (Opis, Sopstvenik) VALUES ('Sales', 0)");
            db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('201', '12', 'a', 1)");
            db.Execute("INSERT INTO Korisnici (Access_code, Ime, Zabeleska) VALUES ('1111', 'Ana Petrova', 'Sales')");
            kolvex::state().Prvo_Otvoranje = true;
            kolvex::Form3 search(g);
            search.Form_Load();
            search.show();
            save(&search, "Form3");
            for (QCheckBox *c : {search.Check1, search.Check2, search.Check3, search.Check10, search.Check11,
                                 search.Check12, search.Check13})
                c->setChecked(true);
            // Index 0 selects the first entry of the list filled from the rows just inserted.
            search.DBCombo2->setCurrentIndex(0);
            search.Text2->setText("070");
            search.Check4->setChecked(true);
            search.Text4->setText("10");
            search.TextVremeH1->setText("08");
            search.TextVremeH2->setText("17");
            search.TextTraenjeM1->setText("02");
            // Focus is put on a time box so the grab shows the focus where a user would be typing.
            search.TextVremeM1->setFocus();
            QApplication::processEvents();
            save(&search, "Form3-all");
            db.Execute("DELETE FROM Lokali");
            db.Execute("DELETE FROM Sektori");
            db.Execute("DELETE FROM Korisnici");
        }
        // Each pass builds its own main window, so this one is deleted before the language
        // changes.
        delete g;
    }
}

// A window drawn over the main window where it stands on the screen.
QPixmap overMainWindow(QWidget *main, QWidget *w) {
    // Draws w's picture at its offset from the main window's frame corner. For example, a dialog
    // framed at (300,200) over a window framed at (100,50) lands at (200,150). Any part of w
    // outside the main window's picture is cut off.
    QPixmap pic = main->grab();
    QPainter p(&pic);
    p.drawPixmap(w->frameGeometry().topLeft() - main->frameGeometry().topLeft(), w->grab());
    return pic;
}

// The windows as they open over the main window: the first search form, the
// recording periods at their design size, the tariff zones' grid, the
// options dialog.
TEST_F(Screenshots, WindowsOverTheMainWindowInBothLanguages) {
    const QString dir = shotsFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    {
        // The rows are written in a block so that this connection is closed before any window
        // opens the database.
        dao::Database db = calls();
        db.Execute("DELETE FROM Periodi_na_snimanje");
        db.Execute("INSERT INTO Periodi_na_snimanje VALUES ('2026-01-01', '08:00:00', '2026-01-01', '17:00:00'), "
                   "('2026-01-02', '07:59:00', '2026-01-02', '18:30:00')");
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Sales and marketing department', 0), "
                   "(2, 'Warehouse', 1), (3, Null, 0)");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('101', 'Reception', 'Front desk', 1), "
                   "('102', 'R2', 'Sales office', 1), ('201', 'W1', 'Loading bay', 2), ('300', '300', Null, 0)");
    }
    // The user is added once, outside the loop, because nothing in this test deletes it between
    // passes.
    addUser("administrator", "x", 5);
    for (const QString language : kLanguages) {
        ASSERT_TRUE(configureLanguage(language));
        kvshared::Definiraj_Jazik();
        kolvex::state().reset();
        kolvex::state().Tekoven_Korisnik = "administrator";
        auto save = [&](const QPixmap &pic, const QString &name) {
            EXPECT_TRUE(pic.save(dir + "/over-" + name + '-' + language + ".png")) << name.toStdString();
        };
        // The callback receives the search form the main window opens at start. It takes the
        // picture while that form stands over state().Main, then presses the form's Command2.
        kolvex::MDIForma *g = shell_fixture::ShowMainWindow(5, [&](kolvex::Form3 *f) {
            save(overMainWindow(kolvex::state().Main, f), "Form3");
            f->Command2_Click();
        });
        g->meniPregledPeriodi_Click();
        QApplication::processEvents();
        save(g->grab(), "Form6");
        // Closing the children between commands makes each picture show only one of them.
        g->MdiArea->closeAllSubWindows();
        // The tariff zones as delivered, in their reference grid.
        g->meniAlatiTarifa_Click();
        QApplication::processEvents();
        save(g->grab(), "Form12");
        g->meniAlatiLokali_Click();
        QApplication::processEvents();
        // Opened gives null when no list of extensions is open, and then that picture is not
        // taken.
        if (kolvex::Lokali *l = kolvex::Lokali::Opened()) {
            // Expanding the whole tree puts the departments' extensions in the picture.
            l->Drvo1->expandAll();
            QApplication::processEvents();
            save(g->grab(), "Lokali");
        }
        g->MdiArea->closeAllSubWindows();
        {
            kolvex::Form_Opcii options(g);
            options.Form_Load();
            options.show();
            QApplication::processEvents();
            save(overMainWindow(g, &options), "Form_Opcii-1");
            options.TabStrip1->setCurrentIndex(1);
            QApplication::processEvents();
            save(overMainWindow(g, &options), "Form_Opcii-2");
        }
        delete g;
    }
}

// The fixture's call list is reused, and its main window g is replaced for each language.
class CallListScreenshots : public calllist_fixture::CallList {
protected:
    // A new main window at level 5 in the language.
    void mainWindowIn(const QString &language) {
        ASSERT_TRUE(configureLanguage(language));
        kvshared::Definiraj_Jazik();
        // Deleting first means the window built for the previous language never stays behind the
        // new one. Deleting a null g does nothing.
        delete g;
        g = shell_fixture::ShowMainWindow(5);
    }
};

TEST_F(CallListScreenshots, CallListInBothLanguages) {
    const QString dir = shotsFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    for (const QString language : kLanguages) {
        mainWindowIn(language);
        // The main window's design size is turned from twips into pixels, so the picture has the
        // size the layout was drawn for.
        g->resize(platform::twips(kolvex::MDIForma::kWidth), platform::twips(kolvex::MDIForma::kHeight));
        // A QPointer becomes null if the list window is destroyed, which the next assertion
        // catches instead of a dangling pointer.
        QPointer<kolvex::Form2> f = all();
        ASSERT_TRUE(f);
        // The list's frame is stretched over the whole MDI viewport, so the grid fills the
        // picture.
        f->Frame()->setGeometry(0, 0, g->MdiArea->viewport()->width(), g->MdiArea->viewport()->height());
        // Row 1, column 5 becomes the current cell, so the grab shows a selected cell that is not
        // the first.
        f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(1, 5));
        QApplication::processEvents();
        EXPECT_TRUE(g->grab().save(dir + "/Form2-" + language + ".png"));
        // The find window beside the list, its boxes filled in.
        kolvex::Form13 *find = kolvex::Form13::ShowWindow(g);
        find->Text1->setText("2.3.2026");
        find->Text4->setText("0038");
        QApplication::processEvents();
        EXPECT_TRUE(find->grab().save(dir + "/Form13-" + language + ".png"));
        // The find window is deleted before the meter-pulse window opens, so it cannot appear in
        // that picture.
        delete find;
        {
            // The meter-pulse window over this list.
            kolvex::Form11 meter(g);
            meter.Form_Load();
            meter.show();
            QApplication::processEvents();
            EXPECT_TRUE(meter.grab().save(dir + "/Form11-" + language + ".png"));
        }
        // Level 2: no Tools menu.
        delete g;
        // A fresh window at level 2 shows the menu bar a lower level gets, beside the same list.
        g = shell_fixture::ShowMainWindow(2);
        g->resize(1000, 520);
        ASSERT_TRUE(all());
        QApplication::processEvents();
        EXPECT_TRUE(g->grab().save(dir + "/Form2-level2-" + language + ".png"));
    }
}

// The interactive view with a department node selected: tree, filter
// pages, grid and the statistics in the main window's panels.
TEST_F(CallListScreenshots, InteractiveViewInBothLanguages) {
    const QString dir = shotsFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Sales and marketing department', 0), "
                   "(2, 'Warehouse', 1)");
        db.Execute("INSERT INTO Korisnici (Access_code, Ime) VALUES ('11', 'Ana Petrova')");
        db.Execute("INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj) VALUES ('L1', '3001')");
        // Calls 2 and 4 get the access code of the user just added.
        db.Execute("UPDATE Razgovori SET Kod = '11' WHERE Indeks IN (2, 4)");
    }
    for (const QString language : kLanguages) {
        mainWindowIn(language);
        g->resize(platform::twips(kolvex::MDIForma::kWidth), platform::twips(kolvex::MDIForma::kHeight));
        g->meniPregledRazgovoriInteraktivno_Click();
        kolvex::Interaktiven_Pregled *v = kolvex::Interaktiven_Pregled::Opened();
        ASSERT_TRUE(v);
        v->Drvo1->expandAll();
        // The iterator visits every item whether or not it is expanded. The item keyed
        // "Sektori_1", the department inserted with Sifra 1, is made current and clicked so the
        // grid and statistics follow it.
        for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
            if (kolvex::Nodes::KeyOf(*it) == "Sektori_1") {
                v->Drvo1->setCurrentItem(*it);
                v->Drvo1_NodeClick(*it);
            }
        QApplication::processEvents();
        EXPECT_TRUE(g->grab().save(dir + "/Interaktiven_Pregled-" + language + ".png"));
        // Index 2 is the third filter page, saved as "page3".
        v->TabStrip1->setCurrentIndex(2);
        v->Check30->click();
        QApplication::processEvents();
        EXPECT_TRUE(g->grab().save(dir + "/Interaktiven_Pregled-page3-" + language + ".png"));
        // The view is unloaded before the next pass replaces the main window it lives in.
        v->Form_Unload();
    }
}

// The printout of a call list: a PDF file of the list in each language and
// its first page as a picture (pdftoppm).
TEST_F(CallListScreenshots, CallListPrintoutInBothLanguages) {
    const QString dir = shotsFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    for (const QString language : kLanguages) {
        mainWindowIn(language);
        QPointer<kolvex::Form2> f = search([](kolvex::SearchState &s) { s.days = true; });
        ASSERT_TRUE(f);
        const QString pdf = dir + "/Pecati-" + language + ".pdf";
        platform::ScriptedResponder ui;
        // The scripted print dialog names the PDF as the printer, so Pecati writes the file that
        // the next assertion looks for.
        platform::Answer dialog;
        dialog.printer = pdf;
        ui.then(dialog);
        f->Pecati();
        ASSERT_TRUE(QFile::exists(pdf));
        QProcess render;
        // pdftoppm renders only page 1 at 60 dpi. With -singlefile the output is the prefix plus
        // ".png", without a page number, which is the name checked below.
        render.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf,
                                  dir + "/Pecati-" + language});
        // waitForFinished also returns false when pdftoppm cannot be started, and then the picture
        // check fails too.
        EXPECT_TRUE(render.waitForFinished(30000));
        EXPECT_TRUE(QFile::exists(dir + "/Pecati-" + language + ".png"));
    }
}

// The phone book in the main window, with a few numbers, in each language.
TEST_F(Screenshots, PhoneBookInBothLanguages) {
    const QString dir = shotsFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    {
        // The phone book lives in the main database, not the call database the other tests fill.
        // Deleting first leaves exactly these three numbers.
        dao::Database db = kvshared::OpenMainDatabase(false);
        db.Execute("DELETE FROM Telefonski_imenik");
        db.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('023123456', 'Ana Petrova')");
        db.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('070111222', 'Marko Trajkovski')");
        db.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('389212', 'Zoran')");
    }
    for (const QString language : kLanguages) {
        ASSERT_TRUE(configureLanguage(language));
        // The current language and the font are set directly as well as written, so this pass
        // draws in the language just configured.
        kvshared::state().Tekoven_Jazik = language;
        kvshared::Definiraj_Font();
        kolvex::MDIForma *g = shell_fixture::ShowMainWindow(5);
        g->meniAlatiTelefonskiBroevi_Click();
        QApplication::processEvents();
        kolvex::Imenik *f = kolvex::Imenik::Opened();
        ASSERT_TRUE(f);
        QApplication::processEvents();
        EXPECT_TRUE(g->grab().save(dir + "/Imenik-" + language + ".png"));
        EXPECT_TRUE(f->grab().save(dir + "/Imenik-window-" + language + ".png"));
        delete g;
    }
}

// The limit editor with a few limits, in browse and while a new limit is
// typed, in each language.
TEST_F(Screenshots, LimitEditorInBothLanguages) {
    const QString dir = shotsFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    {
        dao::Database db = calls();
        // Four limits, one for each source type, give the editor's grid rows of different kinds.
        db.Execute("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period) VALUES "
                   "(1, '201', 2500.26, 1, '2004-03-05 08:05:00'), (2, '3', 12000, 4, NULL), "
                   "(3, '1234', 150.5, 3, NULL), (4, '070111222', 900, 7, NULL)");
    }
    for (const QString language : kLanguages) {
        ASSERT_TRUE(configureLanguage(language));
        kvshared::state().Tekoven_Jazik = language;
        kvshared::Definiraj_Font();
        kolvex::Limit_Edit f;
        f.Form_Load();
        f.show();
        QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(dir + "/Limit_Edit-" + language + ".png"));
        // Command1 starts the new limit, and the two boxes filled next show it being typed.
        f.Command1_Click();
        f.Text4->setText("205");
        f.Text5->setText("1000");
        QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(dir + "/Limit_Edit-new-" + language + ".png"));
        // OK ends the entry before the editor is destroyed at the end of the pass.
        f.OKButton_Click();
    }
}

// The limit status in the main window, with limits over, at and under their
// amounts and one that could not be checked, in each language.
TEST_F(Screenshots, LimitStatusInBothLanguages) {
    const QString dir = shotsFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    // The clock is fixed so the checks against each limit's period give the same picture on every
    // run.
    platform::SetClock(QDateTime(QDate(2026, 5, 20), QTime(16, 42, 7)));
    {
        dao::Database db = calls();
        // This generates 400 calls, for i from 0 to 399. Dates cycle over 140 days from 1 January,
        // so i = 139 falls on 20 May, the fixed clock's day. Times run from 08:00:00 up to
        // 17:59:59; for example, i = 1 gives 28897 seconds, which is 08:01:37. Sources are 101 to
        // 104, every third call has code A7, and prices run from 0.25 to 12.25.
        db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
                   "INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Kod, Dialed, Cena, Charge) "
                   "SELECT date('2026-01-01', '+' || (i % 140) || ' days'), time(28800 + i * 97 % 36000, 'unixepoch'), "
                   "101 + i % 4, 701 + i % 2, CASE WHEN i % 3 = 0 THEN 'A7' ELSE '' END, '07' || (1000000 + i * 7919 % 9000000), "
                   "(i % 9) * 1.5 + 0.25, 1 FROM n");
        // The limits cover the sources, destinations, code and dialled number the generated calls
        // use. The limit on extension 104 has period type 9.
        db.Execute("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period) VALUES "
                   "(1, '101', 70, 4, Null), (1, '102', 5000, 7, Null), (2, '701', 2.5, 2, Null), "
                   "(2, '702', 300, 5, Null), (3, 'A7', 200, 1, '2026-03-01 08:00:00'), (4, '071000000', 10, 3, Null), "
                   "(1, '104', 100, 9, Null)");
    }
    for (const QString language : kLanguages) {
        ASSERT_TRUE(configureLanguage(language));
        kvshared::state().Tekoven_Jazik = language;
        kvshared::Definiraj_Font();
        kolvex::MDIForma *g = shell_fixture::ShowMainWindow(5);
        g->resize(1100, 520);
        g->meniAlatiLimitProverka_Click();
        QApplication::processEvents();
        kolvex::Limit_Check *f = kolvex::Limit_Check::Opened();
        ASSERT_TRUE(f);
        QApplication::processEvents();
        // Both the whole main window and the check window alone are saved, so the status can be
        // seen in place and at full size.
        EXPECT_TRUE(g->grab().save(dir + "/Limit_Check-" + language + ".png"));
        EXPECT_TRUE(f->grab().save(dir + "/Limit_Check-window-" + language + ".png"));
        delete g;
    }
}

} // namespace
