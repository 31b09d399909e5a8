// What the two call views (the call list Form2 and the interactive view)
// share: the grid over the view's rows (Data1) and the full result (Data2),
// the call database the view keeps for its life, the busy mark and the
// closed flag, the figures and the panel texts made of them, whether the
// figures are still those of the file, the deletion of a call with its
// neighbour kept, the printout and the export's source. The main window's
// commands on its active child (print, export, find, re-pricing, meter
// pulses) reach a view through this class.
#pragma once

#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/querybuilder.h"
#include "desktop/calls/export.h"
#include "desktop/calls/printcalls.h"
#include "desktop/common/printout.h"
#include "desktop/common/form14.h"
#include "desktop/shell/repricejob.h"
#include "platform/boundgrid.h"
#include "platform/errors.h"
#include "shared/databases.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <array>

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
    // of their own from the view's database. Refused with a message while
    // another job of the window (a print, run, sort or deletion) is under way.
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

    // Reads the view's rows and figures again when its call database changed
    // since they were read (another connection wrote: this program's
    // re-pricing, another program's re-pricing or deletion; SQLite's data
    // version of the view's connection tells, so nothing is read when
    // nothing changed), keeping the current call where it still exists. A
    // busy view does it when its job ends. Activation, a print, an export
    // and the meter count ask for it first.
    void BringUpToDate();

    // A run, a sort, a deletion, a print or an export is under way.
    bool IsBusy() const { return busy_ > 0; }
    // The window was closed (it goes once the job that yields returns).
    bool IsClosed() const { return closed_; }
    // The sub-window that frames this window (nullptr before it is shown).
    virtual QMdiSubWindow *Frame() const = 0;

    // The texts of the main window's panels 1 to 4 from the figures.
    QStringList PanelTexts() const;

    // Remembers the call next to the current one, and moves the grid back to
    // it after a deletion.
    virtual void Pozicija_na_Zapis_Zapomni() = 0;
    virtual void Pozicija_na_Zapis_Vrati() = 0;

protected:
    // Marks the window busy for the life of a job; the mark goes with the
    // job even when the window went first. The last job to end tells
    // LastJobEnding.
    class BusyJob : public BusyMark {
    public:
        explicit BusyJob(CallView *v) : BusyMark(v, v->busy_), view_(v) {}
        ~BusyJob() {
            if (view_ && view_->busy_ == 1) view_->jobsEnding();
        }

    private:
        QPointer<CallView> view_;
    };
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

    // The grid's current call: its row and its index (0: none).
    struct GridPlace {
        long position = -1;
        qint64 rowIndex = 0;
    };
    GridPlace CurrentPlace() const;
    // The rows shown were read at this data version of the view's connection.
    void StampRows(qint64 version);
    // The view shows rows read from its call database (none by default).
    virtual bool ShowsRows() const { return false; }
    // Reads the rows and the figures again, the current call kept where it
    // still exists; the caller holds the busy mark.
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
    // Asks whether to delete the grid's current call and deletes it from the
    // view's own database, the neighbour remembered first; false when
    // nothing was asked or it was not agreed, or the window went meanwhile.
    // The caller holds the busy mark.
    bool DeleteCurrentCall(const QString &procedure);

    // The view's own parts of its printout: the procedure, the query, and
    // the statistics and title choices.
    virtual void FillPrintout(CallsPrintout &p) const = 0;

    int busy_ = 0;        // jobs under way
    bool closed_ = false; // closed: a job under way stops
    kvshared::KeptCallDatabase database_;

private:
    void jobsEnding();

    std::array<QLabel *, 7> figures_{};
    qint64 rowsVersion_ = -1;
    unsigned rowsRepricings_ = 0;
    bool rereadDue_ = false; // a change was seen while a job ran
    qint64 figuresVersion_ = -1;
    unsigned figuresRepricings_ = 0;
};

} // namespace kolvex
