// The call list window: a child of the main window, one per search, with
// its own query, search conditions, column table and statistics. The search
// form creates it, sets its conditions and its query (members both);
// ShowWindow shows it, which loads it and runs the query before it returns, and
// the window then tells whether the query found nothing (FoundNothing).
//
// A list belongs to the call database it first read: it keeps one
// connection to that file for its life, and its runs, re-sorts, deletions
// and the re-pricing of its condition go there whatever File > Open chose
// since. A run opens the list's query on Data1 (the grid reads rows as it
// scrolls), the full result over all sixteen columns and the extension
// number Izvor on Data2 (opened, not read; find searches it), and takes the totals and statistics from one aggregate over the
// list's condition; a re-sort keeps the figures of the last run while the
// file's data version on the list's connection says that nothing was
// written since. At its activation, and before a print, an export or the
// meter count, a list whose file (or the phone book its link reads) another
// connection wrote since its run runs again on the call it stood on, else
// its neighbour (CallView::BringUpToDate), also when its calls had all
// gone; a list that finds no call then shows figures of nothing, without a
// box. Runs, sorts and deletions yield to the message loop (progress
// window, confirmation): while one is under way the window refuses another
// (a sort or Delete during a print, an export or the meter count with
// message 190), and a window closed meanwhile ends the job at its next
// step.
#pragma once

#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/querybuilder.h"
#include "desktop/calls/callview.h"
#include "desktop/common/callgrid.h"
#include "platform/boundgrid.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

namespace kolvex {

class MainWindow;
class Form14;

class Form2 : public CallView {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);
    ~Form2() override;

    // Shows the window modeless as a child of the main window; its load
    // runs the query before this returns. The window may be gone afterwards
    // (closed while loading): callers hold it in a QPointer.
    void ShowWindow(MainWindow *mainWindow);
    // Closes the window (never refused).
    void Form_Unload();

    // The condition of the list's query, without its sort: what re-pricing
    // the active list works on ("" for every call).
    QString RepricingCondition() const override;
    // The list's query: the meter-pulse window counts it.
    const CallQuery *MeterQuery() const override { return &FormQuery; }

    // The wording of the list's search conditions, one line a condition
    // joined by carriage returns (desktop/callmodel/wording.h), and the
    // joining of one more line to it.
    QString Vrati_Uslov_String() const;
    static QString Dodadi_String(const QString &String1, const QString &String2);

    // The printout (CallView::Pecati) has the titles, the conditions, the
    // column header, one line a call, the statistics, the total and the
    // footer; the total is exact (a charged call without a stored price
    // counts with its computed price).

    // The last run found no call (after a first run: the opener unloads the
    // window, which stayed unshown).
    bool FoundNothing() const { return empty_; }

    // Controls (the grid, Data1 and Data2 are CallView's).
    QLabel *SQL_String;           // the query as run, with its sort
    QLabel *SQL_String_Klot;      // the query as received, without sort
    QLabel *Label7, *Label8, *Label9, *Label10, *Label11, *Label12, *Label15;

    // A row of the window's own column table.
    struct GridColumn {
        QString Expression;    // column expression
        QString Title;         // caption
        double WidthTwips = 0; // relative width
        QString Format;        // number format, "" for none
        QString Sorting;       // sort expression
        int CurrentWidth = 0;   // width after the last layout or resize (twips)
        bool Shown = true;      // false once a layout hid it
        platform::Figure FigureKind; // what a column of figures holds
    };
    QVector<GridColumn> Koloni_na_Formata;

    // The query as its parts; SQL_String shows it rendered. Its opener sets
    // it before ShowWindow; left empty, the list shows every stored call.
    CallQuery FormQuery;
    // Call index the deletion comes back to (0: none).
    qint64 RememberedIndex = 0;

    // The figures of a condition; tests may put a counting one in place
    // before ShowWindow.
    std::function<CallStatistics(dao::Database &, const QString &, const CallConditions &)> Presmetka = ComputeStatistics;

    // The window's procedures and reactions.
    void Form_Load();
    void Form_Activate();
    void ShowActivation() override;
    void Form_Resize();
    void Form_KeyUp(int KeyCode, int Shift);
    void Prikazi_Podatoci();
    void DBGrid1_HeadClick(int ColIndex);
    void DBGrid1_ColResize(int ColIndex, int *Cancel);
    void DBGrid1_MouseDown(int Button, int Shift, int X, int Y);
    void Namesti_Tekovna_Kelija(int X, int Y);
    void DBGrid1_DblClick();
    void Pozicija_na_Zapis_Zapomni() override;
    void Pozicija_na_Zapis_Vrati() override;
    // Stands the grid and its rows on the call with this index, which the
    // full result holds at the position given (-1: not known): the grid's
    // row at that position when it is that call, else the row found by its
    // index, else the row at that position (StandOnCall). No handler of its
    // own.
    void ShowCall(long position, qint64 rowIndex);

    // The sub-window that frames this window (nullptr before ShowWindow).
    QMdiSubWindow *Frame() const override { return pane_; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void FillPrintout(CallsPrintout &p) const override;
    bool ShowsRows() const override { return hadAnyRows_; }
    void Reread() override;
    CallStatistics NoCalls() const override { return EmptyStatistics(*this); }

private:
    void run();                // one run of the query; the caller holds the list's job
    // The figures of the condition, computed again unless those kept are of
    // the same condition, the same data version and the same re-pricing.
    void renewStatistics(dao::Database &db, const QString &condition, qint64 version);
    // The figures kept are those of the condition at this data version.
    bool figuresCurrent(const QString &condition, qint64 version) const;
    void openWholeResult();    // Data2: the query over all sixteen columns, opened, not read
    QString wholeResultText() const; // that query's text
    bool active() const;       // the window is the main window's active child

    QPointer<MainWindow> main_;
    QPointer<QMdiSubWindow> pane_;
    bool firstShowing_ = false;
    bool hadAnyRows_ = false;  // a run of this window has found calls
    bool shown_ = false;       // shown in the main window (activated, switches its states)
    bool empty_ = false;       // the last run found no call
    bool rereading_ = false;   // the run reads the list again (no box for no calls)
    int activations_ = 0;      // activations so far
    // The figures of the last run and the condition they are of.
    std::optional<CallStatistics> statistics_;
    QString statisticsCondition_;
};

} // namespace kolvex
