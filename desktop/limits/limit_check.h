// The limit status window: a child of the main window that checks every
// spending limit as it opens (limit_spending.h), under the progress window,
// whose button stops the check, and then lists each limit with its amount,
// its spending, the period summed and the moment of the check. Spending above
// the amount shows red bold, spending that reaches it exactly blue bold. One
// window at a time: the command brings an open one to the front and runs no
// new check. The window checks and lists the call database it opened.
//
// The check lets the message loop run (the progress window's button): the
// window may be closed or deleted meanwhile. The check then stops at its
// next look and the window is not shown. The check is a job of the program
// (desktop/common/jobs.h): a second check while one runs, or a check while
// this program re-prices or deletes calls, is refused with message 190, and
// neither begins while it runs.
#pragma once

#include "platform/dao.h"

#include <QPointer>
#include <QTableWidget>
#include <QWidget>

namespace kolvex {

class MainWindow;

class Limit_Check : public QWidget {
    Q_OBJECT
public:
    explicit Limit_Check(MainWindow *mainWindow = nullptr, QWidget *parent = nullptr);
    ~Limit_Check() override;

    // The status list: 8 columns, column 0 a fixed margin, column 1 hidden.
    QTableWidget *MSHFlexGrid1;
    // Set when the check found no limits: the window closes on activation.
    bool NoLimits = false;

    // The check over every limit; errors are reported, never thrown. The
    // caller holds the check's job.
    void Proveri_Limiti();
    // The check (refused as the owner of jobs says), then the list. False
    // when there is nothing to show (the check refused, no limits with
    // message 80, or no call database): the window is not shown.
    bool Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();

    // True while the check runs.
    bool Checking() const;

    // The call database the window checked and listed.
    QString Path() const { return baza_.isValid() ? baza_.Name() : QString(); }

    static Limit_Check *Opened();
    // The limit status command: brings the open window to the front, or
    // opens, checks and shows a new one.
    static void ShowWindow(MainWindow *mainWindow);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void fillList();
    QPointer<MainWindow> main_;
    dao::Database baza_;
    bool closed_ = false;    // closed while it checked
};

} // namespace kolvex
