/*
 * Builds a two-page options dialog whose pages are swapped by a tab bar, fills it in Form_Load
 * from the message catalogue, the INI file and the call database, and writes it back in
 * Snimi_Vrednosti when OK is pressed. The constructor only lays out widgets and connects events;
 * every caption and value comes from Form_Load. Column choices are stored as bit masks, bit i
 * standing for list item i, and Mask and SetMask convert between the two. The flag rules_ keeps
 * the selection rules from running during the load and from re-entering while they change
 * selections.
 */
#include "desktop/shell/form_opcii.h"

#include "desktop/callmodel/columns.h"
#include "desktop/common/callgrid.h"
#include "desktop/common/labelclick.h"
#include "desktop/shell/form_passcheck.h"
#include "desktop/state.h"
#include "desktop/common/users.h"
#include "platform/dao.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/databases.h"
#include "shared/scramble.h"
#include "shared/startupuser.h"

#include <algorithm>
#include <QMouseEvent>

namespace kolvex {

namespace {

// One decimal with a point whatever the locale; 4 gives "4.0".
QString formatSize(double v) { return QString::number(v, 'f', 1); }

} // namespace

Form_Opcii::Form_Opcii(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Opcii"));
    setFixedSize(platform::twips(8100), platform::twips(6300));
    TabStrip1 = new QTabBar(this);
    TabStrip1->addTab(QString());
    TabStrip1->addTab(QString());
    TabStrip1->setExpanding(false);
    platform::Place(TabStrip1, 120, 120, 7860, 375);
    // Slot 0 stays empty so that a page number, 1 or 2 as page_ holds it, indexes its frame
    // directly.
    Frame1[0] = nullptr;
    for (int i = 1; i <= 2; ++i) {
        Frame1[i] = new QFrame(this);
        Frame1[i]->setFrameShape(QFrame::StyledPanel);
        platform::Place(Frame1[i], 120, 480, 7860, 5100);
    }
    QFrame *general = Frame1[1], *columns = Frame1[2];
    Check2 = new QCheckBox(general);
    platform::Place(Check2, 240, 240, 255, 255);
    Label11 = new QLabel(general);
    platform::Place(Label11, 600, 210, 6120, 315);
    Check1 = new QCheckBox(general);
    platform::Place(Check1, 240, 660, 255, 255);
    Label1 = new QLabel(general);
    platform::Place(Label1, 600, 630, 6120, 315);
    Label6 = new QLabel(general);
    platform::Place(Label6, 240, 1110, 6480, 255);
    Text1 = new QPlainTextEdit(general);
    platform::Place(Text1, 240, 1380, 6480, 900);
    Label7 = new QLabel(general);
    platform::Place(Label7, 240, 2370, 6480, 255);
    Text2 = new QPlainTextEdit(general);
    platform::Place(Text2, 240, 2640, 6480, 900);
    Label8 = new QLabel(general);
    platform::Place(Label8, 240, 3720, 2700, 315);
    Text3 = new QLineEdit(general);
    platform::Place(Text3, 3000, 3690, 1500, 345);
    Label9 = new QLabel(general);
    platform::Place(Label9, 240, 4200, 2700, 315);
    Text4 = new QLineEdit(general);
    platform::Place(Text4, 3000, 4170, 900, 345);
    UpDown1Up = new QToolButton(general);
    UpDown1Up->setArrowType(Qt::UpArrow);
    platform::Place(UpDown1Up, 3915, 4170, 255, 172);
    // The two arrows stack into one up-down box: 4170 + 172 twips puts the lower one just under
    // the upper.
    UpDown1Down = new QToolButton(general);
    UpDown1Down->setArrowType(Qt::DownArrow);
    platform::Place(UpDown1Down, 3915, 4343, 255, 172);
    Label10 = new QLabel(general);
    platform::Place(Label10, 4260, 4200, 1500, 315);

    Frame2 = new QFrame(columns);
    platform::Place(Frame2, 120, 120, 3720, 4860);
    Label2 = new QLabel(Frame2);
    platform::Place(Label2, 120, 60, 3480, 300); // ends where the next line begins
    Label3 = new QLabel(Frame2);
    platform::Place(Label3, 120, 360, 3480, 315);
    List1 = new QListWidget(Frame2);
    platform::Place(List1, 120, 690, 3480, 3420);
    Command1 = new QPushButton(Frame2);
    platform::Place(Command1, 120, 4260, 1680, 420);
    Command2 = new QPushButton(Frame2);
    platform::Place(Command2, 1860, 4260, 1680, 420);
    Frame3 = new QFrame(columns);
    platform::Place(Frame3, 3960, 120, 3720, 4860);
    Label4 = new QLabel(Frame3);
    platform::Place(Label4, 120, 60, 3480, 300); // ends where the next line begins
    Label5 = new QLabel(Frame3);
    platform::Place(Label5, 120, 360, 3480, 315);
    List2 = new QListWidget(Frame3);
    platform::Place(List2, 120, 690, 3480, 3420);
    Command3 = new QPushButton(Frame3);
    platform::Place(Command3, 120, 4260, 1680, 420);
    Command4 = new QPushButton(Frame3);
    platform::Place(Command4, 1860, 4260, 1680, 420);
    // Multi-selection lets each click toggle one item, so the selected set maps directly onto a
    // column mask.
    for (QListWidget *l : {List1, List2}) l->setSelectionMode(QAbstractItemView::MultiSelection);

    cmdOK = new QPushButton(this);
    platform::Place(cmdOK, 5340, 5760, 1260, 420);
    cmdCancel = new QPushButton(this);
    platform::Place(cmdCancel, 6720, 5760, 1260, 420);
    // None of these buttons becomes the default when focused, so Enter in an edit box presses none
    // of them.
    for (QPushButton *b : {Command1, Command2, Command3, Command4, cmdOK, cmdCancel}) b->setAutoDefault(false);
    Frame1[2]->hide();

    connect(cmdOK, &QPushButton::clicked, this,
            platform::EventProcedure("Form_Opcii_cmdOK_Click", this, &Form_Opcii::cmdOK_Click));
    connect(cmdCancel, &QPushButton::clicked, this,
            platform::EventProcedure("Form_Opcii_cmdCancel_Click", this, &Form_Opcii::cmdCancel_Click));
    connect(Command1, &QPushButton::clicked, this,
            platform::EventProcedure("Form_Opcii_Command1_Click", this, &Form_Opcii::Form_Opcii_Oznaci_Site_Prikaz));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form_Opcii_Command2_Click", this, &Form_Opcii::Form_Opcii_Odznaci_Site_Prikaz));
    connect(Command3, &QPushButton::clicked, this,
            platform::EventProcedure("Form_Opcii_Command3_Click", this, &Form_Opcii::Form_Opcii_Oznaci_Site_Pecatenje));
    connect(Command4, &QPushButton::clicked, this,
            platform::EventProcedure("Form_Opcii_Command4_Click", this, &Form_Opcii::Form_Opcii_Odznaci_Site_Pecatenje));
    connect(UpDown1Up, &QToolButton::clicked, this,
            platform::EventProcedure("Form_Opcii_UpDown1_UpClick", this, &Form_Opcii::UpDown1_UpClick));
    connect(UpDown1Down, &QToolButton::clicked, this,
            platform::EventProcedure("Form_Opcii_UpDown1_DownClick", this, &Form_Opcii::UpDown1_DownClick));
    // A click sets the index before calling TabStrip1_Click. The currentChanged that follows calls
    // it again, and that second call returns at once because page_ already matches.
    connect(TabStrip1, &QTabBar::tabBarClicked, this, platform::EventProcedure("Form_Opcii_TabStrip1_Click", [this](int i) {
                TabStrip1->setCurrentIndex(i);
                TabStrip1_Click();
            }));
    connect(TabStrip1, &QTabBar::currentChanged, this,
            platform::EventProcedure("Form_Opcii_TabStrip1_Click", this, &Form_Opcii::TabStrip1_Click));
    // Every text change, typed or set by code, passes through the 4 to 12 clamp.
    connect(Text4, &QLineEdit::textChanged, this,
            platform::EventProcedure("Form_Opcii_Text4_Change", this, &Form_Opcii::Text4_Change));
    // This also fires for selections set by code; rules_ makes those calls return early.
    connect(List1, &QListWidget::itemSelectionChanged, this,
            platform::EventProcedure("Form_Opcii_List1_Click", this, &Form_Opcii::List1_Click));
    connect(List2, &QListWidget::itemSelectionChanged, this,
            platform::EventProcedure("Form_Opcii_List2_Click", this, &Form_Opcii::List2_Click));
    OnLabelClick(Label1, QStringLiteral("Form_Opcii_Label1_Click"), [this] { Label1_Click(); },
                 Qt::LeftButton | Qt::RightButton);
    OnLabelClick(Label11, QStringLiteral("Form_Opcii_Label11_Click"), [this] { Label11_Click(); },
                 Qt::LeftButton | Qt::RightButton);
}


void Form_Opcii::Form_Load() {
    using kvshared::Citaj_Poraka;
    // Set first so that filling and selecting the lists below does not run List1_Click or
    // List2_Click.
    rules_ = true;
    // Each block passed to on is wrapped separately, and a RuntimeError in one is reported under
    // Form_Opcii_Form_Load.
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Form_Opcii_Form_Load"), e);
    });
    on([&] {
        setWindowTitle(Citaj_Poraka(294));
        TabStrip1->setTabText(0, Citaj_Poraka(282));
        TabStrip1->setTabText(1, Citaj_Poraka(283));
        Label11->setText(Citaj_Poraka(580));
        Label1->setText(Citaj_Poraka(284));
        Label6->setText(Citaj_Poraka(420));
        Label7->setText(Citaj_Poraka(421));
        Label8->setText(Citaj_Poraka(422));
        Label9->setText(Citaj_Poraka(531));
        Label10->setText(Citaj_Poraka(532));
        Label2->setText(Citaj_Poraka(285));
        Label3->setText(Citaj_Poraka(287));
        Label4->setText(Citaj_Poraka(286));
        Label5->setText(Citaj_Poraka(288));
        Command1->setText(Citaj_Poraka(289));
        Command2->setText(Citaj_Poraka(290));
        Command3->setText(Citaj_Poraka(289));
        Command4->setText(Citaj_Poraka(290));
        cmdOK->setText(Citaj_Poraka(280));
        cmdCancel->setText(Citaj_Poraka(281));
    });
    on([&] {
        Text1->setPlainText(Citaj_Poraka(410));
        Text2->setPlainText(Citaj_Poraka(411));
        Text3->setText(Citaj_Poraka(412));
        // A stored size outside 4 to 12 is replaced here, so "15" shows as 12.0.
        Text4->setText(Citaj_Poraka(533)); // the clamp runs
    });
    // Every text of both pages in the language font: the general page's
    // other captions and its boxes too, so that it shows one size.
    on([&] {
        kvshared::SetLanguageFont({TabStrip1, cmdOK, cmdCancel, Command1, Command2, Command3, Command4, Label1, Label2,
                                   Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11, Text1, Text2,
                                   Text3, Text4, List1, List2});
        kvshared::SetLanguageBold({Label2, Label4, cmdOK, cmdCancel});
        kvshared::SetRegularWeight({TabStrip1, Command1, Command2, Command3, Command4, Label1, Label3, Label5, Label6,
                                    Label7, Label8, Label9, Label10, Label11, Text1, Text2, Text3, Text4, List1, List2});
    });
    // The currency and font-size captions as wide as their texts in the
    // language font (at least their design width); the boxes, the arrows and
    // the unit move right by what the wider caption gained.
    on([&] {
        const int designText = platform::twips(2700);
        // The wider caption sets both widths, so both rows shift by the same amount and stay
        // aligned.
        const int widthValue = std::max({designText, Label8->sizeHint().width(), Label9->sizeHint().width()});
        Label8->resize(widthValue, Label8->height());
        Label9->resize(widthValue, Label9->height());
        const struct {
            QWidget *w;
            int left;
        } rowCount[] = {{Text3, 3000}, {Text4, 3000}, {UpDown1Up, 3915}, {UpDown1Down, 3915}, {Label10, 4260}};
        // If Label9 needs 300 twips more than the design width, Text3 moves from 3000 to 3300
        // twips. A caption that fits leaves everything where the constructor put it.
        for (const auto &r : rowCount) r.w->move(platform::twips(r.left) + widthValue - designText, r.w->y());
    });
    on([&] { Form_Opcii_Citaj_Vrednosti(); });
    // page_ is set before the tab index, so a currentChanged emitted here finds page 1 already
    // current and changes no frame; the frames are then set directly.
    page_ = 1;
    TabStrip1->setCurrentIndex(0);
    Frame1[1]->show();
    Frame1[2]->hide();
    // Cleared last, so from here on only the user's changes run the selection rules.
    rules_ = false;
}

void Form_Opcii::Form_Opcii_Citaj_Vrednosti() {
    const QString ini = kvshared::state().Pateka_INI;
    const QString pcl = kvshared::Citaj_INI(QStringLiteral("PrintCallsList"), ini);
    // A missing key counts as on. Any value other than "1", for example "0", counts as off.
    Check2->setChecked(pcl.isEmpty() || pcl == QLatin1String("1"));

    // Whether a valid start-up row is there.
    bool clean = true;
    // A database error is reported, and clean keeps the value it had reached.
    platform::ReportAndReturn(
        [&] {
            dao::Database db = kvshared::OpenCallDatabaseOrRaise();
            dao::Recordset users = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
            dao::Recordset startup =
                db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici_bez_Lozinka"), dao::dbOpenDynaset);
            if (!startup.Eof()) {
                startup.MoveFirst();
                users.FindFirst("Login = " + Quotes(startup.Value(QStringLiteral("Login")).toString()));
                if (!users.NoMatch()) {
                    QString tag;
                    // If the tag cannot be derived it stays empty, which counts as no valid row.
                    try {
                        tag = kvshared::UserAuthorization(users.Value(QStringLiteral("Login")).toString(),
                                                          users.Value(QStringLiteral("Password")).toString());
                    } catch (const platform::RuntimeError &) {
                    }
                    if (!tag.isEmpty() && tag == startup.Value(QStringLiteral("Avtorizacija")).toString()) clean = false;
                }
            }
            users.Close();
            startup.Close();
            db.Close();
        },
        [](const platform::RuntimeError &e) {
            platform::ReportError(QStringLiteral("Form_Opcii_Citaj_Vrednosti"), e);
        });
    Check1->setChecked(clean);
    // Kept so that saving touches the start-up row only when the box was changed.
    loadedCheck1_ = clean;

    List1->clear();
    // Item i of List1 is column i of Koloni_Pregled and bit i of the View mask.
    Definiraj_Koloni(state().Koloni, false);
    for (const ViewColumn &k : state().Koloni.Koloni_Pregled) List1->addItem(k.Title);
    const long long V = MaskFromText(kvshared::Citaj_INI(QStringLiteral("View"), ini));
    // The stored mask is used only when it exceeds the last item's bit alone, that is, when the
    // last item and at least one other are set. Otherwise every item is selected. With 5 items, 17
    // selects items 0 and 4, while 16 or less selects all five.
    if (V > (1LL << (List1->count() - 1))) SetMask(List1, V);
    else mark(List1, true);
    // Moves the current item to the top without changing the selection.
    List1->setCurrentRow(0, QItemSelectionModel::NoUpdate);

    List2->clear();
    Definiraj_Koloni_za_Pecatenje(state().Koloni);
    for (const PrintColumn &k : state().Koloni.Koloni_Pecatenje) List2->addItem(k.Title);
    const long long P = MaskFromText(kvshared::Citaj_INI(QStringLiteral("Print"), ini));
    // Any non-zero print mask is taken as stored; 0 selects every printed column.
    if (P != 0) SetMask(List2, P);
    else mark(List2, true);
    List2->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

// Item i adds 2^i, so items 0 and 2 selected give 1 + 4 = 5.
long long Form_Opcii::Mask(const QListWidget *list) {
    long long s = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) s += 1LL << i;
    return s;
}

void Form_Opcii::SetMask(QListWidget *list, long long mask) {
    // Works greedily from the top: item i is selected when its weight fits in what remains, and
    // the remainder is then reduced. With 3 items, 5 selects items 2 and 0. A mask of 12 selects
    // all three, since bits above the list are spent on the items below.
    for (int i = list->count() - 1; i >= 0; --i) {
        const long long w = 1LL << i;
        const bool on = w <= mask;
        if (on) mask -= w;
        list->item(i)->setSelected(on);
    }
}

void Form_Opcii::mark(QListWidget *list, bool on) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(on);
    if (list->count()) list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void Form_Opcii::List1_Click() {
    // Returns while the load or another rule is changing selections, so the setSelected calls
    // below do not recurse.
    if (rules_) return;
    rules_ = true;
    const QString rowIndex = kvshared::Citaj_Poraka(84);
    // Items are paired by row, so a column no longer displayed is also taken off the print list.
    for (int i = 0; i < List1->count() && i < List2->count(); ++i)
        if (!List1->item(i)->isSelected() && List2->item(i)->isSelected()) List2->item(i)->setSelected(false);
    // The item whose text is message 84 cannot stay deselected; it is reselected at once.
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->text() == rowIndex) List1->item(i)->setSelected(true);
    rules_ = false;
}

void Form_Opcii::List2_Click() {
    if (rules_) return;
    rules_ = true;
    // Undoes any print selection whose row is not displayed, so List2's selection stays within
    // List1's.
    for (int i = 0; i < List1->count() && i < List2->count(); ++i)
        if (List2->item(i)->isSelected() && !List1->item(i)->isSelected()) List2->item(i)->setSelected(false);
    rules_ = false;
}

void Form_Opcii::TabStrip1_Click() {
    // Tab index 0 or 1 is page 1 or 2; the same page or any other index changes nothing.
    const int chosenEntry = TabStrip1->currentIndex() + 1;
    if (chosenEntry == page_ || chosenEntry < 1 || chosenEntry > 2) return;
    Frame1[chosenEntry]->show();
    Frame1[page_]->hide();
    page_ = chosenEntry;
}

double Form_Opcii::SizeFromText(const QString &text) { return BodySizeFromText(text); }

void Form_Opcii::Text4_Change() {
    // Setting the text emits textChanged again, which re-enters with an in-range value. "3"
    // becomes "4.0" and "12.5" becomes "12.0".
    if (SizeFromText(Text4->text()) < 4) Text4->setText(formatSize(4));
    if (SizeFromText(Text4->text()) > 12) Text4->setText(formatSize(12));
}

void Form_Opcii::step(double d) {
    // Rounding to one decimal removes binary drift: 4.0 + 0.1 gives 4.1, not 4.1000000000000005.
    // The setText runs the clamp, so 12.0 + 0.1 falls back to 12.0.
    const double v = std::round((SizeFromText(Text4->text()) + d) * 10) / 10;
    Text4->setText(formatSize(v));
}

void Form_Opcii::cmdOK_Click() {
    // The dialog closes as accepted even when a value was refused; the refusals have already been
    // shown.
    Snimi_Vrednosti();
    done(Accepted);
}

void Form_Opcii::Snimi_Vrednosti() {
    using kvshared::Citaj_Poraka;
    const QString ini = kvshared::state().Pateka_INI;
    // Each block is wrapped on its own and reports its error under Form_Opcii_Snimi_Vrednosti.
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Form_Opcii_Snimi_Vrednosti"), e);
    });
    // Turns false when any INI write reports failure; one message afterwards covers all of them.
    bool written = true;
    on([&] {
        if (!kvshared::Snimi(QStringLiteral("PrintCallsList"), Check2->isChecked() ? "1" : "0", ini)) written = false;
    });
    on([&] {
        const long long S = Mask(List1);
        // Same rule as the load: a mask not above the last item's bit alone is refused with
        // message 291, and View keeps its old value.
        if (S <= (1LL << (List1->count() - 1))) {
            platform::MsgBox(Citaj_Poraka(291), platform::vbOKOnly, Citaj_Poraka(293));
        } else if (!kvshared::Snimi(QStringLiteral("View"), QString::number(S), ini)) {
            written = false;
        }
    });
    on([&] {
        const long long P = Mask(List2);
        // An empty print selection is refused with message 292, and Print keeps its old value.
        if (P == 0) {
            platform::MsgBox(Citaj_Poraka(292), platform::vbOKOnly, Citaj_Poraka(293));
        } else if (!kvshared::Snimi(QStringLiteral("Print"), QString::number(P), ini)) {
            written = false;
        }
    });
    if (!written) platform::MsgBox(QStringLiteral("Error writing Kolvex.INI"));
    // The start-up row is touched only when the box differs from what the load found.
    if (Check1->isChecked() != loadedCheck1_) {
        on([&] {
            if (Check1->isChecked()) {
                dao::Database db = kvshared::OpenCallDatabaseOrRaise();
                db.Execute(QStringLiteral("DELETE FROM Programski_Korisnici_bez_Lozinka"));
                db.Close();
                return;
            }
            // Asked in every case; no database is held open while it is asked.
            const bool confirmed = Proveri_Lozinka();
            dao::Database db = kvshared::OpenCallDatabaseOrRaise();
            dao::Recordset users = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
            users.FindFirst("Login = " + Quotes(kvshared::encode(state().Tekoven_Korisnik)));
            // Reaching this branch means the load found no valid start-up row, so the delete
            // clears only a row that did not verify.
            db.Execute(QStringLiteral("DELETE FROM Programski_Korisnici_bez_Lozinka"));
            if (users.NoMatch() || !confirmed) {
                // A refusal or an unknown current user puts the box back to checked, which matches
                // the emptied table.
                Check1->setChecked(true);
            } else {
                const QString tag = kvshared::UserAuthorization(users.Value(QStringLiteral("Login")).toString(),
                                                                users.Value(QStringLiteral("Password")).toString());
                db.Execute("INSERT INTO Programski_Korisnici_bez_Lozinka (Login, Avtorizacija) VALUES (" +
                           Quotes(kvshared::encode(state().Tekoven_Korisnik)) + ", " + Quotes(tag) + ")");
            }
            users.Close();
            db.Close();
        });
    }
    // Messages 410 to 412 are the ones Form_Load showed, so the texts go back where they came
    // from.
    on([&] { kvshared::Snimi_Poraka(410, Text1->toPlainText()); });
    on([&] { kvshared::Snimi_Poraka(411, Text2->toPlainText()); });
    on([&] { kvshared::Snimi_Poraka(412, Text3->text()); });
    // Written with a point whatever the locale; read with a point or a comma.
    on([&] { kvshared::Snimi_Poraka(533, formatSize(SizeFromText(Text4->text()))); });
}

} // namespace kolvex
