// Another program (a second desk) adds, changes and deletes rows under each
// editing window: a write of a row it changed or deleted since the window
// read it is refused with a message and the window shows what is stored; a
// row nobody else touched is written while its neighbours change.
#include "desktop/directories/imenik.h"
#include "desktop/directories/lokali.h"
#include "desktop/directories/referencegrid.h"
#include "desktop/shell/form19.h"
#include "shell_fixture.h"

#include <QMdiSubWindow>
#include <gtest/gtest.h>

using kolvex::MDIForma;
using kolvex::ReferenceGrid;

namespace {

const QString kDeleted = dao::Error(dao::errRecordDeleted, "Record is deleted.").Description;
const QString kChanged = dao::DataChangedError().Description;

// A grid's table: the key column (the grid's column 0) and the column
// edited (its column 1).
struct Table {
    QString name, key, text;
    bool hasKey; // false: rows are told apart by their row ids and values alone
};

class ConcurrentEdits : public shell_fixture::Shell {
protected:
    MDIForma *g = nullptr;
    void SetUp() override {
        Shell::SetUp();
        g = shell_fixture::ShowMainWindow(5);
    }
    void TearDown() override {
        if (g) g->MdiArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Shell::TearDown();
    }
    static QString shown(platform::BoundModel *m, int row, int col) { return m->data(m->index(row, col)).toString(); }
    // The stored rows as "key|text", in key order.
    static QStringList stored(dao::Database db, const Table &t) {
        QStringList out;
        auto rs = db.OpenRecordset("SELECT [" + t.key + "], [" + t.text + "] FROM [" + t.name + "] ORDER BY [" + t.key + "]",
                                   dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Fields(0).toString() + '|' + rs.Fields(1).toString();
        return out;
    }

    // Rows A1 Ana, B2 Boris, C3 Vera are shown in the grid of model m; the
    // other program (db) renames Ana, deletes Vera and adds Dragan, who takes
    // Vera's row id. report(n) is the window's message of a refusal n.
    void editUnderAnotherProgram(platform::BoundModel *m, dao::Database db, const Table &t,
                                 const std::function<QString(long)> &report) {
        ASSERT_EQ(m->records(), 3);
        ASSERT_EQ(shown(m, 2, 1), "Vera");
        const auto rowidOf = [&](const QString &key) {
            auto rs = db.OpenRecordset("SELECT rowid FROM [" + t.name + "] WHERE [" + t.key + "] = ?", {key}, dao::dbOpenSnapshot);
            return rs.Eof() ? -1 : rs.Fields(0).Value().toLongLong();
        };
        const qint64 vera = rowidOf("C3");
        db.Execute("UPDATE [" + t.name + "] SET [" + t.text + "] = 'Anna' WHERE [" + t.key + "] = 'A1'");
        db.Execute("DELETE FROM [" + t.name + "] WHERE [" + t.key + "] = 'C3'");
        db.Execute("INSERT INTO [" + t.name + "] ([" + t.key + "], [" + t.text + "]) VALUES ('D4', 'Dragan')");
        ASSERT_EQ(rowidOf("D4"), vera);

        platform::ScriptedResponder ui;
        ui.thenOk(3);
        // Boris, whom nobody else touched, is written.
        EXPECT_TRUE(m->setData(m->index(1, 1), "Borislav"));
        // Ana was renamed: refused, and the row shows the new name.
        EXPECT_FALSE(m->setData(m->index(0, 1), "Ann"));
        EXPECT_EQ(shown(m, 0, 1), "Anna");
        // Vera is gone and Dragan has her row id: refused; Dragan is not
        // overwritten. Without a key the row cannot be told from a changed one.
        EXPECT_FALSE(m->setData(m->index(2, 1), "Verica"));
        EXPECT_EQ(shown(m, 2, 0), t.hasKey ? "#Deleted" : "D4");
        // Shown as stored, Ana's row takes the second try.
        EXPECT_TRUE(m->setData(m->index(0, 1), "Ann"));
        // A deletion of a row changed meanwhile is refused as well.
        db.Execute("UPDATE [" + t.name + "] SET [" + t.text + "] = 'Bob' WHERE [" + t.key + "] = 'B2'");
        m->deleteRow(1);
        EXPECT_EQ(ui.texts(), QStringList({report(dao::errDataChanged),
                                           report(t.hasKey ? dao::errRecordDeleted : dao::errDataChanged),
                                           report(dao::errDataChanged)}));
        EXPECT_EQ(stored(db, t), QStringList({"A1|Ann", "B2|Bob", "D4|Dragan"}));
        EXPECT_EQ(shown(m, 1, 1), "Bob");
    }
};

const struct RefGrid {
    const kolvex::ReferenceGridKind &(*kind)();
    void (MDIForma::*command)();
    Table table;
} kRefGrids[] = {
    {&kolvex::UserCodes, &MDIForma::meniAlatiKorisnickiKodovi_Click, {"Korisnici", "Access_code", "Ime", true}},
    {&kolvex::OutgoingLines, &MDIForma::meniAlatiIzlezniLinii_Click, {"Izlezni_linii", "Izlezna_linija", "Telefonski_broj", true}},
    {&kolvex::TariffZones, &MDIForma::meniAlatiTarifa_Click, {"Tarifi", "Broj", "Opis", false}},
};

TEST_F(ConcurrentEdits, ReferenceGridsRefuseWritesOfRowsAnotherProgramChanged) {
    for (const RefGrid &c : kRefGrids) {
        const Table &t = c.table;
        SCOPED_TRACE(t.name.toStdString());
        dao::Database db = calls();
        db.Execute("DELETE FROM [" + t.name + "]"); // the delivered tariff zones
        db.Execute("INSERT INTO [" + t.name + "] ([" + t.key + "], [" + t.text + "]) VALUES ('A1', 'Ana'), ('B2', 'Boris'), ('C3', 'Vera')");
        // Called through a local: GCC 12 with -fsanitize=vptr reads the
        // object of a member-pointer call on a data member (g->*) only on the
        // virtual path, so a non-virtual command runs on an unset pointer.
        MDIForma *const main = g;
        (main->*c.command)();
        QApplication::processEvents();
        ReferenceGrid *f = ReferenceGrid::Opened(c.kind());
        ASSERT_TRUE(f);
        const QString proc = QString(c.kind().name) + "_DBGrid1_Update";
        editUnderAnotherProgram(f->DBGrid1->boundModel(), db, t, [&](long n) {
            return proc + ". Error number " + QString::number(n) + ". " + (n == dao::errRecordDeleted ? kDeleted : kChanged);
        });
    }
}

TEST_F(ConcurrentEdits, TwinTariffRowsAreWrittenOneAtATime) {
    dao::Database db = calls();
    db.Execute("DELETE FROM Tarifi");
    db.Execute("INSERT INTO Tarifi (Broj, Opis) VALUES ('070', 'Mobile'), ('070', 'Mobile')");
    g->meniAlatiTarifa_Click();
    QApplication::processEvents();
    ReferenceGrid *f = ReferenceGrid::Opened(kolvex::TariffZones());
    ASSERT_TRUE(f);
    platform::BoundModel *m = f->DBGrid1->boundModel();
    platform::ScriptedResponder ui;
    ui.thenOk();
    const auto rows = [&] {
        QStringList out;
        for (auto rs = db.OpenRecordset("SELECT Opis, Sekundi_impuls FROM Tarifi ORDER BY rowid", dao::dbOpenSnapshot); !rs.Eof();
             rs.MoveNext())
            out << rs.Fields(0).toString() + '|' + rs.Fields(1).toString();
        return out;
    };
    EXPECT_TRUE(m->setData(m->index(1, 2), 2));
    EXPECT_EQ(rows(), QStringList({"Mobile|", "Mobile|2"}));
    // The other program changes the first twin: its edit is refused, the
    // second twin's goes in.
    db.Execute("UPDATE Tarifi SET Sekundi_impuls = 3 WHERE rowid = (SELECT min(rowid) FROM Tarifi)");
    EXPECT_FALSE(m->setData(m->index(0, 1), "Fixed"));
    EXPECT_EQ(shown(m, 0, 2), "3");
    EXPECT_TRUE(m->setData(m->index(1, 1), "Mobile 2"));
    EXPECT_EQ(rows(), QStringList({"Mobile|3", "Mobile 2|2"}));
    EXPECT_EQ(ui.texts(), QStringList({"Form12_DBGrid1_Update. Error number 3197. " + kChanged}));
}

TEST_F(ConcurrentEdits, PhoneBookRefusesWritesOfRowsAnotherProgramChanged) {
    dao::Database db = kvshared::OpenMainDatabase(false);
    db.Execute("DELETE FROM Telefonski_imenik");
    db.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('A1', 'Ana'), ('B2', 'Boris'), ('C3', 'Vera')");
    g->meniAlatiTelefonskiBroevi_Click();
    QApplication::processEvents();
    kolvex::Imenik *f = kolvex::Imenik::Opened();
    ASSERT_TRUE(f);
    // The window adds nothing to the engine's refusal: its description.
    editUnderAnotherProgram(f->DBGrid1->boundModel(), db, {"Telefonski_imenik", "Broj", "Opis", true},
                            [](long n) { return n == dao::errRecordDeleted ? kDeleted : kChanged; });
}

TEST_F(ConcurrentEdits, ExtensionsGridRefusesWritesOfRowsAnotherProgramChanged) {
    dao::Database db = calls();
    db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('A1', 'Ana', Null, 0), ('B2', 'Boris', Null, 0), "
               "('C3', 'Vera', Null, 0)");
    g->meniAlatiLokali_Click();
    QApplication::processEvents();
    kolvex::Lokali *f = kolvex::Lokali::Opened();
    ASSERT_TRUE(f);
    platform::BoundModel *m = f->DBGrid1->boundModel();
    // The grid has no deletion of its own; its model's is used to drive it.
    editUnderAnotherProgram(m, db, {"Lokali", "Lokal", "Kod", true},
                            [](long n) { return n == dao::errRecordDeleted ? kDeleted : kChanged; });
}

TEST_F(ConcurrentEdits, ProgramUsersSaveOnlyTheRowAsTheEditorReadIt) {
    addUser("ana", "Pass1", 3);
    addUser("boris", "Pass1", 2);
    const auto column = [&](const QString &login, const QString &name) {
        dao::Database db = calls();
        auto rs = db.OpenRecordset("SELECT " + name + " FROM Programski_Korisnici WHERE Login = ?", {kvshared::encode(login)},
                                   dao::dbOpenSnapshot);
        return rs.Eof() ? QString("<none>") : rs.Fields(0).toString();
    };
    platform::ScriptedResponder ui;
    kolvex::Form19 list;
    list.Form_Load();
    ASSERT_EQ(list.DBGrid1->boundModel()->records(), 2);
    // Boris's description is changed on another desk while the editor is open.
    list.DBGrid1->setRow(1);
    {
        kolvex::Program_User_Edit e(&list, "Edit");
        e.Form_Load();
        e.Form_Activate();
        ASSERT_EQ(e.txtUserName->text(), "boris");
        calls().Execute("UPDATE Programski_Korisnici SET Opis = 'changed' WHERE Login = " +
                        shell_fixture::quoted(kvshared::encode("boris")));
        e.Text1->setText("mine");
        e.txtPassword->setText("Pass2");
        e.txtPassword1->setText("Pass2");
        ui.thenOk();
        e.cmdOK_Click();
        EXPECT_EQ(ui.texts(), QStringList({"Program_User_Edit_cmdOK_Click. Error number 3197. " + kChanged}));
        EXPECT_EQ(e.result(), 0); // still open
        EXPECT_EQ(e.Text1->text(), "changed");
        EXPECT_TRUE(e.txtPassword->text().isEmpty());
        EXPECT_EQ(column("boris", "Opis"), "changed");
        EXPECT_TRUE(platform::VerifySecret(column("boris", "[Password]"), "Pass1"));
        // Typed again over what is stored, it is saved.
        e.txtPassword->setText("Pass2");
        e.txtPassword1->setText("Pass2");
        e.cmdOK_Click();
        EXPECT_EQ(e.result(), int(QDialog::Accepted));
        EXPECT_TRUE(platform::VerifySecret(column("boris", "[Password]"), "Pass2"));
    }
    // Ana is deleted on another desk while the editor is open: nothing is
    // saved (no row comes back) and the editor closes without a word.
    list.Prikazi_Podatoci();
    list.DBGrid1->setRow(0);
    {
        kolvex::Program_User_Edit e(&list, "Edit");
        e.Form_Load();
        e.Form_Activate();
        ASSERT_EQ(e.txtUserName->text(), "ana");
        calls().Execute("DELETE FROM Programski_Korisnici WHERE Login = " + shell_fixture::quoted(kvshared::encode("ana")));
        e.txtPassword->setText("Pass3");
        e.txtPassword1->setText("Pass3");
        e.cmdOK_Click();
        EXPECT_EQ(e.result(), int(QDialog::Accepted));
        EXPECT_EQ(column("ana", "Opis"), "<none>");
    }
    // The list still shows Ana: deleting her does nothing, and a user added
    // meanwhile on the other desk stays.
    addUser("cvetan", "Pass1", 1);
    list.DBGrid1->setRow(0);
    list.Command2_Click();
    EXPECT_NE(column("cvetan", "Opis"), "<none>");
    EXPECT_NE(column("boris", "Opis"), "<none>");
    EXPECT_EQ(ui.texts().size(), 1);
}

} // namespace
