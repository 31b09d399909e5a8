// Files written whole or not at all: a PDF printout and a workbook that
// cannot be written (a file-size limit, a full file system, a read-only
// folder) name their cause and leave the old file as it was with no
// temporary file beside it; a temporary file a killed run left is removed
// by the next run in its folder, and nothing else is; several copies of a
// printout ask once about every file of theirs that exists. A chosen name
// reaches the file `readlink -f` names (folder links and ".." taken as the
// system takes them), and a name that reaches no file to replace (a loop, a
// FIFO, a socket, a device, a folder, a link into no folder) is refused by
// its name and left as it was.
#include "common/file_faults.h"
#include "platform/forms.h"
#include "platform/print.h"
#include "platform/wholefile.h"
#include "platform/xlsx.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <optional>
#include <sys/wait.h>

namespace {

using file_faults::contentOf;
using file_faults::entries;
using file_faults::writeFile;
using platform::RuntimeError;

using file_faults::errorOf;

// A printout of a few pages to pdf.
void printTo(const QString &pdf, int copies = 1) {
    platform::PrinterObject &p = platform::Printer();
    p.SetDevice(pdf);
    for (int copy = 1; copy <= copies; ++copy) {
        for (int i = 0; i < 200; ++i) p.Print(QStringLiteral("copy %1 line %2 0038970123456").arg(copy).arg(i));
        p.EndDoc();
    }
}

void workbookTo(const QString &xlsx) {
    platform::Workbook book(QFileInfo(xlsx).absolutePath());
    for (int r = 1; r <= 2000; ++r) book.Write(r, 1, QStringLiteral("row %1 of a workbook").arg(r));
    book.SaveAs(xlsx, true);
}

struct Writer {
    const char *what;
    const char *target;
    const char *prefix, *suffix; // its temporary files
    void (*write)(const QString &);
};
const Writer writers[] = {
    {"pdf", "calls.pdf", ".kolvex-print-", ".pdf", [](const QString &t) { printTo(t); }},
    {"workbook", "calls.xlsx", ".workbook-", ".xlsx", workbookTo},
};

TEST(WholeFile, AFileThatCannotBeWrittenNamesItsCauseAndLeavesTheOldFileAlone) {
    using enum file_faults::Fault;
    using Case = file_faults::FaultCase;
    const auto &cases = file_faults::kFaultCases;
    for (const Writer &w : writers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString folder = dir.filePath("out");
            const QByteArray old = "the old file";
            std::optional<file_faults::RefusingFolder> refusing;
            if (c.fault == SizeLimit) {
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_TRUE(writeFile(folder + "/" + w.target, old));
            } else {
                refusing.emplace(folder, c.fault == FullDisk ? file_faults::RefusingFolder::Full : file_faults::RefusingFolder::ReadOnly,
                                 QList<std::pair<QString, QByteArray>>{{w.target, old}});
                if (!refusing->ready()) {
                    std::cout << "skipped: " << c.what << " needs mounting" << std::endl;
                    continue;
                }
            }
            std::optional<RuntimeError> e;
            {
                std::optional<file_faults::FileLimit> limit;
                if (c.fault == SizeLimit) limit.emplace(4096);
                e = errorOf([&] { w.write(folder + "/" + w.target); });
            }
            platform::Printer().Reset();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->Number, c.number) << e->Description.toStdString();
            EXPECT_EQ(contentOf(folder + "/" + w.target), old);
            const QStringList left = refusing ? refusing->entries() : entries(folder);
            EXPECT_EQ(left, QStringList{w.target});
        }
    }
}

// A name through folder links and "..": the file `readlink -f` names gets
// the report (a second copy of a printout beside it, named after it), the
// chosen link stays a link, and no other file changes.
TEST(WholeFile, AChosenNameReachesTheFileReadlinkNames) {
    for (const Writer &w : writers) {
        const QString suffix = QFileInfo(w.target).suffix().prepend('.');
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        for (const file_faults::LinkCase &c : file_faults::makeLinkTree(root, suffix)) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            const QString reached = file_faults::readlinkF(c.chosen);
            ASSERT_FALSE(reached.isEmpty());
            EXPECT_EQ(platform::ResolvedTarget(c.chosen), reached);
            const QString chosenKind = file_faults::kindOf(c.chosen);
            const bool existed = QFileInfo::exists(reached);
            QMap<QString, QByteArray> before = file_faults::treeOf(root);
            const bool pdf = QString(w.what) == "pdf";
            if (pdf) printTo(c.chosen, 2);
            else w.write(c.chosen);
            platform::Printer().Reset();
            QMap<QString, QByteArray> after = file_faults::treeOf(root);
            EXPECT_TRUE(after.take(reached).startsWith(pdf ? "%PDF" : "PK"));
            before.remove(reached);
            if (pdf) {
                const QFileInfo first(reached);
                const QString second = first.path() + "/" + first.completeBaseName() + "-2" + suffix;
                EXPECT_TRUE(after.take(second).startsWith("%PDF")) << second.toStdString();
            }
            EXPECT_EQ(after.keys(), before.keys());
            EXPECT_TRUE(after == before);
            EXPECT_EQ(file_faults::kindOf(c.chosen), chosenKind);
            // The next case starts from the tree as it was.
            if (!existed) QFile::remove(reached);
            else file_faults::writeFile(reached, "old");
            if (pdf) QFile::remove(QFileInfo(reached).path() + "/" + QFileInfo(reached).completeBaseName() + "-2" + suffix);
        }
    }
}

// A name that reaches no file to replace is refused, naming the chosen
// name; it stays what it was and nothing is left beside it.
TEST(WholeFile, ANameThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    for (const Writer &w : writers) {
        for (const file_faults::NotAFileCase &c : file_faults::kNotAFileCases) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString folder = QFileInfo(dir.path()).canonicalFilePath();
            if (!c.make(folder, w.target)) {
                std::cout << "skipped: " << c.what << " cannot be made here" << std::endl;
                continue;
            }
            const QString chosen = folder + "/" + w.target;
            const QString kind = file_faults::kindOf(chosen);
            const QStringList there = entries(folder);
            const auto e = errorOf([&] { w.write(chosen); });
            platform::Printer().Reset();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->Number, c.number) << e->Description.toStdString();
            EXPECT_TRUE(e->Description.contains(chosen)) << e->Description.toStdString();
            EXPECT_EQ(file_faults::kindOf(chosen), kind);
            EXPECT_EQ(entries(folder), there);
        }
    }
}

// A run killed while it writes leaves its temporary file; the next run in
// that folder removes it, and neither a file another run is writing nor
// names that only look like ours.
TEST(WholeFile, TheNextRunRemovesWhatAKilledRunLeftAndNothingElse) {
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath(w.target);
        ASSERT_TRUE(writeFile(target, "the old file"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::WholeFile f(dir.path(), w.prefix, w.suffix);
            f.Write("half a file", 11);
            ::raise(SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const QStringList afterKill = entries(dir.path());
        ASSERT_EQ(afterKill.size(), 2) << afterKill.join(", ").toStdString();
        EXPECT_EQ(contentOf(target), "the old file");

        const QStringList lookAlikes = {QString(w.prefix) + "abc.pdf", QString(w.prefix) + "abc12" + w.suffix,
                                        QString(w.prefix).mid(1) + "abc123" + w.suffix, QString(w.prefix) + "abc123" + w.suffix + ".bak",
                                        QString(w.prefix) + "abc-23" + w.suffix};
        for (const QString &name : lookAlikes) ASSERT_TRUE(writeFile(dir.filePath(name), "not ours"));
        platform::WholeFile live(dir.path(), w.prefix, w.suffix); // another run's, still writing

        w.write(target);
        QStringList expected = lookAlikes;
        expected << QFileInfo(live.tempPath()).fileName() << w.target;
        expected.sort();
        EXPECT_EQ(entries(dir.path()), expected);
        EXPECT_NE(contentOf(target), "the old file");
    }
}

// The copies of a printout to a PDF file go to name.pdf, name-2.pdf, ...:
// one question names every one of them that exists, except the file the
// dialog itself asked about; a No shows the dialog again.
TEST(WholeFile, OneQuestionCoversTheExistingFilesOfEveryCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("calls.pdf");
    platform::Answer chosen;
    chosen.printer = pdf;
    chosen.copies = 3;
    struct Case {
        const char *what;
        QStringList existing;
        QString agreedByDialog;
        QStringList asked; // the files the question names, none when it is not asked
    };
    const Case cases[] = {
        {"none exists", {}, {}, {}},
        {"the dialog asked about the first", {"calls.pdf"}, pdf, {}},
        {"a copy's file", {"calls.pdf", "calls-3.pdf"}, pdf, {"calls-3.pdf"}},
        {"a name the dialog did not give", {"calls.pdf", "calls-2.pdf"}, {}, {"calls.pdf", "calls-2.pdf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &f : entries(dir.path())) QFile::remove(dir.filePath(f));
        for (const QString &f : c.existing) ASSERT_TRUE(writeFile(dir.filePath(f), "old"));
        chosen.text = c.agreedByDialog;
        {
            platform::ScriptedResponder ui;
            ui.then(chosen);
            if (!c.asked.isEmpty()) ui.thenButton(platform::vbNo).thenCancel();
            const auto e = errorOf([] { platform::ShowPrinter(); });
            if (c.asked.isEmpty()) {
                EXPECT_FALSE(e);
                EXPECT_EQ(ui.prompts().size(), 1);
                continue;
            }
            ASSERT_TRUE(e);
            EXPECT_EQ(e->Number, platform::errCancel);
            ASSERT_EQ(ui.prompts().size(), 3);
            const platform::Prompt &q = ui.prompts()[1];
            EXPECT_EQ(q.kind, platform::Prompt::MessageBox);
            EXPECT_EQ(q.buttons & 7, platform::vbYesNo);
            for (const QString &f : {QStringLiteral("calls.pdf"), QStringLiteral("calls-2.pdf"), QStringLiteral("calls-3.pdf")})
                EXPECT_EQ(q.text.contains(dir.filePath(f)), c.asked.contains(f)) << q.text.toStdString();
            EXPECT_EQ(ui.prompts()[2].kind, platform::Prompt::Print);
        }
        for (const QString &f : c.existing) EXPECT_EQ(contentOf(dir.filePath(f)), "old");
        platform::ScriptedResponder ui;
        ui.then(chosen).thenButton(platform::vbYes);
        const platform::Answer a = platform::ShowPrinter();
        printTo(a.printer, a.copies);
        EXPECT_EQ(entries(dir.path()), QStringList({"calls-2.pdf", "calls-3.pdf", "calls.pdf"}));
        for (const QString &f : entries(dir.path())) EXPECT_TRUE(contentOf(dir.filePath(f)).startsWith("%PDF"));
    }
}

} // namespace
