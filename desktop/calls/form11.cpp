#include "desktop/calls/form11.h"

#include "desktop/calls/callview.h"
#include "platform/boundgrid.h"
#include "desktop/common/form14.h"
#include "desktop/shell/mainwindow.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/viewwidths.h"
#include "shared/catalogue.h"
#include "shared/databases.h"
#include "shared/tariffs.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMdiSubWindow>

namespace kolvex {

namespace {

const QString kStandard = QStringLiteral("Standard");

QString standard(double v) { return platform::Format(v, kStandard); }
QString standard(platform::Currency v) { return platform::Format(v, kStandard); }

// A cost or a sum of costs beyond the range of money.
bool outOfRange(const platform::RuntimeError &e) {
    return e.Number == platform::errOverflow || e.Number == dao::errTypeConversion;
}

// The call view in this sub-window when it takes meter pulses.
CallView *MeterView(QMdiSubWindow *pane) {
    auto *view = pane ? qobject_cast<CallView *>(pane->widget()) : nullptr;
    return view && view->MeterQuery() ? view : nullptr;
}

// The main window's active child when it is a call list (its caption
// begins with message 60): the one child whose calls are counted.
CallView *CountedList(MainWindow *mainWindow) {
    CallView *list = MeterView(mainWindow ? mainWindow->ActiveChild() : nullptr);
    return list && list->windowTitle().startsWith(kvshared::Citaj_Poraka(60)) ? list : nullptr;
}

} // namespace

const QString Form11::Start = QStringLiteral("&Presmetaj 0");

Form11::Form11(MainWindow *mainWindow, QWidget *parent) : QDialog(parent), main_(mainWindow) {
    setObjectName(QStringLiteral("Form11"));
    setFixedSize(platform::twips(6300), platform::twips(4800));
    Label1 = new QLabel(this);
    platform::Place(Label1, 120, 120, 1350, 285);
    Label2 = new QLabel(this);
    platform::Place(Label2, 1470, 120, 2100, 285);
    Label3 = new QLabel(this);
    platform::Place(Label3, 3570, 120, 2100, 285);
    Grid1 = platform::FlexGrid(1, 3, this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    platform::Place(Grid1, 120, 480, 6060, 3120);
    Grid1->horizontalHeader()->hide();
    Grid1->verticalHeader()->hide();
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setColumnWidth(0, platform::twips(1350));
    Grid1->setColumnWidth(1, platform::twips(2100));
    Grid1->setColumnWidth(2, platform::twips(2100));
    Label4 = new QLabel(this);
    platform::Place(Label4, 120, 3780, 2200, 315);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAlignment(Qt::AlignRight);
    platform::Place(Text1, 2400, 3750, 1500, 345);
    Command2 = new QPushButton(Start, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    platform::Place(Command2, 4080, 3720, 2100, 420);
    Command2->setAutoDefault(false);
    // The design's height counts the frame and the caption: the window's
    // own area ends a margin below its lowest control.
    setFixedSize(width(), Command2->geometry().bottom() + 1 + platform::twips(120));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form11_Command2_Click", this, &Form11::Command2_Click));
    connect(Text1, &QLineEdit::textChanged, this,
            platform::EventProcedure("Form11_Text1_Change", this, &Form11::Text1_Change));
    Text1->installEventFilter(this);
}

void Form11::ShowWindow(MainWindow *mainWindow) {
    // Another child in front (the interactive view): the window would count
    // nothing; the user is told what it counts instead.
    if (!CountedList(mainWindow)) {
        platform::MsgBox(kvshared::Citaj_Poraka(139), platform::vbInformation, kvshared::Citaj_Poraka(130));
        return;
    }
    Form11 f(mainWindow, mainWindow);
    f.Form_Load();
    if (f.Zatvori()) return; // stopped while it opened: closes as it would appear
    f.exec();
}

void Form11::applyLanguageFont() {
    const QList<QWidget *> controlList{Label1, Label2, Label3, Label4, Command2};
    kvshared::SetLanguageFont(controlList);
    kvshared::SetLanguageBold(controlList);
}

void Form11::Form_Load() {
    using kvshared::Citaj_Poraka;
    closeWhenDone_ = false;
    platform::CentreOnScreen(this);
    setWindowTitle(Citaj_Poraka(130));
    Label1->setText(Citaj_Poraka(131));
    Label2->setText(Citaj_Poraka(132));
    Label3->setText(Citaj_Poraka(133));
    Label4->setText(Citaj_Poraka(134));
    message135_ = Citaj_Poraka(135);
    message136_ = Citaj_Poraka(136);
    applyLanguageFont();
    // The grid's (hidden) headings carry the captions in their font, so
    // that each column is as wide as its caption too.
    Grid1->setHorizontalHeaderLabels({Label1->text(), Label2->text(), Label3->text()});
    Grid1->horizontalHeader()->setFont(Label2->font());
    // The price of one pulse, from the tariff row "-" of the list's call
    // database; without one (no row, no tariffs, no number) the box reads 0
    // and the count waits for a price.
    double cena = 0;
    platform::ReportAndReturn(
        [&] {
            QMdiSubWindow *pane = main_ ? main_->ActiveChild() : nullptr;
            auto *list = MeterView(pane);
            dao::Database db = list && list->Data2->Database.isValid() ? list->Data2->Database
                                                                         : kvshared::Otvori_Baza_na_Razgovori();
            if (!db.isValid()) return;
            kvshared::Napolni_Tarifi(db);
            cena = kvshared::PricePerPulse();
        },
        [](const platform::RuntimeError &) {});
    // Shown with two decimals, and used as shown.
    Text1->setText(standard(cena));
    Command2->setText(Start);
    Command2_Click();
}

double Form11::Cena() const {
    // The number the box shows is the price; one too large for a double
    // counts as none.
    double cena = 0;
    platform::ReportAndReturn(
        [&] {
            if (platform::IsNumeric(Text1->text())) cena = platform::CDbl(Text1->text());
        },
        [](const platform::RuntimeError &) {});
    return cena;
}

bool Form11::rowPrice(double cena) {
    if (cena > 0 && platform::Currency::FromDouble(cena)) return true;
    messageForPrice();
    return false;
}

void Form11::messageForPrice() {
    message_ = true;
    platform::MsgBox(kvshared::Citaj_Poraka(137), platform::vbExclamation, kvshared::Citaj_Poraka(130));
    message_ = false;
    Text1->setFocus();
}

void Form11::Command2_Click() {
    if (Command2->text() == message135_) {
        accept();
        return;
    }
    const double cena = Cena();
    if (!rowPrice(cena)) return;
    if (!computed_) {
        countCalls();
        return;
    }
    // Another price: the costs again from the pulses, all or none (a cost
    // beyond the range of money refuses the price).
    std::vector<platform::Currency> trosoci;
    trosoci.reserve(linii_.size());
    if (!platform::ReportAndReturn(
            [&] {
                for (const LinePulses &l : linii_) trosoci.push_back(PulsesCost(l.pulseCount, cena));
            },
            [&](const platform::RuntimeError &e) {
                if (!outOfRange(e)) throw e;
                messageForPrice();
            }))
        return;
    for (size_t i = 0; i < linii_.size(); ++i) {
        linii_[i].costValue = trosoci[i];
        Grid1->item(int(i), 2)->setText(standard(linii_[i].costValue));
    }
    Command2->setText(message135_);
}

void Form11::countCalls() {
    QPointer<CallView> list = CountedList(main_);
    // Only a call list is counted.
    if (!list || !list->Data2->Database.isValid()) {
        computed_ = true;
        Command2->setText(message135_);
        return;
    }
    // The list shows what is counted, and the count reads that state of
    // the file whatever is written meanwhile; refused while the list has a
    // job or this program writes calls.
    const std::shared_ptr<void> job = list->StartReadingJob(Job::MeterCount, QStringLiteral("Form11_Command2_Click"));
    if (!job || !list || list->IsClosed()) {
        computed_ = true;
        Command2->setText(message135_);
        return;
    }
    QPointer<Form14> progress(new Form14);
    progress->Form_Load();
    progress->SetMaximum(1);
    progress->SetStep(0);
    progress->show();
    list->DBGrid1->setVisible(false);
    auto finish = [&] {
        if (progress) progress->Zatvori();
        if (list) list->DBGrid1->setVisible(true);
    };
    dao::Database db = list->Data2->Database;
    const CallQuery query = *list->MeterQuery();
    const double cena = Cena();
    PulsesResult r;
    bool success = false, refused = false;
    platform::ReportAndReturn(
        [&] {
            r = PulsesPerLine(db, query, cena, [&](long doneCount, long vkupno) {
                if (progress) {
                    if (doneCount == 0) progress->SetMaximum(std::max(1L, vkupno));
                    progress->SetStep(doneCount);
                }
                platform::DoEvents();
                // The count stops at the button, and when the list is closed.
                return progress && !progress->Cancelled() && list && !list->IsClosed();
            });
            success = true;
        },
        [&](const platform::RuntimeError &e) {
            refused = outOfRange(e);
            if (!refused) platform::ReportError(QStringLiteral("Form11_Command2_Click"), e);
        });
    finish();
    // Costs beyond the range of money: the price is refused, nothing counted.
    if (refused) {
        messageForPrice();
        return;
    }
    if (success && r.cancelled) {
        closeWhenDone_ = true;
        return;
    }
    linii_ = std::move(r.linii);
    computed_ = true;
    fillGrid();
    Command2->setText(message135_);
}

void Form11::fillGrid() {
    // One empty row when no line was counted.
    Grid1->setRowCount(std::max<int>(1, int(linii_.size())));
    const QString withoutLine = linii_.empty() ? QString() : kvshared::Citaj_Poraka(459);
    for (int i = 0; i < int(linii_.size()); ++i) {
        const LinePulses &l = linii_[size_t(i)];
        const QString cells[3] = {l.lineText.isEmpty() ? withoutLine : l.lineText, standard(l.pulseCount), standard(l.costValue)};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Grid1->setItem(i, c, item);
        }
    }
    // The pulses and costs whole in the grid's room (the line gives way);
    // the captions above stay over their columns.
    using platform::Figure;
    const Figure figures[3] = {Figure::Text(), Figure::Whole(Figure::Long, kStandard), Figure::Amount(kStandard)};
    platform::FitColumns(Grid1, [&](int c) { return figures[c]; }, platform::ColumnsRoom(Grid1));
    const int left = Grid1->x() + Grid1->frameWidth();
    Label2->move(left + Grid1->columnViewportPosition(1), Label2->y());
    Label3->move(left + Grid1->columnViewportPosition(2), Label3->y());
    // Each caption ends where the next begins.
    Label1->resize(Label2->x() - Label1->x(), Label1->height());
    Label2->resize(Label3->x() - Label2->x(), Label2->height());
    // The last ends with the grid.
    Label3->resize(std::max(0, Grid1->x() + Grid1->width() - Label3->x()), Label3->height());
}

void Form11::Text1_Change() { Command2->setText(message136_); }

void Form11::Text1_LostFocus() {
    // Rewritten with two decimals (a number too large keeps its text), and
    // the number then shown is the price.
    const double cena = Cena();
    if (cena <= 0 || platform::Currency::FromDouble(cena)) {
        const QString textValue = standard(cena);
        if (Text1->text() != textValue) Text1->setText(textValue);
    }
    rowPrice(Cena());
}

void Form11::Form_Activate() {
    if (closeWhenDone_) reject();
}

bool Form11::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate) {
        platform::RunEventProcedure(QStringLiteral("Form11_Form_Activate"), [this] { Form_Activate(); });
    } else if (e->type() == QEvent::WindowDeactivate && !message_) {
        // Another window of the program taking the activation closes it
        // (not its own message, nor another program).
        QWidget *active = QApplication::activeWindow();
        if (active && active != this && !isAncestorOf(active))
            platform::RunEventProcedure(QStringLiteral("Form11_Form_Deactivate"), [this] { reject(); });
    }
    return QDialog::event(e);
}

bool Form11::eventFilter(QObject *watched, QEvent *e) {
    // Leaving the box, not the window losing the activation or a popup.
    if (watched == Text1 && e->type() == QEvent::FocusOut && !message_ && isVisible() &&
        static_cast<QFocusEvent *>(e)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason)
        platform::RunEventProcedure(QStringLiteral("Form11_Text1_LostFocus"), [this] { Text1_LostFocus(); });
    return QDialog::eventFilter(watched, e);
}

} // namespace kolvex
