// The responder (scripted and real dialogs), error handlers, program folder
// and end of program.
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QInputDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

using namespace platform;

namespace {

// Runs `act` on the modal dialog of type T once it is shown.
template <class T, class F> void whenModal(F act, int tries = 6000) {
    // Polls every 10 ms, up to 6000 times (about a minute), for the active modal widget. Schedule
    // it before the blocking call: the dialog's own event loop is what fires these timers while
    // the call waits.
    QTimer::singleShot(10, [act, tries] {
        // qobject_cast yields null both when no modal is shown yet and when a modal of another
        // type is up, so either case just retries.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
            act(dialog);
        else if (tries > 0)
            whenModal<T>(act, tries - 1);
        else
            ADD_FAILURE() << "no dialog was shown";
    });
}

TEST(Responder, MessageBoxRecordsTextTitleAndStyleAndReturnsTheScriptedButton) {
    // While the script lives, prompts go to it rather than to real dialogs, and the queued answers
    // are handed out in order.
    ScriptedResponder script;
    script.thenButton(vbNo).thenButton(vbRetry).thenButton(vbOK);
    // The buttons value is the sum of a button set, an icon style and a default-button choice; the
    // scripted vbNo comes back whatever that sum is.
    EXPECT_EQ(MsgBox("Delete?", vbYesNo + vbQuestion + vbDefaultButton2), vbNo);
    EXPECT_EQ(MsgBox("Again?", vbRetryCancel, QString("Errors")), vbRetry);
    EXPECT_EQ(MsgBox("Empty title", vbOKOnly, QString("")), vbOK);

    EXPECT_EQ(script.texts(), QStringList({"Delete?", "Again?", "Empty title"}));
    // No title means the program's; an explicit empty title stays empty.
    EXPECT_EQ(script.titles(), QStringList({"TestProgram", "Errors", ""}));
    // The recorded buttons value keeps the whole sum, style and default bits included, so tests
    // can check what the caller asked for.
    EXPECT_EQ(script.prompts()[0].buttons, vbYesNo + vbQuestion + vbDefaultButton2);
    EXPECT_EQ(script.prompts()[0].kind, Prompt::MessageBox);
    // Zero, because each of the three prompts found a queued answer.
    EXPECT_EQ(script.unanswered(), 0);
}

// Tells the faults of scripts to a list for the test's life.
struct CollectedFaults {
    // Every fault text told while this object lives, in the order told.
    QStringList faults;
    // Member initialisers run before the constructor body, so this captures the handler in force
    // before the one installed below replaces it.
    ScriptedResponder::FaultHandler previous = ScriptedResponder::faultHandler();
    // The lambda captures this, so the collector must outlive every script whose faults it takes.
    CollectedFaults() { ScriptedResponder::SetFaultHandler([this](const QString &f) { faults << f; }); }
    // Puts the earlier handler back, so later tests get the usual fault reporting again.
    ~CollectedFaults() { ScriptedResponder::SetFaultHandler(previous); }
};

// The collector is declared outside the inner block so it still exists when the script ends and
// reports its faults.
TEST(Responder, WhenTheScriptRunsOutBoxesGetOkAndDialogsAreCancelledAndTheFaultIsTold) {
    CollectedFaults told;
    {
        ScriptedResponder script;
        // With nothing queued, a box answers vbOK even though vbYesNo offers no OK button.
        EXPECT_EQ(MsgBox("one", vbYesNo, QString("T")), vbOK);
        bool cancelled = false;
        // An unanswered input box acts as a cancel: empty text and the flag set, not the default
        // text.
        EXPECT_EQ(InputBox("two", std::nullopt, "default", &cancelled), "");
        EXPECT_TRUE(cancelled);
        // A file dialog that is not answered is treated as cancelled, and a cancelled file dialog
        // raises.
        EXPECT_THROW(ShowOpen("Open base", "x.MDB", "*.MDB"), RuntimeError);
        EXPECT_EQ(script.unanswered(), 3);
    }
    // Checked after the block so that faults told when the script ends are counted along with
    // those told at each prompt.
    ASSERT_EQ(told.faults.size(), 3);
    EXPECT_EQ(told.faults[0], "The script has no answer for \"one\" (title \"T\").");
}

TEST(Responder, AnswersLeftUnusedAreAFaultWhenTheScriptEnds) {
    CollectedFaults told;
    {
        ScriptedResponder script;
        // thenOk(2) queues two OK answers, so three answers wait in all.
        script.thenButton(vbYes).thenOk(2);
        EXPECT_EQ(script.pending(), 3);
        EXPECT_EQ(MsgBox("asked"), vbYes);
        EXPECT_EQ(script.pending(), 2);
        // Leftover answers are not a fault until the script ends, because a later prompt could
        // still use them.
        EXPECT_TRUE(told.faults.isEmpty());
    }
    // The two unused OKs are reported as one fault carrying their count.
    EXPECT_EQ(told.faults, QStringList({"2 scripted answer(s) were never asked for."}));
}

TEST(Responder, AScriptThatFitsIsNoFault) {
    CollectedFaults told;
    {
        ScriptedResponder script;
        script.thenOk();
        MsgBox("asked");
    }
    EXPECT_TRUE(told.faults.isEmpty());
}

TEST(Responder, InputBoxGivesTheTypedTextOrEmptyOnCancel) {
    ScriptedResponder script;
    script.thenText("203").thenCancel();
    // Starting at true shows that a typed answer sets the flag back to false.
    bool cancelled = true;
    EXPECT_EQ(InputBox("Extension", QString("Find"), "100", &cancelled), "203");
    EXPECT_FALSE(cancelled);
    // std::nullopt as the title gives the program's title, as the titles check below shows.
    EXPECT_EQ(InputBox("Extension", std::nullopt, "100", &cancelled), "");
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(script.prompts().size(), 2);
    EXPECT_EQ(script.prompts()[0].kind, Prompt::InputBox);
    EXPECT_EQ(script.prompts()[0].defaultText, "100");
    EXPECT_EQ(script.titles(), QStringList({"Find", "TestProgram"}));
}

TEST(Responder, FileDialogsReturnThePathAndRaiseCancelWhenCancelled) {
    ScriptedResponder script;
    // Answer::Text("") is queued on purpose: for a file dialog an empty path counts as a cancel.
    script.thenText("/data/RIRA_ZO.MDB").thenCancel().thenText("/out/calls.xlsx").then(Answer::Text(""));
    // An empty title here becomes the default "Open", while the folder argument is recorded as the
    // prompt's directory.
    EXPECT_EQ(ShowOpen("", "RIRA_ZO.MDB", "*.MDB", "/data"), "/data/RIRA_ZO.MDB");
    try {
        ShowOpen("Locate", "RIRA_ZO.MDB", "*.MDB");
        FAIL() << "cancel did not raise";
    } catch (const RuntimeError &e) {
        EXPECT_EQ(e.Number, errCancel);
        EXPECT_EQ(e.Description, "Cancel was selected.");
    }
    EXPECT_EQ(ShowSave("Export", "calls.xlsx", "Workbooks (*.xlsx)"), "/out/calls.xlsx");
    // An empty path counts as a cancel.
    EXPECT_THROW(ShowSave("Export", "calls.xlsx"), RuntimeError);

    const Prompt &open = script.prompts()[0];
    EXPECT_EQ(open.kind, Prompt::OpenFile);
    // The default title the empty argument was replaced with.
    EXPECT_EQ(open.title, "Open");
    EXPECT_EQ(open.defaultText, "RIRA_ZO.MDB");
    EXPECT_EQ(open.filter, "*.MDB");
    EXPECT_EQ(open.directory, "/data");
    EXPECT_EQ(script.prompts()[2].kind, Prompt::SaveFile);
    EXPECT_EQ(script.prompts()[2].title, "Export");
    // The prompt that was cancelled by an empty path is still recorded with its title.
    EXPECT_EQ(script.prompts()[3].title, "Export");
}

TEST(Responder, PrintDialogPassesTheChoiceOnAndRaisesCancel) {
    ScriptedResponder script;
    // A print answer carries the chosen printer and copy count, and ShowPrinter hands the whole
    // Answer back.
    Answer chosen;
    chosen.printer = "/tmp/out.pdf";
    chosen.copies = 2;
    script.then(chosen).thenCancel();
    const Answer a = ShowPrinter();
    EXPECT_EQ(a.printer, "/tmp/out.pdf");
    EXPECT_EQ(a.copies, 2);
    try {
        ShowPrinter("Print calls");
        FAIL() << "cancel did not raise";
    } catch (const RuntimeError &e) {
        EXPECT_EQ(e.Number, errCancel);
    }
    EXPECT_EQ(script.prompts()[1].kind, Prompt::Print);
    // Without a title the print dialog is called "Print".
    EXPECT_EQ(script.titles(), QStringList({"Print", "Print calls"}));
}

TEST(Responder, ANestedScriptRestoresTheOuterOneWhenItEnds) {
    ScriptedResponder outer;
    outer.thenButton(vbYes);
    {
        // The inner script takes the prompts while it lives, so the outer one's vbYes is kept for
        // later.
        ScriptedResponder inner;
        inner.thenButton(vbNo);
        EXPECT_EQ(MsgBox("inner"), vbNo);
        EXPECT_EQ(inner.texts(), QStringList({"inner"}));
    }
    EXPECT_EQ(MsgBox("outer"), vbYes);
    // The outer script records only the prompt it answered itself.
    EXPECT_EQ(outer.texts(), QStringList({"outer"}));
}

TEST(Responder, SetResponderReplacesTheAnswererUntilCleared) {
    // Kept so the answerer in force before this test can be put back afterwards.
    const Responder before = CurrentResponder();
    QStringList seen;
    SetResponder([&](const Prompt &p) {
        seen << p.text;
        return Answer::Button(vbIgnore);
    });
    const int answer = MsgBox("disk", vbAbortRetryIgnore);
    // An empty function clears the answerer; CurrentResponder then tests false.
    SetResponder({});
    EXPECT_FALSE(CurrentResponder());
    // Restored before the checks, so later tests get back the answerer they expect.
    SetResponder(before);
    EXPECT_EQ(answer, vbIgnore);
    EXPECT_EQ(seen, QStringList({"disk"}));
}

// ---- the real dialogs, answered by a timer ----------------------------------

// The real dialogs answer while a test of this fixture runs.
class Dialogs : public ::testing::Test {
protected:
    // With no answerer set, prompts open real Qt dialogs, which whenModal then answers.
    void SetUp() override { SetResponder({}); }
    void TearDown() override { SetResponder(saved_); }
private:
    // Initialised when the fixture is built, before SetUp clears the answerer, so it holds the one
    // to restore.
    Responder saved_ = CurrentResponder();
};

TEST_F(Dialogs, MessageBoxShowsTheStyleAndHonoursTheDefaultButton) {
    // Scheduled before MsgBox because MsgBox blocks until the box is closed.
    whenModal<QMessageBox>([](QMessageBox *box) {
        EXPECT_EQ(box->windowTitle(), "Title");
        EXPECT_EQ(box->text(), "Save changes?");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // vbDefaultButton3 over Yes/No/Cancel selects the third button, Cancel. vbExclamation
        // shows as the Warning icon.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MsgBox("Save changes?", vbYesNoCancel + vbExclamation + vbDefaultButton3, QString("Title")), vbNo);

    whenModal<QMessageBox>([](QMessageBox *box) {
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        // vbDefaultButton2 over Abort/Retry/Ignore selects Retry. vbCritical shows as the Critical
        // icon.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Retry));
        box->button(QMessageBox::Retry)->click();
    });
    EXPECT_EQ(MsgBox("Disk", vbAbortRetryIgnore + vbCritical + vbDefaultButton2), vbRetry);
}

TEST_F(Dialogs, InputBoxShowsPromptAndDefaultAndReturnsTheText) {
    whenModal<QInputDialog>([](QInputDialog *dialog) {
        // No title given, so the program's title is shown; the default text is prefilled as the
        // dialog's value.
        EXPECT_EQ(dialog->windowTitle(), "TestProgram");
        EXPECT_EQ(dialog->labelText(), "Login");
        EXPECT_EQ(dialog->textValue(), "admin");
        dialog->setTextValue("operator");
        dialog->accept();
    });
    EXPECT_EQ(InputBox("Login", std::nullopt, "admin"), "operator");

    // A rejected input dialog gives empty text and sets the cancel flag, the same as a scripted
    // cancel.
    whenModal<QInputDialog>([](QInputDialog *dialog) { dialog->reject(); });
    bool cancelled = false;
    EXPECT_EQ(InputBox("Login", std::nullopt, "admin", &cancelled), "");
    EXPECT_TRUE(cancelled);
}

TEST_F(Dialogs, OpenDialogTakesTheFilterAndFolderAndRaisesCancel) {
    // The folder and its files are removed when dir goes out of scope at the end of the test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opening for writing creates an empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(dir.filePath("log.mdb")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);

    whenModal<QFileDialog>([&dir](QFileDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Locate");
        EXPECT_EQ(dialog->directory().path(), dir.path());
        // The filter is given as description|patterns pairs with patterns split by ';':
        // "Databases|*.MDB;*.mdb" becomes "Databases (*.MDB *.mdb)".
        EXPECT_EQ(dialog->nameFilters(), QStringList({"Databases (*.MDB *.mdb)", "All (*)"}));
        dialog->reject();
    });
    // Rejecting the real open dialog raises, just as a scripted cancel does.
    EXPECT_THROW(ShowOpen("Locate", "", "Databases|*.MDB;*.mdb|All|*", dir.path()), RuntimeError);

    whenModal<QFileDialog>([](QFileDialog *dialog) {
        // A bare pattern with no description is passed through as a single filter.
        EXPECT_EQ(dialog->nameFilters(), QStringList({"*.MDB"}));
        // As a user types the name into the dialog's name field.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        // ASSERT inside the lambda only leaves the lambda; the dialog would then stay open until
        // whenModal's caller times out.
        ASSERT_NE(name, nullptr);
        name->setText("log.mdb");
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_EQ(ShowOpen("Locate", "", "*.MDB", dir.path()), dir.filePath("log.mdb"));

    // The dialog keeps its history among the settings of the test run's own
    // folder (the test main's), never in the user's ~/.config.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // canonicalPath resolves symbolic links on both sides before the prefix is compared.
    EXPECT_FALSE(QDir(config).canonicalPath().startsWith(QDir(QDir::homePath()).canonicalPath() + "/.config"))
        << config.toStdString();
    // QFileDialog keeps its history in the user-scope settings of the "QtProject" organisation;
    // this reads that same file.
    const QSettings history(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_TRUE(history.fileName().startsWith(config)) << history.fileName().toStdString();
    // The folder the dialog was accepted in is what it stored as last visited.
    EXPECT_EQ(history.value("FileDialog/lastVisited").toUrl().toLocalFile(), dir.path());
}

// ---- error handlers ---------------------------------------------------------

TEST(Errors, RaiseUsesTheStandardTextUnlessOneIsGiven) {
    try {
        // errFileNotFound is 53; with no text given, the standard text is used and what() returns
        // that same text.
        Raise(errFileNotFound);
    } catch (const RuntimeError &e) {
        EXPECT_EQ(e.Number, 53);
        EXPECT_EQ(e.Description, "File not found");
        EXPECT_STREQ(e.what(), "File not found");
    }
    try {
        Raise(3021, "No current record.");
    } catch (const RuntimeError &e) {
        EXPECT_EQ(e.Number, 3021);
        EXPECT_EQ(e.Description, "No current record.");
    }
    // Any number without a standard text falls back to the generic application-defined text, as
    // 12345 does here.
    const std::vector<std::pair<long, QString>> texts = {
        {5, "Invalid procedure call or argument"},
        {13, "Type mismatch"},
        {75, "Path/File access error"},
        {91, "Object variable or With block variable not set"},
        {429, "ActiveX component can't create object"},
        {32755, "Cancel was selected."},
        {12345, "Application-defined or object-defined error"},
    };
    for (const auto &[number, text] : texts)
        EXPECT_EQ(ErrorText(number), text) << number;
}

TEST(Errors, ResumeNextReportsEachFailingStepAndRunsTheNextOne) {
    QStringList reports;
    QStringList done;
    // The handler gets each failure as a RuntimeError; every call to on runs one step.
    ResumeNext on([&](const RuntimeError &e) { reports << QString::number(e.Number) + " " + e.Description; });
    // on returns true when the step runs to its end.
    EXPECT_TRUE(on([&] { done << "1"; }));
    EXPECT_FALSE(on([&] {
        // The raise skips the rest of this step only, so "never" is never recorded, but the next
        // call still runs.
        Raise(errPathNotFound);
        done << "never";
    }));
    // An exception that is not a RuntimeError is reported as number 5, with its what() text as the
    // description.
    EXPECT_FALSE(on([&] { throw std::runtime_error("boom"); }));
    EXPECT_TRUE(on([&] { done << "4"; }));

    EXPECT_EQ(done, QStringList({"1", "4"}));
    EXPECT_EQ(reports, QStringList({"76 Path not found", "5 boom"}));
    // failed() stays true after a later step succeeds, and lastNumber() is the most recent
    // failure, 5 from "boom".
    EXPECT_TRUE(on.failed());
    EXPECT_EQ(on.lastNumber(), 5);
}

TEST(Errors, ReportAndReturnStopsAtTheFirstFailure) {
    QStringList done;
    long reported = 0;
    // The body stops at its first raise, the handler gets that error, and the result is false.
    const bool ok = ReportAndReturn(
        [&] {
            done << "a";
            Raise(errPermissionDenied);
            done << "b";
        },
        [&](const RuntimeError &e) { reported = e.Number; });
    EXPECT_FALSE(ok);
    EXPECT_EQ(done, QStringList({"a"}));
    // errPermissionDenied is 70.
    EXPECT_EQ(reported, 70);

    // On success the result is true and the handler is never called.
    EXPECT_TRUE(ReportAndReturn([&] { done << "c"; }, [&](const RuntimeError &) { ADD_FAILURE(); }));
}

TEST(Errors, AnErrorNotTrappedGoesToTheCallersHandler) {
    long reported = 0;
    ReportAndReturn(
        [&] {
            // The inner procedure has no handler of its own.
            auto inner = [] { Raise(errDiskFull); };
            inner();
        },
        [&](const RuntimeError &e) { reported = e.Number; });
    // errDiskFull (61), raised in a nested lambda with no handler, goes up to the enclosing
    // ReportAndReturn.
    EXPECT_EQ(reported, 61);
}

// ---- program folder, twips and the end --------------------------------------

namespace {

// A window whose key procedure runs under the event-procedure wrapper, as
// the programs' key overrides do.
class KeyWindow : public QWidget {
public:
    std::function<void()> keyUp;
protected:
    // Every key press, whichever key, runs keyUp under the given procedure name; the event itself
    // is not used.
    void keyPressEvent(QKeyEvent *) override { RunEventProcedure(QStringLiteral("Form1_Form_KeyUp"), keyUp); }
};

} // namespace

TEST(EventProcedures, AnErrorNoProcedureTrapsIsReportedInItsNameAndTheProgramGoesOn) {
    // One procedure of each kind raises: a button, a key, a menu item, a timer.
    QPushButton button;
    // EventProcedure wraps the callable so an exception escaping it is reported under the given
    // name instead of leaving the slot.
    QObject::connect(&button, &QPushButton::clicked, &button,
                     EventProcedure("Form1_Command1_Click", [] { Raise(errOverflow); }));
    KeyWindow window;
    window.keyUp = [] { Raise(errObjectNotSet); };
    QMenu menu;
    QAction *item = menu.addAction(QStringLiteral("Open"));
    // The procedure takes the signal's argument or leaves it.
    int clicks = 0;
    // This procedure takes the bool that triggered passes; the others take no argument.
    QObject::connect(item, &QAction::triggered, &menu, EventProcedure("MDIForma_meniOtvori_Click", [&](bool) {
                         ++clicks;
                         throw std::runtime_error("disk gone");
                     }));
    QTimer timer;
    timer.setSingleShot(true);
    bool ticked = false;
    QObject::connect(&timer, &QTimer::timeout, &timer, EventProcedure("Form4_Timer1_Timer", [&] {
                         ticked = true;
                         Raise(errPathNotFound, QStringLiteral("No such folder"));
                     }));

    ScriptedResponder ui;
    // One OK for each of the four reports.
    ui.thenOk(4);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_A);
    item->trigger();
    // A zero-length timer fires only from the event loop, so the test waits up to 5 seconds for
    // it.
    timer.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    // Each report reads "name. Error number N. description"; a text given to Raise replaces the
    // standard one, as "No such folder" does.
    EXPECT_EQ(ui.texts(), QStringList({"Form1_Command1_Click. Error number 6. Overflow",
                                       "Form1_Form_KeyUp. Error number 91. Object variable or With block variable not set",
                                       "MDIForma_meniOtvori_Click. Error number 5. disk gone",
                                       "Form4_Timer1_Timer. Error number 76. No such folder"}));
    // The failing procedure ran exactly once; reporting its error does not run it again.
    EXPECT_EQ(clicks, 1);

    // A procedure that runs through reports nothing; a member function is
    // connected by its pointer.
    struct Counter : QObject {
        int n = 0;
        // Runs without raising, so no report is made; with all four OKs already used, a report
        // would be a fault.
        void Command2_Click() { ++n; }
    } counter;
    QPushButton second;
    QObject::connect(&second, &QPushButton::clicked, &counter,
                     EventProcedure("Form1_Command2_Click", &counter, &Counter::Command2_Click));
    QTest::mouseClick(&second, Qt::LeftButton);
    EXPECT_EQ(counter.n, 1);
}

TEST(EventProcedures, TheProgramsOwnEndPassesThrough) {
    ScriptedResponder ui; // nothing is reported
    try {
        // Ending the program is not reported as an error: ProgramEnded passes out of the wrapper
        // untouched.
        RunEventProcedure(QStringLiteral("Form10_Command2_Click"), [] { EndProgram(ExitFatal); });
        ADD_FAILURE() << "the end was caught";
    } catch (const ProgramEnded &e) {
        EXPECT_EQ(e.code, ExitFatal);
    }
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST(Program, AppPathDefaultsToTheExecutablesFolderAndCanBeMoved) {
    // Until it is moved, AppPath is the folder that holds the executable.
    EXPECT_EQ(AppPath(), QCoreApplication::applicationDirPath());
    // A trailing slash is dropped, so the join below puts in exactly one.
    SetAppPath("/srv/kolvex/");
    EXPECT_EQ(AppPath(), "/srv/kolvex");
    EXPECT_EQ(JoinPath(AppPath(), "KVX.INI"), "/srv/kolvex/KVX.INI");
    // An empty path puts the executable's folder back.
    SetAppPath("");
    EXPECT_EQ(AppPath(), QCoreApplication::applicationDirPath());

    // A slash at the end of the folder and another at the start of the name collapse into one:
    // "/a/" and "/b.txt" give "/a/b.txt".
    EXPECT_EQ(JoinPath("/a/", "/b.txt"), "/a/b.txt");
    EXPECT_EQ(JoinPath("/", "b.txt"), "/b.txt");
    EXPECT_EQ(JoinPath("", "b.txt"), "b.txt");
}

TEST(Program, TwipsBecomePixelsAtFifteenAPixel) {
    // 15 twips to a pixel, by integer division: 6975 / 15 = 465 and 6240 / 15 = 416. The
    // static_asserts require both conversions to be constexpr.
    static_assert(twips(6975) == 465 && twips(6240) == 416);
    static_assert(toTwips(465) == 6975);
    EXPECT_EQ(twips(14), 0); // partial pixels are dropped
    QWidget w;
    // Left, top, width and height in twips: 120, 240, 4560 and 495 divided by 15 give 8, 16, 304
    // and 33.
    Place(&w, 120, 240, 4560, 495);
    EXPECT_EQ(w.geometry(), QRect(8, 16, 304, 33));
}

TEST(Program, ReportErrorShowsTheReportInABox) {
    ScriptedResponder script;
    script.thenButton(vbRetry);
    // ReportForm::NewLine puts the description on a line of its own, where event procedures use ".
    // " instead; the buttons and title are passed on to the box.
    EXPECT_EQ(ReportError("Aktiviraj_COM_Port", RuntimeError(8002, "Invalid port number"), ReportForm::NewLine,
                          vbRetryCancel, QString("Port")),
              vbRetry);
    EXPECT_EQ(script.texts(), QStringList{"Aktiviraj_COM_Port. Error number 8002\nInvalid port number"});
    EXPECT_EQ(script.titles(), QStringList{"Port"});
    EXPECT_EQ(script.prompts()[0].buttons, vbRetryCancel);
}

TEST(Program, EndProgramCallsTheHookWithTheCode) {
    try {
        // Here EndProgram ends in a ProgramEnded carrying the code instead of returning.
        EndProgram(3);
        FAIL() << "EndProgram returned";
    } catch (const ProgramEnded &e) {
        EXPECT_EQ(e.code, 3);
    }
}

TEST(Program, WithoutAHookEndProgramFlushesAndExitsAtOnce) {
    // The threadsafe style runs the death-test statement in a fresh run of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Ending with 7 and not 99 shows the atexit handlers were skipped; the fully buffered stderr
    // text reaching the pipe shows it was flushed first.
    EXPECT_EXIT(
        {
            SetEndHook({});
            // An exit through exit() would run this handler and end with 99.
            std::atexit([] { std::_Exit(99); });
            static char buffer[256];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::fputs("pending output", stderr);
            EndProgram(7);
        },
        ::testing::ExitedWithCode(7), "pending output");
}

} // namespace

// ---- the test programs' own rules ------------------------------------------

TEST(Harness, ABoxNoTestAnswersFailsTheTestAtOnce) {
    // A prompt with no answerer set fails the test without stopping it, names the text, and still
    // answers vbOK.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(platform::MsgBox("Nobody answers this"), platform::vbOK),
                            "A prompt no test answers: \"Nobody answers this\"");
}

TEST(Harness, AScriptThatDoesNotFitFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            platform::ScriptedResponder script;
            platform::MsgBox("unscripted");
        },
        "The script has no answer for \"unscripted\"");
    // A queued answer left unused fails the test when the script ends.
    EXPECT_NONFATAL_FAILURE({ platform::ScriptedResponder script; script.thenOk(); },
                            "1 scripted answer(s) were never asked for.");
}
