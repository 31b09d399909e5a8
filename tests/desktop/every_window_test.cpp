// Every window of the desktop application, opened as a new user opens it on
// the screen the test runs on, in both languages, over data with the
// longest values and realistic ones: no text cut (a text cell not below its
// first twelve characters), no control over another, none out of reach.
// KOLVEX_SHOTS, set to a folder, asks for the pictures.
#include "common/every_window.h"
#include "desktop/calls/form11.h"
#include "desktop/calls/form13.h"
#include "desktop/calls/form2.h"
#include "desktop/directories/imenik.h"
#include "desktop/directories/lokali.h"
#include "desktop/directories/referencegrid.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/limits/limit_check.h"
#include "desktop/limits/limit_edit.h"
#include "desktop/mainwindow/form10.h"
#include "desktop/common/form14.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/form19.h"
#include "desktop/shell/form5.h"
#include "desktop/shell/form6.h"
#include "desktop/shell/form7.h"
#include "desktop/shell/form8.h"
#include "desktop/shell/form_opcii.h"
#include "desktop/shell/form_passcheck.h"
#include "shell_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTreeWidget>

namespace {

// Values as long as the fields hold: a 40-character department, 15-digit
// numbers and codes, the largest prices.
const QString kDepartment = "Accounting, purchasing and warehouse dept";
// Fifteen digits, used as the extension's code, the access code, the trunk's number, a dialled
// number, a limit's source and a directory entry, so every column that shows a number meets its
// widest value.
const QString kNumber = "070123456789012";
const QString kLogin = "aleksandra.p.15"; // as long as a login may be

// Before each test, fills the calls database and the main database with the long rows and the
// realistic ones; language() switches the language for each pass of the tests below.
class EveryWindow : public shell_fixture::Shell {
protected:
    void SetUp() override {
        Shell::SetUp();
        kvshared::Definiraj_Linkovi_kon_Tabeli();
        // Two program users: the administrator, whom language() makes current, and one with the
        // longest login.
        addUser("administrator", "x", 5);
        addUser(kLogin, "x", 4);
        dao::Database db = calls();
        // With no WHERE clause this gives every program user, both of those just added, the
        // 40-character department as description.
        db.Execute("UPDATE Programski_Korisnici SET Opis = " + shell_fixture::quoted(kDepartment));
        const QString q = shell_fixture::quoted(kNumber);
        // Sector 1 carries the long description; the interactive view at the end of the second
        // test selects it by the key "Sektori_1".
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, " + shell_fixture::quoted(kDepartment) +
                   ", 0), (2, 'Sales', 1)");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('12345678', " + q +
                   ", 'Front desk of the accounting department', 1), ('102', 'R2', 'Sales', 2)");
        db.Execute("INSERT INTO Korisnici (Access_code, Ime, Zabeleska) VALUES (" + q + ", 'Aleksandra Petrovska-Nikolovska', " +
                   shell_fixture::quoted(kDepartment) + ")");
        db.Execute("INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj, Opis) VALUES ('12345678', " + q +
                   ", 'Main trunk')");
        // The first call has 86399 seconds, 24 × 3600 − 1, shown as 23:59:59, the largest price
        // and the 15-digit number as both dialled number and code.
        db.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje, Traenje_String, Tip, Charge, Dialed, "
                   "Cena, Kod, Centrala) VALUES "
                   "('2026-12-14', '23:59:59', '12345678', '12345678', 86399, '23:59:59', 'Outgoing', 1, " + q +
                   ", 9876543.21, " + q + ", 'SMDR Fixed'), "
                   "('2026-12-13', '11:00:00', '102', '12345678', 60, '00:01:00', 'Outgoing', 1, '070111222', 1.5, '', "
                   "'SMDR Fixed')");
        // The first limit's current sum equals its amount; the second has Null for period and last
        // check, so both filled and empty cells are shown.
        db.Execute("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period, Tekovna_suma, "
                   "Posledna_proverka) VALUES (4, " + q + ", 9876543.21, 1, '2026-12-01 08:00:00', 9876543.21, "
                   "'12-14-2026'), (1, '12345678', 9876543.21, 7, Null, 0, Null)");
        // Realistic values beside the long ones: extensions and codes of
        // three and four digits, numbers of 9 to 15 digits, the delivered
        // types and exchanges in both languages, 20-character names.
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (3, 'Reception', 0)");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('201', '4711', 'Reception', 3), "
                   "('2045', '1001', 'Sales office', 2), ('205', '', 'Hall', 0)");
        db.Execute("INSERT INTO Korisnici (Access_code, Ime, Zabeleska) VALUES ('4711', 'Ana Petrova', ''), "
                   "('1001', 'Goran Ilievski', '')");
        db.Execute("INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj, Opis) VALUES ('01', '023117788', "
                   "'City line'), ('02', '0038923117788', 'Mobile line')");
        db.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje, Traenje_String, Traenje_na_Zvonenje, "
                   "Tip, Charge, Dialed, Cena, Kod, Centrala) VALUES "
                   "('2026-12-12', '09:15:42', '201', '01', 207, '00:03:27', 5, 'Outgoing', 1, '071234567', 18, '4711', "
                   "'SMDR Fixed'), "
                   "('2026-12-12', '09:21:05', '205', '01', 48, '00:00:48', 14, 'Дојдовен', 0, '023117788', 0, '', "
                   "'SMDR Fixed'), "
                   "('2026-12-13', '10:02:37', '2045', '02', 415, '00:06:55', 12, 'Излезен', 1, '0038111234567', 87.5, "
                   "'1001', 'SMDR Tab'), "
                   "('2026-12-13', '10:05:10', '2045', '02', 62, '00:01:02', 25, 'Incoming', 0, '389212345678901', 0, "
                   "'1001', 'SMDR Tab')");
        db.Execute("INSERT INTO Limit (Tip_na_izvor, Izvor, Iznos, Tip_na_period, Period, Tekovna_suma, "
                   "Posledna_proverka) VALUES (1, '201', 5000, 3, Null, 18, Null), (3, '4711', 2000, 1, Null, 18, Null)");
        // The period table is emptied so the single period inserted next, whose span covers every
        // call inserted above, is the only one.
        db.Execute("DELETE FROM Periodi_na_snimanje");
        db.Execute("INSERT INTO Periodi_na_snimanje VALUES ('2026-12-01', '08:00:00', '2026-12-14', '23:59:59')");
        db.Close();
        // The directory lives in the main database, not the calls database; each of its three
        // numbers equals a Dialed value of a call above, so the call lists can show names beside
        // them.
        dao::Database main = kvshared::OpenMainDatabase(false);
        main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES (" + q + ", 'Aleksandra Petrovska-Nikolovska'), "
                     "('071234567', 'Makpetrol Skopje DOO'), ('0038111234567', 'Zlatko Trajkovski AD')");
        main.Close();
    }

    // Stores the language under "language" in the INI file in scrambled form, reloads the
    // language, then resets the application state and makes the administrator current again, so it
    // must run before any window of a pass is made.
    static void language(const QString &name) {
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(name), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        kolvex::state().reset();
        kolvex::state().Tekoven_Korisnik = "administrator";
    }
};

// A dialog as its command makes it: over the main window, loaded, shown.
template <class Dialog, class... Args> std::unique_ptr<Dialog> dialog(Args &&...args) {
    auto d = std::make_unique<Dialog>(std::forward<Args>(args)...);
    d->Form_Load();
    d->show();
    return d;
}

TEST_F(EveryWindow, DialogsOfTheShell) {
    EVERY_WINDOW_NEEDS_SCREEN();
    // The Looker's count, looked, is checked at the end of the test to be above zero, so a run
    // that looked at no window fails.
    every_window::Looker look("kolvex", "KOLVEX_SHOTS");
    for (const QString lang : every_window::kLanguages) {
        language(lang);
        look.setLanguage(lang);
        {
            auto login = dialog<kolvex::Form10>();
            // Both text fields get the longest login so the cut-text check applies to them.
            login->Text16->setText(kLogin);
            login->Text1->setText(kLogin);
            look.look(login.get(), "Form10");
        }
        {
            // ShowWindow hands back a raw pointer; its timer is stopped so the window stays as it
            // is during the look, and the test deletes it itself.
            kolvex::Form4 *splash = kolvex::Form4::ShowWindow();
            splash->Timer1->stop();
            look.look(splash, "Form4");
            delete splash;
        }
        // Every later dialog of the pass is given this main window as parent, and it is deleted at
        // the end of the pass, after each of them is gone.
        kolvex::MDIForma *g = shell_fixture::ShowMainWindow(5);
        look.look(dialog<kolvex::Form7>(g).get(), "Form7");
        {
            auto users = dialog<kolvex::Form19>(g);
            users->Form_Activate();
            look.look(users.get(), "Form19");
            for (const char *tag : {"Add", "Edit"}) {
                // Made on the stack, so the Add window is destroyed before the Edit one is made.
                kolvex::Program_User_Edit edit(users.get(), tag);
                edit.Form_Load();
                edit.Form_Activate();
                edit.show();
                look.look(&edit, "Program_User_Edit");
            }
        }
        {
            auto own = dialog<kolvex::Form5>(g);
            own->Text16->setText(kLogin);
            look.look(own.get(), "Form5");
        }
        look.look(dialog<kolvex::Form_PassCheck>(g).get(), "Form_PassCheck");
        look.look(dialog<kolvex::Form_Opcii>(g).get(), "Form_Opcii");
        {
            auto confirm = dialog<kolvex::Form18>(g);
            // The widest text the label can get: a timestamp, the eight-digit extension and the
            // 15-digit number.
            confirm->Label3->setText("14.12.2026 23:59:59 12345678 " + kNumber);
            look.look(confirm.get(), "Form18");
        }
        {
            auto progress = dialog<kolvex::Form14>(g);
            progress->SetMaximum(10);
            progress->SetStep(4);
            look.look(progress.get(), "Form14");
        }
        look.look(dialog<kolvex::Form8>(g).get(), "Form8");
        look.look(dialog<kolvex::Form9>(g).get(), "Form9");
        // Deleted only after every dialog of this pass, each owned by a scope or a temporary
        // above, is destroyed.
        delete g;
    }
    EXPECT_GT(look.looked, 0);
}

TEST_F(EveryWindow, MainWindowAndItsChildren) {
    EVERY_WINDOW_NEEDS_SCREEN();
    every_window::Looker look("kolvex", "KOLVEX_SHOTS");
    for (const QString lang : every_window::kLanguages) {
        language(lang);
        look.setLanguage(lang);
        // The first activation's search form, then the main window as it
        // starts on this screen.
        kolvex::MDIForma *g = shell_fixture::ShowMainWindow(5, [&](kolvex::Form3 *f) {
            look.look(f, "Form3");
            // Every group ticked, the lists at their longest entries.
            for (QCheckBox *c : f->findChildren<QCheckBox *>()) c->setChecked(true);
            for (QComboBox *c : f->findChildren<QComboBox *>()) {
                int longest = -1;
                for (int i = 0; i < c->count(); ++i)
                    if (longest < 0 || c->itemText(i).size() > c->itemText(longest).size()) longest = i;
                c->setCurrentIndex(longest);
            }
            f->Text4->setText("9876543.21");
            f->Text5->setText("9876543.21");
            look.look(f, "Form3-all");
            f->Command2_Click();
        });
        look.look(g, "MDIForma");
        // A call list of every call, as the search form's search opens it.
        {
            // While this object lives, each search form opened gets a start date before every
            // inserted call and then Command1_Click, so the list holds every call.
            shell_fixture::SearchForms search([](kolvex::Form3 *f) {
                f->Data_Start1->setDate(QDate(2026, 1, 1));
                f->Command1_Click();
            });
            g->meniPregledRazgovori_Click();
            // Pending events are run so the new list is placed and laid out before the look.
            QApplication::processEvents();
        }
        look.look(g, "Form2");
        // More lists, each placed after the one before.
        {
            shell_fixture::SearchForms search([](kolvex::Form3 *f) { f->Command1_Click(); });
            // Five more lists on top of the first give the six that "Form2-six" shows.
            for (int i = 0; i < 5; ++i) g->meniPregledRazgovori_Click();
            QApplication::processEvents();
        }
        look.look(g, "Form2-six");
        {
            kolvex::Form11 meter(g, g);
            meter.Form_Load();
            meter.show();
            look.look(&meter, "Form11");
        }
        {
            auto limits = dialog<kolvex::Limit_Edit>(g);
            platform::CentreOver(limits.get(), g);
            look.look(limits.get(), "Limit_Edit");
        }
        look.look(kolvex::Form13::ShowWindow(g), "Form13");
        delete kolvex::Form13::ShowWindow(g);
        // Every subwindow is closed first so that each command below is seen alone and the
        // emptiness check tests only what that command opened.
        g->MdiArea->closeAllSubWindows();
        const std::pair<void (kolvex::MDIForma::*)(), const char *> children[] = {
            {&kolvex::MDIForma::meniPregledRazgovoriInteraktivno_Click, "Interaktiven_Pregled"},
            {&kolvex::MDIForma::meniPregledPeriodi_Click, "Form6"},
            {&kolvex::MDIForma::meniAlatiLokali_Click, "Lokali"},
            {&kolvex::MDIForma::meniAlatiLimitProverka_Click, "Limit_Check"},
            {&kolvex::MDIForma::meniAlatiTarifa_Click, "Form12"},
            {&kolvex::MDIForma::meniAlatiKorisnickiKodovi_Click, "Form16"},
            {&kolvex::MDIForma::meniAlatiIzlezniLinii_Click, "Form17"},
            {&kolvex::MDIForma::meniAlatiTelefonskiBroevi_Click, "Imenik"},
        };
        for (const auto &[command, name] : children) {
            (g->*command)();
            QApplication::processEvents();
            // The name is streamed into the failure message, so a command that opened no subwindow
            // is reported by name.
            EXPECT_FALSE(g->MdiArea->subWindowList().isEmpty()) << name;
            look.look(g, name);
            g->MdiArea->closeAllSubWindows();
            // Posted deferred deletions are run so the windows just closed are destroyed before
            // the next command opens its own.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The interactive view showing the calls of the long department.
        g->meniPregledRazgovoriInteraktivno_Click();
        QApplication::processEvents();
        // Opened() gives null when no interactive view is open, and then the selection and its
        // look are skipped.
        if (kolvex::Interaktiven_Pregled *v = kolvex::Interaktiven_Pregled::Opened()) {
            v->Drvo1->expandAll();
            // After expandAll the iterator visits every item of the tree; the one keyed
            // "Sektori_1" is made current and its click handler is called, as a user's click on it
            // would.
            for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
                if (kolvex::Nodes::KeyOf(*it) == "Sektori_1") {
                    v->Drvo1->setCurrentItem(*it);
                    v->Drvo1_NodeClick(*it);
                }
            look.look(g, "Interaktiven_Pregled-calls");
            // The view is unloaded before the main window that holds it is deleted.
            v->Form_Unload();
        }
        delete g;
    }
    // Fails the test if neither language pass looked at any window.
    EXPECT_GT(look.looked, 0);
}

} // namespace
