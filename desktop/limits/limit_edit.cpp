/*
 * A modal editor for the spending limits of the call database: a read-only grid bound to a display
 * query lists the limits, and the fields beside it show the current row. The constructor builds
 * the controls, Form_Load sets their captions and fonts, and the first Show or activation runs
 * Form_Activate, which opens the database, the kinds, the Limit record set and the display.
 * Data1_Reposition copies the current row into locked fields and keeps its number and shown values
 * in shown_ and shownValues_. New and Change unlock the fields; Save writes through Zacuvaj_Limit,
 * and both Save and Delete first check with FindShownLimit that the stored row still matches what
 * was read. The mode (browse or edit) lives only in Command2's caption, and Nov_Zapis tells a new
 * row from a changed one.
 */
#include "desktop/limits/limit_edit.h"

#include "desktop/common/datetimefields.h"
#include "desktop/common/labelclick.h"
#include "desktop/limits/limit_spending.h"
#include "platform/currency.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/updown.h"
#include "platform/viewwidths.h"
#include "shared/catalogue.h"
#include "shared/databases.h"
#include "shared/state.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <limits>

namespace kolvex {

namespace {

using kvshared::Citaj_Poraka;

// The period kinds: 1 the fixed start, 2 to 7 the entries of the period
// list (messages 320 to 325) from position 0.
constexpr short FixedStart = 1, FirstCurrentPeriod = 2, Periods = 6;

// The columns of the display query, in order.
enum DisplayColumn { KindName = 0, Source, Amount, Kind, PeriodKind, PeriodStart, Number, DisplayColumns };

// A null value reads as an empty string; used for the names and sources taken from the record
// sets.
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The columns of Limit the window shows and writes, with the display
// query's column of each: a save or delete is refused when one of them is no
// longer what the window read.
constexpr std::pair<const char *, DisplayColumn> kShownColumns[] = {
    {"Tip_na_izvor", Kind}, {"Izvor", Source}, {"Iznos", Amount}, {"Tip_na_period", PeriodKind}, {"Period", PeriodStart}};

// Null and invalid values count alike: two nulls match, a null never matches a value, and other
// values match when their text agrees.
bool sameValue(const QVariant &a, const QVariant &b) {
    const bool nullA = !a.isValid() || a.isNull(), nullB = !b.isValid() || b.isNull();
    return nullA || nullB ? nullA == nullB : a.toString() == b.toString();
}

// The criterion for FindFirst on the limit's number, e.g. 42 gives "Sifra=42".
QString byNumber(qint64 sifra) { return QStringLiteral("Sifra=") + QString::number(sifra); }

// An amount as the box shows it: plain digits, the regional decimal sign.
QString amountText(const QVariant &v) {
    // The currency's text uses a dot, which is swapped for the regional decimal sign so that
    // amountValue reads it back.
    QString t = dao::ToCurrency(v).toString();
    return t.replace(QLatin1Char('.'), platform::Regional().decimalSymbol);
}

// The amount box of a new limit or one without an amount: "0.00" with the
// regional decimal sign, so that it reads back as a number.
QString noAmount() { return QLatin1Char('0') + platform::Regional().decimalSymbol + QLatin1String("00"); }

// An amount read as the box shows it; nothing when it is no number.
std::optional<platform::Currency> amountValue(QString t) {
    // With a comma as the regional sign, "12,50" becomes "12.50" before parsing; a dot in such
    // text is refused rather than taken as the decimal point, and exponent forms are refused in
    // any region.
    t = t.trimmed();
    const QChar decimal = platform::Regional().decimalSymbol;
    if (decimal != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.'))) return std::nullopt;
        t.replace(decimal, QLatin1Char('.'));
    }
    if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return std::nullopt;
    return platform::Currency::FromText(t);
}

// Every command button has the same size, 1215 by 375 twips, at the given left and top.
QPushButton *button(QWidget *parent, int left, int top) {
    auto *b = new QPushButton(parent);
    platform::Place(b, left, top, 1215, 375);
    return b;
}

} // namespace

// Only the controls are built here; captions come in Form_Load and the data at the first
// activation.
Limit_Edit::Limit_Edit(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Limit_Edit"));
    setModal(true);
    makeControls();
}

Limit_Edit::~Limit_Edit() = default;

void Limit_Edit::makeControls() {
    // The period group at the top left, the source and amount below it, the
    // grid at the right, the buttons along the bottom.
    setFixedSize(platform::twips(9360), platform::twips(4980));
    // Each Placed or Place call takes left, top, width and height in twips.
    Label1 = platform::Placed<QLabel>(this, 120, 120, 3900, 255);
    Option1 = new QRadioButton(this);
    platform::Place(Option1, 240, 450, 255, 255);
    Label17 = platform::Placed<QLabel>(this, 540, 450, 3000, 255);
    Label8 = platform::Placed<QLabel>(this, 540, 840, 900, 255);
    // Day, month and year fields joined by "/" with one spinner; the time group below is hours,
    // minutes and seconds joined by ":".
    const FieldGroup dateValue = MakeFieldGroup(this, 1440, 795, {360, 360, 600}, QStringLiteral("/"), QString());
    Label7 = platform::Placed<QLabel>(this, 540, 1290, 900, 255);
    const FieldGroup vreme = MakeFieldGroup(this, 1440, 1245, {360, 360, 360}, QStringLiteral(":"), QString());
    Option2 = new QRadioButton(this);
    platform::Place(Option2, 240, 1755, 255, 255);
    Label18 = platform::Placed<QLabel>(this, 540, 1755, 3000, 255);
    Combo2 = new QComboBox(this);
    platform::Place(Combo2, 540, 2070, 2400, 315);

    Label13 = platform::Placed<QLabel>(this, 120, 2580, 3900, 255);
    Label11 = platform::Placed<QLabel>(this, 240, 2940, 1080, 255);
    Combo1 = new QComboBox(this);
    platform::Place(Combo1, 1440, 2895, 2400, 315);
    Label12 = platform::Placed<QLabel>(this, 240, 3345, 1080, 255);
    Text4 = new QLineEdit(this);
    platform::Place(Text4, 1440, 3300, 2400, 315);
    Label9 = platform::Placed<QLabel>(this, 240, 3750, 1080, 255);
    Text5 = new QLineEdit(this);
    platform::Place(Text5, 1440, 3705, 1560, 315);
    Label10 = platform::Placed<QLabel>(this, 3060, 3750, 780, 255);

    Data1 = new platform::DataControl(this);
    Data2 = new platform::DataControl(this);
    DBGrid1 = new platform::DBGrid(this);
    DBGrid1->setDataSource(Data1);
    DBGrid1->setAllowUpdate(false);
    DBGrid1->setAllowAddNew(false);
    DBGrid1->setAllowDelete(false);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    platform::Place(DBGrid1, 4140, 120, 5100, 4020);

    Command1 = button(this, 120, 4380);
    Command2 = button(this, 1455, 4380);
    Command3 = button(this, 2790, 4380);
    OKButton = button(this, 8025, 4380);

    // The parts of both field groups are kept under the member names the rest of the code uses.
    TextDataBack1 = dateValue.back;
    TextDataD1 = dateValue.fields[0];
    TextDataM1 = dateValue.fields[1];
    TextDataY1 = dateValue.fields[2];
    TextDataSeparator1 = dateValue.separators[0];
    TextDataSeparator2 = dateValue.separators[1];
    UpDown3 = dateValue.spinner;
    TextVremeBack1 = vreme.back;
    TextVremeH1 = vreme.fields[0];
    TextVremeM1 = vreme.fields[1];
    TextVremeS1 = vreme.fields[2];
    TextVremeSeparator1 = vreme.separators[0];
    TextVremeSeparator2 = vreme.separators[1];
    UpDown1 = vreme.spinner;
    // Starting texts only: Data1_Reposition overwrites them once a row is shown.
    TextDataD1->setText(QStringLiteral("01"));
    TextDataM1->setText(QStringLiteral("1"));
    TextDataY1->setText(QStringLiteral("2000"));
    for (QLineEdit *f : {TextVremeH1, TextVremeM1, TextVremeS1}) f->setText(QStringLiteral("00"));

    const std::pair<QObject *, const char *> names[] = {
        {DBGrid1, "DBGrid1"},       {Label1, "Label1"},         {Label7, "Label7"},         {Label8, "Label8"},
        {Label9, "Label9"},         {Label10, "Label10"},       {Label11, "Label11"},       {Label12, "Label12"},
        {Label13, "Label13"},       {Label17, "Label17"},       {Label18, "Label18"},       {Option1, "Option1"},
        {Option2, "Option2"},       {TextDataD1, "TextDataD1"}, {TextDataM1, "TextDataM1"}, {TextDataY1, "TextDataY1"},
        {TextVremeH1, "TextVremeH1"}, {TextVremeM1, "TextVremeM1"}, {TextVremeS1, "TextVremeS1"},
        {TextDataBack1, "TextDataBack1"}, {TextVremeBack1, "TextVremeBack1"},
        {TextDataSeparator1, "TextDataSeparator1"}, {TextDataSeparator2, "TextDataSeparator2"},
        {TextVremeSeparator1, "TextVremeSeparator1"}, {TextVremeSeparator2, "TextVremeSeparator2"},
        {UpDown1, "UpDown1"},       {UpDown3, "UpDown3"},       {Combo1, "Combo1"},         {Combo2, "Combo2"},
        {Text4, "Text4"},           {Text5, "Text5"},           {Command1, "Command1"},     {Command2, "Command2"},
        {Command3, "Command3"},     {OKButton, "OKButton"},
    };
    for (const auto &[o, name] : names) o->setObjectName(QLatin1String(name));

    // Ranges kept by the entry fields: day 1 to 31, month 1 to 12, year 1980 to 2099, hour 0 to
    // 23, minute and second 0 to 59.
    fields_ = new EntryFields(this, QStringLiteral("Limit_Edit_"));
    const EntryFields::Field fields[] = {
        {TextDataD1, 1, 31, UpDown3, true, false},     {TextDataM1, 1, 12, UpDown3, false, false},
        {TextDataY1, 1980, 2099, UpDown3, false, true}, {TextVremeH1, 0, 23, UpDown1, true, false},
        {TextVremeM1, 0, 59, UpDown1, true, false},    {TextVremeS1, 0, 59, UpDown1, true, false},
    };
    for (const EntryFields::Field &f : fields) fields_->Add(f);
    // Tab order: Option1, the six date and time fields in turn, then Option2 and its period list.
    setTabOrder(Option1, TextDataD1);
    for (size_t i = 0; i + 1 < std::size(fields); ++i) setTabOrder(fields[i].fieldText, fields[i + 1].fieldText);
    setTabOrder(TextVremeS1, Option2);
    setTabOrder(Option2, Combo2);

    // Each handler runs through platform::EventProcedure under the name given with it.
    connect(Data1, &platform::DataControl::Reposition, this,
            platform::EventProcedure("Limit_Edit_Data1_Reposition", this, &Limit_Edit::Data1_Reposition));
    const std::tuple<QPushButton *, void (Limit_Edit::*)(), const char *> clicks[] = {
        {Command1, &Limit_Edit::Command1_Click, "Limit_Edit_Command1_Click"},
        {Command2, &Limit_Edit::Command2_Click, "Limit_Edit_Command2_Click"},
        {Command3, &Limit_Edit::Command3_Click, "Limit_Edit_Command3_Click"},
        {OKButton, &Limit_Edit::OKButton_Click, "Limit_Edit_OKButton_Click"},
    };
    for (const auto &[b, click, name] : clicks)
        connect(b, &QPushButton::clicked, this, platform::EventProcedure(QLatin1String(name), this, click));
    connect(Option1, &QRadioButton::clicked, this,
            platform::EventProcedure("Limit_Edit_Option1_Click", this, &Limit_Edit::Option1_Click));
    connect(Option2, &QRadioButton::clicked, this,
            platform::EventProcedure("Limit_Edit_Option2_Click", this, &Limit_Edit::Option2_Click));
    // activated comes only from a choice by the user, so the setCurrentIndex calls in
    // Data1_Reposition do not reach Combo2_Click.
    connect(Combo2, &QComboBox::activated, this,
            platform::EventProcedure("Limit_Edit_Combo2_Click", this, &Limit_Edit::Combo2_Click));
    OnLabelClick(Label17, QStringLiteral("Limit_Edit_Label17_Click"), [this] { Label17_Click(); });
    OnLabelClick(Label18, QStringLiteral("Limit_Edit_Label18_Click"), [this] { Label18_Click(); });
    // Clicks on the source and amount boxes are caught in eventFilter.
    for (QObject *o : {Text4, Text5}) o->installEventFilter(this);
    fields_->DisableSpinners();
}

// Loading and activation.

void Limit_Edit::Form_Load() {
    // Each step passed to on is reported through this handler when it fails, and the steps after
    // it still run, so one missing caption does not stop the rest.
    platform::ResumeNext on([](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Limit_Edit_Load"), e); });
    on([&] { setWindowTitle(Citaj_Poraka(300)); });
    const std::pair<QWidget *, long> captions[] = {
        {Label1, 301},  {Label17, 302}, {Label8, 303},   {Label7, 304},   {Label18, 305},
        {Label13, 306}, {Label11, 307}, {Label12, 308},  {Label9, 309},   {Label10, 310},
        {Command1, 311}, {Command2, 312}, {Command3, 314}, {OKButton, 315},
    };
    // Command2 gets 312 and OKButton 315 here; byButtons switches them to 313 and 316 in edit
    // mode, and saves() tells the mode by that caption.
    for (const auto &[w, code] : captions)
        on([&] {
            const QString t = Citaj_Poraka(code);
            if (auto *l = qobject_cast<QLabel *>(w)) l->setText(t);
            else static_cast<QPushButton *>(w)->setText(t);
        });
    on([&] {
        const QList<QWidget *> bold = {Label1, Label13, Command1, Command2, Command3, OKButton};
        const QList<QWidget *> regular = {Label7, Label8, Label9, Label10, Label11, Label12, Label17, Label18, Combo2};
        kvshared::SetLanguageFont(bold + regular);
        kvshared::SetLanguageBold(bold);
        kvshared::SetRegularWeight(regular);
        DBGrid1->setHeadFont(kvshared::LanguageFont(DBGrid1->HeadFont()));
    });
}

// Whichever comes first of Show and WindowActivate loads the data; later activations, e.g. after a
// message box, would otherwise add the period and kind entries a second time.
bool Limit_Edit::event(QEvent *e) {
    // The first activation fills the window; it runs once per opening.
    if ((e->type() == QEvent::Show || e->type() == QEvent::WindowActivate) && !activated_) {
        activated_ = true;
        platform::RunEventProcedure(QStringLiteral("Limit_Edit_Form_Activate"), [this] { Form_Activate(); });
    }
    return QDialog::event(e);
}

void Limit_Edit::Form_Activate() {
    // Set here too, so a direct call also keeps the event path from loading again.
    activated_ = true;
    platform::ReportAndReturn(
        [&] {
            Nov_Zapis = false;
            // The six period names, messages 320 to 325: list position i stands for period kind i
            // + 2.
            for (long m = 320; m < 320 + Periods; ++m) Combo2->addItem(Citaj_Poraka(m));
            baza_ = kvshared::OpenCallDatabaseOrRaise();
            // The language names a column of the kinds' table: it enters the
            // display query only as one of that table's own name columns.
            const QString wanted = kvshared::state().Tekoven_Jazik;
            // Only an existing column whose name matches the language, without regard to case and
            // other than Sifra or Pole, is kept, in the table's own spelling; that text is later
            // joined into SQL_Prikaz.
            jazik_.clear();
            for (const QString &c : baza_.ColumnNames(QStringLiteral("Limit_Tip_na_Izvor")))
                if (c.compare(wanted, Qt::CaseInsensitive) == 0 && c.compare(QLatin1String("Sifra"), Qt::CaseInsensitive) != 0 &&
                    c.compare(QLatin1String("Pole"), Qt::CaseInsensitive) != 0)
                    jazik_ = c;
            // With no such column the rest of the loading is skipped and the error is reported;
            // the fields are still locked below.
            if (jazik_.isEmpty()) throw dao::Error(dao::errItemNotFound, QStringLiteral("Item not found in this collection."));
            Data2->Database = baza_;
            Data2->setRecordset(baza_.OpenRecordset(QStringLiteral("select * from Limit_Tip_na_Izvor"), dao::dbOpenDynaset));
            // The kinds are listed in record set order; a name that appears twice shows twice, and
            // Data1_Reposition picks the first entry with that name.
            for (dao::Recordset rs = Data2->Recordset(); !rs.Eof(); rs.MoveNext()) Combo1->addItem(text(rs.Value(jazik_)));
            Tabela_Limit = baza_.OpenRecordset(QStringLiteral("select * from Limit"), dao::dbOpenDynaset);
            // The data version as of this read: FindShownLimit reads the set again only when the
            // database changed since then.
            read_ = baza_.DataVersion();
            // The column order must match DisplayColumn: KindName 0 through Number 6, since the
            // grid and Data1_Reposition address columns by those positions.
            SQL_Prikaz = "SELECT Limit_tip_na_izvor." + jazik_ +
                         ", Limit.Izvor, Limit.Iznos, Limit.Tip_na_izvor, Limit.Tip_na_period, Limit.Period, Limit.Sifra "
                         "FROM Limit_tip_na_izvor RIGHT JOIN Limit ON Limit_tip_na_izvor.Sifra = Limit.Tip_na_izvor";
            showDisplay();
            Namesti_Koloni();
        },
        [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Limit_Edit_Form_Activate"), e); });
    // After loading, whether it failed or not, the grid is enabled and the fields are locked.
    Zakluci_Polinja();
    fields_->DisableSpinners();
    DBGrid1->setFocus();
}

// With a number of 0 or more and rows present, the row with that Sifra becomes current; if it is
// not found, or no number is given, the first row does; with no rows nothing is selected, and the
// fields are refreshed in every case.
void Limit_Edit::showDisplay(qint64 sifra) {
    Data1->Database = baza_;
    Data1->setRecordset(baza_.OpenRecordset(SQL_Prikaz, dao::dbOpenDynaset));
    platform::BoundModel *m = DBGrid1->boundModel();
    dao::Recordset rs = Data1->Recordset();
    long red = m->rowCount() > 0 ? 0 : -1;
    if (sifra >= 0 && red >= 0) {
        rs.FindFirst(byNumber(sifra));
        if (!rs.NoMatch()) red = rs.AbsolutePosition();
    }
    if (red >= 0) {
        // Rows beyond those the model has fetched have no index yet, so all are fetched before the
        // row is selected.
        if (red >= m->records()) m->fetchAll();
        const QModelIndex i = m->index(int(red), 0);
        DBGrid1->setCurrentIndex(i);
        DBGrid1->scrollTo(i);
        // The record set goes to the same row, so Data1_Reposition reads the row the grid shows.
        rs.setAbsolutePosition(red);
    }
    Data1_Reposition();
}

void Limit_Edit::Namesti_Koloni() {
    // With fewer than the seven display columns there is nothing to lay out.
    if (DBGrid1->ColumnCount() < DisplayColumns) return;
    // Only the kind's name, the source and the amount stay visible, captioned by messages 330 to
    // 332; the columns from Kind on are hidden.
    const std::tuple<int, int, long> shown[] = {{KindName, 1490, 330}, {Source, 700, 331}, {Amount, 1100, 332}};
    for (const auto &[c, width, caption] : shown) {
        DBGrid1->Columns(c).setWidth(width);
        DBGrid1->Columns(c).setCaption(Citaj_Poraka(caption));
    }
    const QString amountFormat = QStringLiteral("#,###,###,###,##0.0");
    DBGrid1->Columns(Amount).setNumberFormat(amountFormat);
    for (int c = Kind; c < DisplayColumns; ++c) DBGrid1->Columns(c).setVisible(false);
    // The code and the amount whole: the grid and the window widen for
    // them as far as the screen allows, then the kind's name gives way.
    DBGrid1->Columns(Source).setFigure(platform::Figure::OfDigits(limits::LongestSource));
    DBGrid1->Columns(Amount).setFigure(platform::Figure::Amount(amountFormat));
    // The room is measured before widening; the unbounded fit gives the widths the figures need,
    // the widening adds what the screen allows, and the OK button moves by the same amount so it
    // stays at the right edge.
    const int room = platform::ColumnsRoom(DBGrid1);
    DBGrid1->FitColumns(std::numeric_limits<int>::max());
    const int wider = platform::WidenForColumns(DBGrid1);
    OKButton->move(OKButton->x() + wider, OKButton->y());
    DBGrid1->FitColumns(room + wider);
}

// The edit fields.

void Limit_Edit::fieldsEnabled(bool enabled) {
    // The options, both lists, the source and amount boxes, the date and time labels and all six
    // entry fields; the headings and buttons are left as they are.
    for (QWidget *w : {static_cast<QWidget *>(Combo1), static_cast<QWidget *>(Text4), static_cast<QWidget *>(Text5),
                       static_cast<QWidget *>(Label7), static_cast<QWidget *>(Label8), static_cast<QWidget *>(Option1),
                       static_cast<QWidget *>(Option2), static_cast<QWidget *>(Combo2)})
        w->setEnabled(enabled);
    for (const EntryFields::Field &f : fields_->Fields()) f.fieldText->setEnabled(enabled);
}

// The grid is disabled so the current row cannot change while editing. Nov_Zapis is cleared here,
// so Command1 must set it after calling this.
void Limit_Edit::Otkluci_Polinja() {
    DBGrid1->setEnabled(false);
    fieldsEnabled(true);
    Nov_Zapis = false;
}

void Limit_Edit::Zakluci_Polinja() {
    DBGrid1->setEnabled(true);
    fieldsEnabled(false);
}

// The edit mode is read from Command2's caption: message 313 there means the fields are being
// edited.
bool Limit_Edit::saves() const { return Command2->text() == Citaj_Poraka(313); }

// In edit mode New and Delete are disabled, and Change and OK become Save and Cancel.
void Limit_Edit::byButtons(bool edit) {
    Command1->setEnabled(!edit);
    Command3->setEnabled(!edit);
    Command2->setText(Citaj_Poraka(edit ? 313 : 312));
    OKButton->setText(Citaj_Poraka(edit ? 316 : 315));
}

// Row to fields.

void Limit_Edit::Data1_Reposition() {
    // Defaults come first, and shown_ is -1, so with no row a change save and a delete are
    // refused.
    Combo1->setCurrentIndex(Combo1->count() > 0 ? 0 : -1);
    Text4->clear();
    Text5->setText(noAmount());
    shown_ = -1;
    shownValues_.clear();
    dao::Recordset rs = Data1->Recordset();
    // Without a display row or a Limit record set (before the loading succeeded) the defaults
    // stay.
    if (!rs.isValid() || (rs.BOF() && rs.Eof()) || !Tabela_Limit.isValid()) return;
    // A set left past either end is moved back onto a real row before its fields are read.
    if (rs.Eof()) rs.MoveLast();
    if (rs.BOF()) rs.MoveFirst();
    const QVariant sifra = rs.Fields(Number).Value();
    if (!sifra.isNull()) shown_ = sifra.toLongLong();
    // The snapshot follows kShownColumns' order; FindShownLimit compares it position by position.
    for (const auto &[name, column] : kShownColumns) shownValues_ << rs.Fields(column).Value();
    // The record set follows the limit shown; one added by another program
    // since it was read is there once it is read again.
    Tabela_Limit.FindFirst(byNumber(shown_));
    if (Tabela_Limit.NoMatch()) {
        requeryLimits();
        Tabela_Limit.FindFirst(byNumber(shown_));
    }

    // The kind's name as the list shows it (the first entry of that name).
    const QVariant tip = rs.Fields(Kind).Value();
    dao::Recordset kinds = Data2->Recordset();
    if (!tip.isNull() && kinds.isValid()) {
        // The kind's name is then found in the list by exact, case-sensitive text: the first entry
        // with that name.
        kinds.FindFirst("Sifra=" + QString::number(tip.toLongLong()));
        if (!kinds.NoMatch()) {
            const int i = Combo1->findText(text(kinds.Value(jazik_)), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (i >= 0) Combo1->setCurrentIndex(i);
        }
    }
    Text4->setText(text(rs.Fields(Source).Value()));
    const QVariant limitAmount = rs.Fields(Amount).Value();
    Text5->setText(limitAmount.isNull() ? noAmount() : amountText(limitAmount));

    // The stored values are written into disabled fields, so the range rule
    // leaves them as they are (also when Cancel comes here from editing).
    fieldsEnabled(false);
    // Zeros are written first, so a limit without a fixed start shows zeros in the date and time
    // fields.
    const std::pair<QLineEdit *, const char *> zeros[] = {{TextDataD1, "00"}, {TextDataM1, "00"}, {TextDataY1, "0000"},
                                                        {TextVremeH1, "00"}, {TextVremeM1, "00"}, {TextVremeS1, "00"}};
    for (const auto &[f, t] : zeros) f->setText(QLatin1String(t));
    Combo2->setCurrentIndex(-1);
    const QVariant tipPeriod = rs.Fields(PeriodKind).Value();
    // A null period kind counts as 0; that kind, or any outside 1 to 7, leaves both options as
    // they were, with no period chosen.
    const long kind = tipPeriod.isNull() ? 0 : long(tipPeriod.toLongLong());
    if (kind == FixedStart) {
        const QDateTime period = rs.Fields(PeriodStart).Value().toDateTime();
        if (period.isValid()) {
            // Date parts without padding, time parts in two digits: day 5, month 3, hour 9, minute
            // 7 show as 5, 3, 09 and 07.
            TextDataD1->setText(QString::number(period.date().day()));
            TextDataM1->setText(QString::number(period.date().month()));
            TextDataY1->setText(QString::number(period.date().year()));
            TextVremeH1->setText(QStringLiteral("%1").arg(period.time().hour(), 2, 10, QLatin1Char('0')));
            TextVremeM1->setText(QStringLiteral("%1").arg(period.time().minute(), 2, 10, QLatin1Char('0')));
            TextVremeS1->setText(QStringLiteral("%1").arg(period.time().second(), 2, 10, QLatin1Char('0')));
        }
        Option1->setChecked(true);
        // Option1_Click replaces fields that read 0, so a fixed start whose Period is not a valid
        // date shows 1, 1, 2000 and 00:00:00 rather than zeros.
        Option1_Click();
    } else if (kind >= FirstCurrentPeriod && kind < FirstCurrentPeriod + Periods) {
        Option2->setChecked(true);
        Option2_Click();
        // List position is the kind less 2, e.g. kind 4 selects the third entry, message 322.
        Combo2->setCurrentIndex(int(kind - FirstCurrentPeriod));
    }
    // The option handlers enabled fields; the row is shown with everything locked again.
    Zakluci_Polinja();
}

// The period options.

void Limit_Edit::Option1_Click() {
    platform::ReportAndReturn(
        [&] {
            Label8->setEnabled(true);
            Label7->setEnabled(true);
            for (const EntryFields::Field &f : fields_->Fields()) f.fieldText->setEnabled(true);
            const std::pair<QLineEdit *, const char *> basic[] = {{TextDataD1, "1"},   {TextDataM1, "1"},
                                                                   {TextDataY1, "2000"}, {TextVremeH1, "00"},
                                                                   {TextVremeM1, "00"}, {TextVremeS1, "00"}};
            // Only fields reading 0 are reset, so values already typed survive a switch of option:
            // a day of "00" becomes "1", a day of "15" stays.
            for (const auto &[f, t] : basic)
                if (platform::Val(f->text().trimmed()) == 0) f->setText(QLatin1String(t));
            Combo2->setEnabled(false);
            // Focus moves only in edit mode, so showing a row while browsing leaves it alone.
            if (saves()) TextDataD1->setFocus(Qt::OtherFocusReason);
        },
        [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Limit_Edit_Option1_Click"), e); });
}

void Limit_Edit::Option2_Click() {
    platform::ReportAndReturn(
        [&] {
            Label8->setEnabled(false);
            Label7->setEnabled(false);
            for (const EntryFields::Field &f : fields_->Fields()) f.fieldText->setEnabled(false);
            Combo2->setEnabled(true);
            if (saves()) {
                // In edit mode the first period is chosen when none is, so a save writes a period
                // kind from the list.
                if (Combo2->currentText().isEmpty() && Combo2->count() > 0) Combo2->setCurrentIndex(0);
                Combo2->setFocus(Qt::OtherFocusReason);
            }
        },
        [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Limit_Edit_Option2_Click"), e); });
}

void Limit_Edit::Label17_Click() {
    // The labels act like their options only while the options are enabled, that is, in edit mode.
    if (!Option1->isEnabled()) return;
    Option1->setChecked(true);
    Option1_Click();
}

void Limit_Edit::Label18_Click() {
    if (!Option2->isEnabled()) return;
    Option2->setChecked(true);
    Option2_Click();
}

// Choosing a period also selects the current-period option.
void Limit_Edit::Combo2_Click() { Label18_Click(); }

// The commands.

void Limit_Edit::Command1_Click() {
    // The order matters: Otkluci_Polinja clears Nov_Zapis, and Option1_Click sets focus only once
    // byButtons has put the window into edit mode, so Nov_Zapis is set last.
    byButtons(true);
    Otkluci_Polinja();
    Text4->clear();
    Text5->setText(noAmount());
    const std::pair<QLineEdit *, const char *> fresh[] = {{TextDataD1, "1"},   {TextDataM1, "1"},   {TextDataY1, "2000"},
                                                        {TextVremeH1, "00"}, {TextVremeM1, "00"}, {TextVremeS1, "00"}};
    for (const auto &[f, t] : fresh) f->setText(QLatin1String(t));
    Option1->setChecked(true);
    Option1_Click();
    Nov_Zapis = true;
}

void Limit_Edit::Command2_Click() {
    if (!saves()) {
        // Change.
        if (DBGrid1->boundModel()->rowCount() == 0) return;
        byButtons(true);
        Otkluci_Polinja();
        // Running the checked option's handler again enables the matching fields and sets focus.
        if (Option1->isChecked()) Option1_Click();
        else Option2_Click();
        return;
    }
    // Save: a refused or failed save leaves the fields open for a correction;
    // one refused because another program deleted or changed the limit
    // shows what is stored now.
    bool saved = false, changed = false;
    QPointer<Limit_Edit> self(this);
    platform::ReportAndReturn([&] { saved = Zacuvaj_Limit(); },
                              [&](const platform::RuntimeError &e) {
                                  // Only a deleted or changed row counts as a conflict; any other
                                  // error leaves the fields open.
                                  changed = e.Number == dao::errRecordDeleted || e.Number == dao::errDataChanged;
                                  platform::ReportError(QStringLiteral("Limit_Edit_Command2_Click"), e);
                              });
    // Stops when the dialog is gone, or when the save neither succeeded nor met a conflict.
    if (!self || (!saved && !changed)) return;
    // Browse again before the grid shows the saved row, so that showing it
    // moves no focus into the fields. The saved limit stays current (a new
    // one is the one just added).
    byButtons(false);
    platform::ReportAndReturn(
        [&] {
            // shown_ holds the saved limit's number, or that of the new row, so it becomes current
            // after the display is reopened.
            showDisplay(shown_);
            Namesti_Koloni();
        },
        [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Limit_Edit_Command2_Click"), e); });
    if (!self) return;
    Zakluci_Polinja();
    DBGrid1->setFocus();
}

void Limit_Edit::requeryLimits() {
    // The version is taken before the read, so read_ never claims more than the set holds.
    read_ = baza_.DataVersion();
    Tabela_Limit.Requery();
}

void Limit_Edit::FindShownLimit() {
    // With no limit shown, or none with its number stored, the row counts as deleted.
    if (shown_ >= 0) {
        // Read again only when another program wrote since the set was read:
        // the find then sees every stored row and the values as stored.
        if (baza_.DataVersion() != read_) requeryLimits();
        Tabela_Limit.FindFirst(byNumber(shown_));
    }
    if (shown_ < 0 || Tabela_Limit.NoMatch())
        throw dao::Error(dao::errRecordDeleted, QStringLiteral("Record is deleted."));
    // Any shown column that differs from the snapshot, or a snapshot too short, refuses the write;
    // e.g. an amount read as 100 and stored now as 150.
    for (size_t i = 0; i < std::size(kShownColumns); ++i)
        if (int(i) >= shownValues_.size() ||
            !sameValue(Tabela_Limit.Value(QLatin1String(kShownColumns[i].first)), shownValues_[int(i)]))
            throw dao::DataChangedError();
}

bool Limit_Edit::Zacuvaj_Limit() {
    // What is typed is checked before the row is touched, so a refusal leaves
    // nothing pending.
    if (Text4->text().trimmed().isEmpty()) {
        platform::MsgBox(Citaj_Poraka(318), platform::vbExclamation, Citaj_Poraka(300));
        Text4->setFocus();
        return false;
    }
    const std::optional<platform::Currency> limitAmount = amountValue(Text5->text());
    if (!limitAmount) {
        platform::MsgBox(Citaj_Poraka(317), platform::vbExclamation, Citaj_Poraka(300));
        Text5->setFocus();
        Selektiraj_Tekst(Text5);
        return false;
    }
    // The kind: the first whose name in this language is the list's text,
    // without regard to case.
    qint64 tip = 0;
    dao::Recordset kinds = Data2->Recordset();
    for (kinds.MoveFirst(); !kinds.Eof(); kinds.MoveNext())
        if (text(kinds.Value(jazik_)).compare(Combo1->currentText(), Qt::CaseInsensitive) == 0) {
            tip = kinds.Value(QStringLiteral("Sifra")).toLongLong();
            break;
        }
    // For a change, FindShownLimit may throw before Edit, so a refused save leaves no edit
    // pending.
    if (Nov_Zapis) {
        Tabela_Limit.AddNew();
    } else {
        FindShownLimit();
        Tabela_Limit.Edit();
    }
    try {
        Tabela_Limit.Fields(QStringLiteral("Tip_na_izvor")) = tip;
        Tabela_Limit.Fields(QStringLiteral("Izvor")) = Text4->text();
        Tabela_Limit.Fields(QStringLiteral("Iznos")) = QVariant::fromValue(*limitAmount);
        // Period is written only for a fixed start; a current-period limit keeps whatever Period
        // holds, and with neither option checked no period kind is written.
        if (Option1->isChecked()) {
            Tabela_Limit.Fields(QStringLiteral("Tip_na_period")) = FixedStart;
            Tabela_Limit.Fields(QStringLiteral("Period")) = FixedPeriodStart();
        } else if (Option2->isChecked()) {
            // List positions 0 to 5 become kinds 2 to 7.
            Tabela_Limit.Fields(QStringLiteral("Tip_na_period")) = short(Combo2->currentIndex() + FirstCurrentPeriod);
        }
        Tabela_Limit.Update();
    } catch (...) {
        // A pending add or edit is cancelled so the set is not left in edit mode; the error goes
        // on to Command2_Click.
        if (Tabela_Limit.EditMode() != dao::dbEditNone) Tabela_Limit.CancelUpdate();
        throw;
    }
    // The row is stored: the grid is to show it, and the record set is read
    // again, so that later finds see the rows other programs added.
    if (Nov_Zapis) {
        // A failure to find the added row leaves shown_ at -1, and the display then shows its
        // first row.
        shown_ = -1;
        platform::ReportAndReturn(
            [&] {
                Tabela_Limit.setBookmark(Tabela_Limit.LastModified());
                shown_ = Tabela_Limit.Value(QStringLiteral("Sifra")).toLongLong();
            },
            [](const platform::RuntimeError &) {});
    }
    // The save is already stored: a failed read is ignored and the save still counts.
    platform::ReportAndReturn([&] { requeryLimits(); }, [](const platform::RuntimeError &) {});
    return true;
}

QDateTime Limit_Edit::FixedPeriodStart() const {
    // Field values are rounded half to even to whole numbers.
    const auto whole = [](const QLineEdit *f) { return platform::RoundHalfEvenLL(EntryFields::ValueOf(f)); };
    // Day 1 of the month, then the days after it: a day past the month's
    // end runs on into the next month (and day 0 is the month's eve).
    const QDate dayValue = QDate(int(whole(TextDataY1)), 1, 1).addMonths(int(whole(TextDataM1)) - 1).addDays(whole(TextDataD1) - 1);
    // E.g. 1:02:03 is 3723 seconds after midnight of that day.
    const qint64 secondCount = whole(TextVremeH1) * 3600 + whole(TextVremeM1) * 60 + whole(TextVremeS1);
    return QDateTime(dayValue, QTime(0, 0)).addSecs(secondCount);
}

void Limit_Edit::OKButton_Click() {
    // While browsing, this button closes the dialog; in edit mode it cancels.
    if (!saves()) {
        done(Accepted);
        return;
    }
    // Cancel: the stored values again, nothing written.
    byButtons(false);
    // Rereading the current row restores the stored values; an error there is ignored.
    platform::ReportAndReturn([&] { Data1_Reposition(); }, [](const platform::RuntimeError &) {});
    Zakluci_Polinja();
    DBGrid1->setFocus();
}

void Limit_Edit::Command3_Click() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Limit_Edit_Command3_Click"), e);
    });
    // Only a limit shown can be deleted, and only as the window shows it.
    if (shown_ < 0) return;
    QPointer<Limit_Edit> self(this);
    on([&] {
        FindShownLimit();
        Tabela_Limit.Delete();
    });
    // Read again, so that the next find sees the rows as stored.
    if (self) on([&] { requeryLimits(); });
    if (self) on([&] { showDisplay(); });
    if (self) on([&] { Namesti_Koloni(); });
}

// The date and time fields.

void Limit_Edit::Proveri_Opseg(QLineEdit *fieldText, short min, short max) { EntryFields::Proveri_Opseg(fieldText, min, max); }
// These forward to the shared entry fields, which keep the ranges and the spinners.
void Limit_Edit::Selektiraj_Tekst(QLineEdit *fieldText) { EntryFields::Selektiraj_Tekst(fieldText); }
void Limit_Edit::Namali_Vrednost() { fields_->Namali_Vrednost(); }
void Limit_Edit::Zgolemi_Vrednost() { fields_->Zgolemi_Vrednost(); }

bool Limit_Edit::eventFilter(QObject *o, QEvent *e) {
    // A left-button release on the source or amount box runs its click handler; the event is still
    // passed on.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        if (o == Text4) platform::RunEventProcedure(QStringLiteral("Limit_Edit_Text4_Click"), [this] { Text4_Click(); });
        else if (o == Text5) platform::RunEventProcedure(QStringLiteral("Limit_Edit_Text5_Click"), [this] { Text5_Click(); });
    }
    return QDialog::eventFilter(o, e);
}

// The dialog lives on the stack for one run: captions first, then centring, and exec's first Show
// loads the data.
void Limit_Edit::ShowWindow(QWidget *mainWindow) {
    Limit_Edit f(mainWindow);
    f.Form_Load();
    platform::CentreOver(&f, mainWindow);
    f.exec();
}

} // namespace kolvex
