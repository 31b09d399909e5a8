// Window run-time helpers: the responder and its dialogs, the program
// folder and the end of the program.
#include "platform/forms.h"
#include "platform/dao.h"
#include "platform/paths.h"

#include "platform/errors.h"
#include "platform/print.h"
#include "platform/typeahead.h"
#include "platform/wholefile.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QInputDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOption>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// The one responder that Ask consults. While it holds an empty function, Ask shows the real Qt
// dialogs instead. Being a function-local static, it is built on first use, whatever the order in
// which other statics start.
Responder &currentResponder() {
    static Responder responder;
    return responder;
}

// The title given by SetAppTitle. It stays empty until that call, and until then AppTitle falls
// back on the application's name.
std::optional<QString> &appTitle() {
    static std::optional<QString> title;
    return title;
}

// Set by SetEndHook and called by EndProgram with the exit code once the database connections are
// closed. While it is empty, EndProgram skips it.
std::function<void(int)> &endHook() {
    static std::function<void(int)> hook;
    return hook;
}

// ---- the real dialogs -------------------------------------------------------

struct BoxButton {
    // The Qt button that is added to the box.
    QMessageBox::StandardButton qt;
    // The vb answer code that Ask returns when that button is clicked.
    int answer;
};

// The low three bits of the style choose the button set, listed in the order the default-button
// bits count them. A value matching none of the cases gives OK alone.
std::vector<BoxButton> boxButtons(int style) {
    switch (style & 7) {
    case vbOKCancel: return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel: return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default: return {{QMessageBox::Ok, vbOK}};
    }
}

// Bits 0x70 of the style choose the icon. A value matching none of the four constants gives a box
// without an icon.
QMessageBox::Icon boxIcon(int style) {
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Shows the box modally over the active window and maps the clicked Qt button back to its vb
// answer code.
Answer showMessageBox(const Prompt &p) {
    HoldKeys typedAhead;
    QMessageBox box(QApplication::activeWindow());
    typedAhead.Box(&box);
    box.setWindowTitle(p.title);
    box.setText(BoxText(p.text));
    box.setIcon(boxIcon(p.buttons));
    const std::vector<BoxButton> buttons = boxButtons(p.buttons);
    for (const BoxButton &b : buttons)
        box.addButton(b.qt);
    // Bits 8 and 9 of the style index the button list: 0 makes the first button the default, 1 the
    // second. An index past the set, such as 2 with only two buttons, leaves Qt's own default in
    // place.
    const size_t defaultIndex = (p.buttons >> 8) & 3;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex].qt);
    box.exec();
    // The clicked button is matched against the buttons added above. If it is none of them,
    // control falls through to the last line.
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const BoxButton &b : buttons)
        if (b.qt == clicked)
            return Answer::Button(b.answer);
    // When no button matched, a lone OK box answers OK and every other set answers Cancel, even a
    // Yes/No set that has no Cancel button.
    return Answer::Button(buttons.size() == 1 ? vbOK : vbCancel);
}

// Only an accepted dialog yields text. A rejected one answers Cancel rather than an empty text, so
// callers can tell the two apart.
Answer showInputBox(const Prompt &p) {
    HoldKeys typedAhead;
    QInputDialog dialog(QApplication::activeWindow());
    typedAhead.Box(&dialog);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(p.title);
    dialog.setLabelText(BoxText(p.text));
    dialog.setTextValue(p.defaultText);
    if (dialog.exec() != QDialog::Accepted)
        return Answer::Cancel();
    return Answer::Text(dialog.textValue());
}

// A filter as the programs write it ("*.MDB", "Workbooks (*.xlsx)" or the
// common dialog's "Name|*.x;*.y|...") in Qt's form ("Name (*.x *.y);;...").
QString qtFilter(const QString &filter) {
    // The common-dialog form comes in pairs of name and patterns, and a trailing name without
    // patterns is dropped by i + 1 < size. For example, "Data|*.mdb;*.accdb|All|*.*" becomes "Data
    // (*.mdb *.accdb);;All (*.*)".
    if (filter.contains(QLatin1Char('|'))) {
        const QStringList parts = filter.split(QLatin1Char('|'));
        QStringList filters;
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            QString patterns = parts[i + 1];
            patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
            filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
        }
        return filters.join(QStringLiteral(";;"));
    }
    // A single filter has its ";"-separated patterns joined by spaces instead, so "*.mdb;*.ldb"
    // becomes "*.mdb *.ldb". A text already holding ";;" passes through unchanged.
    if (!filter.contains(QStringLiteral(";;"))) {
        QString single = filter;
        return single.replace(QLatin1Char(';'), QLatin1Char(' '));
    }
    return filter;
}

// The file dialog's list of files in detail: every column (name, size,
// type, date) as wide as what it shows, the dialog widened for them as far
// as its screen allows; the name gives way last.
void showColumnsWhole(QFileDialog &dialog) {
    // The detail view is found by its object name. When there is no such view, or it is hidden,
    // nothing changes.
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details || !details->isVisible())
        return;
    QHeaderView *header = details->header();
    // The need starts with both frame edges and one scroll bar's width. Each visible column is
    // then fitted to its contents and its width added.
    int need = 2 * details->frameWidth() + details->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, details);
    for (int c = header->count() - 1; c >= 0; --c) {
        if (header->isSectionHidden(c))
            continue;
        details->resizeColumnToContents(c);
        need += header->sectionSize(c);
    }
    // The number of pixels the view falls short by. Columns needing 700 in a view 600 wide give a
    // lack of 100, and the dialog is asked to grow by 100.
    const int lack = need - details->width();
    if (lack <= 0)
        return;
    const QRect room = dialog.screen() ? dialog.screen()->availableGeometry() : QRect();
    const int frame = dialog.frameGeometry().width() - dialog.width();
    // The widest the dialog may become: the screen's available width minus the extra width of the
    // window frame. When no screen is known, the whole lack is granted.
    const int most = room.isEmpty() ? dialog.width() + lack : room.width() - frame;
    const int wider = std::min(dialog.width() + lack, most);
    // A dialog already as wide as its screen allows stays as it is.
    if (wider <= dialog.width())
        return;
    dialog.resize(wider, dialog.height());
    // Kept on the screen.
    if (!room.isEmpty() && dialog.frameGeometry().right() > room.right())
        dialog.move(std::max(room.left(), room.right() - dialog.frameGeometry().width() + 1), dialog.y());
}

// The starting point is the directory joined with the default name, or whichever of the two is
// given alone.
Answer showFileDialog(const Prompt &p) {
    QString start = p.directory;
    if (!p.defaultText.isEmpty())
        start = start.isEmpty() ? p.defaultText : JoinPath(start, p.defaultText);
    const bool open = p.kind == Prompt::OpenFile;
    // No directory is given here; it is set below from the starting point.
    QFileDialog dialog(QApplication::activeWindow(), p.title, QString(), qtFilter(p.filter));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // A folder opens as itself; a file name opens its folder with the name
    // offered.
    const QFileInfo at(start);
    if (!start.isEmpty() && at.isDir()) {
        dialog.setDirectory(start);
    } else if (!start.isEmpty()) {
        dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
    }
    // The files are listed after the dialog shows: each folder read fits
    // the columns again.
    if (auto *files = dialog.findChild<QFileSystemModel *>())
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog,
                         [&dialog] { QTimer::singleShot(0, &dialog, [&dialog] { showColumnsWhole(dialog); }); });
    // This zero-delay timer fits the columns once exec's event loop has shown the dialog. The
    // directoryLoaded connection above does the same after each folder is read, because a folder's
    // rows arrive only then.
    QTimer::singleShot(0, &dialog, [&dialog] { showColumnsWhole(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return Answer::Cancel();
    // value(0) gives an empty text when nothing was selected, and that counts as a cancel.
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return Answer::Cancel();
    return Answer::Text(path);
}

// Fills the answer from the printer's settings as the accepted dialog left them: the copies, the
// orientation and the printer or file name.
Answer showPrintDialog(const Prompt &p) {
    QPrinter printer;
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    if (!p.title.isEmpty())
        dialog.setWindowTitle(p.title);
    if (dialog.exec() != QDialog::Accepted)
        return Answer::Cancel();
    Answer a;
    a.copies = printer.copyCount();
    // The orientation is reported as 2 for landscape and 1 for anything else.
    a.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    a.printer = printer.printerName();
    if (!printer.outputFileName().isEmpty()) {
        // A file, as the dialog gave it (ShowPrinter completes and checks
        // it); the dialog asked before replacing that name.
        a.printer = printer.outputFileName();
        // The text is set only for a file, so ShowPrinter can tell a name typed in the dialog from
        // a printer whose name merely ends in ".pdf".
        a.text = a.printer;
    }
    return a;
}

// Any kind without a case here answers Cancel.
Answer showDialog(const Prompt &p) {
    switch (p.kind) {
    case Prompt::MessageBox: return showMessageBox(p);
    case Prompt::InputBox: return showInputBox(p);
    case Prompt::OpenFile:
    case Prompt::SaveFile: return showFileDialog(p);
    case Prompt::Print: return showPrintDialog(p);
    }
    return Answer::Cancel();
}

// A cancel, or an accepted dialog with an empty text, does not return: it raises errCancel.
// Callers therefore get either a path or an error. The title defaults to "Open" or "Save As"
// according to the kind.
QString fileDialog(Prompt::Kind kind, const QString &title, const QString &fileName, const QString &filter,
                   const QString &directory) {
    Prompt p;
    p.kind = kind;
    p.title = !title.isEmpty() ? title : kind == Prompt::OpenFile ? QStringLiteral("Open") : QStringLiteral("Save As");
    p.defaultText = fileName;
    p.filter = filter;
    p.directory = directory;
    const Answer a = Ask(p);
    if (a.cancelled || a.text.isEmpty())
        Raise(errCancel);
    return a.text;
}

} // namespace

// Replaces the responder for every later Ask. Passing an empty function brings back the real
// dialogs.
void SetResponder(Responder responder) { currentResponder() = std::move(responder); }

// Returns a copy of the current responder, which callers may keep and later restore with
// SetResponder.
Responder CurrentResponder() { return currentResponder(); }

// Every dialog in this file passes through here, so a single responder (such as a test script) can
// answer all of them without any window appearing.
Answer Ask(const Prompt &prompt) {
    const Responder &responder = currentResponder();
    return responder ? responder(prompt) : showDialog(prompt);
}

QString AppTitle() { return appTitle().value_or(QCoreApplication::applicationName()); }
void SetAppTitle(const QString &title) { appTitle() = title; }

// Returns the answer's button code. A missing title means AppTitle, while an explicitly empty
// title stays empty.
int MsgBox(const QString &prompt, int buttons, const std::optional<QString> &title) {
    Prompt p;
    p.kind = Prompt::MessageBox;
    p.text = prompt;
    p.title = title.value_or(AppTitle());
    p.buttons = buttons;
    return Ask(p).button;
}

int ReportError(const QString &procedure, const RuntimeError &e, ReportForm form, int buttons,
                const std::optional<QString> &title) {
    return MsgBox(ErrorReport(procedure, e, form), buttons, title);
}

// The body runs through ReportAndReturn, whose handler here shows each RuntimeError as a report
// headed with the procedure's name.
void RunEventProcedure(const QString &procedure, const std::function<void()> &body) {
    ReportAndReturn(body, [&](const RuntimeError &e) { ReportError(procedure, e); });
}

// cancelled may be null. A cancel returns "" either way, so only the flag tells it apart from an
// empty entry.
QString InputBox(const QString &prompt, const std::optional<QString> &title, const QString &defaultText,
                 bool *cancelled) {
    Prompt p;
    p.kind = Prompt::InputBox;
    p.text = prompt;
    p.title = title.value_or(AppTitle());
    p.defaultText = defaultText;
    const Answer a = Ask(p);
    if (cancelled)
        *cancelled = a.cancelled;
    return a.cancelled ? QString() : a.text;
}

QString ShowOpen(const QString &title, const QString &fileName, const QString &filter, const QString &directory) {
    return fileDialog(Prompt::OpenFile, title, fileName, filter, directory);
}

QString ShowSave(const QString &title, const QString &fileName, const QString &filter, const QString &directory) {
    return fileDialog(Prompt::SaveFile, title, fileName, filter, directory);
}

// Asks again until the answer is a printer, or a file whose existing copies the user agrees to
// replace. A cancel raises errCancel.
Answer ShowPrinter(const QString &title) {
    Prompt p;
    p.kind = Prompt::Print;
    p.title = title.isEmpty() ? QStringLiteral("Print") : title;
    for (;;) {
        Answer a = Ask(p);
        if (a.cancelled)
            Raise(errCancel);
        // A file: the name given in the dialog, or a PDF file's name.
        const QString chosen = !a.text.isEmpty() ? a.text : a.printer.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? a.printer : QString();
        if (chosen.isEmpty())
            return a;
        // Always a PDF file, under the name as it will be written: a name
        // that reaches no file that may be written is refused before any
        // question.
        a.printer = FileNameToWrite(chosen, QStringLiteral(".pdf"));
        // One file per copy, numbered from 1, and at least one even when the copy count is 0.
        QStringList set;
        for (int n = 1; n <= std::max(1, a.copies); ++n)
            set << PdfDocumentFile(a.printer, n);
        QStringList existing = ExistingFiles(set);
        // The exact name the dialog returned was already confirmed inside the dialog, so it is not
        // asked about again.
        if (!a.text.isEmpty())
            existing.removeAll(a.text);
        // Declining the replacement shows the print dialog again rather than cancelling.
        if (AgreeToReplace(existing))
            return a;
    }
}

// With no existing files, it agrees without asking.
bool AgreeToReplace(const QStringList &existing) {
    if (existing.isEmpty())
        return true;
    QStringList names;
    for (const QString &f : existing)
        names << QDir::toNativeSeparators(f);
    const QString text = existing.size() == 1
                             ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(names.first())
                             : QStringLiteral("These files already exist:\n%1\nDo you want to replace them?")
                                   .arg(names.join(QLatin1Char('\n')));
    // Only a Yes agrees. Any other answer refuses, including the OK a script gives when it has run
    // out of answers.
    return MsgBox(text, vbYesNo + vbExclamation + vbDefaultButton2) == vbYes;
}

// One handler shared by every ScriptedResponder. While it is empty, script faults go unreported.
static ScriptedResponder::FaultHandler &scriptFaultHandler() {
    static ScriptedResponder::FaultHandler handler;
    return handler;
}

void ScriptedResponder::SetFaultHandler(FaultHandler handler) { scriptFaultHandler() = std::move(handler); }

ScriptedResponder::FaultHandler ScriptedResponder::faultHandler() { return scriptFaultHandler(); }

// Saves the responder in place and restores it on destruction, so nested scripts unwind in reverse
// order. Answers are used first in, first out, and every prompt is recorded, whether or not it is
// answered.
ScriptedResponder::ScriptedResponder() : previous_(currentResponder()) {
    currentResponder() = [this](const Prompt &p) {
        prompts_.push_back(p);
        if (!answers_.isEmpty())
            return answers_.takeFirst();
        ++unanswered_;
        if (const FaultHandler &fault = scriptFaultHandler())
            fault(QStringLiteral("The script has no answer for \"%1\" (title \"%2\").").arg(p.text, p.title));
        // The fallback once the script has run out: OK for a message box and Cancel otherwise.
        // InputBox then returns "" and ShowOpen raises errCancel.
        return p.kind == Prompt::MessageBox ? Answer::Button(vbOK) : Answer::Cancel();
    };
}

// The earlier responder is put back before the fault handler runs, so any box the handler shows no
// longer reaches this script.
ScriptedResponder::~ScriptedResponder() {
    currentResponder() = std::move(previous_);
    if (!answers_.isEmpty())
        if (const FaultHandler &fault = scriptFaultHandler())
            fault(QStringLiteral("%1 scripted answer(s) were never asked for.").arg(answers_.size()));
}

QStringList ScriptedResponder::texts() const {
    QStringList out;
    for (const Prompt &p : prompts_)
        out << p.text;
    return out;
}

QStringList ScriptedResponder::titles() const {
    QStringList out;
    for (const Prompt &p : prompts_)
        out << p.title;
    return out;
}

// "\r\n" is replaced first so that a pair becomes one line break and not two. "a\r\nb\rc" becomes
// "a\nb\nc".
QString BoxText(const QString &text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void SetPasswordChar(QLineEdit *box) {
    box->setEchoMode(QLineEdit::Password);
    // The style sheet sets the mask character by its code, 42, which is "*".
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

// The new box belongs to the parent widget. onEnter runs each time Return is pressed. A maxLength
// of 0 or less keeps Qt's own limit.
QLineEdit *LoginBox(QWidget *parent, Echo echo, int maxLength, const std::function<void()> &onEnter) {
    auto *box = new QLineEdit(parent);
    if (echo == Echo::Password) SetPasswordChar(box);
    if (maxLength > 0) box->setMaxLength(maxLength);
    if (onEnter) QObject::connect(box, &QLineEdit::returnPressed, box, onEnter);
    return box;
}

void Place(QWidget *control, int left, int top, int width, int height) {
    // Every argument is in twips and is converted by twips().
    control->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

QSize OuterSize(const QWidget *window) {
    // An MDI child's outer size is that of its sub-window frame, and a top-level window's includes
    // its frame. Any other widget gives its own size.
    if (auto *frame = qobject_cast<const QMdiSubWindow *>(window->parentWidget())) return frame->size();
    return window->isWindow() ? window->frameGeometry().size() : window->size();
}

void KeepInside(QWidget *control) {
    const QWidget *parent = control->parentWidget();
    if (!parent) return;
    const QRect r = control->geometry();
    // Shrinks the control so it ends at its parent's edges, without moving it. At x 50 with width
    // 100 in a parent 120 wide, the width becomes 70. A control wholly outside, giving w or h of 0
    // or less, is left alone.
    const int w = std::min(r.width(), parent->width() - r.x()), h = std::min(r.height(), parent->height() - r.y());
    if (w > 0 && h > 0 && (w != r.width() || h != r.height())) control->resize(w, h);
}

void Widen(QWidget *control, int width) {
    // Only ever grows. A width at or below the current one changes nothing.
    int dx = width - control->width();
    if (dx <= 0) return;
    // Walks up from the control, widening each ancestor by the same dx until it reaches the
    // window. At each level, siblings reaching the old right edge are grown or shifted.
    for (QWidget *w = control; w; w = w->parentWidget()) {
        const int oldLeft = w->x(), oldRight = w->x() + w->width();
        if (w->isWindow()) {
            // A window of fixed size keeps being one.
            if (w->minimumWidth() == w->maximumWidth()) w->setFixedWidth(w->width() + dx);
            else w->resize(w->width() + dx, w->height());
            return;
        }
        w->resize(w->width() + dx, w->height());
        for (QObject *o : w->parentWidget()->children()) {
            auto *s = qobject_cast<QWidget *>(o);
            if (!s || s == w || s->isWindow()) continue;
            const int left = s->x(), right = s->x() + s->width();
            // A sibling ending left of the widened widget's old right edge is left untouched.
            if (right < oldRight) continue;
            // A frame reaching past the right edge grows with it, and so
            // does a control in the same column or one spanning it; a control
            // further right keeps its place at the right.
            const bool holds = !s->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty();
            // With dx 40, a sibling starting at the widget's left edge widens by 40, while a
            // button lying wholly to its right moves 40 to the right.
            if (left < oldRight && (holds || left <= oldLeft)) s->resize(s->width() + dx, s->height());
            else s->move(s->x() + dx, s->y());
        }
    }
}

int WidthForItems(const QComboBox *combo) {
    int text = 0;
    for (int i = 0; i < combo->count(); ++i)
        text = std::max(text, combo->fontMetrics().size(0, combo->itemText(i)).width());
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    // The box around its edit field, where the entry is drawn a pixel in
    // from each side.
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // The combo box's width minus the field's width is its arrow and frame. The 2 adds the pixel
    // on each side.
    return text + 2 + combo->width() - field.width();
}

int WidthForText(const QLineEdit *box, const QString &text) {
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    const QRect space =
        box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box).marginsRemoved(box->textMargins());
    constexpr int margin = 2; // the box's own, each side
    const QFontMetrics fm = box->fontMetrics();
    // The wider of the advance and the ink, which may reach past it.
    const int need = std::max(fm.horizontalAdvance(text), fm.boundingRect(text).width());
    // The box's width minus its content space adds back the frame and the text margins.
    return need + 2 * margin + box->width() - space.width();
}

void CentreOnScreen(QWidget *window) { CentreOver(window, nullptr); }

void CentreOver(QWidget *window, const QWidget *owner) {
    // Centres over the owner's top-level window when that window is visible. Otherwise it centres
    // on the available area of the owner's or the window's screen, falling back on the primary
    // screen. With no screen at all, the window is not moved.
    const QWidget *top = owner ? owner->window() : nullptr;
    QRect area;
    if (top && top->isVisible()) {
        area = top->frameGeometry();
    } else {
        QScreen *screen = top ? top->screen() : window->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
    }
    // move() places the frame: its size, where the window system told it.
    const QSize frame = window->frameGeometry().size();
    // Subtracting (size - 1) / 2 puts the frame's middle pixel on the centre. A frame 400 wide
    // over an area whose centre x is 959 goes to x 760.
    window->move(area.center() - QPoint((frame.width() - 1) / 2, (frame.height() - 1) / 2));
}

// Handles the events already pending, then returns.
void DoEvents() { QCoreApplication::processEvents(); }

void EndProgram(int code) {
    // Every end leaves the databases whole in their files: their logs are
    // written back and removed, whatever window or loop the end came from.
    dao::CloseEveryConnection();
    // The hook sees the exit code after the connections are closed and before the process ends.
    if (const auto hook = endHook())
        hook(code);
    // std::_Exit runs no atexit handlers or static destructors, so the C streams are flushed here
    // first.
    std::fflush(nullptr);
    // EndProgram never returns.
    std::_Exit(code);
}

// An empty function removes the hook.
void SetEndHook(std::function<void(int)> hook) { endHook() = std::move(hook); }

} // namespace platform
