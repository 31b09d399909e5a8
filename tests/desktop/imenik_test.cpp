// The phone book window over a small phone book: the search (on Find and
// while typing) with the pattern's wildcards and quotes, the grid's saves,
// the double click to a preset call search, the main window's states, and
// the printed lists of the phone book and the extensions.
#include "shell_fixture.h"

#include "desktop/directories/directoryprint.h"
#include "desktop/directories/imenik.h"
#include "platform/print.h"

#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using kolvex::Imenik;
using kolvex::MDIForma;

namespace {

// Numbers and names, with a row that has neither.
const std::vector<std::pair<const char *, const char *>> kBook = {
    {"123456", "Ana Petrova"},   {"0712345", "Marko"},          {"389212", "Zoran"},
    {"555", "O'Brien's pub"},    {"777", "Smith and sons"},     {"888", "100% sure"},
    {"999", "a_b"},              {"02*41", "Star office"},      {"4444", "Ђорѓи Јанев"},
};

class PhoneBook : public shell_fixture::Shell {
protected:
    MDIForma *g = nullptr;
    void SetUp() override {
        Shell::SetUp();
        dao::Database db = kvshared::OpenMainDatabase(false);
        db.Execute("DELETE FROM Telefonski_imenik");
        for (const auto &[broj, description] : kBook)
            db.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES (" + shell_fixture::quoted(broj) + ", " +
                       shell_fixture::quoted(QString::fromUtf8(description)) + ")");
        db.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES (Null, Null)");
        db.Close();
        g = shell_fixture::ShowMainWindow(5);
    }
    Imenik *open() {
        g->meniAlatiTelefonskiBroevi_Click();
        QApplication::processEvents();
        return Imenik::Opened();
    }
    // The numbers the grid shows, in its order.
    static QStringList shown(Imenik *f) {
        platform::BoundModel *m = f->DBGrid1->boundModel();
        m->fetchAll();
        QStringList out;
        for (int r = 0; r < m->records(); ++r) out << m->data(m->index(r, 0), Qt::EditRole).toString();
        return out;
    }
    static QStringList stored() {
        dao::Database db = kvshared::OpenMainDatabase(true);
        dao::Recordset rs = db.OpenRecordset("select Broj from Telefonski_imenik where Broj Is Not Null");
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Fields(0).Value().toString();
        out.sort();
        return out;
    }
};

TEST_F(PhoneBook, OpensWithEveryRowAndSetsTheMainWindowsStates) {
    Imenik *f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), msg(230));
    EXPECT_EQ(f->DBGrid1->Columns(0).Caption(), msg(231));
    EXPECT_EQ(f->DBGrid1->Columns(1).Caption(), msg(232));
    EXPECT_EQ(shown(f).size(), int(kBook.size()) + 1);
    EXPECT_FALSE(f->Check1->isChecked());
    EXPECT_TRUE(f->Command1->isEnabled());
    // Activated: print on, folders and the open command off, Windows shown.
    EXPECT_TRUE(g->SlikaPrint->isEnabled());
    EXPECT_TRUE(g->meniPregledPecati->isEnabled());
    EXPECT_FALSE(g->SlikaNewFolder->isEnabled());
    EXPECT_FALSE(g->SlikaBrisiFolder->isEnabled());
    EXPECT_FALSE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_FALSE(g->meniPregledNajdi->isEnabled());
    EXPECT_FALSE(g->meniPregledTrosoci->isEnabled());
    EXPECT_FALSE(g->meniPregledExport->isEnabled());
    EXPECT_TRUE(g->meniProzori->isVisible());
    EXPECT_EQ(g->Panel(4)->text(), msg(470));
    EXPECT_FALSE(g->Panel(1)->isEnabled());
    // The command again brings the same window forward.
    g->meniAlatiTelefonskiBroevi_Click();
    EXPECT_EQ(Imenik::Opened(), f);
    EXPECT_EQ(g->MdiArea->subWindowList().size(), 1);
    // Closing gives back the open command and hides the Windows menu.
    g->MdiArea->closeAllSubWindows();
    QApplication::processEvents();
    EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_FALSE(g->meniProzori->isVisible());
}

TEST_F(PhoneBook, SearchMatchesAnywhereWithTheWildcardsAndQuotesAsTyped) {
    Imenik *f = open();
    ASSERT_TRUE(f);
    platform::ScriptedResponder ui; // any box fails the test
    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"12", {"123456", "0712345", "389212"}}, // at the start, inside, at the end
        {"o'brien", {"555"}},                    // a quote, and no case
        {"SMITH", {"777"}},
        {"ђорѓи", {"4444"}},                     // Cyrillic folds too
        {"a?a", {"123456"}},                     // ? is one character
        {"2*4", {"123456", "0712345", "02*41"}}, // * is any run
        {"[*]", {"02*41"}},                      // a bracket makes it literal
        {"0#4", {}},                             // # is one digit
        {"%", {"888"}},                          // no wildcard of SQL's own
        {"_", {"999"}},
        {"' OR 1=1 --", {}},                      // nothing of the text is SQL
        {"", {"123456", "0712345", "389212", "555", "777", "888", "999", "02*41", "4444"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        f->Text1->setText(QString::fromUtf8(c.text));
        f->Command1_Click();
        QStringList got = shown(f), want = c.expected;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
    }
    EXPECT_TRUE(ui.prompts().isEmpty());
    // Closed and opened again: the whole book.
    g->MdiArea->closeAllSubWindows();
    QApplication::processEvents();
    f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(shown(f).size(), int(kBook.size()) + 1);
}

TEST_F(PhoneBook, DynamicSearchRunsAtEveryChangeAndFindOnlyWhileItIsOff) {
    Imenik *f = open();
    ASSERT_TRUE(f);
    f->show();
    // The caption toggles the box; the box disables Find.
    QTest::mouseClick(f->Label4, Qt::LeftButton);
    EXPECT_TRUE(f->Check1->isChecked());
    EXPECT_FALSE(f->Command1->isEnabled());
    f->Text1->setText("7");
    EXPECT_EQ(shown(f), QStringList({"0712345", "777"}));
    f->Text1->setText("77");
    EXPECT_EQ(shown(f), QStringList({"777"}));
    // Enter does nothing while dynamic search is on: the rows stay.
    f->Text1->blockSignals(true);
    f->Text1->setText("Zoran");
    f->Text1->blockSignals(false);
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_EQ(shown(f), QStringList({"777"}));
    // Off again: Find is enabled, a change searches nothing, Enter finds.
    f->Check1->click();
    EXPECT_FALSE(f->Check1->isChecked());
    EXPECT_TRUE(f->Command1->isEnabled());
    f->Text1->setText("Marko");
    EXPECT_EQ(shown(f), QStringList({"777"}));
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_EQ(shown(f), QStringList({"0712345"}));
    // A click in the box selects its whole text.
    QTest::mouseClick(f->Text1, Qt::LeftButton);
    EXPECT_EQ(f->Text1->selectedText(), "Marko");
}

TEST_F(PhoneBook, SavesNewAndChangedRowsAndRefusesADuplicateNumberByName) {
    Imenik *f = open();
    ASSERT_TRUE(f);
    platform::BoundModel *m = f->DBGrid1->boundModel();
    m->fetchAll();
    const int rows = m->records();
    // A new row on the new-row line.
    {
        platform::ScriptedResponder ui;
        f->DBGrid1->setCurrentIndex(m->index(rows, 0));
        ASSERT_TRUE(m->setData(m->index(rows, 0), "070111222"));
        EXPECT_TRUE(ui.prompts().isEmpty());
    }
    EXPECT_TRUE(stored().contains("070111222"));
    // A name changed in place.
    f->DBGrid1->setCurrentIndex(m->index(0, 1));
    ASSERT_TRUE(m->setData(m->index(0, 1), "Ana Petrova-Ilieva"));
    // Its own number written again is no duplicate.
    f->DBGrid1->setCurrentIndex(m->index(0, 0));
    {
        platform::ScriptedResponder ui;
        EXPECT_TRUE(m->setData(m->index(0, 0), m->data(m->index(0, 0), Qt::EditRole)));
        EXPECT_TRUE(ui.prompts().isEmpty());
    }
    // A number another row has: refused with the number named, in a changed
    // row and in a new one; the grid shows what is stored.
    const QStringList before = stored();
    const struct {
        const char *name;
        int row;
    } cases[] = {{"changed row", 1}, {"new row", m->records()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant was = m->data(m->index(c.row, 0), Qt::EditRole);
        platform::ScriptedResponder ui;
        ui.then(platform::Answer::Button(platform::vbOK));
        f->DBGrid1->setCurrentIndex(m->index(c.row, 0));
        EXPECT_FALSE(m->setData(m->index(c.row, 0), "777"));
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_TRUE(ui.prompts()[0].text.contains("'777'")) << ui.prompts()[0].text.toStdString();
        EXPECT_EQ(m->data(m->index(c.row, 0), Qt::EditRole), was);
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(PhoneBook, DoubleClickOpensOneMorePresetSearchForEachClick) {
    Imenik *f = open();
    ASSERT_TRUE(f);
    platform::BoundModel *m = f->DBGrid1->boundModel();
    f->Text1->setText("Zoran");
    f->Command1_Click();
    ASSERT_EQ(shown(f), QStringList({"389212"}));
    f->DBGrid1->setCurrentIndex(m->index(0, 1));
    f->DBGrid1_DblClick();
    f->DBGrid1_DblClick();
    QList<kolvex::Form3 *> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<kolvex::Form3 *>(w); s && s->isVisible()) forms << s;
    ASSERT_EQ(forms.size(), 2);
    for (kolvex::Form3 *s : forms) {
        EXPECT_TRUE(s->Check3->isChecked());
        EXPECT_TRUE(s->Check8->isChecked());
        EXPECT_TRUE(s->Text2->isVisible());
        EXPECT_EQ(s->Text2->text(), "389212");
        EXPECT_FALSE(s->isModal());
        s->Command2_Click();
    }
    // The new-row line has no number: nothing opens.
    f->DBGrid1->setCurrentIndex(m->index(m->records(), 0));
    f->DBGrid1_DblClick();
    int open = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<kolvex::Form3 *>(w); s && s->isVisible()) ++open;
    EXPECT_EQ(open, 0);
}

// ---------------------------------------------------------------------------
// The printed lists

TEST(DirectoryPrintLayout, ColumnsAsWideAsTheirValuesTextsGiveWayOnlyWhenAsked) {
    const struct {
        QStringList captions;
        QVector<bool> figures;
        QVector<int> widest;
        int perLine;
        bool giveWay;
        QVector<int> widths;
        bool fits;
    } cases[] = {
        // Each its widest value or caption and a space; the last the rest.
        {{"Lokal", "Kod", "Opis"}, {true, false, false}, {4, 4, 12}, 98, false, {6, 5, 87}, true},
        {{"Broj", "Opis"}, {true, false}, {32, 50}, 97, false, {33, 64}, true},
        {{"Broj", "Opis"}, {true, false}, {32, 50}, 60, false, {}, false},
        // Giving way: the figure whole, the text down to the narrowest.
        {{"Broj", "Opis"}, {true, false}, {32, 50}, 60, true, {33, 27}, true},
        {{"Broj", "Opis"}, {true, false}, {32, 50}, 36, true, {33, 3}, true},
        {{"Broj", "Opis"}, {true, false}, {32, 50}, 35, true, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.perLine);
        const kolvex::PrintedHeader h = kolvex::DirectoryHeader(c.captions, c.figures, c.widest, 1.0 / 3, c.perLine, c.giveWay);
        EXPECT_EQ(h.fits, c.fits);
        if (c.fits) {
            EXPECT_EQ(h.widths, c.widths);
        }
    }
    // A caption wider than its values takes a second line, broken between
    // words, rather than widen its column.
    const kolvex::PrintedHeader h = kolvex::DirectoryHeader({"Phone number", "Name"}, {true, false}, {9, 20}, 1.0 / 3, 40);
    EXPECT_EQ(h.widths, QVector<int>({10, 30}));
    EXPECT_EQ(h.lines, QStringList({"Phone     Name" + QString(26, ' '), "number    " + QString(30, ' ')}));
    // Values cut to their columns with the mark, a space after each leading
    // one; an empty leading value is spaces, an empty last one nothing.
    EXPECT_EQ(kolvex::DirectoryRow({"123456789", "", "Name"}, {5, 3, 2}), QStringList({"123~ ", "   ", "N~"}));
    EXPECT_EQ(kolvex::DirectoryRow({"1", "x", ""}, {2, 2, 10}), QStringList({"1 ", "x ", ""}));
    // Direction marks print as nothing; widths count what is drawn.
    EXPECT_EQ(kolvex::DirectoryRow({"123", QString::fromUtf8("\u202EAna 12\u202C")}, {5, 10}), QStringList({"123  ", "Ana 12"}));
    EXPECT_EQ(kolvex::DirectoryRow({QString::fromUtf8("Zoe\u0301"), "x"}, {5, 3}), QStringList({QString::fromUtf8("Zoe\u0301  "), "x"}));
}

QString run(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList pdfLines(const QString &pdf) {
    QStringList lines = run("pdftotext", {"-layout", pdf, "-"}).split('\n');
    for (QString &l : lines) l = l.simplified();
    lines.removeAll(QString());
    return lines;
}

platform::Answer printTo(const QString &pdf, int copies = 1) {
    platform::Answer a;
    a.printer = pdf;
    a.copies = copies;
    a.orientation = platform::vbPRORPortrait;
    return a;
}

TEST_F(PhoneBook, PrintsTheRowsTheGridShowsIntoAPdf) {
    Imenik *f = open();
    ASSERT_TRUE(f);
    f->Text1->setText("12");
    f->Command1_Click();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("book.pdf");
    {
        platform::ScriptedResponder ui;
        ui.then(printTo(pdf));
        g->meniPregledPecati_Click();
        EXPECT_EQ(ui.prompts().size(), 1);
    }
    const QStringList lines = pdfLines(pdf);
    const QString text = lines.join('\n');
    EXPECT_EQ(lines.value(0), msg(233));
    EXPECT_EQ(lines.value(1), msg(410).simplified());
    EXPECT_EQ(lines.value(2), msg(231) + ' ' + msg(232));
    EXPECT_TRUE(lines.value(3).startsWith("-----"));
    QStringList rows = lines.mid(4, 3);
    rows.sort();
    EXPECT_EQ(rows, QStringList({"0712345 Marko", "123456 Ana Petrova", "389212 Zoran"})) << text.toStdString();
    EXPECT_TRUE(lines.value(7).startsWith("-----"));
    EXPECT_EQ(lines.value(8), msg(411).simplified());
    // The grid keeps its rows.
    EXPECT_EQ(shown(f).size(), 3);

    // An empty result: the engine's 3021 is reported, the list has no rows.
    f->Text1->setText("no such name");
    f->Command1_Click();
    {
        platform::PrintRecorder recorder;
        platform::ScriptedResponder ui;
        ui.then(printTo("empty.pdf"));
        ui.then(platform::Answer::Button(platform::vbOK));
        f->Pecati();
        ASSERT_EQ(ui.prompts().size(), 2);
        EXPECT_TRUE(ui.prompts()[1].text.startsWith("Imenik.Pecati. Error number 3021. "));
        ASSERT_EQ(recorder.documents().size(), 1);
    }
    // Cancelled: nothing is printed, no message.
    {
        platform::PrintRecorder recorder;
        platform::ScriptedResponder ui;
        ui.then(platform::Answer::Cancel());
        f->Pecati();
        EXPECT_EQ(ui.prompts().size(), 1);
        EXPECT_TRUE(recorder.documents().isEmpty());
    }
}

TEST_F(PhoneBook, TheExtensionListPrintsTheExtensionsIntoAPdfOnceACopy) {
    dao::Database db = calls();
    db.Execute("DELETE FROM Lokali");
    db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis) VALUES ('101', '11', 'Reception')");
    db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis) VALUES ('102', Null, 'Director')");
    db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis) VALUES ('103', '13', Null)");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("ext.pdf");
    {
        platform::ScriptedResponder ui;
        ui.then(printTo(pdf, 2));
        kolvex::PrintDirectory(kolvex::ExtensionsPrintout(), db.OpenRecordset("select * from Lokali"));
        EXPECT_EQ(ui.prompts().size(), 1);
    }
    for (const QString &file : {pdf, dir.filePath("ext-2.pdf")}) {
        SCOPED_TRACE(file.toStdString());
        const QStringList lines = pdfLines(file);
        EXPECT_EQ(lines.value(0), msg(436));
        EXPECT_EQ(lines.value(2), msg(432) + ' ' + msg(433) + ' ' + msg(434));
        EXPECT_EQ(lines.mid(4, 3), QStringList({"101 11 Reception", "102 Director", "103 13"}));
        EXPECT_EQ(lines.value(8), msg(411).simplified());
    }
}

} // namespace
