#include "desktop/directories/referencegrid.h"

#include "desktop/directories/rowkey.h"
#include "desktop/shell/lockedtable.h"
#include "desktop/shell/mainwindow.h"
#include "platform/forms.h"
#include "platform/keypreview.h"
#include "platform/keys.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QCloseEvent>
#include <QHash>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kolvex {

namespace {

template <class F> ReferenceGrid *make(MainWindow *mainWindow) { return new F(mainWindow); }

// The open window of each kind, by the kind's name.
QHash<QString, QPointer<ReferenceGrid>> &open() {
    static QHash<QString, QPointer<ReferenceGrid>> windows;
    return windows;
}

} // namespace

const ReferenceGridKind &TariffZones() {
    // Tarifi has no unique key: a prefix may have more than one row. A
    // prefix is a pattern ("=", "-", a trailing "*"): a text.
    using platform::Figure;
    static const ReferenceGridKind k{"Form12", "select * from Tarifi", 140, {142, 147, 143, 146, 144, 145}, 1, {},
                                     {8, 5.2, 8, 7, 7}, 0, &make<Form12>,
                                     {Figure::Text(), Figure::Text(), Figure::Amount({}, Figure::Double), Figure::Whole(),
                                      Figure::Amount({}, Figure::Double), Figure::Whole()}};
    return k;
}

const ReferenceGridKind &UserCodes() {
    static const ReferenceGridKind k{"Form16", "select * from Korisnici", 240, {241, 242, 243}, -1, {15, 30, 50},
                                     {5, 3}, 0, &make<Form16>, {platform::Figure::OfDigits(15)}};
    return k;
}

const ReferenceGridKind &OutgoingLines() {
    static const ReferenceGridKind k{"Form17", "select [Izlezna_linija], [Telefonski_broj], [Opis] from Izlezni_linii", 260,
                                     {261, 262, 263}, -1, {8, 32, 100}, {8, 3}, 0, &make<Form17>,
                                     {platform::Figure::OfDigits(8), platform::Figure::OfDigits(32)}};
    return k;
}

ReferenceGrid::ReferenceGrid(const ReferenceGridKind &kind, MainWindow *mainWindow, QWidget *parent)
    : QWidget(parent), kind_(kind), main_(mainWindow) {
    setObjectName(QLatin1String(kind.name));
    resize(platform::twips(12000), platform::twips(5400));
    Data1 = new platform::DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    DBGrid1 = new platform::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(Data1);
    DBGrid1->setAllowUpdate(true);
    DBGrid1->setAllowAddNew(true);
    DBGrid1->setAllowDelete(true);
    DBGrid1->horizontalHeader()->setMinimumSectionSize(1);
    connect(DBGrid1, &platform::DBGrid::BeforeUpdate, this,
            platform::EventProcedure(procedure("DBGrid1_BeforeUpdate"), this, &ReferenceGrid::DBGrid1_BeforeUpdate));
    // Direct: the response is read back as soon as the signal returns.
    connect(DBGrid1, &platform::DBGrid::Error, this, [this](const dao::Error &e, int *response) {
        platform::RunEventProcedure(procedure("DBGrid1_Error"), [&] { DBGrid1_Error(e, response); });
    });
    // The window sees each key released in it before the control that has
    // the focus, a cell editor too.
    auto *keys = new platform::KeyPreview(this);
    keys->KeyUp = [this](int &keyCode, int) {
        const int code = keyCode;
        platform::RunEventProcedure(procedure("Form_KeyUp"), [&] { Form_KeyUp(code); });
    };
    open()[QLatin1String(kind.name)] = this;
}

ReferenceGrid::~ReferenceGrid() {
    auto it = open().find(QLatin1String(kind_.name));
    if (it != open().end() && it.value() == this) open().erase(it);
}

QString ReferenceGrid::procedure(const char *event) const {
    return QLatin1String(kind_.name) + '_' + QLatin1String(event);
}

ReferenceGrid *ReferenceGrid::Opened(const ReferenceGridKind &kind) {
    return open().value(QLatin1String(kind.name));
}

bool ReferenceGrid::Form_Load() {
    using kvshared::Citaj_Poraka;
    bool cancelled = false;
    platform::ResumeNext on([this](const platform::RuntimeError &e) { platform::ReportError(procedure("Load"), e); });
    // A step that meets a table another program holds asks; Cancel ends the
    // loading and the window goes.
    auto step = [&](const std::function<void()> &f) {
        if (cancelled) return;
        on([&] {
            cancelled = !kvshared::WhileLocked(
                [](const platform::RuntimeError &e) { return AskLockedTable(e) == platform::vbOK; }, f);
        });
    };
    dao::Database db;
    step([&] { db = kvshared::OpenCallDatabaseOrRaise(); });
    dao::Recordset rs;
    step([&] { rs = db.OpenRecordset(QLatin1String(kind_.recordSource), dao::dbOpenDynaset); });
    step([&] {
        Data1->Database = db;
        Data1->setRecordset(rs);
    });
    if (cancelled) return false;
    on([&] { setWindowTitle(Citaj_Poraka(kind_.caption)); });
    on([&] {
        for (int i = 0; i < int(kind_.columnCaptions.size()) && i < DBGrid1->ColumnCount(); ++i)
            DBGrid1->Columns(i).setCaption(Citaj_Poraka(kind_.columnCaptions[size_t(i)]));
    });
    // The heading takes the language font; the cells keep theirs (their
    // character set is Unicode's).
    on([&] { DBGrid1->setHeadFont(kvshared::LanguageFont(DBGrid1->HeadFont())); });
    on([&] {
        if (kind_.leftAlignedColumn >= 0 && kind_.leftAlignedColumn < DBGrid1->ColumnCount())
            DBGrid1->Columns(kind_.leftAlignedColumn).setAlignment(platform::dbgLeft);
    });
    Form_Resize();
    // Wider than its design where its columns need it (long zone names and
    // headings), so that they show whole; the main window's area keeps it
    // within reach.
    on([&] {
        const int lack = DBGrid1->NaturalWidth() - DBGrid1->LayoutWidth();
        if (lack <= 0) return;
        resize(width() + lack, height());
        Form_Resize();
    });
    return true;
}

void ReferenceGrid::Form_Activate() {
    if (MainWindow *g = MainWindowOf(main_)) g->ChildActivated(ChildKind::Grid, {}, this);
}

void ReferenceGrid::Form_Resize() {
    // Each step that cannot be applied (a size of 0 or less) is skipped.
    const QSize pane = platform::OuterSize(this);
    const int widthValue = platform::toTwips(pane.width()) - 135, heightValue = platform::toTwips(pane.height()) - 400;
    if (widthValue > 0) DBGrid1->resize(platform::twips(widthValue), DBGrid1->height());
    if (heightValue > 0) DBGrid1->resize(DBGrid1->width(), platform::twips(heightValue));
    platform::KeepInside(DBGrid1);
    const int n = DBGrid1->ColumnCount();
    if (n == 0) return;
    const double W = platform::toTwips(DBGrid1->width());
    int total = 0;
    for (int i = 0; i < int(kind_.widthDivisors.size()) && i < n - 1; ++i) {
        const int w = int(W / kind_.widthDivisors[size_t(i)]);
        if (w > 0) DBGrid1->Columns(i).setWidth(w);
        total += DBGrid1->Columns(i).Width();
    }
    const int last = int(W) - total - 500;
    if (last > 0) DBGrid1->Columns(n - 1).setWidth(last);
    // Figures and headings whole: the text columns give them room.
    for (int i = 0; i < int(kind_.figures.size()) && i < n; ++i) DBGrid1->Columns(i).setFigure(kind_.figures[size_t(i)]);
    DBGrid1->FitColumns();
}

void ReferenceGrid::DBGrid1_BeforeUpdate(int *cancel) {
    for (int i = 0; i < int(kind_.cutLengths.size()) && i < DBGrid1->ColumnCount(); ++i) {
        const QVariant v = DBGrid1->Columns(i).Value();
        const int n = kind_.cutLengths[size_t(i)];
        if (v.typeId() == QMetaType::QString && v.toString().size() > n) DBGrid1->Columns(i).setValue(v.toString().left(n));
    }
    if (RowWithoutKey(DBGrid1, kind_.keyColumn)) {
        *cancel = 1;
        return;
    }
    pendingKey_ = DBGrid1->Columns(kind_.keyColumn).Value().toString();
}

void ReferenceGrid::DBGrid1_Error(const dao::Error &e, int *response) {
    if (AnswerLockedTable(e, response)) return;
    if (e.Number == dao::errDuplicateKey) {
        TellTakenKey(DBGrid1, kind_.keyColumn, pendingKey_);
        *response = platform::dbDataErrContinue;
    } else if (e.Number == dao::errTypeConversion && DBGrid1->boundModel()->refusedColumn() >= 0) {
        TellRefusedValue(DBGrid1);
        *response = platform::dbDataErrContinue;
    } else {
        platform::ReportError(procedure("DBGrid1_Update"), e);
        *response = platform::dbDataErrContinue;
    }
}

void ReferenceGrid::Form_Unload() {
    if (QWidget *pane = parentWidget()) pane->close();
    else close();
}

void ReferenceGrid::closeEvent(QCloseEvent *e) {
    // A cell still being edited is written first (or refused, with its
    // message): leaving the current cell commits its editor.
    if (DBGrid1->currentIndex().isValid()) DBGrid1->setCurrentIndex(QModelIndex());
    if (MainWindow *g = MainWindowOf(main_))
        platform::RunEventProcedure(procedure("Form_Unload"), [g] { g->ChildClosed(ChildKind::Grid); });
    QWidget::closeEvent(e);
}

void ReferenceGrid::Form_KeyUp(int keyCode) {
    if (keyCode == platform::vbKeyF5) DBGrid1->Refill();
}

void ReferenceGrid::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    platform::RunEventProcedure(procedure("Form_Resize"), [this] { Form_Resize(); });
}

void ReferenceGrid::ShowWindow(MainWindow *mainWindow, const ReferenceGridKind &kind) {
    if (ReferenceGrid *f = Opened(kind)) {
        if (auto *pane = qobject_cast<QMdiSubWindow *>(f->parentWidget())) mainWindow->BringToFront(pane);
        return;
    }
    ReferenceGrid *f = kind.create(mainWindow);
    f->setAttribute(Qt::WA_DeleteOnClose);
    if (!f->Form_Load()) {
        // Cancel at a locked table: no window stays; the command carries on.
        delete f;
        return;
    }
    mainWindow->ShowChild(f, f->procedure("Form_Activate"), [f] { f->Form_Activate(); });
}

} // namespace kolvex
