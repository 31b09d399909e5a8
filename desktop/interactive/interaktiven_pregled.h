// The interactive view: one child of the main window with the selection
// tree (departments and extensions, extensions with calls but no row, users
// by access code, lines), the three filter pages below it, and the calls of
// the node clicked last in a read-only grid, with their statistics.
//
// Tree nodes carry their row key as data (an extension, a department, an
// access code, a line); a click never finds a row again by the node's text.
// The view belongs to the call database it was filled from: its node
// clicks, F5, sorts, deletions and printout go there whatever File > Open
// chose since, and re-pricing from the main window works on the view's
// current selection in that file. A display, sort, deletion or print that
// yields refuses a second one until it ends; a window closed meanwhile ends
// the job at its next step. A node chosen in the tree meanwhile (by click
// or keyboard) is shown once the job has ended; an export is such a job.
// At its activation, and before a print or an export, a view whose file (or
// the phone book its link reads) another connection wrote since its rows
// were read reads them again, on the call it stood on, else its neighbour
// (CallView::BringUpToDate); a node whose calls all went shows the figures
// of none, and its new calls once they come.
//
// The filter strip is at least as wide as its widest page and its tab
// captions need, up to half the window; beyond that it scrolls. Keys
// released in any control reach Form_KeyUp first (platform::KeyPreview:
// Delete in a box that edits text only edits the text).
#pragma once

#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/columns.h"
#include "desktop/callmodel/querybuilder.h"
#include "desktop/calls/callview.h"
#include "desktop/interactive/filterbuilder.h"
#include "desktop/common/departments.h"
#include "platform/boundgrid.h"
#include "platform/splithandle.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTabBar;
class QTimeEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kolvex {

class MainWindow;

class Interaktiven_Pregled : public CallView {
    Q_OBJECT
public:
    explicit Interaktiven_Pregled(QWidget *parent = nullptr);
    ~Interaktiven_Pregled() override;

    // The main window's command: the one instance, loaded and shown, or
    // brought to the front when it is open. nullptr when the load was given
    // up (a locked table, Cancel).
    static Interaktiven_Pregled *ShowWindow(MainWindow *mainWindow);
    // The open instance, nullptr when there is none.
    static Interaktiven_Pregled *Opened();

    // What re-pricing from the main window works on: the condition of the
    // current selection (in the view's own call database). Before a node is
    // shown (or when the last click gave no condition) the selection is
    // empty: a condition no call meets. The printout (CallView::Pecati) has
    // the calls the view shows.
    QString RepricingCondition() const override;

    // Controls (the grid, Data1 and Data2 are CallView's).
    QTreeWidget *Drvo1;
    platform::SplitHandle *TreeEdge; // between the tree and the grid: gives the tree more room or less
    QFrame *Frame1;
    QScrollArea *FilterScroll; // fills Frame1; scrolls the strip when the window is too narrow for it
    QWidget *FilterStrip;      // the scrolled content: the tab strip and the pages
    QTabBar *TabStrip1;
    std::array<QFrame *, 4> Frame2{}; // pages 1 to 3
    QLabel *Label_Poraka, *SQL_String, *SQL_String_Klot;
    QFrame *Frame3;                   // the statistics, never shown
    QLabel *Label100, *Label101, *Label102, *Label103, *Label104, *Label105, *Label106;
    // The filter pages.
    QCheckBox *Check10, *Check20, *Check30;
    std::array<QCheckBox *, 7> Check{}; // Check1 .. Check6 at their numbers
    QDateEdit *Data_Start1, *Data_End1;
    QTimeEdit *Vreme_Start1, *Vreme_End1, *DTPicker3, *DTPicker4;
    QLineEdit *Text2, *Text4, *Text5;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label9, *Label10, *Label19, *Label20, *Label21, *Label22, *Label24;

    // The grid's SELECT and the full SELECT as last built or re-sorted.
    QString SQL_String_Global, SQL_String_Global_Full;
    // The window's column table: the displayed columns of the column model.
    QVector<ViewColumn> Koloni;
    int Tekovna_Strana = 0;
    QString Posleden_Jazol;  // key of the node clicked last, "" before the first click
    qint64 Zapomnet_Indeks = 0;

    // The window's procedures.
    void Form_Load();
    void Osvezi_Drvo();
    void Drvo1_NodeClick(QTreeWidgetItem *Node);
    // False when the filter pages gave no condition (the error was
    // reported): the last display stays, grid and conditions alike.
    bool Prikazi_Podatoci(const QString &condition, const QString &order);
    void Kopiraj_Koloni();
    void Presmetaj_Statistiki();
    // The filter pages' condition; nothing when it failed (reported).
    std::optional<QString> Izgradi_SQL();
    FilterPages Pages() const;  // the filter pages' controls as values
    void Ovozmozi_Period();
    void Onevozmozi_Period();
    void Ovozmozi_Traenje_Cena();
    void Onevozmozi_Traenje_Cena();
    void Ovozmozi_Tip_na_Razgovor();
    void Onevozmozi_Tip_na_Razgovor();
    void Check10_Click();
    void Check20_Click();
    void Check30_Click();
    void Check6_Click();
    void Label19_Click();
    void Label20_Click();
    void Label21_Click();
    void Label22_Click();
    void Label24_Click();
    void Text2_Click();
    void TabStrip1_Click();
    void DBGrid1_HeadClick(int ColIndex);
    void Form_KeyUp(int KeyCode, int Shift);
    void Pozicija_na_Zapis_Zapomni() override;
    void Pozicija_na_Zapis_Vrati() override;
    void Form_Resize();
    void Form_Activate();
    void ShowActivation() override;
    void Form_Unload();

    // Shows a node chosen in the tree, by click or keyboard; while a job
    // runs, the last one chosen is shown when the job ends.
    void ShowChosenNode(QTreeWidgetItem *Node);
    // How long the tree waits after an arrow, Home, End or page key before
    // it shows the node; Enter and Space show it at once.
    static constexpr int kTreeKeyPause = 300; // ms
    // The width and height (twips) of Frame1 that show every filter page
    // and every tab caption whole.
    QSize FilterStripNeeds() const;
    // The tree's width (twips) in a window W twips wide whose filter strip
    // is stripW wide: the width a person gave it by its edge, else as wide
    // as its widest node needs; from the strip's width up to what the grid
    // leaves while its columns keep their least widths (or a person's width
    // allows).
    int TreeWidth(int W, int stripW);
    // The least size of the view: its filter strip whole and the tree with
    // room for kLeastTreeRows rows (the nodes it opens with: the root, its
    // three folders, the two groups of extensions and one more), so that an
    // arrangement of the main window's children leaves it a usable tree.
    static constexpr int kLeastTreeRows = 7;
    QSize minimumSizeHint() const override;

    QMdiSubWindow *Frame() const override { return frame_; }
    // The current query as its parts (its condition "" before a display).
    const CallQuery &Query() const { return query_; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The view's own connection; 91 when there is none.
    dao::Database CallDatabase() override;
    void FillPrintout(CallsPrintout &p) const override;
    // The node chosen during a job is shown once the last job ended.
    void LastJobEnding() override;
    // A node's calls are shown, be they none.
    bool ShowsRows() const override { return !query_.Condition.isEmpty(); }
    void Reread() override;
    // Both sides are always counted.
    CallStatistics NoCalls() const override { return EmptyStatistics(CallConditions()); }

private:
    void openResults();         // Data1 and Data2 on the current query
    void showCaptions();        // the grid's column captions from the column table
    void showMessage(long message); // the grid hidden, the message in its place
    void showPanels(const QStringList &texts);
    void showNothing();           // a click without a condition: the prompt
    // A display without calls: the message and (panels) the main window's
    // panels of nothing.
    void showNoCalls(bool panels = true);
    static QStringList noCallsPanels();
    void toggleClass(int broj);     // a class caption's click
    void treeKey(int key, QTreeWidgetItem *before); // after the tree handled a key press
    void showPendingNode();         // the node chosen during a job, once it ended

    QPointer<MainWindow> mainWindow_;
    QPointer<QMdiSubWindow> frame_;
    std::unique_ptr<Nodes> nodes_;
    CallQuery query_;
    bool hasRows_ = false;      // the grid shows rows of the current query
    CallConditions applied_;    // the conditions of the last display applied
    QString pendingNode_;       // key of a node chosen while a job ran
    QTimer *treeKeyTimer_ = nullptr;
};

} // namespace kolvex
