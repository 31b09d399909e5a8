/*
 * Shows Periodi_na_snimanje in a read-only grid inside a child window of the main window, with at
 * most one such window at a time. ShowWindow either raises the window held in the open pointer, or
 * builds one, runs Form_Load and, when rows exist, hands it to the main window. Form_Activate and
 * closeEvent report activation and closing to the main window, and Form_Resize lays out the four
 * columns whenever the window changes size.
 */
#include "desktop/shell/form6.h"

#include "desktop/shell/mainwindow.h"
#include "desktop/state.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kolvex {

namespace {
// Guarded pointer to the single window; it turns null by itself when that window is destroyed.
QPointer<Form6> open;
}

Form6 *Form6::Opened() { return open; }

Form6::Form6(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form6"));
    resize(platform::twips(6600), platform::twips(3600));
    Data1 = new platform::DataControl(this);
    DBGrid1 = new platform::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(Data1);
    DBGrid1->setAllowUpdate(false);
    DBGrid1->setAllowAddNew(false);
    DBGrid1->setAllowDelete(false);
    // The window is registered before loading, so ShowWindow must clear the pointer when the load
    // fails.
    open = this;
}

Form6::~Form6() {
    // Another window may have taken the slot; only the registered one clears it.
    if (open == this) open = nullptr;
}

bool Form6::Form_Load() {
    using kvshared::Citaj_Poraka;
    Empty = false;
    const bool ok = platform::ReportAndReturn(
        [&] {
            dao::Database db = kvshared::OpenCallDatabaseOrRaise();
            dao::Recordset rs = db.OpenRecordset(
                QStringLiteral("SELECT * FROM Periodi_na_snimanje ORDER BY Data_Start, Vreme_Start"), dao::dbOpenDynaset);
            Data1->Database = db;
            Data1->setRecordset(rs);
            if (rs.Eof()) {
                platform::MsgBox(Citaj_Poraka(80));
                Empty = true;
                return;
            }
            // All rows are fetched first so records() counts the whole table, and the last,
            // newest, period becomes the current row.
            DBGrid1->boundModel()->fetchAll();
            DBGrid1->setRow(DBGrid1->boundModel()->records() - 1);
            setWindowTitle(Citaj_Poraka(200));
            for (int i = 0; i < 4 && i < DBGrid1->ColumnCount(); ++i) DBGrid1->Columns(i).setCaption(Citaj_Poraka(202 + i));
            DBGrid1->setHeadFont(kvshared::LanguageFont(DBGrid1->HeadFont()));
        },
        [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Form6_Load"), e); });
    // A database that cannot be read leaves nothing to show: the window goes.
    if (!ok) Empty = true;
    return !Empty;
}

void Form6::Form_Activate() {
    if (MainWindow *g = state().Main) g->ChildActivated(ChildKind::Grid);
    // A window marked Empty closes on its first activation.
    if (Empty) Form_Unload();
}

void Form6::Form_Resize() {
    const QSize pane = platform::OuterSize(this);
    const int W = platform::toTwips(pane.width()), H = platform::toTwips(pane.height());
    // 135 twips of width and 400 of height are kept out of the grid; a window smaller than that
    // gives a zero-size grid.
    const int gw = std::max(0, W - 135), gh = std::max(0, H - 400);
    DBGrid1->setGeometry(0, 0, platform::twips(gw), platform::twips(gh));
    platform::KeepInside(DBGrid1);
    if (DBGrid1->ColumnCount() < 4) return;
    // Columns 0, 1 and 3 each take a quarter of gw minus 500, and column 2 takes what integer
    // division leaves over: gw 6003 gives 1375 each and 1378 for column 2.
    const int k = std::max(0, (gw - 500) / 4);
    for (int i : {0, 1, 3}) DBGrid1->Columns(i).setWidth(k);
    const int remainder = gw - 500 - DBGrid1->Columns(0).Width() - DBGrid1->Columns(1).Width() - DBGrid1->Columns(3).Width();
    DBGrid1->Columns(2).setWidth(std::max(0, remainder));
    // Each period's start and end dates and times whole.
    for (int i : {0, 2}) DBGrid1->Columns(i).setFigure(platform::Figure::Date());
    for (int i : {1, 3}) DBGrid1->Columns(i).setFigure(platform::Figure::Time());
    DBGrid1->FitColumns();
}

void Form6::Form_Unload() {
    // Closing the containing pane, when there is one, removes the whole child window, not just
    // this widget.
    if (QWidget *pane = parentWidget()) pane->close();
    else close();
}

void Form6::closeEvent(QCloseEvent *e) {
    if (MainWindow *g = state().Main)
        platform::RunEventProcedure(QStringLiteral("Form6_Form_Unload"), [g] { g->ChildClosed(ChildKind::Grid); });
    QWidget::closeEvent(e);
}

void Form6::ShowWindow(MainWindow *mainWindow) {
    if (Form6 *f = open) {
        // A parent that is not an MDI sub-window leaves the existing window as it is.
        if (auto *pane = qobject_cast<QMdiSubWindow *>(f->parentWidget())) mainWindow->BringToFront(pane);
        return;
    }
    auto *f = new Form6;
    f->setAttribute(Qt::WA_DeleteOnClose);
    if (!f->Form_Load()) {
        // Nothing to show: the window goes at once; the command carries on.
        open = nullptr;
        f->deleteLater();
        return;
    }
    mainWindow->ShowChild(f, QStringLiteral("Form6_Form_Activate"), [f] { f->Form_Activate(); });
}

void Form6::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    platform::RunEventProcedure(QStringLiteral("Form6_Form_Resize"), [this] { Form_Resize(); });
}

} // namespace kolvex
