#include "desktop/directories/imenik.h"

#include "desktop/calls/form3.h"
#include "desktop/common/labelclick.h"
#include "desktop/directories/directoryprint.h"
#include "desktop/directories/rowkey.h"
#include "desktop/shell/lockedtable.h"
#include "desktop/shell/mainwindow.h"
#include "desktop/state.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/keypreview.h"
#include "platform/keys.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kolvex {

namespace {

QPointer<Imenik> open;

// The search: one pattern for both columns, bound as a value.
const QString kSearch =
    QStringLiteral("select * from Telefonski_imenik where [Broj] LIKE ? OR [Opis] LIKE ?");

// Twips of the layout.
constexpr int kGridTop = 1050, kWidthMargin = 135, kHeightMargin = 400, kLastColumnMargin = 500;
// The declared size of a phone book number.
constexpr int kNumberSize = 32;

// A step of a resize: a size that comes out 0 or less is not applied.
bool positive(int twips) { return twips > 0; }

} // namespace

Imenik *Imenik::Opened() { return open; }

Imenik::Imenik(MainWindow *mainWindow) : QWidget(nullptr), main_(mainWindow) {
    setObjectName(QStringLiteral("Imenik"));
    resize(platform::twips(7500), platform::twips(6000));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setAutoFillBackground(true);
    QPalette pal = Frame1->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    Frame1->setPalette(pal);
    platform::Place(Frame1, 0, 0, 2445, 1065);
    Label3 = new QLabel(Frame1);
    Label3->setObjectName(QStringLiteral("Label3"));
    platform::Place(Label3, 150, 120, 2145, 285);
    Label2 = new QLabel(Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Wrapped from the top, over the rest of the panel, so that its words
    // show in the language font.
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Down to the grid's top (the panel reaches 1 px over it).
    platform::Place(Label2, 150, 420, 2220, kGridTop - 420);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    platform::Place(Label1, 2580, 270, 855, 225);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    platform::Place(Text1, 3510, 240, 2625, 285);
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    platform::Place(Command1, 6270, 210, 1005, 345);
    Check1 = new QCheckBox(this);
    Check1->setObjectName(QStringLiteral("Check1"));
    platform::Place(Check1, 3510, 600, 265, 285);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    platform::Place(Label4, 3780, 630, 2355, 195);

    Data1 = new platform::DataControl(this);
    DBGrid1 = new platform::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(Data1);
    DBGrid1->setAllowUpdate(true);
    DBGrid1->setAllowAddNew(true);
    DBGrid1->setAllowDelete(true);
    DBGrid1->move(0, platform::twips(kGridTop));

    connect(Command1, &QPushButton::clicked, this, platform::EventProcedure("Imenik_Command1_Click", this, &Imenik::Command1_Click));
    connect(Check1, &QCheckBox::toggled, this, platform::EventProcedure("Imenik_Check1_Click", this, &Imenik::Check1_Click));
    connect(Text1, &QLineEdit::textChanged, this, platform::EventProcedure("Imenik_Text1_Change", this, &Imenik::Text1_Change));
    connect(Text1, &QLineEdit::returnPressed, this, platform::EventProcedure("Imenik_Text1_KeyPress", this, &Imenik::Text1_KeyEnter));
    connect(DBGrid1, &platform::DBGrid::DblClick, this, platform::EventProcedure("Imenik_DBGrid1_DblClick", this, &Imenik::DBGrid1_DblClick));
    connect(DBGrid1, &platform::DBGrid::BeforeUpdate, this,
            platform::EventProcedure("Imenik_DBGrid1_BeforeUpdate", [this](int *cancel) { DBGrid1_BeforeUpdate(cancel); }));
    // Direct: the response is read back as soon as the signal returns.
    connect(DBGrid1, &platform::DBGrid::Error, this, [](const dao::Error &e, int *response) {
        platform::RunEventProcedure(QStringLiteral("Imenik_DBGrid1_Error"), [&] { AnswerLockedTable(e, response); });
    });
    OnLabelClick(Label4, QStringLiteral("Imenik_Label4_Click"), [this] { Label4_Click(); }, Qt::AllButtons);
    Text1->installEventFilter(this);
    // The window sees each key released in it before the control that has
    // the focus, a cell editor too.
    auto *keys = new platform::KeyPreview(this);
    keys->KeyUp = [this](int &keyCode, int) {
        const int code = keyCode;
        platform::RunEventProcedure(QStringLiteral("Imenik_Form_KeyUp"), [&] { Form_KeyUp(code); });
    };
    open = this;
}

Imenik::~Imenik() {
    if (open == this) open = nullptr;
}

bool Imenik::Form_Load() {
    using kvshared::Citaj_Poraka;
    // A locked table asks; Cancel gives the window up at once.
    bool givenUp = false;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errRecordDeleted) return;
        platform::ReportError(QStringLiteral("Imenik_Load"), e);
    });
    auto step = [&](const std::function<void()> &body) {
        if (givenUp) return;
        on([&] {
            if (!kvshared::WhileLocked([](const platform::RuntimeError &e) { return AskLockedTable(e) == platform::vbOK; },
                                       body))
                givenUp = true;
        });
    };
    // The password stays in shared/'s opener.
    step([&] { baza_ = kvshared::OpenMainDatabase(false); });
    step([&] { Data1->setRecordset(baza_.OpenRecordset(QStringLiteral("select * from Telefonski_imenik"))); });
    if (givenUp) return false;
    step([&] {
        Data1->Database = baza_;
        setWindowTitle(Citaj_Poraka(230));
        if (DBGrid1->ColumnCount() > 0) DBGrid1->Columns(0).setCaption(Citaj_Poraka(231));
        if (DBGrid1->ColumnCount() > 1) DBGrid1->Columns(1).setCaption(Citaj_Poraka(232));
    });
    step([&] {
        Label1->setText(Citaj_Poraka(443));
        Label2->setText(Citaj_Poraka(442));
        Label3->setText(Citaj_Poraka(440));
        Label4->setText(Citaj_Poraka(444));
        Command1->setText(Citaj_Poraka(445));
    });
    step([&] {
        kvshared::SetLanguageFont({Label1, Label2, Label3, Label4, Command1});
        // The box's caption as wide as its text needs (Makedonski is longer
        // than the design width).
        Label4->resize(std::max(Label4->width(), Label4->sizeHint().width()), std::max(Label4->height(), Label4->sizeHint().height()));
        DBGrid1->setHeadFont(kvshared::LanguageFont(DBGrid1->HeadFont()));
    });
    return !givenUp;
}

void Imenik::Form_Activate() {
    if (MainWindow *g = MainWindowOf(main_)) g->ChildActivated(ChildKind::PhoneBook, {}, this);
}

void Imenik::Form_Resize() { Namesti_Data_Grid(); }

void Imenik::Form_KeyUp(int keyCode) {
    if (keyCode == platform::vbKeyF5) DBGrid1->Refill();
}

void Imenik::Namesti_Data_Grid() {
    const QSize pane = platform::OuterSize(this);
    const int W = platform::toTwips(pane.width()), H = platform::toTwips(pane.height());
    if (positive(W - kWidthMargin)) DBGrid1->resize(platform::twips(W - kWidthMargin), DBGrid1->height());
    if (positive(H - kHeightMargin - kGridTop))
        DBGrid1->resize(DBGrid1->width(), platform::twips(H - kHeightMargin - kGridTop));
    platform::KeepInside(DBGrid1);
    if (DBGrid1->ColumnCount() < 2) return;
    const int w = platform::toTwips(DBGrid1->width());
    if (positive(w / 3)) DBGrid1->Columns(0).setWidth(w / 3);
    const int rest = w - DBGrid1->Columns(0).Width() - kLastColumnMargin;
    if (positive(rest)) DBGrid1->Columns(1).setWidth(rest);
    // The number whole, as wide as the rows read: the name gives it room.
    DBGrid1->Columns(0).setFigure(platform::Figure::OfDigits(kNumberSize));
    DBGrid1->FitColumns();
}

QString Imenik::SearchPattern(const QString &text) { return QStringLiteral("*") + text + QStringLiteral("*"); }

dao::Recordset Imenik::openSearch(const QString &text) {
    const QString pattern = SearchPattern(text);
    return baza_.OpenRecordset(kSearch, {pattern, pattern});
}

void Imenik::Najdi_Zapisi() {
    // A search the engine refuses leaves the previous rows in place.
    platform::ResumeNext on([](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Imenik_Najdi_Zapisi"), e); });
    dao::Recordset rs;
    on([&] { rs = openSearch(Text1->text()); });
    on([&] {
        if (rs.isValid()) Data1->setRecordset(rs);
    });
    on([&] { Namesti_Data_Grid(); });
}

void Imenik::Check1_Click() { Command1->setEnabled(!Check1->isChecked()); }

void Imenik::Label4_Click() { Check1->setChecked(!Check1->isChecked()); }

void Imenik::Text1_Change() {
    if (Check1->isChecked()) Najdi_Zapisi();
}

void Imenik::Text1_Click() { Text1->setSelection(0, int(Text1->text().size())); }

void Imenik::Text1_KeyEnter() {
    // Find is the window's default button while it is enabled.
    if (Command1->isEnabled()) Command1_Click();
}

void Imenik::DBGrid1_DblClick() {
    platform::BoundModel *m = DBGrid1->boundModel();
    const QModelIndex cur = DBGrid1->currentIndex();
    // No row (an empty book, the new-row line) or a row without a number:
    // nothing to search for.
    if (!m || !cur.isValid() || cur.row() >= m->records()) return;
    const QString broj = m->data(m->index(cur.row(), 0), Qt::EditRole).toString();
    if (broj.isEmpty()) return;
    Form3::ShowWithNumber(MainWindowOf(main_), broj);
}

void Imenik::DBGrid1_BeforeUpdate(int *cancel) {
    // Broj is the table's unique key: a row without it is refused, and so is
    // a number another row has, named; the row keeps what is stored.
    if (RowWithoutKey(DBGrid1, 0)) {
        *cancel = 1;
        return;
    }
    const QString broj = DBGrid1->Columns(0).Value().toString();
    if (!DBGrid1->AddingNewRow() && DBGrid1->Columns(0).StoredValue().toString() == broj) return;
    dao::Recordset same = baza_.OpenRecordset(QStringLiteral("select Broj from Telefonski_imenik where Broj = ?"), {broj},
                                              dao::dbOpenSnapshot);
    if (same.Eof()) return;
    *cancel = 1;
    TellTakenKey(DBGrid1, 0, broj);
}

// ---------------------------------------------------------------------------
// The printout

void Imenik::Pecati() {
    QPointer<Imenik> self(this);
    PrintDirectory(PhoneBookPrintout(), Data1->Recordset(), [self] { return self && !self->closed_; });
}

// ---------------------------------------------------------------------------
// Window events

bool Imenik::eventFilter(QObject *o, QEvent *e) {
    if (o == Text1 && e->type() == QEvent::MouseButtonRelease)
        platform::RunEventProcedure(QStringLiteral("Imenik_Text1_Click"), [this] { Text1_Click(); });
    return QWidget::eventFilter(o, e);
}

void Imenik::closeEvent(QCloseEvent *e) {
    // A cell still being typed is written first, as leaving it writes it
    // (with the grid's checks; a refusal's message lets events in), then
    // the rows go.
    QPointer<Imenik> self(this);
    DBGrid1->CommitEdit();
    if (!self) return;
    closed_ = true;
    if (MainWindow *g = MainWindowOf(main_))
        platform::RunEventProcedure(QStringLiteral("Imenik_Form_Unload"), [g] { g->ChildClosed(ChildKind::PhoneBook); });
    // The main database goes with the window.
    Data1->setRecordset(dao::Recordset());
    Data1->Database = dao::Database();
    baza_ = dao::Database();
    QWidget::closeEvent(e);
}

void Imenik::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    platform::RunEventProcedure(QStringLiteral("Imenik_Form_Resize"), [this] { Form_Resize(); });
}

void Imenik::ShowWindow(MainWindow *mainWindow) {
    if (Imenik *f = open) {
        if (auto *pane = qobject_cast<QMdiSubWindow *>(f->parentWidget())) mainWindow->BringToFront(pane);
        return;
    }
    auto *f = new Imenik(mainWindow);
    f->setAttribute(Qt::WA_DeleteOnClose);
    if (!f->Form_Load()) {
        // Given up at a locked table: the window goes, the command carries on.
        open = nullptr;
        f->deleteLater();
        return;
    }
    mainWindow->ShowChild(f, QStringLiteral("Imenik_Form_Activate"), [f] { f->Form_Activate(); });
}

} // namespace kolvex
