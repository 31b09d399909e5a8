/*
 * Draws a job's progress from two hidden labels: the job sets the maximum and the current step as
 * text, each step change recomputes the bar as a percentage, and the button or the window frame's
 * close sets the cancel mark that the job reads. Progress holds one such window through a QPointer
 * for the life of a job, so a window deleted meanwhile is skipped rather than touched.
 */
#include "desktop/common/form14.h"

#include "platform/forms.h"
#include "platform/format.h"
#include "shared/catalogue.h"

#include <QCloseEvent>

namespace kolvex {

Form14::Form14(QWidget *parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Presmetuvanjeto e vo tek..."));
    setFixedSize(platform::twips(4800), platform::twips(1500));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    platform::Place(ProgressBar, 240, 240, 4320, 375);
    Command = new QPushButton(QStringLiteral("&Prekini"), this);
    Command->setObjectName(QStringLiteral("Command"));
    platform::Place(Command, 1680, 840, 1440, 420);
    lblMax = new QLabel(QStringLiteral("1"), this);
    lblCur = new QLabel(QStringLiteral("0"), this);
    lblPrekini = new QLabel(QStringLiteral("0"), this);
    // Kept hidden; lblPrekini starts at "0", so Cancelled() stays false until the button is
    // pressed.
    for (QLabel *l : {lblMax, lblCur, lblPrekini}) l->hide();
    connect(Command, &QPushButton::clicked, this,
            platform::EventProcedure("Form14_Command_Click", this, &Form14::Command_Click));
}

void Form14::Form_Load() {
    platform::CentreOnScreen(this);
    setWindowTitle(kvshared::Citaj_Poraka(190));
    Command->setText(kvshared::Citaj_Poraka(191));
    kvshared::SetLanguageFont({Command});
    kvshared::SetLanguageBold({Command});
}

// Only marks the cancel; the job stops when it next reads Cancelled().
void Form14::Command_Click() { lblPrekini->setText(QStringLiteral("1")); }

void Form14::SetStep(long n) {
    lblCur->setText(QString::number(n));
    lblCur_Change();
}

void Form14::lblCur_Change() { Form14_Osvezi(); }

void Form14::Form14_Osvezi() {
    const double max = platform::Val(lblMax->text());
    const double cur = platform::Val(lblCur->text());
    // A step past the maximum is clamped: with max 10 and cur 12, lblCur becomes "10" and the bar
    // shows 100.
    if (max < cur) {
        // Written back; the change refreshes the bar once more.
        lblCur->setText(lblMax->text());
        lblCur_Change();
        return;
    }
    // A maximum of 0 (the job broke the protocol) shows an empty bar.
    const float value = max > 0 ? float(cur / max * 100) : 0.0f;
    ProgressBar->setValue(qBound(0, int(value), 100));
}

void Form14::Zatvori() {
    hide();
    // Hidden at once, deleted only when control is back in the event loop.
    deleteLater();
}

void Form14::closeEvent(QCloseEvent *e) {
    // The window frame's close does not end a job: it is the cancel button.
    platform::RunEventProcedure(QStringLiteral("Form14_Form_QueryUnload"), [this] { Command_Click(); });
    e->ignore();
}

Progress::Progress() : f_(new Form14) {
    f_->Form_Load();
    Maximum(10);
    f_->show();
}

void Progress::Maximum(long n) {
    if (!f_) return;
    f_->SetMaximum(n);
    Step(0);
}

void Progress::Step(long n) {
    current_ = n;
    if (f_) f_->SetStep(n);
}

void Progress::Advance(long n) {
    Step(current_ + n);
    platform::DoEvents();
}

void Progress::Zatvori() {
    if (f_) f_->Zatvori();
    // Cleared so that the destructor's call does nothing.
    f_ = nullptr;
}

} // namespace kolvex
