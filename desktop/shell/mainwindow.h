// What a child window may ask of the main window: the status panels, a place
// in the frame, the active child, the child-window states. The children hold
// the main window by this interface only; the main window itself (and what
// builds it) stands above them.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QMdiSubWindow;

namespace kolvex {

// The kinds of child window, by what they switch in the main window.
enum class ChildKind {
    CallList,        // Form2
    InteractiveView, // Interaktiven_Pregled
    PhoneBook,       // Imenik
    Extensions,      // Lokali
    Grid,            // Form6, Form12, Form16, Form17, Limit_Check
};

// The public functions are the children's; a main window supplies them
// through the private Do... functions.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    // Panel 1 to 7 of the status bar.
    QLabel *StatusPanel(int index) const { return DoStatusPanel(index); }

    // Adds a child window to the frame; with fill, its frame takes the whole
    // area.
    QMdiSubWindow *AddChild(QWidget *child, bool fill = false) { return DoAddChild(child, fill); }
    // Adds a loaded child, calls activate (reported as activateProcedure)
    // whenever its frame becomes active, shows it and makes it active.
    QMdiSubWindow *ShowChild(QWidget *child, const QString &activateProcedure, std::function<void()> activate,
                             bool fill = false) {
        return DoShowChild(child, activateProcedure, std::move(activate), fill);
    }

    // The active child's frame (none while the main window is not active),
    // the current one (kept while another window is active).
    QMdiSubWindow *ActiveChild() const { return DoActiveChild(); }
    QMdiSubWindow *CurrentChild() const { return DoCurrentChild(); }
    // Makes a child's frame the active one.
    void BringToFront(QMdiSubWindow *child) { DoBringToFront(child); }

    // The child-window states: a child became active (statistics are the
    // texts of panels 1 to 4 for the call views; the child is asked what it
    // can do), a child closes.
    void ChildActivated(ChildKind kind, const QStringList &statistics = {}, const QObject *child = nullptr) {
        DoChildActivated(kind, statistics, child);
    }
    void ChildClosed(ChildKind kind) { DoChildClosed(kind); }

signals:
    // A child's frame became active (none: no child is).
    void ChildFrameActivated(QMdiSubWindow *frame);

private:
    virtual QLabel *DoStatusPanel(int index) const = 0;
    virtual QMdiSubWindow *DoAddChild(QWidget *child, bool fill) = 0;
    virtual QMdiSubWindow *DoShowChild(QWidget *child, const QString &activateProcedure,
                                       std::function<void()> activate, bool fill) = 0;
    virtual QMdiSubWindow *DoActiveChild() const = 0;
    virtual QMdiSubWindow *DoCurrentChild() const = 0;
    virtual void DoBringToFront(QMdiSubWindow *child) = 0;
    virtual void DoChildActivated(ChildKind kind, const QStringList &statistics, const QObject *child) = 0;
    virtual void DoChildClosed(ChildKind kind) = 0;
};

// The main window of a child window: the one it was shown in while that
// lives, else the program's main window (none in some tests).
MainWindow *MainWindowOf(const QPointer<MainWindow> &own);

} // namespace kolvex
