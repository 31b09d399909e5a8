// The chooser of the call database and the hooks it serves: asked by the
// shared opener when the configured file is missing, telling the new path
// on when it stored one.
#include "common/calls_fixture.h"
#include "desktop/calls/commondialogopen.h"
#include "platform/codepage.h"
#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "shared/databases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using calls_fixture::CallDatabase;
using kolvex::CommonDialogOpen;

namespace {

// Each test starts with the chooser installed and a hook that records every path it is told, so
// `told` is empty unless the code under test called the hook.
class Chooser : public CallDatabase {
protected:
    // Filled in call order; a test compares it whole, so one call with the right path gives a
    // one-element list.
    QStringList told; // paths told to CallDatabaseChanged
    void SetUp() override {
        CallDatabase::SetUp();
        // Installed before the hook is set, so the shared opener asks this chooser whenever the
        // configured database cannot be opened.
        kolvex::InstallCallDatabaseChooser();
        kvshared::state().CallDatabaseChanged = [this](const QString &path) { told << path; };
    }
};

TEST_F(Chooser, EmptyDatabaseAsksAndEndsWhenNothingIsChosen) {
    writeIni("");
    const QString m510 = msg(510), m180 = msg(180), m181 = msg(181), m95 = msg(95);
    platform::ScriptedResponder ui;
    // Three answers in order: OK to message 510, Cancel in the file dialog, OK to the closing
    // message; the opener then ends the program.
    ui.thenButton(platform::vbOK).thenCancel().thenButton(platform::vbOK);
    EXPECT_THROW(kvshared::Otvori_Baza_na_Razgovori(), platform::ProgramEnded);
    ASSERT_EQ(ui.prompts().size(), 3);
    EXPECT_EQ(ui.texts()[0], m510);
    EXPECT_EQ(ui.prompts()[1].kind, platform::Prompt::OpenFile);
    // The closing message joins messages 180 and 181 with a lone carriage return, under the title
    // of message 95.
    EXPECT_EQ(ui.texts()[2], m180 + "\r" + m181);
    EXPECT_EQ(ui.titles()[2], m95);
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(Chooser, MissingFileAsksForAnotherOne) {
    const QString other = pf.makeCallsDb("other.mdb");
    // The configured path names a file that was never made, so the opener reports 511 before
    // showing the dialog titled 360.
    writeIni(pf.file("deleted.mdb"));
    const QString m511 = msg(511), m360 = msg(360);
    platform::ScriptedResponder ui;
    ui.thenButton(platform::vbOK).thenText(other);
    dao::Database db = kvshared::Otvori_Baza_na_Razgovori();
    ASSERT_TRUE(db.isValid());
    EXPECT_EQ(ui.texts()[0], m511);
    EXPECT_EQ(ui.titles()[1], m360);
    // A chosen file is stored in the settings, copied into the shared state and told once to the
    // hook.
    EXPECT_EQ(baza(), other);
    EXPECT_EQ(kvshared::state().Pateka_Baza_na_Razgovori, other);
    EXPECT_EQ(told, QStringList{other});
}

TEST_F(Chooser, ChecksTheFileBeforeStoringIt) {
    // A file with the right password but no Razgovori, and one with another password.
    pf.makeMainDb("notcalls.mdb", fixture::CallsPassword());
    const QString foreign = pf.makeCallsDb("foreign.mdb", "another");
    const QString m180 = msg(180), m95 = msg(95);
    // Each file is paired with the error number its refusal must name: a table missing, a wrong
    // password, no file at all.
    struct Case { QString file; long number; } cases[] = {
        {pf.file("notcalls.mdb"), dao::errNoSuchTable},
        {foreign, dao::errNotValidPassword},
        {pf.file("nothing.mdb"), dao::errFileNotFound},
    };
    for (const Case &c : cases) {
        platform::ScriptedResponder ui;
        // The second answer only dismisses the error message; without it the scripted prompts
        // would run out.
        ui.thenText(c.file).thenOk();
        CommonDialogOpen::ShowWindow(false);
        ASSERT_EQ(ui.prompts().size(), 2) << qPrintable(c.file);
        EXPECT_EQ(ui.texts()[1], "CommonDialogForm_Load. Error number " + QString::number(c.number) + "\n" + m180);
        EXPECT_EQ(ui.titles()[1], m95);
        // A refused file leaves the stored path at the fixture's calls database.
        EXPECT_EQ(baza(), calls);
    }
    // Cancel: nothing said, nothing stored.
    platform::ScriptedResponder ui;
    // Cancel is the only answer, so the chooser must return without any message: one prompt in
    // all.
    ui.thenCancel();
    CommonDialogOpen::ShowWindow(false);
    EXPECT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(baza(), calls);
    EXPECT_TRUE(told.isEmpty());
}

// A text file or an empty file is refused as it is, its mode included; an
// accepted database keeps its mode too (an opening never narrows it).
TEST_F(Chooser, RefusedFilesStayUntouchedAndAnAcceptedOneKeepsItsMode) {
    const QString m180 = msg(180);
    struct Case { QString name; QByteArray bytes; } cases[] = {
        {"notes.mdb", "[Kolvex]\r\nbaza=log.mdb\r\n"},
        {"empty.mdb", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = pf.writeFile(c.name, c.bytes);
        // The mode is set to a known value so the check below can show that the refused opening
        // left it as it was.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        platform::ScriptedResponder ui;
        ui.thenText(file).thenOk();
        CommonDialogOpen::ShowWindow(false);
        ASSERT_EQ(ui.prompts().size(), 2);
        EXPECT_EQ(ui.texts()[1], "CommonDialogForm_Load. Error number " + QString::number(dao::errUnrecognizedFormat) + "\n" + m180);
        EXPECT_EQ(pf.readFile(c.name), c.bytes);
        EXPECT_EQ(fixture::FileMode(file), 0644);
        // An attempt to open the file must leave no side file with any of these suffixes next to
        // it.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(QFile::exists(file + suffix)) << suffix;
        EXPECT_EQ(baza(), calls);
    }
    EXPECT_TRUE(told.isEmpty());
    const QString good = pf.makeCallsDb("good.mdb");
    dao::ReleaseConnections();
    ASSERT_EQ(::chmod(QFile::encodeName(good).constData(), 0644), 0);
    platform::ScriptedResponder ui;
    ui.thenText(good);
    CommonDialogOpen::ShowWindow(false);
    // One prompt means the file dialog alone: an accepted file brings no message.
    EXPECT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(baza(), good);
    EXPECT_EQ(fixture::FileMode(good), 0644);
    EXPECT_EQ(told, QStringList{good});
}

TEST_F(Chooser, TellsTheStoredPathOnlyWhileAHookListens) {
    const QString other = pf.makeCallsDb("other.mdb");
    // With no hook, the chooser still stores the path but tells no one; `told` stays empty through
    // the block.
    kvshared::state().CallDatabaseChanged = nullptr; // no main window yet
    {
        platform::ScriptedResponder ui;
        ui.thenText(other);
        CommonDialogOpen::ShowWindow(true);
        EXPECT_EQ(baza(), other);
    }
    EXPECT_TRUE(told.isEmpty());
    // The same lambda as in SetUp is put back, so the second choice is told once.
    kvshared::state().CallDatabaseChanged = [this](const QString &path) { told << path; };
    platform::ScriptedResponder ui;
    ui.thenText(calls);
    CommonDialogOpen::ShowWindow(false);
    EXPECT_EQ(baza(), calls);
    EXPECT_EQ(told, QStringList{calls});
}

TEST_F(Chooser, ACyrillicFolderIsStoredInDatabaseAndReadBack) {
    ASSERT_TRUE(QDir(pf.path()).mkpath(QString::fromUtf8("Разговори 2024/Скопје")));
    const QString other = pf.makeCallsDb(QString::fromUtf8("Разговори 2024/Скопје/log.mdb"));
    platform::ScriptedResponder ui;
    ui.thenText(other);
    CommonDialogOpen::ShowWindow(false);
    // No unanswered prompt and a single one means no error was shown; on failure the texts of
    // every prompt are printed.
    EXPECT_TRUE(ui.unanswered() == 0 && ui.prompts().size() == 1) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(baza(), other);
    EXPECT_EQ(told, QStringList{other});
    // Kept in the file as Windows-1251 bytes, one a character.
    EXPECT_TRUE(pf.readFile("KVX.INI").contains("baza=" + platform::AnsiBytes(other) + "\r\n"));
    // And the opener finds the database there.
    dao::Database db = kvshared::Otvori_Baza_na_Razgovori();
    ASSERT_TRUE(db.isValid());
    EXPECT_EQ(kvshared::state().Pateka_Baza_na_Razgovori, other);
}

TEST_F(Chooser, APathTheFileCannotHoldIsToldAndNotPassedOn) {
    ASSERT_TRUE(QDir(pf.path()).mkpath(QString::fromUtf8("通话")));
    // These characters have no Windows-1251 byte, so the path cannot be written to the settings
    // file.
    const QString other = pf.makeCallsDb(QString::fromUtf8("通话/log.mdb"));
    platform::ScriptedResponder ui;
    ui.thenText(other).thenOk();
    CommonDialogOpen::ShowWindow(false);
    ASSERT_EQ(ui.prompts().size(), 2);
    // The message starts with the procedure name and error 5 naming the first character that
    // cannot be written; only the start is compared.
    EXPECT_TRUE(ui.texts()[1].startsWith(QString::fromUtf8("Snimi. Run-time greska broj 5: The character \"通\"")))
        << ui.texts()[1].toStdString();
    // The failed write leaves the old path stored and the hook untold.
    EXPECT_EQ(baza(), calls);
    EXPECT_TRUE(told.isEmpty());
}

} // namespace

namespace {

// The open-file dialog itself (no scripted answer): its list of files in
// detail shows every column whole, name, size, type and date, inside the
// part of the list a person sees, on the screen the test runs on.
TEST_F(Chooser, TheDialogShowsItsColumnsWhole) {
    const QString folder = platform::AppPath();
    // Made empty only when missing, so files already in the application folder are left as they
    // are.
    for (const char *name : {"log.mdb", "RIRA_ZO.MDB", "calls-2026-archive.mdb"}) {
        QFile f(QDir(folder).filePath(QLatin1String(name)));
        if (!f.exists()) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    const platform::Responder before = platform::CurrentResponder();
    // Without a responder the real dialog is shown; the saved one is put back once the dialog has
    // closed.
    platform::SetResponder(nullptr);
    QStringList faults;
    bool looked = false;
    QTimer look;
    // Polls every 20 ms for the modal dialog, since ShowOpen blocks until the dialog closes.
    look.setInterval(20);
    QElapsedTimer since;
    since.start();
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *details = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
        if (!details) return;
        // Three rows means at least the files made above are listed.
        const bool listed = details->model() && details->model()->rowCount(details->rootIndex()) >= 3;
        // Listed, and laid out since (the fit follows the listing).
        if (!listed && !since.hasExpired(60000)) return;
        // Lets the layout that follows the listing run before the widths are read.
        QApplication::processEvents();
        const QHeaderView *header = details->header();
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString heading = header->model()->headerData(c, Qt::Horizontal).toString();
            const QAbstractItemView *view = details;
            // The section must be at least as wide as the view's widest cell in that column.
            if (header->sectionSize(c) < view->sizeHintForColumn(c))
                faults << heading + ": narrower than its values";
            if (header->sectionSize(c) < header->sectionSizeHint(c)) faults << heading + ": narrower than its heading";
            // The column's right edge must fall inside the viewport's width.
            if (header->sectionViewportPosition(c) + header->sectionSize(c) > details->viewport()->width())
                faults << heading + ": beyond the visible part";
        }
        looked = listed;
        // KOLVEX_SHOTS, set to a folder, asks for a picture of the dialog.
        if (const QString shots = qEnvironmentVariable("KOLVEX_SHOTS"); !shots.isEmpty())
            dialog->grab().save(QDir(shots).filePath(QStringLiteral("CommonDialogOpen.png")));
        // Stopped before rejecting so the lambda cannot run again on a closing dialog.
        look.stop();
        dialog->reject();
    });
    look.start();
    // Rejecting the dialog makes ShowOpen throw platform::RuntimeError, which is the only way this
    // call returns here.
    EXPECT_THROW(platform::ShowOpen(QStringLiteral("Open"), QStringLiteral("*.MDB"), QStringLiteral("Databases (*.MDB *.mdb)"), folder),
                 platform::RuntimeError);
    platform::SetResponder(before);
    // False when the listing never reached three rows within the wait.
    EXPECT_TRUE(looked);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

} // namespace
