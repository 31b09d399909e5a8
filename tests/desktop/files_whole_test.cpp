// The call list's printout to a PDF file and its export to a workbook are
// written whole or not at all: an existing file is replaced only when the
// user agreed (once for every copy's file; for the export before a row is
// read), a full disk or a folder that refuses files is reported by its
// cause and leaves the old file as it was, and a temporary file that a
// killed run left is removed by the next run in that folder.
#include "calllist_fixture.h"
#include "common/file_faults.h"
#include "desktop/calls/export.h"
#include "platform/forms.h"
#include "platform/print.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace {

using calllist_fixture::CallList;
using file_faults::contentOf;
using file_faults::entries;
using file_faults::writeFile;
using kolvex::Form2;

platform::Answer pdfDialog(const QString &pdf, int copies) {
    platform::Answer a;
    a.printer = pdf;
    a.copies = copies;
    return a;
}

class FilesWhole : public CallList {
protected:
    QTemporaryDir dir;
    QString folder;

    void SetUp() override {
        CallList::SetUp();
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath("out");
        ASSERT_TRUE(QDir().mkpath(folder));
        kolvex::state().ExportFolder = folder;
    }
    void TearDown() override {
        platform::Printer().Reset();
        CallList::TearDown();
    }
    QString at(const QString &name) const { return folder + "/" + name; }
};

// The printout's target and its copies' files: the one question names the
// copy's file the dialog did not ask about; No shows the dialog again and
// its cancel leaves both old files; Yes replaces them and makes the third.
TEST_F(FilesWhole, APrintoutReplacesTheFilesOfItsCopiesOnlyAfterOneQuestion) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    ASSERT_TRUE(writeFile(at("calls.pdf"), "old first"));
    ASSERT_TRUE(writeFile(at("calls-2.pdf"), "old second"));
    platform::Answer dialog = pdfDialog(at("calls.pdf"), 3);
    dialog.text = at("calls.pdf"); // the dialog asked about the name it gave
    {
        platform::ScriptedResponder ui;
        ui.then(dialog).thenButton(platform::vbNo).thenCancel();
        f->Pecati();
        ASSERT_EQ(ui.prompts().size(), 3);
        EXPECT_TRUE(ui.texts()[1].contains(at("calls-2.pdf"))) << ui.texts()[1].toStdString();
        EXPECT_FALSE(ui.texts()[1].contains(at("calls.pdf"))) << ui.texts()[1].toStdString();
        EXPECT_EQ(entries(folder), QStringList({"calls-2.pdf", "calls.pdf"}));
        EXPECT_EQ(contentOf(at("calls.pdf")), "old first");
        EXPECT_EQ(contentOf(at("calls-2.pdf")), "old second");
    }
    platform::ScriptedResponder ui;
    ui.then(dialog).thenButton(platform::vbYes);
    f->Pecati();
    EXPECT_EQ(ui.prompts().size(), 2) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(entries(folder), QStringList({"calls-2.pdf", "calls-3.pdf", "calls.pdf"}));
    for (const QString &name : entries(folder)) EXPECT_TRUE(contentOf(at(name)).startsWith("%PDF")) << name.toStdString();
}

// A printout and an export that cannot write their file: one report of the
// cause in the command's form, the old file as it was, nothing beside it.
TEST_F(FilesWhole, AFullDiskOrARefusingFolderIsReportedByItsCauseAndLeavesTheOldFile) {
    using enum file_faults::Fault;
    using Case = file_faults::FaultCase;
    const auto &cases = file_faults::kFaultCases;
    struct Command {
        const char *target, *procedure;
        bool print;
    };
    const Command commands[] = {{"calls.pdf", "Pregled.Pecati", true}, {"calls.xlsx", "Export_View", false}};
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    int n = 0;
    for (const Command &command : commands) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(command.target) + ", " + c.what);
            const QString where = dir.filePath(QStringLiteral("case%1").arg(++n));
            const QString target = where + "/" + command.target;
            const QByteArray old = "the old file";
            std::optional<file_faults::RefusingFolder> refusing;
            if (c.fault == SizeLimit) {
                ASSERT_TRUE(QDir().mkpath(where));
                ASSERT_TRUE(writeFile(target, old));
            } else {
                refusing.emplace(where, c.fault == FullDisk ? file_faults::RefusingFolder::Full : file_faults::RefusingFolder::ReadOnly,
                                 QList<std::pair<QString, QByteArray>>{{command.target, old}});
                if (!refusing->ready()) {
                    std::cout << "skipped: " << c.what << " needs mounting" << std::endl;
                    continue;
                }
            }
            platform::ScriptedResponder ui;
            if (command.print) {
                platform::Answer dialog = pdfDialog(target, 1);
                dialog.text = target;
                ui.then(dialog).thenOk();
            } else {
                ui.thenText(target).thenOk();
            }
            {
                std::optional<file_faults::FileLimit> limit;
                if (c.fault == SizeLimit) limit.emplace(4096);
                if (command.print) f->Pecati();
                else kolvex::ExportCallView(f->Source());
            }
            ASSERT_EQ(ui.prompts().size(), 2) << ui.texts().join(" | ").toStdString();
            EXPECT_TRUE(ui.texts()[1].startsWith(QStringLiteral("%1. Error number %2. ").arg(command.procedure).arg(c.number)))
                << ui.texts()[1].toStdString();
            EXPECT_EQ(contentOf(target), old);
            EXPECT_EQ(refusing ? refusing->entries() : entries(where), QStringList{command.target});
        }
    }
}

// A name typed without the suffix names, with it, a file that exists: the
// question comes before a row is read, No shows the dialog again, and Yes
// replaces the file. A temporary file a killed run left beside it goes.
TEST_F(FilesWhole, TheExportAgreesItsWholeNameFirstAndRemovesAKilledRunsLeftover) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    ASSERT_TRUE(writeFile(at("calls.xlsx"), "old"));
    const QString leftover = ".workbook-k1lLed.xlsx";
    ASSERT_TRUE(writeFile(at(leftover), "half a workbook"));
    {
        platform::ScriptedResponder ui;
        ui.thenText(at("calls")).thenButton(platform::vbNo).thenCancel();
        kolvex::ExportCallView(f->Source());
        ASSERT_EQ(ui.prompts().size(), 3);
        EXPECT_EQ(ui.prompts()[1].kind, platform::Prompt::MessageBox);
        EXPECT_TRUE(ui.texts()[1].contains(at("calls.xlsx"))) << ui.texts()[1].toStdString();
        EXPECT_EQ(ui.prompts()[2].kind, platform::Prompt::SaveFile);
        EXPECT_EQ(ui.prompts()[2].defaultText, "calls.xlsx");
        EXPECT_EQ(contentOf(at("calls.xlsx")), "old");
    }
    platform::ScriptedResponder ui;
    ui.thenText(at("calls")).thenButton(platform::vbYes);
    kolvex::ExportCallView(f->Source());
    EXPECT_EQ(ui.prompts().size(), 2) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(entries(folder), QStringList{"calls.xlsx"});
    EXPECT_TRUE(contentOf(at("calls.xlsx")).startsWith("PK"));
}

// The printout's own temporary name left by a killed run goes at the next
// printout in that folder; names that only look like it stay.
TEST_F(FilesWhole, APrintoutRemovesAKilledRunsLeftoverAndNothingElse) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    const QStringList kept = {".kolvex-print-notours.pdf", ".workbook-abc123.xlsx.keep", "kolvex-print-abc123.pdf"};
    for (const QString &name : kept) ASSERT_TRUE(writeFile(at(name), "not ours"));
    ASSERT_TRUE(writeFile(at(".kolvex-print-Ab12cD.pdf"), "%PDF-1.4 half"));
    platform::ScriptedResponder ui;
    ui.then(pdfDialog(at("calls.pdf"), 1));
    f->Pecati();
    EXPECT_EQ(ui.prompts().size(), 1);
    QStringList expected = kept;
    expected << "calls.pdf";
    expected.sort();
    EXPECT_EQ(entries(folder), expected);
}

} // namespace
