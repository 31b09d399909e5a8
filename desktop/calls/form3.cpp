/*
 * The search form: a fixed-size dialog whose groups of conditions (period dates, time of day,
 * duration, extension or department, price range, call classes, code holder) each show their
 * fields only while their box is ticked. Form_Load fills the captions and fonts, binds the holder
 * list from Korisnici through Data1, fills the extension combo from Sektori and Lokali, and
 * proposes a period from the shared state. Command1_Click gathers the controls into a SearchState
 * and builds the query and conditions from it. It then stores the period and query in the shared
 * state and hands them to a new Form2 list, which it unloads if its run found nothing. ShowWindow
 * runs the form modally and deletes it afterwards; ShowWithNumber shows it modeless with the
 * dialled-number class preset, and it deletes itself when a button closes it.
 */
#include "desktop/calls/form3.h"

#include "desktop/callmodel/columns.h"
#include "desktop/calls/form2.h"
#include "desktop/common/datetimefields.h"
#include "desktop/common/labelclick.h"
#include "desktop/common/departments.h"
#include "desktop/shell/mainwindow.h"
#include "desktop/state.h"
#include "platform/boundgrid.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/pickers.h"
#include "platform/updown.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace kolvex {

namespace {

// The form's error reports: "<procedure>, Error number <n>" LF "<description>".
void report(const QString &procedure, const platform::RuntimeError &e) {
    platform::ReportError(procedure, e, platform::ReportForm::CommaNewLine);
}

// Gives "" for a field that is missing (invalid) or null, so callers can test isEmpty: a Lokali
// row with a null Kod yields "" here and is listed as "* " plus its number.
QString textValue(const dao::Recordset &rs, const char *fieldText) {
    const QVariant v = rs.Value(QLatin1String(fieldText));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

// Controls are placed in twips, every group starts hidden, and each reaction is wired through
// EventProcedure under its procedure name.
Form3::Form3(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form3"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(platform::twips(7560), platform::twips(6270));

    auto frame = [](QWidget *parent, int l, int t, int w, int h) {
        auto *f = new QFrame(parent);
        f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        platform::Place(f, l, t, w, h);
        return f;
    };
    auto box = [](QWidget *parent, int l, int t) {
        auto *c = new QCheckBox(parent);
        platform::Place(c, l, t, 255, 255);
        return c;
    };
    // A group's box and title on the top edge of its frame.
    auto title = [&](QWidget *parent, QFrame *f, QCheckBox *&c, QLabel *&lb) {
        // The box and title sit 127 twips above the frame's top so they straddle its edge; the
        // frame's pixel position is converted back to twips because Place takes twips, and the
        // label starts at l+375, just past the 255-twip box at l+120.
        const int l = platform::toTwips(f->x()), t = platform::toTwips(f->y()) - 127;
        c = box(parent, l + 120, t);
        lb = platform::Placed<QLabel>(parent, l + 375, t, 1800, 255);
        // Filled backgrounds let the box and label paint over the frame line behind them.
        for (QWidget *w : {static_cast<QWidget *>(c), static_cast<QWidget *>(lb)}) w->setAutoFillBackground(true);
        lb->setContentsMargins(2, 0, 3, 0);
    };

    // The period: date, time of day and duration side by side.
    Frame4 = frame(this, 120, 150, 7320, 2220);
    // Label11 is the period frame's title at the spot title() would give (150−127=23,
    // 120+120=240), but with no box: the period group has no box of its own.
    Label11 = platform::Placed<QLabel>(this, 240, 23, 1800, 255);
    Label11->setAutoFillBackground(true);
    Label11->setContentsMargins(3, 0, 3, 0);
    // The three sub-frames' titles are made with Frame4 as parent, since their tops lie inside
    // Frame4.
    Frame5 = frame(Frame4, 120, 360, 2280, 1740);
    Frame6 = frame(Frame4, 2520, 360, 2280, 1740);
    Frame7 = frame(Frame4, 4920, 360, 2280, 1740);
    title(Frame4, Frame5, Check11, Label16);
    title(Frame4, Frame6, Check12, Label17);
    title(Frame4, Frame7, Check13, Label18);
    Label1 = platform::Placed<QLabel>(Frame5, 120, 240, 2040, 255);
    Data_Start1 = new QDateEdit(Frame5);
    platform::Place(Data_Start1, 120, 510, 2040, 345);
    Label2 = platform::Placed<QLabel>(Frame5, 120, 960, 2040, 255);
    Data_End1 = new QDateEdit(Frame5);
    platform::Place(Data_End1, 120, 1230, 2040, 345);
    for (QDateEdit *d : {Data_Start1, Data_End1}) {
        d->setCalendarPopup(true);
        platform::ShowShortDate(d);
    }
    Label3 = platform::Placed<QLabel>(Frame6, 120, 240, 2040, 255);
    Label4 = platform::Placed<QLabel>(Frame6, 120, 960, 2040, 255);
    Label7 = platform::Placed<QLabel>(Frame7, 120, 240, 2040, 255);
    Label8 = platform::Placed<QLabel>(Frame7, 120, 960, 2040, 255);
    // Must follow the creation of Frame6 and Frame7, in which makeFields puts the time and
    // duration fields.
    makeFields();

    // The extension or department, and the price.
    Frame2 = frame(this, 120, 2550, 3600, 780);
    Frame8 = frame(this, 3840, 2550, 3600, 780);
    title(this, Frame2, Check1, Label12);
    title(this, Frame8, Check2, Label13);
    DBCombo2 = new QComboBox(Frame2);
    platform::Place(DBCombo2, 120, 270, 3360, 345);
    Label9 = platform::Placed<QLabel>(Frame8, 120, 315, 900, 255);
    Text4 = new QLineEdit(Frame8);
    platform::Place(Text4, 1050, 270, 1020, 345);
    Label10 = platform::Placed<QLabel>(Frame8, 2100, 315, 360, 255);
    Label10->setAlignment(Qt::AlignCenter);
    Text5 = new QLineEdit(Frame8);
    platform::Place(Text5, 2490, 270, 990, 345);

    // The call classes.
    Frame3 = frame(this, 120, 3510, 7320, 1080);
    title(this, Frame3, Check3, Label14);
    Check4 = box(Frame3, 120, 300);
    Label19 = platform::Placed<QLabel>(Frame3, 405, 300, 1500, 255);
    Check6 = box(Frame3, 2520, 300);
    Label21 = platform::Placed<QLabel>(Frame3, 2805, 300, 1500, 255);
    Check5 = box(Frame3, 4380, 300);
    Label22 = platform::Placed<QLabel>(Frame3, 4665, 300, 1260, 255);
    Check9 = box(Frame3, 5940, 300);
    Label24 = platform::Placed<QLabel>(Frame3, 6225, 300, 1020, 255);
    Check7 = box(Frame3, 120, 690);
    Label20 = platform::Placed<QLabel>(Frame3, 405, 690, 2040, 255);
    Check8 = box(Frame3, 2520, 690);
    Label23 = platform::Placed<QLabel>(Frame3, 2805, 690, 2160, 255);
    Text2 = new QLineEdit(Frame3);
    platform::Place(Text2, 5010, 645, 2190, 345);

    // The code holder.
    Frame1 = frame(this, 120, 4770, 7320, 780);
    title(this, Frame1, Check10, Label15);
    Label5 = platform::Placed<QLabel>(Frame1, 120, 315, 600, 255);
    DBCombo1 = new platform::DBCombo(Frame1);
    platform::Place(DBCombo1, 750, 270, 2700, 345);
    Label6 = platform::Placed<QLabel>(Frame1, 3570, 315, 1110, 255);
    Text3 = new QLineEdit(Frame1);
    platform::Place(Text3, 4710, 270, 2490, 345);
    Text3->setReadOnly(true);
    // Data1 is the data control the holder combo reads its rows through; it gets a recordset only
    // in Form_Load, and only when Korisnici has rows.
    Data1 = new platform::DataControl(this);

    Command1 = new QPushButton(this);
    platform::Place(Command1, 4800, 5745, 1260, 390);
    Command2 = new QPushButton(this);
    platform::Place(Command2, 6180, 5745, 1260, 390);
    // Enter triggers the search button; the cancel button never becomes the default by focus.
    Command1->setDefault(true);
    Command2->setAutoDefault(false);

    // The designed state: every group hidden, every box clear.
    Skrij_Lokal();
    Skrij_Data();
    Skrij_Vreme();
    Skrij_Traenje();
    Skrij_Cena();
    Skrij_Tip_na_Razgovor();
    Skrij_Korisnik();

    // toggled also fires on a programmatic setChecked, so code that ticks or clears a box also
    // runs its handler and shows or hides its group.
    const std::tuple<QCheckBox *, void (Form3::*)(), const char *> reactions[] = {
        {Check1, &Form3::Check1_Click, "Form3_Check1_Click"},    {Check2, &Form3::Check2_Click, "Form3_Check2_Click"},
        {Check3, &Form3::Check3_Click, "Form3_Check3_Click"},    {Check10, &Form3::Check10_Click, "Form3_Check10_Click"},
        {Check11, &Form3::Check11_Click, "Form3_Check11_Click"}, {Check12, &Form3::Check12_Click, "Form3_Check12_Click"},
        {Check13, &Form3::Check13_Click, "Form3_Check13_Click"}, {Check7, &Form3::Check7_Click, "Form3_Check7_Click"},
        {Check8, &Form3::Check8_Click, "Form3_Check8_Click"},    {Check9, &Form3::Check9_Click, "Form3_Check9_Click"},
    };
    for (const auto &[c, click, name] : reactions)
        connect(c, &QCheckBox::toggled, this, platform::EventProcedure(QLatin1String(name), this, click));
    const std::tuple<QLabel *, void (Form3::*)(), const char *> labels[] = {
        {Label12, &Form3::Label12_Click, "Form3_Label12_Click"}, {Label13, &Form3::Label13_Click, "Form3_Label13_Click"},
        {Label14, &Form3::Label14_Click, "Form3_Label14_Click"}, {Label15, &Form3::Label15_Click, "Form3_Label15_Click"},
        {Label16, &Form3::Label16_Click, "Form3_Label16_Click"}, {Label17, &Form3::Label17_Click, "Form3_Label17_Click"},
        {Label18, &Form3::Label18_Click, "Form3_Label18_Click"}, {Label19, &Form3::Label19_Click, "Form3_Label19_Click"},
        {Label20, &Form3::Label20_Click, "Form3_Label20_Click"}, {Label21, &Form3::Label21_Click, "Form3_Label21_Click"},
        {Label22, &Form3::Label22_Click, "Form3_Label22_Click"}, {Label23, &Form3::Label23_Click, "Form3_Label23_Click"},
        {Label24, &Form3::Label24_Click, "Form3_Label24_Click"},
    };
    // Each title label's click runs its handler under its procedure name.
    for (const auto &[l, click, name] : labels) OnLabelClick(l, QLatin1String(name), [this, click] { (this->*click)(); });
    // Any change of Text2, including ShowWithNumber's setText, runs Text2_Change, which ticks
    // Check8.
    connect(Text2, &QLineEdit::textChanged, this, platform::EventProcedure("Form3_Text2_Change", this, &Form3::Text2_Change));
    connect(Data1, &platform::DataControl::Reposition, this,
            platform::EventProcedure("Form3_Data1_Reposition", this, &Form3::Data1_Reposition));
    connect(Command1, &QPushButton::clicked, this,
            platform::EventProcedure("Form3_Command1_Click", this, &Form3::Command1_Click));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form3_Command2_Click", this, &Form3::Command2_Click));
}

Form3::~Form3() = default;

void Form3::makeFields() {
    // Makes one row of three fields 360 twips wide with ":" between them and a spinner, and stores
    // each made widget through the member pointer passed for it.
    const auto red = [](QFrame *frame, int top, QLineEdit *&back, std::array<QLineEdit **, 3> fieldIndexes,
                        std::array<QLineEdit **, 2> separatorFields, platform::UpDown *&spinner) {
        const FieldGroup g = MakeFieldGroup(frame, 120, top, {360, 360, 360}, QStringLiteral(":"), QStringLiteral("00"));
        back = g.back;
        for (int i = 0; i < 3; ++i) *fieldIndexes[i] = g.fields[i];
        for (int i = 0; i < 2; ++i) *separatorFields[i] = g.separators[i];
        spinner = g.spinner;
    };
    red(Frame6, 510, TextVremeBack1, {&TextVremeH1, &TextVremeM1, &TextVremeS1},
        {&TextVremeSeparator1, &TextVremeSeparator2}, UpDown1);
    red(Frame6, 1230, TextVremeBack2, {&TextVremeH2, &TextVremeM2, &TextVremeS2},
        {&TextVremeSeparator3, &TextVremeSeparator4}, UpDown2);
    red(Frame7, 510, TextTraenjeBack1, {&TextTraenjeH1, &TextTraenjeM1, &TextTraenjeS1},
        {&TextTraenjeSeparator1, &TextTraenjeSeparator2}, UpDown5);
    red(Frame7, 1230, TextTraenjeBack2, {&TextTraenjeH2, &TextTraenjeM2, &TextTraenjeS2},
        {&TextTraenjeSeparator3, &TextTraenjeSeparator4}, UpDown6);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown2->setObjectName(QStringLiteral("UpDown2"));
    UpDown5->setObjectName(QStringLiteral("UpDown5"));
    UpDown6->setObjectName(QStringLiteral("UpDown6"));
    // For each field: its largest value (23 for hours, 59 for minutes and seconds), the spinner of
    // its row, and its object name.
    const std::tuple<QLineEdit *, short, platform::UpDown *, const char *> fieldIndexes[] = {
        {TextVremeH1, 23, UpDown1, "TextVremeH1"},     {TextVremeM1, 59, UpDown1, "TextVremeM1"},
        {TextVremeS1, 59, UpDown1, "TextVremeS1"},     {TextVremeH2, 23, UpDown2, "TextVremeH2"},
        {TextVremeM2, 59, UpDown2, "TextVremeM2"},     {TextVremeS2, 59, UpDown2, "TextVremeS2"},
        {TextTraenjeH1, 23, UpDown5, "TextTraenjeH1"}, {TextTraenjeM1, 59, UpDown5, "TextTraenjeM1"},
        {TextTraenjeS1, 59, UpDown5, "TextTraenjeS1"}, {TextTraenjeH2, 23, UpDown6, "TextTraenjeH2"},
        {TextTraenjeM2, 59, UpDown6, "TextTraenjeM2"}, {TextTraenjeS2, 59, UpDown6, "TextTraenjeS2"},
    };
    fields_ = new EntryFields(this, QStringLiteral("Form3_"));
    for (const auto &[f, max, spinner, name] : fieldIndexes) {
        f->setObjectName(QLatin1String(name));
        // Each field is added with 0 as its smallest value and the largest from the table.
        fields_->Add({f, 0, max, spinner, true, false});
    }
    // Row by row through each group.
    for (int i = 0; i + 1 < 6; ++i) setTabOrder(std::get<0>(fieldIndexes[i]), std::get<0>(fieldIndexes[i + 1]));
    for (int i = 6; i + 1 < 12; ++i) setTabOrder(std::get<0>(fieldIndexes[i]), std::get<0>(fieldIndexes[i + 1]));
}

// Loading.

void Form3::Form_Load() {
    // Each step below runs inside on(...); an error is reported under Form3_Load, except "no
    // current record", which passes silently, and the steps are separate so one failure leaves the
    // later ones to run.
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errNoCurrentRecord) return;
        report(QStringLiteral("Form3_Load"), e);
    });

    // Captions.
    const std::pair<QWidget *, long> captions[] = {
        {Label12, 100}, {Label11, 101}, {Label14, 102}, {Label15, 103}, {Label1, 104},  {Label3, 104},
        {Label7, 104},  {Label2, 105},  {Label4, 105},  {Label8, 105},  {Label16, 106}, {Label17, 107},
        {Label18, 250}, {Label19, 108}, {Label21, 109}, {Label22, 110}, {Label20, 111}, {Label23, 112},
        {Label24, 113}, {Label5, 114},  {Label6, 115},  {Label13, 252}, {Label9, 253},  {Label10, 254},
        {Command1, 116}, {Command2, 117},
    };
    // Labels sharing a code get the same caption: Label1, Label3 and Label7 share 104, Label2,
    // Label4 and Label8 share 105.
    on([&] { setWindowTitle(kvshared::Citaj_Poraka(251)); });
    for (const auto &[w, code] : captions)
        on([&] {
            const QString t = kvshared::Citaj_Poraka(code);
            // The table holds only labels and the two buttons, so the static_cast reaches just
            // Command1 and Command2.
            if (auto *l = qobject_cast<QLabel *>(w)) l->setText(t);
            else static_cast<QPushButton *>(w)->setText(t);
        });

    // The language font; only the headings and the buttons in bold.
    on([&] {
        const QList<QWidget *> bold = {Label11, Label12, Label13, Label14, Label15, Command1, Command2};
        const QList<QWidget *> normal = {Label1,  Label2,  Label3,  Label4,  Label5,  Label6,  Label7,   Label8,
                                         Label9,  Label10, Label16, Label17, Label18, Label19, Label20,  Label21,
                                         Label22, Label23, Label24, DBCombo1, DBCombo2, Text3};
        kvshared::SetLanguageFont(bold + normal);
        kvshared::SetLanguageBold(bold);
        kvshared::SetRegularWeight(normal);
        // The titles on the frames' edges cover the line only as far as their text.
        for (QLabel *l : {Label11, Label12, Label13, Label14, Label15, Label16, Label17, Label18})
            l->resize(l->sizeHint().width(), l->height());
    });

    // The code holders.
    on([&] {
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Korisnici"));
        // With no holders the group cannot be chosen; Data1 then keeps no recordset, which
        // SearchStateNow detects through isValid.
        if (rs.BOF() && rs.Eof()) {
            Check10->setEnabled(false);
            Label15->setEnabled(false);
            return;
        }
        // The database and recordset are bound before the combo reads its rows; loadedUser_ is set
        // before the explicit Data1_Reposition call, which otherwise returns at once.
        Data1->Database = db;
        Data1->setRecordset(rs);
        DBCombo1->setRowSource(Data1);
        DBCombo1->setListField(QStringLiteral("Ime"));
        loadedUser_ = true;
        Data1_Reposition();
    });

    // Departments, then extensions; each entry carries its key.
    on([&] {
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        bool hasExtensions = false;
        dao::Recordset departments = db.OpenRecordset(QStringLiteral("select * from Sektori"));
        for (; !departments.Eof(); departments.MoveNext()) {
            ChosenExtension choice;
            choice.kind = ChosenExtension::Sektor;
            choice.departmentId = departments.Value(QStringLiteral("Sifra")).toLongLong();
            // Departments come first, marked "@ " and keyed by Sifra; each entry carries its
            // ChosenExtension as item data, which SearchStateNow reads back.
            choice.textValue = QStringLiteral("@ ") + textValue(departments, "Opis");
            DBCombo2->addItem(choice.textValue, QVariant::fromValue(choice));
        }
        departments.Close();
        dao::Recordset extensionList = db.OpenRecordset(QStringLiteral("select * from Lokali"));
        for (; !extensionList.Eof(); extensionList.MoveNext()) {
            ChosenExtension choice;
            choice.kind = ChosenExtension::Lokal;
            choice.extensionNumber = textValue(extensionList, "Lokal");
            const QString codeText = textValue(extensionList, "Kod");
            // An extension without a code is shown by number: extension 214 with an empty Kod
            // appears as "* 214".
            choice.textValue = codeText.isEmpty() ? QStringLiteral("* ") + choice.extensionNumber : codeText;
            DBCombo2->addItem(choice.textValue, QVariant::fromValue(choice));
            hasExtensions = true;
        }
        extensionList.Close();
        // No entry is preselected, so SearchStateNow leaves extensionNumber unset until the user
        // picks one.
        DBCombo2->setCurrentIndex(-1);
        // Only extensions enable the group: a file with departments but no extensions leaves
        // Check1 and its title disabled.
        Check1->setEnabled(hasExtensions);
        Label12->setEnabled(hasExtensions);
    });

    // The proposed period: this month so far, or the last search's period.
    on([&] {
        const QDate today = platform::Today();
        const State &s = state();
        // The last search's period is reused only after a first opening and when both its dates
        // are valid; otherwise the 17th of a month proposes the 1st to the 17th.
        const bool last = !s.Prvo_Otvoranje && s.Period_Od.isValid() && s.Period_Do.isValid();
        Data_Start1->setDate(last ? s.Period_Od : QDate(today.year(), today.month(), 1));
        Data_End1->setDate(last ? s.Period_Do : today);
    });

    // Boxes too narrow for their entries widen, and the window with them:
    // the longest department, extension and holder, a price as typed, the
    // longest note.
    on([&] {
        platform::Widen(DBCombo2, platform::WidthForItems(DBCombo2));
        platform::Widen(DBCombo1, platform::WidthForItems(DBCombo1));
        for (QLineEdit *cena : {Text4, Text5})
            platform::Widen(cena, platform::WidthForText(cena, QStringLiteral("999999999.99")));
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("select Zabeleska from Korisnici"));
        int note = 0;
        for (; !rs.Eof(); rs.MoveNext())
            note = std::max(note, platform::WidthForText(Text3, textValue(rs, "Zabeleska")));
        platform::Widen(Text3, note);
        // The search button stays beside the cancel button.
        Command1->move(Command2->x() - platform::twips(6180 - 4800), Command1->y());
    });
}

void Form3::Form_Activate() { fields_->DisableSpinners(); }

// Routes each window activation to Form_Activate; the event still goes on to QDialog::event.
bool Form3::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(e);
}

void Form3::Data1_Reposition() {
    // loadedUser_ is false until the holder list is bound and while this runs, so a Reposition
    // raised during the update returns at once.
    if (!loadedUser_) return;
    loadedUser_ = false;
    platform::ReportAndReturn(
        [&] {
            const dao::Recordset rs = Data1->Recordset();
            // The combo's row is taken as the record's position in the same recordset it lists;
            // "no current record" is ignored, other errors reported.
            DBCombo1->setCurrentIndex(int(rs.AbsolutePosition()));
            Text3->setText(textValue(rs, "Zabeleska"));
        },
        [](const platform::RuntimeError &e) {
            if (e.Number != dao::errNoCurrentRecord) report(QStringLiteral("Form3_Data1_Reposition"), e);
        });
    loadedUser_ = true;
}

// The groups: showing and hiding touch nothing but visibility.

namespace {
// Only visibility changes: boxes and entered values stay as they were, and SearchStateNow reads
// them whether shown or not.
void showIt(std::initializer_list<QWidget *> controls, bool visible) {
    for (QWidget *w : controls) w->setVisible(visible);
}
} // namespace

void Form3::Prikazi_Lokal() { showIt({DBCombo2}, true); }
void Form3::Skrij_Lokal() { showIt({DBCombo2}, false); }
void Form3::Prikazi_Data() { showIt({Data_Start1, Data_End1, Label1, Label2}, true); }
void Form3::Skrij_Data() { showIt({Data_Start1, Data_End1, Label1, Label2}, false); }

// Lists the same sixteen widgets as Skrij_Vreme in another order; the two lists must stay the same
// set.
void Form3::Prikazi_Vreme() {
    showIt({TextVremeBack1, TextVremeBack2, TextVremeSeparator1, TextVremeSeparator2, TextVremeSeparator3,
                TextVremeSeparator4, TextVremeH1, TextVremeH2, TextVremeM1, TextVremeM2, TextVremeS1, TextVremeS2,
                Label3, Label4, UpDown1, UpDown2},
               true);
}
void Form3::Skrij_Vreme() {
    showIt({TextVremeH1, TextVremeH2, TextVremeM1, TextVremeM2, TextVremeS1, TextVremeS2, TextVremeSeparator1,
                TextVremeSeparator2, TextVremeSeparator3, TextVremeSeparator4, TextVremeBack1, TextVremeBack2, Label3,
                Label4, UpDown1, UpDown2},
               false);
}
void Form3::Prikazi_Traenje() {
    showIt({TextTraenjeBack1, TextTraenjeBack2, TextTraenjeSeparator1, TextTraenjeSeparator2,
                TextTraenjeSeparator3, TextTraenjeSeparator4, TextTraenjeH1, TextTraenjeH2, TextTraenjeM1,
                TextTraenjeM2, TextTraenjeS1, TextTraenjeS2, Label7, Label8, UpDown5, UpDown6},
               true);
}
void Form3::Skrij_Traenje() {
    showIt({TextTraenjeH1, TextTraenjeH2, TextTraenjeM1, TextTraenjeM2, TextTraenjeS1, TextTraenjeS2,
                TextTraenjeSeparator1, TextTraenjeSeparator2, TextTraenjeSeparator3, TextTraenjeSeparator4,
                TextTraenjeBack1, TextTraenjeBack2, Label7, Label8, UpDown5, UpDown6},
               false);
}
void Form3::Prikazi_Cena() { showIt({Label9, Label10, Text4, Text5}, true); }
void Form3::Skrij_Cena() { showIt({Label9, Label10, Text4, Text5}, false); }
void Form3::Prikazi_Tip_na_Razgovor() {
    showIt({Check4, Check5, Check6, Check7, Check8, Check9, Label19, Label20, Label21, Label22, Label23, Label24,
                Text2},
               true);
}
void Form3::Skrij_Tip_na_Razgovor() {
    showIt({Check4, Check5, Check6, Check7, Check8, Check9, Label19, Label20, Label21, Label22, Label23, Label24,
                Text2},
               false);
}
void Form3::Prikazi_Korisnik() { showIt({Label5, Label6, DBCombo1, Text3}, true); }
void Form3::Skrij_Korisnik() { showIt({Label5, Label6, DBCombo1, Text3}, false); }

// Each group box shows or hides its own group; Check11 to Check13 belong to the three period
// sub-groups.
void Form3::Check1_Click() { Check1->isChecked() ? Prikazi_Lokal() : Skrij_Lokal(); }
void Form3::Check2_Click() { Check2->isChecked() ? Prikazi_Cena() : Skrij_Cena(); }
void Form3::Check3_Click() { Check3->isChecked() ? Prikazi_Tip_na_Razgovor() : Skrij_Tip_na_Razgovor(); }
void Form3::Check10_Click() { Check10->isChecked() ? Prikazi_Korisnik() : Skrij_Korisnik(); }
void Form3::Check11_Click() { Check11->isChecked() ? Prikazi_Data() : Skrij_Data(); }
void Form3::Check12_Click() { Check12->isChecked() ? Prikazi_Vreme() : Skrij_Vreme(); }
void Form3::Check13_Click() { Check13->isChecked() ? Prikazi_Traenje() : Skrij_Traenje(); }

// The class rules: local and others excludes the prefix, incoming all others.

void Form3::Check7_Click() {
    // While Check7 is ticked, Check8 is cleared and disabled and Text2 disabled; clearing Check8
    // also runs Check8_Click. Unticking re-enables both but leaves Check8 clear.
    if (Check7->isChecked()) {
        Check8->setEnabled(false);
        Check8->setChecked(false);
        Text2->setEnabled(false);
    } else {
        Check8->setEnabled(true);
        Text2->setEnabled(true);
    }
}

// Text2 can be typed in only while Check8 is ticked.
void Form3::Check8_Click() { Text2->setEnabled(Check8->isChecked()); }

void Form3::Check9_Click() {
    // Clearing comes before disabling: clearing a ticked Check7 runs its else branch, which
    // re-enables Check8 and Text2, and the loop after it disables them again.
    const QList<QCheckBox *> others = {Check4, Check5, Check6, Check8, Check7};
    if (Check9->isChecked()) {
        for (QCheckBox *c : others) c->setChecked(false);
        for (QCheckBox *c : others) c->setEnabled(false);
        Text2->setEnabled(false);
    } else {
        for (QCheckBox *c : others) c->setEnabled(true);
        // Unticking re-enables Text2 even if Check8 stays clear.
        Text2->setEnabled(true);
    }
}

// Any edit, even emptying the field, ticks Check8.
void Form3::Text2_Change() { Check8->setChecked(true); }

void Form3::Transfer(QCheckBox *box) {
    // A disabled box keeps its state, so the class rules above cannot be undone this way.
    if (box->isEnabled()) box->setChecked(!box->isChecked());
}

// The time and duration fields.

void Form3::Proveri_Opseg(QLineEdit *fieldText, short min, short max) { EntryFields::Proveri_Opseg(fieldText, min, max); }
void Form3::Selektiraj_Tekst(QLineEdit *fieldText) { EntryFields::Selektiraj_Tekst(fieldText); }
void Form3::Namali_Vrednost() { fields_->Namali_Vrednost(); }
void Form3::Zgolemi_Vrednost() { fields_->Zgolemi_Vrednost(); }

// The search.

SearchState Form3::SearchStateNow() const {
    // A snapshot of every box and field regardless of visibility; the extension is set only when a
    // combo entry is chosen, the holder only when Data1 has a current row.
    SearchState s;
    s.extension = Check1->isChecked();
    s.price = Check2->isChecked();
    s.dialled = Check3->isChecked();
    s.international = Check4->isChecked();
    s.mobile = Check5->isChecked();
    s.longDistance = Check6->isChecked();
    s.localAndOthers = Check7->isChecked();
    s.userPrefix = Check8->isChecked();
    s.incoming = Check9->isChecked();
    s.user = Check10->isChecked();
    s.days = Check11->isChecked();
    s.timeOfDay = Check12->isChecked();
    s.duration = Check13->isChecked();
    if (DBCombo2->currentIndex() >= 0) s.extensionNumber = DBCombo2->currentData().value<ChosenExtension>();
    s.Text2 = Text2->text();
    const dao::Recordset rs = Data1->Recordset();
    // isValid is false when no holders were loaded, since Form_Load then never gave Data1 a
    // recordset.
    if (rs.isValid() && !rs.BOF() && !rs.Eof()) {
        try {
            s.accessCode = textValue(rs, "Access_code");
            s.nameText = textValue(rs, "Ime");
            s.hasUser = true;
        } catch (const dao::Error &) {
            // A row deleted meanwhile counts as no current row.
        }
    }
    s.dataStart = Data_Start1->date();
    s.dataEnd = Data_End1->date();
    const QLineEdit *vreme[] = {TextVremeH1, TextVremeM1, TextVremeS1, TextVremeH2, TextVremeM2, TextVremeS2};
    const QLineEdit *traenje[] = {TextTraenjeH1, TextTraenjeM1, TextTraenjeS1, TextTraenjeH2, TextTraenjeM2, TextTraenjeS2};
    for (int i = 0; i < 6; ++i) {
        s.vreme[i] = vreme[i]->text();
        s.traenje[i] = traenje[i]->text();
    }
    s.Text4 = Text4->text();
    s.Text5 = Text5->text();
    return s;
}

void Form3::Command1_Click() {
    const auto handler = [](const platform::RuntimeError &e) {
        // An unloaded object or a missing current record ends the click silently; other errors are
        // reported under Form3_Command1_Click.
        if (e.Number == platform::errObjectUnloaded || e.Number == dao::errNoCurrentRecord) return;
        report(QStringLiteral("Form3_Command1_Click"), e);
    };
    QString columns;
    // The column list comes from the saved column choice; if building it fails nothing else runs.
    if (!platform::ReportAndReturn([&] { columns = Vrati_Lista_na_Koloni(state().Koloni, false); }, handler)) return;
    const DepartmentLookup departments{
        [](const QString &fieldText, long departmentId) { return Vrati_Lokali_od_Sektor(fieldText, departmentId); },
        [](long departmentId) { return Vrati_Kodovi_od_Sektor(departmentId); }};
    CallConditions conditions;
    const BuildResult r = Izgradi_SQL(SearchStateNow(), conditions, columns, departments);
    // A failed build leaves the form open with the user's conditions; no window is made and
    // nothing runs.
    if (!r.success) {
        // The user's conditions stay: no window is made and nothing runs.
        platform::MsgBox(r.message);
        return;
    }
    State &s = state();
    // Saving the period and clearing Prvo_Otvoranje makes the next Form_Load propose this search's
    // period.
    s.Period_Od = r.periodFrom;
    s.Period_Do = r.periodTo;
    MainWindow *mainWindow = MainWindowOf(main_);
    QPointer<Form2> form2 = new Form2(mainWindow);
    // Copies the conditions into the CallConditions part of the new list only; its other state is
    // untouched.
    static_cast<CallConditions &>(*form2) = conditions;
    form2->FormQuery = r.query;
    s.Tekoven_SQL = r.query;
    s.Prvo_Otvoranje = false;
    // Hidden before the list runs, so the list window is not shown behind this dialog.
    hide();
    // The list's run yields: this form may go meanwhile.
    QPointer<Form3> self(this);
    platform::ResumeNext on(handler);
    on([&] { form2->ShowWindow(mainWindow); });
    on([&] {
        // form2 is checked because the list may close itself while it runs; one that found nothing
        // is unloaded, having stayed unshown.
        if (form2 && form2->FoundNothing()) form2->Form_Unload();
    });
    // Closes only if this form still exists after the list's run; ShowWindow's exec then returns
    // Accepted.
    if (self) closeWithResult(Accepted);
}

void Form3::Command2_Click() { closeWithResult(Rejected); }

void Form3::closeWithResult(int result) {
    // done ends a modal exec; a standalone form has no caller to delete it, so it deletes itself
    // once control returns to the event loop.
    done(result);
    if (standalone_) deleteLater();
}

void Form3::ShowWindow(MainWindow *mainWindow) {
    // Loaded before exec so captions, lists and the proposed period are ready when it shows;
    // standalone_ stays false, so closing leaves the delete to this method.
    QPointer<Form3> f = new Form3(mainWindow);
    f->main_ = mainWindow;
    f->Form_Load();
    platform::CentreOver(f, mainWindow);
    f->exec();
    delete f.data();
}

Form3 *Form3::ShowWithNumber(MainWindow *mainWindow, const QString &broj) {
    // Modeless: with standalone_ set, a close through either button deletes the form; the returned
    // pointer is not kept by it.
    auto *f = new Form3(mainWindow);
    f->standalone_ = true;
    f->main_ = mainWindow;
    f->Form_Load();
    // toggled already shows the call classes; the explicit Prikazi_Tip_na_Razgovor repeats it
    // without effect.
    f->Check3->setChecked(true);
    f->Prikazi_Tip_na_Razgovor();
    // No number ticks incoming calls; a number goes into Text2, whose change ticks Check8.
    if (broj.isEmpty()) f->Check9->setChecked(true);
    else f->Text2->setText(broj);
    f->setModal(false);
    platform::CentreOver(f, mainWindow);
    f->show();
    return f;
}

} // namespace kolvex
