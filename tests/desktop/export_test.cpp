// The export of a call list to a workbook, read back as a spreadsheet reader
// sees it: the report's layout, every row and the exact total; the save
// dialog asked before the rows, and no file left by a cancel there, by the
// progress window's cancel or by the list closing; the columns of a Print
// mask that selects none; the row limit; a second export refused; a text
// too long for a cell and a NUL.
#include "calllist_fixture.h"
#include "common/workbook_reader.h"
#include "desktop/callmodel/reprice.h"
#include "desktop/calls/export.h"
#include "desktop/common/form14.h"
#include "platform/format.h"
#include "platform/xlsx.h"
#include "shared/config.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using calllist_fixture::CallList;
using kolvex::Form2;
using workbook_reader::readBack;

class Export : public CallList {
protected:
    QTemporaryDir folder;

    void SetUp() override {
        CallList::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The export starts in the folder of the last export.
        kolvex::state().ExportFolder = folder.path();
    }
    void print(const char *mask) { ASSERT_TRUE(kvshared::Snimi("Print", mask, kvshared::state().Pateka_INI)); }
    QStringList files() const {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QString out() const { return folder.filePath("calls.xlsx"); }
    // The progress window of the export under way.
    static kolvex::Form14 *progress() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<kolvex::Form14 *>(w); f && f->isVisible()) return f;
        return nullptr;
    }
    // The price re-pricing gives a call, as stored by the re-pricing job.
    platform::Currency repriced(int rowIndex) {
        dao::Database db = calls_db();
        kolvex::Recalculate_Ceni_na_Razgovori(db, QStringLiteral("Indeks = %1").arg(rowIndex));
        return db.OpenRecordset(QStringLiteral("SELECT Cena FROM Razgovori WHERE Indeks = %1").arg(rowIndex), dao::dbOpenSnapshot)
            .Value("Cena")
            .value<platform::Currency>();
    }
    dao::Database calls_db() { return calls(); }
};

QString text(const workbook_reader::SheetRead &s, const QString &cell) { return s.cell(cell).value("value").toString(); }

TEST_F(Export, TheReportsLayoutEveryRowAndTheExactTotal) {
    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    // A fractional pulse price: the charged call 6 without a price counts at
    // the price re-pricing would store, to the ten-thousandth.
    calls_db().Execute("UPDATE Tarifi SET Sekundi_impuls = 1.23456 WHERE Broj = '-'");
    print("16387"); // date, time, price
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    EXPECT_TRUE(g->meniPregledExport->isEnabled());
    platform::ScriptedResponder ui;
    ui.thenText(out());
    g->meniPregledExport->trigger();
    ASSERT_EQ(ui.prompts().size(), 1) << ui.texts().join(" | ").toStdString();
    const platform::Prompt &save = ui.prompts()[0];
    EXPECT_EQ(save.kind, platform::Prompt::SaveFile);
    EXPECT_EQ(save.defaultText, f->windowTitle());
    EXPECT_TRUE(save.filter.contains("*.xlsx"));
    EXPECT_EQ(save.directory, folder.path());
    EXPECT_EQ(files(), QStringList{"calls.xlsx"}); // no temporary file left
    const auto s = readBack(out());
    ASSERT_TRUE(s);

    EXPECT_EQ(text(*s, "A2"), msg(120));
    EXPECT_EQ(s->cell("A2").value("font").toString(), "Arial");
    EXPECT_EQ(s->cell("A2").value("size").toDouble(), 14);
    EXPECT_TRUE(s->cell("A2").value("bold").toBool());
    EXPECT_EQ(text(*s, "A4"), msg(410));
    EXPECT_EQ(s->cell("A4").value("size").toDouble(), 10);
    EXPECT_TRUE(s->cell("A4").value("bold").toBool());
    const QStringList captions = {text(*s, "B6"), text(*s, "C6"), text(*s, "D6")};
    EXPECT_EQ(captions, QStringList({msg(61), msg(62), msg(78)}));
    EXPECT_TRUE(s->cell("B6").value("bold").toBool());
    EXPECT_EQ(s->cell("E6").value("value").toString(), "");

    // Every call in the list's order (date and time), as text; a call
    // without a stored price has a blank price cell.
    const char *const expected[][3] = {{"3/1/2026", "8:00:00 AM", "3"},  {"3/1/2026", "9:00:00 AM", "10"},
                                       {"3/2/2026", "7:00:00 AM", ""},   {"3/2/2026", "12:00:00 PM", ""},
                                       {"3/3/2026", "5:00:00 PM", "1.5"}, {"3/4/2026", "6:30:00 AM", ""}};
    for (int i = 0; i < 6; ++i) {
        const QString r = QString::number(7 + i);
        SCOPED_TRACE(r.toStdString());
        EXPECT_EQ(text(*s, "B" + r), expected[i][0]);
        EXPECT_EQ(text(*s, "C" + r), expected[i][1]);
        EXPECT_EQ(text(*s, "D" + r), expected[i][2]);
        EXPECT_EQ(s->cell("B" + r).value("type").toString(), "s");
        EXPECT_EQ(s->cell("D" + r).value("align").toString(), QString(expected[i][2]).isEmpty() ? "" : "right");
    }
    EXPECT_FALSE(s->cells.contains("B13"));

    // The total: the stored prices (3 + 10 + 1.5) and the computed price of
    // call 6; calls 1 and 5 are not charged and are never priced.
    const platform::Currency computed = repriced(6);
    EXPECT_GT(computed.units, 0);
    EXPECT_NE(computed.units % 100, 0) << "the fixture's price should have places beyond the cents";
    const platform::Currency total = *platform::Currency::FromText(u"14.5") + computed;
    EXPECT_EQ(text(*s, "B14"), msg(125) + platform::Format(total, "###,###,###,###,###,##0.00") + " " + msg(412));
    EXPECT_EQ(text(*s, "B16"), msg(122) + " " + f->Label10->text());
    EXPECT_EQ(text(*s, "B17"), msg(123) + " " + f->Label11->text());
    EXPECT_EQ(text(*s, "B18"), msg(124) + " " + f->Label12->text());
    EXPECT_EQ(text(*s, "B20"), msg(411));
    for (const char *cell : {"B14", "B16", "B17", "B18", "B20"}) {
        EXPECT_EQ(s->cell(cell).value("font").toString(), "Arial") << cell;
        EXPECT_EQ(s->cell(cell).value("size").toDouble(), 10) << cell;
        EXPECT_TRUE(s->cell(cell).value("bold").toBool()) << cell;
        EXPECT_EQ(s->cell(cell).value("align").toString(), "general") << cell;
    }
    EXPECT_EQ(s->cells.size(), 2 + 3 + 6 * 3 - 3 + 5);
    // The list's grid and full result did not move.
    EXPECT_TRUE(f->Data2->Recordset().isValid());
}

// A stored text longer than a cell holds and one with a NUL do not stop
// the export: every call is in the workbook, the long text cut to the
// cell's limit with the cut mark, the NUL a space as the printout prints it.
TEST_F(Export, ATextTooLongForACellAndANulStillExportEveryCall) {
    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    calls_db().Execute(QStringLiteral("UPDATE Razgovori SET Centrala = '%1' WHERE Indeks = 2").arg(QString(40000, 'x')));
    calls_db().Execute("UPDATE Razgovori SET Centrala = 'SMDR' || char(0) || 'Fixed' WHERE Indeks = 6");
    print("8193"); // date, exchange
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    platform::ScriptedResponder ui;
    ui.thenText(out());
    kolvex::ExportCallView(f->Source());
    ASSERT_EQ(ui.prompts().size(), 1) << ui.texts().join(" | ").toStdString();
    const auto s = readBack(out());
    ASSERT_TRUE(s);
    // In date and time order: 4, 2, 6, 1, 3, 5.
    const QString cut = QString(platform::Workbook::MaxCellText - 1, 'x') + platform::Workbook::CutMark;
    const QStringList exchanges = {"SMDR Fixed", cut, "SMDR Fixed", "SMDR Fixed", "SMDR Fixed", "SMDR Fixed"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(text(*s, QStringLiteral("B%1").arg(7 + i)).isEmpty());
        EXPECT_EQ(text(*s, QStringLiteral("C%1").arg(7 + i)), exchanges[i]);
    }
    EXPECT_FALSE(s->cells.contains("B13"));
    EXPECT_EQ(text(*s, "B20"), msg(411));
}

TEST_F(Export, OnlyThePriceColumnRightAlignsTheWholeColumnB) {
    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    print("16384");
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    platform::ScriptedResponder ui;
    ui.thenText(folder.filePath("prices")); // the suffix is added
    kolvex::ExportCallView(f->Source());
    const auto s = readBack(folder.filePath("prices.xlsx"));
    ASSERT_TRUE(s);
    EXPECT_EQ(text(*s, "B6"), msg(78));
    for (const char *cell : {"B6", "B7", "B8", "B11", "B14", "B16", "B17", "B18", "B20"})
        EXPECT_EQ(s->cell(cell).value("align").toString(), "right") << cell;
    EXPECT_EQ(s->cell("A2").value("align").toString(), "general");
    EXPECT_FALSE(s->cells.contains("C6"));
}

TEST_F(Export, AMaskWithoutAPrintableColumnExportsEveryPrintableOne) {
    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    print("32768"); // the index column alone
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    platform::ScriptedResponder ui; // no error 9, no box but the dialog
    ui.thenText(out());
    kolvex::ExportCallView(f->Source());
    const auto s = readBack(out());
    ASSERT_TRUE(s);
    const long *messages = kolvex::ColumnCaptionMessages();
    for (int j = 0; j < 15; ++j) {
        const QString cell = QString(QChar('B' + j)) + "6";
        EXPECT_EQ(text(*s, cell), msg(messages[j])) << cell.toStdString();
    }
    EXPECT_FALSE(s->cells.contains("Q6"));
    // The dialled number keeps its leading zeros (call 2 is the second row);
    // a call without one has a blank cell (call 1, the fourth row).
    EXPECT_EQ(text(*s, "G8"), "0038923");
    EXPECT_EQ(text(*s, "G9"), "021234");
    EXPECT_FALSE(s->cells.contains("G10")) << text(*s, "G10").toStdString();
}

// Each way an export ends without a file: the save dialog cancelled, the
// progress window's cancel, the list closed while the export yields.
TEST_F(Export, AnExportThatEndsUnsavedLeavesNoFile) {
    enum Ending { SaveCancelled, ProgressCancelled, ListClosed };
    for (Ending ending : {SaveCancelled, ProgressCancelled, ListClosed}) {
        SCOPED_TRACE(int(ending));
        QPointer<Form2> f = all();
        ASSERT_TRUE(f);
        platform::ScriptedResponder ui;
        if (ending == SaveCancelled) ui.thenCancel();
        else ui.thenText(out());
        bool yielded = false;
        QTimer::singleShot(0, [&] {
            yielded = true;
            if (ending == ProgressCancelled && progress()) progress()->Command->click();
            if (ending == ListClosed && f) f->Form_Unload();
        });
        kolvex::ExportCallView(f->Source());
        EXPECT_EQ(yielded, ending != SaveCancelled); // the name comes before the rows
        EXPECT_EQ(ui.prompts().size(), 1) << ui.texts().join(" | ").toStdString();
        EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
        EXPECT_FALSE(kolvex::JobRunning(kolvex::Job::Export));
        QApplication::processEvents();
        EXPECT_EQ(progress(), nullptr);
        if (f) f->Form_Unload();
        QApplication::processEvents();
    }
}

TEST_F(Export, AListBeyondTheRowLimitGetsOneMessageAndNoExport) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    {
        // 6 calls need 6 + 14 rows.
        platform::ScriptedResponder ui;
        ui.thenOk();
        kolvex::ExportCallView(f->Source(), 19);
        EXPECT_EQ(ui.texts(), QStringList{"Export_View. Error number 6. Overflow"});
        EXPECT_TRUE(files().isEmpty());
    }
    {
        platform::ScriptedResponder ui;
        ui.thenText(out());
        kolvex::ExportCallView(f->Source(), 20);
        EXPECT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(files(), QStringList{"calls.xlsx"});
    }
}

TEST_F(Export, ASecondExportOfTheSameListWhileOneRunsIsRefused) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    platform::ScriptedResponder ui;
    ui.thenText(out()).thenOk();
    QTimer::singleShot(0, [&] { kolvex::ExportCallView(f->Source()); });
    kolvex::ExportCallView(f->Source());
    EXPECT_EQ(ui.texts().value(1), msg(190));
    EXPECT_EQ(ui.prompts().size(), 2);
    EXPECT_EQ(files(), QStringList{"calls.xlsx"});
}

TEST_F(Export, AnEmptyListIsReportedOnceAndExportedWithATotalOfNothing) {
    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    calls_db().Execute("DELETE FROM Razgovori");
    {
        platform::ScriptedResponder found_nothing;
        found_nothing.thenOk();
        f->Prikazi_Podatoci();
    }
    platform::ScriptedResponder ui;
    ui.thenOk().thenText(out());
    kolvex::ExportCallView(f->Source());
    ASSERT_EQ(ui.prompts().size(), 2);
    EXPECT_TRUE(ui.texts()[0].startsWith("Export_View. Error number 3021. ")) << ui.texts()[0].toStdString();
    const auto s = readBack(out());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->cells.contains("B7"));
    EXPECT_EQ(text(*s, "B8"), msg(125) + "0.00 " + msg(412));
    EXPECT_EQ(text(*s, "B14"), msg(411));
}

} // namespace
