// The call list's printout to a PDF file and its export to a workbook are
// written whole or not at all: an existing file is replaced only when the
// user agreed (once for every copy's file; for the export before a row is
// read), a full disk or a folder that refuses files is reported by its
// cause (naming the file chosen) and leaves the old file as it was, a
// replaced file keeps its mode, owner and links, and a temporary file that
// a killed run left is removed by the next run in that folder. A name is
// followed to the file the system reaches (folder links and ".." as the
// system takes them), and one that is no regular file is refused by its
// name and left as it was.
#include "calllist_fixture.h"
#include "common/file_faults.h"
#include "desktop/calls/export.h"
#include "platform/forms.h"
#include "platform/print.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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
            // The file the user chose, not the hidden one written first.
            EXPECT_TRUE(ui.texts()[1].contains(target)) << ui.texts()[1].toStdString();
            EXPECT_FALSE(ui.texts()[1].contains(where + "/.")) << ui.texts()[1].toStdString();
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

// A replaced report stays the user's file: its mode (0600 and 0644 alike),
// its owner and group where the process may keep them; a new one gets 0666
// less the umask. A name that is a symbolic link stays a link, and the file
// it names gets the new report; nothing is left beside either.
TEST_F(FilesWhole, AReplacedFileKeepsItsModeOwnerAndLinks) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    struct Command {
        const char *name;
        bool print;
        QByteArray start; // what the new report begins with
    };
    const Command commands[] = {{"calls.pdf", true, "%PDF"}, {"calls.xlsx", false, "PK"}};
    auto run = [&](const Command &command, const QString &target) {
        platform::ScriptedResponder ui;
        if (command.print) {
            platform::Answer dialog = pdfDialog(target, 1);
            dialog.text = target; // the dialog agreed to the replacement
            ui.then(dialog);
            f->Pecati();
        } else {
            ui.thenText(target);
            kolvex::ExportCallView(f->Source());
        }
        EXPECT_EQ(ui.prompts().size(), 1) << ui.texts().join(" | ").toStdString();
    };
    auto modeOf = [](const QString &path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st;
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const Command &command : commands) {
        SCOPED_TRACE(command.name);
        const QString target = at(command.name);
        QFile::remove(target);
        run(command, target);
        EXPECT_EQ(modeOf(target).st_mode & 07777, 0666 & ~mask);
        for (const mode_t mode : {mode_t(0600), mode_t(0644)}) {
            ASSERT_TRUE(writeFile(target, "old"));
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
            // Another owner and group where the process may give them.
            const bool mayChown = ::geteuid() == 0 && ::chown(QFile::encodeName(target).constData(), 4321, 4322) == 0;
            run(command, target);
            const struct stat st = modeOf(target);
            EXPECT_EQ(st.st_mode & 07777, mode);
            if (mayChown) {
                EXPECT_EQ(st.st_uid, 4321u);
                EXPECT_EQ(st.st_gid, 4322u);
            }
            EXPECT_TRUE(contentOf(target).startsWith(command.start));
        }
        QFile::remove(target);

        // A link in the export folder to a shared report elsewhere.
        const QString shared = dir.filePath("shared");
        ASSERT_TRUE(QDir().mkpath(shared));
        const QString report = shared + "/" + command.name;
        ASSERT_TRUE(writeFile(report, "the shared report"));
        ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0640), 0);
        ASSERT_TRUE(QFile::link("../shared/" + QString(command.name), target));
        run(command, target);
        EXPECT_TRUE(QFileInfo(target).isSymLink());
        EXPECT_EQ(QFileInfo(target).symLinkTarget(), QFileInfo(report).absoluteFilePath());
        EXPECT_TRUE(contentOf(report).startsWith(command.start));
        EXPECT_EQ(modeOf(report).st_mode & 07777, 0640u);
        EXPECT_EQ(entries(folder), QStringList{command.name});
        EXPECT_EQ(entries(shared), QStringList{command.name});
        QFile::remove(target);
        QFile::remove(report);
    }
}

// Through a folder link to a link holding "..": the printout (both copies)
// and the export write exactly the file `readlink -f` names (the second
// copy beside it, named after it), and no other file changes.
TEST_F(FilesWhole, ALinkThroughAFolderLinkAndDotDotWritesTheFileTheSystemReaches) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + "/tree";
    for (const bool print : {true, false}) {
        const QString suffix = print ? ".pdf" : ".xlsx";
        const file_faults::LinkCase c = file_faults::makeLinkTree(root + suffix, suffix).first();
        SCOPED_TRACE(c.what);
        const QString reached = file_faults::readlinkF(c.chosen);
        ASSERT_TRUE(reached.endsWith("/srv/share/archive/2026" + suffix)) << reached.toStdString();
        QMap<QString, QByteArray> before = file_faults::treeOf(root + suffix);
        platform::ScriptedResponder ui;
        if (print) {
            platform::Answer dialog = pdfDialog(c.chosen, 2);
            dialog.text = c.chosen; // the dialog agreed to the replacement
            ui.then(dialog);
            f->Pecati();
        } else {
            ui.thenText(c.chosen);
            kolvex::ExportCallView(f->Source());
        }
        EXPECT_EQ(ui.prompts().size(), 1) << ui.texts().join(" | ").toStdString();
        QMap<QString, QByteArray> after = file_faults::treeOf(root + suffix);
        EXPECT_TRUE(after.take(reached).startsWith(print ? "%PDF" : "PK"));
        before.remove(reached);
        if (print) {
            EXPECT_TRUE(after.take(QFileInfo(reached).path() + "/2026-2.pdf").startsWith("%PDF"));
        }
        EXPECT_EQ(after.keys(), before.keys());
        EXPECT_TRUE(after == before);
    }
}

// A chosen name that is a loop of links, a FIFO, a socket, a device or a
// folder, or a link into a folder that is not there: the command reports
// it in its form naming the chosen file, and the name stays as it was.
TEST_F(FilesWhole, ANameThatIsNoRegularFileIsReportedByItsNameAndLeftAsItWas) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    int n = 0;
    for (const bool print : {true, false}) {
        for (const file_faults::NotAFileCase &c : file_faults::kNotAFileCases) {
            SCOPED_TRACE(std::string(print ? "print, " : "export, ") + c.what);
            const QString where = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/case%1").arg(++n);
            ASSERT_TRUE(QDir().mkpath(where));
            const QString name = print ? "calls.pdf" : "calls.xlsx";
            if (!c.make(where, name)) {
                std::cout << "skipped: " << c.what << " cannot be made here" << std::endl;
                continue;
            }
            const QString target = where + "/" + name;
            const QString kind = file_faults::kindOf(target);
            const QStringList there = entries(where);
            platform::ScriptedResponder ui;
            if (print) {
                platform::Answer dialog = pdfDialog(target, 1);
                dialog.text = target;
                ui.then(dialog).thenOk();
                f->Pecati();
            } else {
                ui.thenText(target).thenOk();
                kolvex::ExportCallView(f->Source());
            }
            ASSERT_EQ(ui.prompts().size(), 2) << ui.texts().join(" | ").toStdString();
            EXPECT_TRUE(ui.texts()[1].startsWith(QStringLiteral("%1. Error number %2. ")
                                                     .arg(print ? "Pregled.Pecati" : "Export_View")
                                                     .arg(c.number)))
                << ui.texts()[1].toStdString();
            EXPECT_TRUE(ui.texts()[1].contains(target)) << ui.texts()[1].toStdString();
            EXPECT_EQ(file_faults::kindOf(target), kind);
            EXPECT_EQ(entries(where), there);
        }
    }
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
