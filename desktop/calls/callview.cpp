#include "desktop/calls/callview.h"

#include "desktop/common/callgrid.h"
#include "desktop/shell/form18.h"
#include "desktop/state.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

#include <QMdiArea>
#include <functional>
#include <optional>

namespace kolvex {

namespace {
enum Figure { OutCount, InCount, Count, OutDuration, InDuration, Duration, Price };
} // namespace

CallView::CallView(QWidget *parent) : QWidget(parent) {
    // This program's re-pricing shows in every open view as soon as it
    // ended, whether the view is activated again or not.
    connect(
        &EndedJobs(), &JobEnds::RepricingEnded, this,
        [this] { platform::RunEventProcedure(objectName() + QStringLiteral("_Form_Activate"), [this] { BringUpToDate(); }); },
        Qt::QueuedConnection);
}

CallView::~CallView() = default;

void CallView::CreateCallGrid() {
    Data1 = new platform::DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data2 = new platform::DataControl(this);
    Data2->setObjectName(QStringLiteral("Data2"));
    DBGrid1 = new platform::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    SetUpCallGrid(*DBGrid1, Data1);
    // Headings wider than their values take a second line, as printed.
    DBGrid1->setHeadingsBreak(true);
}

void CallView::SetFigureLabels(QLabel *outCount, QLabel *inCount, QLabel *count, QLabel *outDuration,
                               QLabel *inDuration, QLabel *duration, QLabel *price) {
    figures_ = {outCount, inCount, count, outDuration, inDuration, duration, price};
}

void CallView::ShowFigures(const CallStatistics &st) {
    figures_[OutCount]->setText(st.OutgoingCountText());
    figures_[InCount]->setText(st.IncomingCountText());
    figures_[Count]->setText(st.CountText());
    figures_[OutDuration]->setText(st.OutgoingDurationText());
    figures_[InDuration]->setText(st.IncomingDurationText());
    figures_[Duration]->setText(st.DurationText());
    figures_[Price]->setText(st.PriceText());
}

QStringList CallView::PanelTexts() const {
    return PanelTexts({figures_[OutCount]->text(), figures_[InCount]->text(), figures_[Count]->text(),
                       figures_[OutDuration]->text(), figures_[InDuration]->text(), figures_[Duration]->text(),
                       figures_[Price]->text()});
}

QStringList CallView::PanelTexts(const std::array<QString, 7> &t) {
    using kvshared::Citaj_Poraka;
    return {t[OutCount] + ' ' + Citaj_Poraka(70) + ", " + t[OutDuration] + ' ',
            t[InCount] + ' ' + Citaj_Poraka(71) + ", " + t[InDuration] + ' ',
            Citaj_Poraka(72) + ' ' + t[Count] + ' ' + Citaj_Poraka(73) + ", " + t[Duration] + ' ',
            Citaj_Poraka(471) + ' ' + t[Price] + ' '};
}

void CallView::BeginReading(std::optional<dao::OneState> &state, const QString &condition, bool figures) {
    state.reset();
    dao::Database db = CallDatabase();
    if (db.isValid()) state.emplace(db, (figures ? StatisticsConnections(db, condition) : 0) + 1);
}

void CallView::EndReading(std::optional<dao::OneState> &state) {
    if (state && Data1->Recordset().isValid()) Data1->Recordset().ReadRestInState();
    state.reset();
}

void CallView::StampRows(qint64 version) {
    rowsVersion_ = version;
    rowsRepricings_ = state().RepricingJobs;
}

void CallView::BringUpToDate() {
    if (closed_ || !ShowsRows()) return;
    if (IsBusy()) {
        rereadDue_ = true;
        return;
    }
    rereadDue_ = false;
    if (!outdated()) return;
    const std::shared_ptr<void> z = BeginViewJob(Job::Display);
    if (z) Reread();
}

bool CallView::outdated() {
    qint64 version = 0;
    const QString procedure = objectName() + QStringLiteral("_Form_Activate");
    auto report = [procedure](const platform::RuntimeError &e) { platform::ReportError(procedure, e); };
    if (!platform::ReportAndReturn([&] { version = CallDatabase().DataVersion(); }, report)) return false;
    return version != rowsVersion_ || rowsRepricings_ != state().RepricingJobs;
}

void CallView::FrameActivated() {
    ShowActivation();
    if (closed_ || !ShowsRows() || (!IsBusy() && !outdated())) return;
    // Queued: it runs from the event loop, after the activating event.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QMdiSubWindow *frame = Frame();
            const bool active = frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame;
            // Another child was activated meanwhile: this view reads
            // again when it is activated again.
            if (closed_ || !active) return;
            platform::RunEventProcedure(objectName() + QStringLiteral("_Form_Activate"), [this] {
                QPointer<CallView> self(this);
                BringUpToDate();
                if (self && !closed_) ShowActivation();
            });
        },
        Qt::QueuedConnection);
}

namespace {

// A job of a view: the owner's hold, and the view told when its last job
// ended.
class ViewJob {
public:
    ViewJob(JobHold job, CallView *view, std::function<void()> ended)
        : job_(std::move(job)), view_(view), ended_(std::move(ended)) {}
    ViewJob(const ViewJob &) = delete;
    ViewJob &operator=(const ViewJob &) = delete;
    ~ViewJob() {
        job_.reset();
        if (view_ && !view_->IsBusy()) ended_();
    }

private:
    JobHold job_;
    QPointer<CallView> view_;
    std::function<void()> ended_;
};

// A reading job's hold: the read transaction ends before the job does.
struct ReadingHold {
    std::shared_ptr<void> job;
    std::optional<dao::ReadTransaction> snapshot;
    ~ReadingHold() { snapshot.reset(); }
};

} // namespace

std::shared_ptr<void> CallView::BeginViewJob(Job kind) {
    JobHold job = BeginJob(kind, this);
    if (!job) return nullptr;
    return std::make_shared<ViewJob>(std::move(job), this, [this] { jobsEnding(); });
}

bool CallView::IsReading() const {
    return JobRunning(Job::Print, this) || JobRunning(Job::Export, this) || JobRunning(Job::MeterCount, this);
}

std::shared_ptr<void> CallView::StartReadingJob(Job kind, const QString &procedure) {
    if (closed_) return nullptr;
    auto hold = std::make_shared<ReadingHold>();
    hold->job = BeginViewJob(kind);
    if (!hold->job) return nullptr;
    QPointer<CallView> self(this);
    if (!platform::ReportAndReturn([&] { hold->snapshot.emplace(CallDatabase()); },
                                   [&](const platform::RuntimeError &e) { platform::ReportError(procedure, e); }))
        return nullptr;
    // What the job reads is what the window shows: read again inside the
    // transaction when the file changed.
    rereadDue_ = false;
    if (ShowsRows() && outdated()) Reread();
    if (!self || closed_) return nullptr;
    return hold;
}

void CallView::RememberNeighbourCall() { neighbour_ = NeighbourOf(*DBGrid1, HighlightedCall(*DBGrid1)); }

void CallView::ShowNeighbourCall() { StandOnCall(*DBGrid1, neighbour_); }

void CallView::jobsEnding() {
    LastJobEnding();
    // What changed while the job ran, once it has ended.
    if (rereadDue_)
        QMetaObject::invokeMethod(
            this, [this] { platform::RunEventProcedure(objectName() + QStringLiteral("_Form_Activate"), [this] { BringUpToDate(); }); },
            Qt::QueuedConnection);
}

void CallView::StampFigures(qint64 version, unsigned repricings) {
    figuresVersion_ = version;
    figuresRepricings_ = repricings;
}

bool CallView::FiguresRepriced() const { return figuresRepricings_ != state().RepricingJobs; }

bool CallView::FiguresAreOf(qint64 version) const { return figuresVersion_ == version && !FiguresRepriced(); }

platform::ResumeNext::Handler CallView::DeletionReporter(const QString &procedure) {
    return [procedure](const platform::RuntimeError &e) {
        if (e.Number == dao::errRecordDeleted) return;
        platform::ReportError(procedure, e);
    };
}

bool CallView::DeleteCurrentCall(const QString &procedure) {
    QPointer<CallView> self(this);
    const platform::ResumeNext::Handler report = DeletionReporter(procedure);
    // The call the grid highlights, by its key; none: nothing to delete.
    const CallPlace highlighted = HighlightedCall(*DBGrid1);
    if (!highlighted.rowIndex) return false;
    dao::Recordset rs;
    bool found = false;
    QString call;
    const bool ok = platform::ReportAndReturn(
        [&] {
            // The call of this view's database, whatever File > Open chose since.
            rs = CallDatabase().OpenRecordset(
                QStringLiteral("SELECT * FROM RAZGOVORI WHERE Indeks = ") + QString::number(highlighted.rowIndex),
                dao::dbOpenDynaset);
            found = !(rs.BOF() && rs.Eof());
            if (found) call = DescribeCall(rs);
        },
        report);
    // Gone elsewhere since the grid read it: nothing to delete.
    if (!ok || !found) return false;
    const bool yes = ConfirmDeletion(this, call);
    if (!self || closed_ || !yes) return false;
    platform::ResumeNext on(report);
    on([&] { Pozicija_na_Zapis_Zapomni(); });
    on([&] { rs.Delete(); });
    return true;
}

void CallView::Pecati() {
    // The window shows what the printout prints, in one state of the file:
    // a print waits in its dialogs and boxes, and the calls must not change
    // under it. A failure to begin is reported under the printout's
    // procedure.
    CallsPrintout p;
    FillPrintout(p);
    const std::shared_ptr<void> job = StartReadingJob(Job::Print, p.Procedure);
    if (!job) return;
    QPointer<CallView> self(this);
    p.Database = [this] { return CallDatabase(); };
    p.Conditions = *this;
    p.Sides = NoCalls();
    p.Alive = [self] { return self && !self->closed_; };
    // Its parts again: the re-read may have changed what the view shows.
    FillPrintout(p);
    PrintCalls(p);
}

ExportSource CallView::Source() {
    QPointer<CallView> v(this);
    // The caption of the main window's active child when the file is named.
    QPointer<QMdiArea> area = Frame() ? Frame()->mdiArea() : nullptr;
    ExportSource s;
    s.window = this;
    s.Data2 = Data2;
    s.NoCalls = NoCalls();
    s.MarkBusy = [v]() -> std::shared_ptr<void> {
        if (!v) return nullptr;
        return v->StartReadingJob(Job::Export, QStringLiteral("Export_View"));
    };
    s.WindowGone = [v] { return !v || v->IsClosed(); };
    s.Caption = [area]() -> QString {
        QMdiSubWindow *w = area ? area->activeSubWindow() : nullptr;
        return w && w->widget() ? w->widget()->windowTitle() : QString();
    };
    return s;
}

} // namespace kolvex
