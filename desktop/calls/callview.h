// What the two call views (the call list Form2 and the interactive view)
// share: the grid over the view's rows (Data1) and the full result (Data2),
// the call database the view keeps for its life, its jobs and the
// closed flag, the figures and the panel texts made of them, whether the
// figures are still those of the file, the deletion of the highlighted call
// with its neighbour kept, the jobs that read one state of the file (the
// printout, the export's source, the meter count), each begun with the
// program's owner of jobs (desktop/common/jobs.h). The main window's
// commands on its active child (print, export, find, re-pricing, meter
// pulses) reach a view through this class.
//
// The grid's current row and Data1's current record are one call after
// every run, sort, find, deletion and re-read (desktop/common/callgrid.h):
// the call they stood on, else its neighbour in the grid's order, else
// none. Delete takes the call the grid highlights, by its key.
#pragma once

#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/querybuilder.h"
#include "desktop/calls/export.h"
#include "desktop/calls/printcalls.h"
#include "desktop/common/callgrid.h"
#include "desktop/common/printout.h"
#include "desktop/common/form14.h"
#include "desktop/common/jobs.h"
#include "desktop/shell/repricejob.h"
#include "platform/boundgrid.h"
#include "platform/errors.h"
#include "shared/databases.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

namespace kolvex {

class CallView : public QWidget, public CallConditions, public Printable {
    Q_OBJECT
    Q_INTERFACES(kolvex::Printable)
public:
    explicit CallView(QWidget *parent = nullptr);
    ~CallView() override;

    // Controls.
    platform::DBGrid *DBGrid1 = nullptr;
    platform::DataControl *Data1 = nullptr; // the grid's rows
    platform::DataControl *Data2 = nullptr; // the full result: all sixteen columns, then Izvor (find reads it)

    // Prints the calls the view shows (View > Print and its tool button): a
    // print dialog, then each copy asked for as a document of its own
    // (desktop/calls/printcalls.h). The calls are read through a recordset
    // of their own from the view's database, in the print's one state of the
    // file (StartReadingJob); the durations printed are those of the rows
    // printed. Refused with message 190 while another job of the window (a
    // print, export, run, sort or deletion) or a re-pricing is under way.
    void Pecati();
    void Print() override { Pecati(); }

    // The condition re-pricing the active view works on (never its sort).
    virtual QString RepricingCondition() const = 0;
    // The call database the view reads (its path and connect text): where
    // re-pricing its condition writes. Empty before the first run.
    QString CallDatabasePath() const { return database_.Path(); }
    QString CallDatabaseConnect() const { return database_.Connect(); }
    // What the re-pricing command works on for this view.
    RepricingTarget Repricing() const { return {RepricingCondition(), CallDatabasePath(), CallDatabaseConnect()}; }

    // What an export of this view reads.
    ExportSource Source();
    // The query whose meter pulses the meter-pulse window counts; nullptr for
    // a view that takes none.
    virtual const CallQuery *MeterQuery() const { return nullptr; }

    // Reads the view's rows and figures again when its call database, or the
    // main database its links read (phone book), changed since they were
    // read (another connection wrote: this program's re-pricing or phone
    // book, another program's re-pricing or deletion; SQLite's data version
    // of the view's connection tells, so nothing is read when nothing
    // changed), keeping the current call where it still exists, else its
    // neighbour. A view that shows no calls of its query reads again as
    // well. A busy view does it when its job ends. Activation asks for it,
    // as does the end of this program's re-pricing (every open view, active
    // or not, once the event loop runs), and a print, an export and the
    // meter count begin with it.
    void BringUpToDate();
    // The frame's activation (by a click, Ctrl+Tab, the Windows menu, a
    // sibling's close): the main window's panels and commands for the view
    // at once (ShowActivation), and a re-read that is due (BringUpToDate,
    // then the panels again) once the event that activated the frame has
    // been delivered. The re-read yields; inside that event the yield would
    // let Qt delete widgets the event is still on its way to (the cell
    // editor of a grid the focus just left, scheduled for deletion when it
    // wrote its row), and the event would reach a deleted widget.
    void FrameActivated();

    // A job that reads the view's calls in one state of the file: a print,
    // an export, the meter count (kind). It begins as the owner of jobs
    // allows (desktop/common/jobs.h: not while the view has a job, nor while
    // this program writes calls; message 190), then takes a read transaction
    // on the view's connection (dao::ReadTransaction) and reads the view's
    // rows again inside it when the file changed, so the rows shown and
    // those the job reads, with every figure made of them, are of one state,
    // whatever another desk writes meanwhile (its writes go on, and show at
    // the next activation). While it lives the view is busy, and this
    // program's re-pricing and deletions are refused. nullptr when the job
    // was refused, when the view is closed, or when its database cannot be
    // read (reported under procedure).
    std::shared_ptr<void> StartReadingJob(Job kind, const QString &procedure);

    // A job of the view is under way: a run, a sort, a deletion, a print,
    // an export or a meter count.
    bool IsBusy() const { return WindowBusy(this); }
    // A print, an export or the meter count of this view is under way.
    bool IsReading() const;
    // The window was closed (it goes once the job that yields returns).
    bool IsClosed() const { return closed_; }
    // The sub-window that frames this window (nullptr before it is shown).
    virtual QMdiSubWindow *Frame() const = 0;

    // The texts of the main window's panels 1 to 4 from the figures.
    QStringList PanelTexts() const;
    // The same from figure texts in the order of SetFigureLabels.
    static QStringList PanelTexts(const std::array<QString, 7> &figures);

    // Remembers the call next to the highlighted one, and stands the grid
    // and its rows on it after a deletion (on the row it took, when it went
    // too).
    virtual void Pozicija_na_Zapis_Zapomni() = 0;
    virtual void Pozicija_na_Zapis_Vrati() = 0;

protected:
    // A job of the view (its display or deletion) begun with the owner of
    // jobs, or nothing when it is refused (desktop/common/jobs.h tells it).
    // The job ends with the last copy of the hold, also when the window went
    // first; the view's last job to end tells LastJobEnding.
    std::shared_ptr<void> BeginViewJob(Job kind);
    virtual void LastJobEnding() {}

    // Data1, Data2 and the grid over Data1, named and set up.
    void CreateCallGrid();
    // The labels that show the figures: the outgoing, incoming and all
    // calls' counts and durations, and the total price.
    void SetFigureLabels(QLabel *outCount, QLabel *inCount, QLabel *count, QLabel *outDuration,
                         QLabel *inDuration, QLabel *duration, QLabel *price);
    void ShowFigures(const CallStatistics &st);

    // The view's own connection, opened at the first use on what `baza`
    // names then, and again on that path should it be gone.
    virtual dao::Database CallDatabase() { return database_.Get(); }

    // The one state of the file that the view's rows and their figures are
    // read in (dao::OneState on the view's connection): with the
    // connections the figures of condition sum on, when figures are due,
    // and one more, which reads the rest of the grid's keys at EndReading.
    void BeginReading(std::optional<dao::OneState> &state, const QString &condition, bool figures = true);
    // Its end: the rest of the grid's keys (Data1) are read in it beside the
    // program (dao::Recordset::ReadRestInState), so the grid holds the
    // calls the figures count, then the state ends here.
    void EndReading(std::optional<dao::OneState> &state);

    // The rows shown were read at this data version of the view's connection.
    void StampRows(qint64 version);
    // The view shows the calls of a query read from its call database (none
    // by default), be they none at its last read.
    virtual bool ShowsRows() const { return false; }
    // Pozicija_na_Zapis_Zapomni and _Vrati on the view's grid.
    void RememberNeighbourCall();
    void ShowNeighbourCall();
    CallPlace neighbour_;
    // Reads the rows and the figures again, the current call kept where it
    // still exists; the caller holds the view's job.
    virtual void Reread() {}
    // The figures of a view without calls: the sides it counts (both by
    // default).
    virtual CallStatistics NoCalls() const { return EmptyStatistics(CallConditions()); }

    // The figures shown are of this data version of the file and this count
    // of re-pricing jobs.
    void StampFigures(qint64 version, unsigned repricings);
    // A re-pricing job has run since the figures.
    bool FiguresRepriced() const;
    // The figures are of this data version, and no re-pricing job ran since.
    bool FiguresAreOf(qint64 version) const;

    // The deletion's handler: a deleted record passed over, the rest reported
    // under the procedure's name.
    static platform::ResumeNext::Handler DeletionReporter(const QString &procedure);
    // Asks whether to delete the call the grid highlights (named in the
    // question) and deletes it by its key from the view's own database, the
    // neighbour remembered first; false when no call is highlighted (nothing
    // said), when it went elsewhere, when it was not agreed or when the
    // window went meanwhile. The caller holds the deletion's job, so no job
    // that reads the calls begins while the question is up.
    bool DeleteCurrentCall(const QString &procedure);

    // The view's own parts of its printout: the procedure, the query, and
    // the statistics and title choices.
    virtual void FillPrintout(CallsPrintout &p) const = 0;
    // The main window's panels and commands for the view as its figures
    // stand, nothing read (the activation's part after BringUpToDate).
    virtual void ShowActivation() = 0;

    bool closed_ = false; // closed: a job under way stops
    kvshared::KeptCallDatabase database_;

private:
    void jobsEnding();
    // The rows shown are older than the file (its data version moved, or a
    // re-pricing job ran since they were read); false, after the report,
    // when the file cannot be asked.
    bool outdated();

    std::array<QLabel *, 7> figures_{};
    qint64 rowsVersion_ = -1;
    unsigned rowsRepricings_ = 0;
    bool rereadDue_ = false; // a change was seen while a job ran
    qint64 figuresVersion_ = -1;
    unsigned figuresRepricings_ = 0;
};

} // namespace kolvex
