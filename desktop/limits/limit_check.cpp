#include "desktop/limits/limit_check.h"

#include "desktop/limits/limit_spending.h"
#include "desktop/common/form14.h"
#include "desktop/common/jobs.h"
#include "desktop/shell/mainwindow.h"
#include "platform/format.h"
#include "platform/boundgrid.h"
#include "platform/forms.h"
#include "platform/viewwidths.h"
#include "shared/catalogue.h"
#include "shared/databases.h"
#include "shared/state.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <cmath>
#include <optional>

namespace kolvex {

namespace {

QPointer<Limit_Check> open;

enum Column { Margin, Hidden, SourceKind, Source, Comment, Amount, Spent, LastCheck, ColumnCount };

// The blanks after the time of the last check.
const QString kCheckTimePadding = QStringLiteral("      ");

} // namespace

Limit_Check *Limit_Check::Opened() { return open; }

bool Limit_Check::Checking() const { return JobRunning(Job::LimitCheck, this); }

Limit_Check::Limit_Check(MainWindow *mainWindow, QWidget *parent) : QWidget(parent), main_(mainWindow) {
    setObjectName(QStringLiteral("Limit_Check"));
    resize(platform::twips(12000), platform::twips(5400));
    MSHFlexGrid1 = platform::FlexGrid(2, ColumnCount, this);
    MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    MSHFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSHFlexGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    MSHFlexGrid1->verticalHeader()->hide();
    MSHFlexGrid1->horizontalHeader()->setHighlightSections(false);
    MSHFlexGrid1->horizontalHeader()->setMinimumSectionSize(1); // the narrow margin column
    MSHFlexGrid1->setWordWrap(false);
    open = this;
}

Limit_Check::~Limit_Check() {
    if (open == this) open = nullptr;
}

void Limit_Check::Proveri_Limiti() {
    // The check yields once after each limit, with no statement open (the
    // sums do not yield): the window may be closed or deleted there, so the
    // check holds its own handle of the database and looks at the window
    // after each yield.
    QPointer<Limit_Check> self(this);
    const auto alive = [&] { return self && !self->closed_; };
    dao::Database baza = baza_;
    std::optional<Progress> window;
    limits::CheckProgress progress;
    progress.started = [&](long n) {
        window.emplace();
        window->Maximum(n);
    };
    progress.next = [&] {
        window->Advance(1);
        return alive() && !window->Cancelled();
    };
    std::optional<platform::RuntimeError> failure;
    platform::ReportAndReturn(
        [&] {
            // A limit whose sum or write failed keeps its stored values; the
            // first failure is shown.
            failure = limits::CheckLimits(baza, progress).firstFailure;
        },
        [&](const platform::RuntimeError &e) { failure = e; });
    // The progress window goes before a message: a box is a yield too.
    window.reset();
    if (failure && alive()) platform::ReportError(QStringLiteral("Proveri_Limiti"), *failure);
}

bool Limit_Check::Form_Load() {
    // The check sums the calls limit by limit: refused while another check
    // runs or this program writes calls, and no such job begins while it
    // yields (desktop/common/jobs.h).
    const JobHold job = BeginJob(Job::LimitCheck, this);
    if (!job) return false;
    NoLimits = false;
    const bool opened = platform::ReportAndReturn([&] { baza_ = kvshared::OpenCallDatabaseOrRaise(); },
                                                    [](const platform::RuntimeError &) {});
    if (!opened) return false; // the opening showed its message
    QPointer<Limit_Check> self(this);
    Proveri_Limiti();
    if (!self || closed_) return false;
    platform::ReportAndReturn([&] { fillList(); },
                              [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Limit_Check_Form_Load"), e); });
    if (!self || closed_) return false;
    Form_Resize();
    return !NoLimits;
}

void Limit_Check::fillList() {
    using kvshared::Citaj_Poraka;
    const QString language = kvshared::state().Tekoven_Jazik;
    // The language names a column of the kinds' table: checked before it
    // reaches the query as a name.
    QString nameColumn;
    for (const QString &c : baza_.ColumnNames(QStringLiteral("Limit_Tip_na_Izvor")))
        if (c.compare(language, Qt::CaseInsensitive) == 0) nameColumn = c;
    const QString name = nameColumn.isEmpty() ? QStringLiteral("Null") : QStringLiteral("Limit_tip_na_izvor.[%1]").arg(nameColumn);
    dao::Recordset rs = baza_.OpenRecordset(
        QStringLiteral("SELECT %1 AS Ime, Limit.Izvor, Limit.Komentar, Limit.Iznos, Limit.Tekovna_Suma, Limit.Posledna_proverka "
                       "FROM Limit_tip_na_izvor RIGHT JOIN Limit ON Limit_tip_na_izvor.Sifra = Limit.Tip_na_izvor")
            .arg(name),
        dao::dbOpenSnapshot);
    if (rs.Eof()) {
        rs.Close();
        // Set before the box: the window may go while it is shown.
        NoLimits = true;
        platform::MsgBox(Citaj_Poraka(80));
        return;
    }
    setWindowTitle(Citaj_Poraka(340));
    QStringList headings(ColumnCount);
    for (int c = SourceKind; c < ColumnCount; ++c) headings[c] = Citaj_Poraka(350 + c - SourceKind);
    MSHFlexGrid1->setHorizontalHeaderLabels(headings);
    kvshared::SetLanguageFont({MSHFlexGrid1});
    kvshared::SetLanguageBold({MSHFlexGrid1});
    MSHFlexGrid1->horizontalHeader()->setFont(MSHFlexGrid1->font());
    MSHFlexGrid1->verticalHeader()->setDefaultSectionSize(MSHFlexGrid1->fontMetrics().height() + 6);
    MSHFlexGrid1->setRowCount(0);
    QFont bold = MSHFlexGrid1->font();
    bold.setBold(true);
    const QBrush margin = MSHFlexGrid1->palette().button();
    for (int row = 0; !rs.Eof(); rs.MoveNext(), ++row) {
        const QString amount = platform::Format(rs.Value(QStringLiteral("Iznos")), limits::AmountFormat);
        const QString spent = platform::Format(rs.Value(QStringLiteral("Tekovna_Suma")), limits::AmountFormat);
        const QStringList cells{QString(),
                                QString(),
                                rs.Value(QStringLiteral("Ime")).toString(),
                                rs.Value(QStringLiteral("Izvor")).toString(),
                                rs.Value(QStringLiteral("Komentar")).toString(),
                                amount,
                                spent,
                                limits::CheckTimeShown(rs.Value(QStringLiteral("Posledna_proverka")).toString()) +
                                    kCheckTimePadding};
        MSHFlexGrid1->insertRow(row);
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == Amount || c == Spent) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == Margin) item->setBackground(margin);
            MSHFlexGrid1->setItem(row, c, item);
        }
        // Only the spending cell is marked, by the amounts as shown.
        const limits::Mark mark = limits::MarkOf(amount, spent);
        if (mark != limits::Mark::None) {
            QTableWidgetItem *item = MSHFlexGrid1->item(row, Spent);
            item->setForeground(mark == limits::Mark::Exceeded ? QColor(255, 0, 0) : QColor(0, 0, 255));
            item->setFont(bold);
        }
    }
    rs.Close();
    // The current cell is in the hidden column: no visible cell is marked.
    MSHFlexGrid1->setCurrentCell(0, Hidden);
}

void Limit_Check::Form_Activate() {
    if (MainWindow *g = MainWindowOf(main_)) g->ChildActivated(ChildKind::Grid, {}, this);
    if (NoLimits) Form_Unload();
}

void Limit_Check::Form_Resize() {
    // Each step that cannot be applied (a size of 0 or less) is skipped.
    const QSize outer = platform::OuterSize(this);
    const int width = platform::toTwips(outer.width()) - 135, height = platform::toTwips(outer.height()) - 400;
    if (width > 0) MSHFlexGrid1->resize(platform::twips(width), MSHFlexGrid1->height());
    if (height > 0) MSHFlexGrid1->resize(MSHFlexGrid1->width(), platform::twips(height));
    platform::KeepInside(MSHFlexGrid1);
    // The columns share the grid's visible width (within its frame and
    // beside its vertical scroll bar when the rows need one), so that no
    // horizontal scroll bar comes for the rounding of a few twips.
    const int frame = 2 * MSHFlexGrid1->frameWidth();
    int visible = MSHFlexGrid1->width() - frame;
    const int rowsHeight = MSHFlexGrid1->height() - frame - MSHFlexGrid1->horizontalHeader()->sizeHint().height();
    if (MSHFlexGrid1->verticalHeader()->length() > rowsHeight)
        visible -= MSHFlexGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const double W = platform::toTwips(visible);
    auto setWidth = [&](int column, long twips) {
        if (twips > 0) MSHFlexGrid1->setColumnWidth(column, platform::twips(int(twips)));
    };
    setWidth(Margin, 290);
    MSHFlexGrid1->setColumnHidden(Hidden, true);
    const std::pair<int, double> shares[] = {{SourceKind, 7.9}, {Source, 14.5}, {Amount, 8.5}, {Spent, 8.5}, {LastCheck, 5.5}};
    long taken = 290;
    for (const auto &[column, divisor] : shares) {
        const long w = std::lround(W / divisor);
        setWidth(column, w);
        taken += w;
    }
    setWidth(Comment, long(W) - taken);
    // Figures and headings whole, the spending in the bold it may show: the
    // text columns give them room.
    using platform::Figure;
    const Figure amount = Figure::Amount(limits::AmountFormat);
    Figure checkTime = Figure::Moment();
    checkTime.after = kCheckTimePadding;
    const Figure figures[ColumnCount] = {Figure::Text(), Figure::Text(), Figure::Text(), Figure::OfDigits(limits::LongestSource),
                                         Figure::Text(), amount, amount, checkTime};
    QFont bold = MSHFlexGrid1->font();
    bold.setBold(true);
    platform::FitColumns(MSHFlexGrid1, [&](int c) { return figures[c]; }, -1,
                         [&](int c) { return c == Spent ? bold : MSHFlexGrid1->font(); });
}

void Limit_Check::Form_Unload() {
    if (QWidget *pane = parentWidget()) pane->close();
    else close();
}

void Limit_Check::closeEvent(QCloseEvent *e) {
    // Closed while it checks: the check stops at its next look, and the
    // window, never shown, leaves the main window's states alone.
    if (Checking()) {
        closed_ = true;
        QWidget::closeEvent(e);
        return;
    }
    if (MainWindow *g = MainWindowOf(main_))
        platform::RunEventProcedure(QStringLiteral("Limit_Check_Form_Unload"), [g] { g->ChildClosed(ChildKind::Grid); });
    QWidget::closeEvent(e);
}

void Limit_Check::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    platform::RunEventProcedure(QStringLiteral("Limit_Check_Form_Resize"), [this] { Form_Resize(); });
}

void Limit_Check::ShowWindow(MainWindow *mainWindow) {
    if (Limit_Check *f = open) {
        // A check under way: a second one, which is refused. Open already: to
        // the front, no new check.
        if (f->Checking()) {
            JobRefused(Job::LimitCheck, f);
            return;
        }
        if (auto *pane = qobject_cast<QMdiSubWindow *>(f->parentWidget())) mainWindow->BringToFront(pane);
        return;
    }
    QPointer<MainWindow> main(mainWindow);
    QPointer<Limit_Check> f = new Limit_Check(mainWindow);
    f->setAttribute(Qt::WA_DeleteOnClose);
    // The check yields to the message loop: the main window, or this one,
    // may be gone when it ends.
    const bool show = f->Form_Load();
    if (!f) return;
    if (!show || !main) {
        // Nothing to show (message 80 was shown, or the window was closed):
        // no window stays.
        delete f.data();
        return;
    }
    main->ShowChild(f, QStringLiteral("Limit_Check_Form_Activate"), [f] { f->Form_Activate(); });
}

} // namespace kolvex
