// Several desks on one call database, and the jobs of this one: another
// desk's end removes the phone-book link from the file and this desk's new
// lists and interactive view still open with the phone book's names; a print and an
// export begun inside the re-pricing's yield are refused; find next goes on
// from the highlighted call's place after calls stored or deleted; a
// workbook's or PDF file's name that is a folder's is refused before any
// question; a conditions line wider than the page is cut at its edge.
#include "calllist_fixture.h"
#include "desktop/calls/form13.h"
#include "desktop/common/callgrid.h"
#include "desktop/common/departments.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/shell/repricejob.h"
#include "shared/databases.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using kolvex::Form2;

class AnotherDesk : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database main = kvshared::OpenMainDatabase(false);
        main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('0038923', 'Mila Petrova')");
        main.Close();
    }
    // What another desk's end runs on the shared file, through a connection
    // of another program: the link's definition goes.
    void otherDeskEnds() {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(kvshared::state().Pateka_Baza_na_Razgovori).constData(), &raw), SQLITE_OK);
        sqlite3_busy_timeout(raw, 5000);
        const std::string sql = "DELETE FROM dao_links WHERE name = '" + kvshared::LinkName.toStdString() + "'";
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        // No idle connection of this desk remembers the link: the next
        // opening reads the file's links, as a new connection does.
        dao::ReleaseConnections();
    }
    // Every value a grid shows.
    static QStringList cells(const platform::DBGrid *grid) {
        QStringList out;
        auto *m = grid->boundModel();
        m->fetchAll();
        for (int c = 0; c < m->columnCount(); ++c)
            for (int r = 0; r < m->records(); ++r) out << m->index(r, c).data().toString();
        return out;
    }
};

TEST_F(AnotherDesk, EndRemovingThePhoneBookLinkBreaksNoListHere) {
    // A list open here while the other desk ends, then new ones.
    QPointer<Form2> before = all();
    ASSERT_TRUE(before);
    ASSERT_TRUE(linkPresent());
    otherDeskEnds();
    ASSERT_FALSE(linkPresent());
    for (int i = 0; i < 2; ++i) {
        platform::ScriptedResponder ui; // any box fails the test
        QPointer<Form2> list = all();
        ASSERT_TRUE(list) << ui.texts().join('|').toStdString();
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('|').toStdString();
        EXPECT_EQ(list->Label9->text(), "6");
        EXPECT_TRUE(cells(list->DBGrid1).contains("Mila Petrova"));
    }
    // The file keeps no link: this desk reads its own phone book all the same.
    EXPECT_FALSE(linkPresent());
    // The interactive view: no box, the calls and their names.
    otherDeskEnds();
    {
        platform::ScriptedResponder ui;
        g->meniPregledRazgovoriInteraktivno_Click();
        kolvex::Interaktiven_Pregled *v = kolvex::Interaktiven_Pregled::Opened();
        ASSERT_TRUE(v);
        // Extension 102: its call to a number of the phone book.
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(v->Drvo1); *it && !node; ++it)
            if (kolvex::Nodes::KeyOf(*it) == "Lokali_102") node = *it;
        ASSERT_TRUE(node);
        v->Drvo1_NodeClick(node);
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('|').toStdString();
        dao::Recordset rs = v->Data2->Recordset();
        ASSERT_TRUE(rs.isValid());
        int calls = 0;
        bool named = false;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++calls)
            for (int f = 0; f < rs.FieldCount(); ++f) named = named || rs.Fields(f).Value().toString() == "Mila Petrova";
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(named);
    }
}

TEST_F(AnotherDesk, ThisDesksEndRemovesTheLinkForGood) {
    // After this desk's end no opening makes the link again.
    g->MDIForm_Terminate();
    EXPECT_FALSE(linkPresent());
    dao::Database db = kvshared::Otvori_Baza_na_Razgovori();
    ASSERT_TRUE(db.isValid());
    EXPECT_FALSE(db.TableDefs_().Contains(kvshared::LinkName));
    db.Close();
}

TEST_F(AnotherDesk, PrintAndExportInsideTheRepricingsYieldAreRefused) {
    QPointer<Form2> list = all();
    ASSERT_TRUE(list);
    QTemporaryDir folder;
    const QString workbook = folder.filePath("calls.xlsx");
    platform::PrintRecorder recorder;
    platform::ScriptedResponder ui;
    ui.thenOk().thenOk(); // message 190 twice: nothing else is asked
    bool ranInside = false;
    // At the first yield of the re-pricing, between its batches.
    QMetaObject::invokeMethod(
        g,
        [&] {
            ranInside = kolvex::JobRunning(kolvex::Job::Repricing);
            g->meniPregledPecati_Click();
            g->meniPregledExport_Click();
        },
        Qt::QueuedConnection);
    kolvex::Recalculate_Ceni_na_Razgovori(list->Repricing(), 2);
    EXPECT_TRUE(ranInside);
    EXPECT_EQ(ui.texts(), QStringList({msg(190), msg(190)}));
    EXPECT_TRUE(recorder.documents().isEmpty());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(workbook));
    // Once it has ended both run.
    EXPECT_FALSE(kolvex::JobRunning(kolvex::Job::Repricing));
    EXPECT_EQ(printed().size() > 0, true);
}

// A name given for a workbook or a PDF file that is a folder's, or that
// names one once its suffix is added, is refused (75) before any question,
// and nothing is written.
TEST_F(AnotherDesk, AFoldersNameIsRefusedBeforeAnyQuestionAndWritesNothing) {
    QPointer<Form2> list = all();
    ASSERT_TRUE(list);
    QTemporaryDir folder;
    for (const char *sub : {"sub", "rep.xlsx", "rep.pdf"}) ASSERT_TRUE(QDir(folder.path()).mkdir(sub));
    const QStringList names = {folder.path() + "/", folder.filePath("sub"), folder.filePath("sub") + "/", folder.filePath("rep")};
    for (const bool print : {false, true}) {
        for (const QString &name : names) {
            SCOPED_TRACE((print ? "print " : "export ") + name.toStdString());
            platform::ScriptedResponder ui;
            if (print) {
                // A file named in the print dialog, as it gives it.
                platform::Answer a = shell_fixture::PrintDialog();
                a.printer = a.text = name;
                ui.then(a).thenOk();
                g->meniPregledPecati_Click();
            } else {
                ui.thenText(name).thenOk();
                g->meniPregledExport_Click();
            }
            ASSERT_EQ(ui.texts().size(), 2) << ui.texts().join(" | ").toStdString();
            EXPECT_TRUE(ui.texts()[1].startsWith(QStringLiteral("%1. Error number 75. ").arg(print ? "Pregled.Pecati" : "Export_View")))
                << ui.texts()[1].toStdString();
            for (const QString &where : {folder.path(), folder.filePath("sub"), folder.filePath("rep.xlsx"), folder.filePath("rep.pdf")})
                EXPECT_TRUE(QDir(where).entryList(QDir::Files | QDir::Hidden).isEmpty()) << where.toStdString();
        }
    }
}

TEST_F(AnotherDesk, ConditionsLineWiderThanThePageIsCutAtItsEdge) {
    // An extension written by another program, longer than its field.
    const QString longNumber = QString(400, u'7');
    QPointer<Form2> list = all([&](Form2 &f) {
        f.UslovLokal = true;
        f.UslovLokalBroj = longNumber;
    });
    ASSERT_TRUE(list);
    platform::PrintRecorder recorder;
    {
        platform::ScriptedResponder ui;
        ui.then(shell_fixture::PrintDialog());
        g->meniPregledPecati_Click();
    }
    ASSERT_EQ(recorder.documents().size(), 1);
    const platform::PrintedDocument &d = recorder.documents()[0];
    bool seen = false;
    for (const platform::PrintedText &t : d.texts) {
        if (!t.text.contains("7777777777")) continue;
        seen = true;
        EXPECT_TRUE(t.text.endsWith(u'~')) << t.text.toStdString();
        EXPECT_LT(t.text.size(), longNumber.size());
    }
    EXPECT_TRUE(seen);
}

// Calls in the list's order: 4, 2, 6, 1, 3, 5; on line L1: 4, 2, 3, 5.
class FindAfterChanges : public AnotherDesk {
protected:
    QPointer<Form2> list;
    QPointer<kolvex::Form13> find;
    void SetUp() override {
        AnotherDesk::SetUp();
        list = all();
        ASSERT_TRUE(list);
        find = kolvex::Form13::ShowWindow(g);
        find->Text3->setText("L1");
        // From call 4 the next on L1 is call 2.
        ASSERT_EQ(press(), 2);
    }
    void TearDown() override {
        delete find.data();
        AnotherDesk::TearDown();
    }
    // The call found, or 0 when message 160 (nothing matches) is expected
    // and shown.
    int press(bool nothingExpected = false) {
        platform::ScriptedResponder ui;
        if (nothingExpected) ui.thenOk();
        find->Command1->click();
        if (!ui.texts().isEmpty()) return ui.texts() == QStringList{msg(160)} ? 0 : -1;
        return int(kolvex::HighlightedCall(*list->DBGrid1).rowIndex);
    }
    void elsewhere(const QString &sql) {
        dao::Database db = calls();
        db.Execute(sql);
        db.Close();
    }
};

TEST_F(FindAfterChanges, MatchingCallStoredBeforeTheHighlightedOne) {
    elsewhere("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, "
              "Centrala) VALUES (7, '2026-03-01', '08:30:00', '101', 'L1', '070999', 10, True, 1, 'Outgoing', "
              "'SMDR Fixed')");
    EXPECT_EQ(press(), 3);
    EXPECT_EQ(press(), 5);
}

TEST_F(FindAfterChanges, CallDeletedBeforeTheHighlightedOne) {
    elsewhere("DELETE FROM Razgovori WHERE Indeks = 4");
    EXPECT_EQ(press(), 3);
    EXPECT_EQ(press(), 5);
}

TEST_F(FindAfterChanges, HighlightedCallDeletedGoesOnFromTheCallInItsPlace) {
    // Call 2 goes: call 6 (not on L1) takes its row, and the next on L1 is 3.
    elsewhere("DELETE FROM Razgovori WHERE Indeks = 2");
    EXPECT_EQ(press(), 3);
}

// Find next from the highlighted call's place in the list's order, after
// another desk changed the calls: the call highlighted (reached by presses
// from call 2), the change, and the call found (0: "nothing matches").
struct PlaceCase {
    const char *name;
    QList<int> reach;
    const char *change;
    int found;
};
void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }
class FindFromThePlace : public FindAfterChanges, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(FindFromThePlace, OfTheHighlightedCall) {
    const PlaceCase &c = GetParam();
    for (int call : c.reach) ASSERT_EQ(press(), call);
    elsewhere(c.change);
    EXPECT_EQ(press(c.found == 0), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FindFromThePlace,
    ::testing::Values(
        // Call 3 goes; call 5, on L1, takes its row.
        PlaceCase{"MatchTookTheRowOfTheHighlightedCall", {3}, "DELETE FROM Razgovori WHERE Indeks = 3", 5},
        // Calls 2 and 3 go: call 5 followed call 3, a row before its row now.
        PlaceCase{"HighlightedCallAndOneBeforeItGone", {3}, "DELETE FROM Razgovori WHERE Indeks IN (2, 3)", 5},
        // After the last match a new one is stored.
        PlaceCase{"MatchStoredAfterTheLastOne",
                  {3, 5},
                  "INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Charge, Cena, Tip, "
                  "Centrala) VALUES (8, '2026-03-05', '08:00:00', '101', 'L1', '070999', 10, True, 1, 'Outgoing', "
                  "'SMDR Fixed')",
                  8},
        // Nothing after its place: no start again from the first.
        PlaceCase{"EveryMatchAfterItGone", {3}, "DELETE FROM Razgovori WHERE Indeks IN (3, 5)", 0}),
    [](const ::testing::TestParamInfo<PlaceCase> &i) { return std::string(i.param.name); });

} // namespace
