// Helpers of the window run time: message and input boxes, file and print
// dialogs (all through one replaceable responder), twips, DoEvents, the
// program folder and the end of the program.
#pragma once

#include "platform/errors.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QLineEdit;
class QWidget;

namespace platform {

// Buttons, icons and answers of a message box, by their run-time values.
enum MsgBoxStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
    vbRetryCancel = 5, vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// What a program asks of the user.
struct Prompt {
    enum Kind { MessageBox, InputBox, OpenFile, SaveFile, Print };
    Kind kind = MessageBox;
    QString text;          // the prompt or message
    QString title;         // the title as shown (the program's title when none was given)
    int buttons = vbOKOnly; // message boxes: buttons + icon + default button
    QString defaultText;   // input boxes: the default; file dialogs: the file name
    QString filter;        // file dialogs: "*.MDB" or "Workbooks (*.xlsx)"
    QString directory;     // file dialogs: the starting folder
};

// The user's answer.
struct Answer {
    int button = vbOK;     // message boxes
    QString text;          // input boxes: the text typed; file dialogs: the chosen path;
                           // print dialogs: the file named in the dialog, as named (its
                           // replacing the dialog itself agreed to)
    bool cancelled = false; // input boxes, file and print dialogs
    int copies = 1;        // print dialogs
    int orientation = 1;   // print dialogs: 1 portrait, 2 landscape (platform/print.h)
    QString printer;       // print dialogs: printer name, or a PDF file path ending in ".pdf"
                           // (ShowPrinter: the file's name as it will be written)
    static Answer Button(int b) { Answer a; a.button = b; return a; }
    static Answer Text(const QString &t) { Answer a; a.text = t; return a; }
    static Answer Cancel() { Answer a; a.cancelled = true; a.button = vbCancel; return a; }
};

// The responder answers every prompt. The default one shows real Qt dialogs;
// tests install a script (see ScriptedResponder).
using Responder = std::function<Answer(const Prompt &)>;
void SetResponder(Responder responder); // an empty function restores the dialogs
Responder CurrentResponder();            // empty while the real dialogs answer
Answer Ask(const Prompt &prompt);

// The program's default title of boxes (its name).
QString AppTitle();
void SetAppTitle(const QString &title);

// MsgBox(prompt, buttons, title): no title means the program's title.
int MsgBox(const QString &prompt, int buttons = vbOKOnly,
           const std::optional<QString> &title = std::nullopt);
// Shows a procedure's error report (see platform::ErrorReport) in a message
// box; returns the button pressed.
int ReportError(const QString &procedure, const RuntimeError &e, ReportForm form = ReportForm::Dot,
                int buttons = vbOKOnly, const std::optional<QString> &title = std::nullopt);

// An event procedure entered from the message loop (a click, a key, a
// menu command, a timer's tick). An error the procedure does not trap ends
// here: it is reported as "<procedure>. Error number <n>. <description>"
// and the program goes on, so no exception crosses Qt's event loop. Only
// EndProgram's end (ProgramEnded in tests) passes through.
void RunEventProcedure(const QString &procedure, const std::function<void()> &body);

// The same as a slot for connect(), taking as many of the signal's
// arguments as the procedure does:
//
//     connect(Command1, &QPushButton::clicked, this,
//             platform::EventProcedure("Form3_Command1_Click", this, &Form3::Command1_Click));
//     connect(timer, &QTimer::timeout, this, platform::EventProcedure("Form4_Timer1_Timer", [this] { ... }));
template <class F> auto EventProcedure(const QString &procedure, F body) {
    return [procedure, body = std::move(body)](auto &&...args) -> decltype(std::invoke(body, args...), void()) {
        RunEventProcedure(procedure, [&] { std::invoke(body, args...); });
    };
}
template <class T, class M> auto EventProcedure(const QString &procedure, T *window, M member) {
    return EventProcedure(procedure, [window, member](auto &&...args) -> decltype(std::invoke(member, window, args...)) {
        return std::invoke(member, window, args...);
    });
}

// InputBox: the typed text, "" when cancelled (cancelled tells which).
QString InputBox(const QString &prompt, const std::optional<QString> &title = std::nullopt,
                 const QString &defaultText = QString(), bool *cancelled = nullptr);
// Open and save dialogs: the chosen path; cancelling raises run-time error
// 32755 as the common dialog does when its CancelError is set.
QString ShowOpen(const QString &title, const QString &fileName, const QString &filter = QString(),
                 const QString &directory = QString());
QString ShowSave(const QString &title, const QString &fileName, const QString &filter = QString(),
                 const QString &directory = QString());
// The print dialog: the printer chosen (or the PDF file), the copies and the
// orientation (for platform::Printer().SetDevice and its properties);
// cancelling raises run-time error 32755 like the file dialogs. A file is a
// PDF file under the name it will be written as (FileNameToWrite: ".pdf"
// added, a folder's name refused before any question); the files of every
// copy that exist (platform::PdfDocumentFile) are replaced only when the
// user agrees, in one question for them all; a No shows the dialog again.
Answer ShowPrinter(const QString &title = QString());
// Asks once whether the existing files may be replaced; true when the list
// is empty or the user agreed.
bool AgreeToReplace(const QStringList &existing);

// A scripted responder for tests: answers in order and records every prompt.
// When the script runs out it answers OK / cancels, counts the surprise and
// tells the fault handler; so does a responder that goes with answers left.
class ScriptedResponder {
public:
    // Told of every prompt that had no answer and of answers left unused
    // (test programs install one that fails the test); none by default.
    using FaultHandler = std::function<void(const QString &fault)>;
    static void SetFaultHandler(FaultHandler handler);
    static FaultHandler faultHandler();

    ScriptedResponder();   // installs itself
    ~ScriptedResponder();  // restores the responder it replaced
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;
    ScriptedResponder &then(const Answer &a) { answers_.push_back(a); return *this; }
    ScriptedResponder &thenButton(int b) { return then(Answer::Button(b)); }
    ScriptedResponder &thenText(const QString &t) { return then(Answer::Text(t)); }
    ScriptedResponder &thenCancel() { return then(Answer::Cancel()); }
    ScriptedResponder &thenOk(int times = 1) {
        for (int i = 0; i < times; ++i) then(Answer::Button(vbOK));
        return *this;
    }
    const QList<Prompt> &prompts() const { return prompts_; }
    QStringList texts() const;     // the text of every prompt, in order
    QStringList titles() const;    // the title of every prompt, in order
    int unanswered() const { return unanswered_; }
    qsizetype pending() const { return answers_.size(); } // answers not used yet
    void clear() { prompts_.clear(); answers_.clear(); unanswered_ = 0; }
private:
    QList<Prompt> prompts_;
    QList<Answer> answers_;
    int unanswered_ = 0;
    Responder previous_;
};

// The text of a box as shown: a lone CR breaks the line as CR LF and LF do.
// (The prompt itself, as the responder sees it, keeps the program's text.)
QString BoxText(const QString &text);

// A password box: what is typed shows as "*".
void SetPasswordChar(QLineEdit *box);

// The login and password boxes of every window, made by LoginBox on
// `parent`: a Password box shows what is typed as "*" (SetPasswordChar);
// maxLength > 0 takes at most that many characters (a longer paste keeps its
// start); onEnter, when given, runs on Enter in the box. Enter then goes on
// to the window as in any box, so a dialog's default button still takes it.
enum class Echo { Plain, Password };
QLineEdit *LoginBox(QWidget *parent, Echo echo, int maxLength = 0, const std::function<void()> &onEnter = {});

// Positions and sizes: 15 twips to a pixel.
constexpr int TwipsPerPixel = 15;
constexpr int twips(int tw) { return tw / TwipsPerPixel; }
constexpr int toTwips(int px) { return px * TwipsPerPixel; }
// Places a control: left, top, width and height in twips.
void Place(QWidget *control, int left, int top, int width, int height);
// A new control of type C on parent, placed so; args, when given, go to
// C's constructor before the parent (a label's or a button's text).
template <class C, class... Args> C *Placed(QWidget *parent, int left, int top, int width, int height, Args &&...args) {
    auto *c = new C(std::forward<Args>(args)..., parent);
    Place(c, left, top, width, height);
    return c;
}

// A window's outer size, border and title bar included, from which its
// layout measures: an MDI child's is that of its sub-window frame. The
// inside of the window shows less by that frame.
QSize OuterSize(const QWidget *window);
// Shrinks a control that reaches past the inside of its parent (a size
// measured from the outer size where the frame takes more than the margin
// the layout leaves), so that it ends at the inside's edge.
void KeepInside(QWidget *control);

// Makes a placed control at least `width` pixels wide where its text needs
// more than its design gave it: what stands to its right moves over, a frame
// or a control of the same column reaching past its right edge widens, and so
// on up to its window, which widens too.
void Widen(QWidget *control, int width);
// The width a combo box needs to show its widest entry, and a text box to
// show `text` whole.
int WidthForItems(const QComboBox *combo);
int WidthForText(const QLineEdit *box, const QString &text);

// Centres a window on its screen: left = (screen width - window width) / 2,
// top likewise. CentreOver centres it over another window (its owner) instead,
// on the screen when there is none or it is not shown.
void CentreOnScreen(QWidget *window);
void CentreOver(QWidget *window, const QWidget *owner);

// Lets the message loop run (DoEvents).
void DoEvents();

// Exit codes: a normal close, and an end after an error or a refused login.
constexpr int ExitNormal = 0;
constexpr int ExitFatal = 1;

// Ends the program at once, without running any window's closing handlers,
// after closing every database connection (dao::CloseEveryConnection).
// Tests install a hook that throws ProgramEnded instead of exiting.
struct ProgramEnded { int code; };
[[noreturn]] void EndProgram(int code = 0);
void SetEndHook(std::function<void(int)> hook); // empty restores exit()

} // namespace platform
