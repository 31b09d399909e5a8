// The progress window of long jobs: the job writes the maximum and the
// current step into two labels, the window draws the bar; its button sets a
// cancel mark that the jobs that can stop read after each step.
//
//     auto *p = new Form14;          // one per job
//     p->Form_Load();
//     p->SetMaximum(n);  p->SetStep(0);  p->show();
//     for (...) { ...; p->SetStep(++done); platform::DoEvents(); if (p->Cancelled()) break; }
//     p->Zatvori();
#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace kolvex {

class Form14 : public QWidget {
    Q_OBJECT
public:
    explicit Form14(QWidget *parent = nullptr);

    QProgressBar *ProgressBar;
    QPushButton *Command;
    QLabel *lblMax, *lblCur, *lblPrekini; // hidden: the job's side of the protocol

    void Form_Load();
    void Command_Click();
    void lblCur_Change();
    void lblMax_Click() { Form14_Osvezi(); }
    void Form14_Osvezi();

    // The job's side: the labels as numbers.
    void SetMaximum(long n) { lblMax->setText(QString::number(n)); }
    void SetStep(long n);
    bool Cancelled() const { return lblPrekini->text() == QLatin1String("1"); }
    // Unloads the window (deleted once the job returns to the loop).
    void Zatvori();

protected:
    void closeEvent(QCloseEvent *e) override;
};

// A job's progress window for the life of the job: a new Form14 loaded and
// shown with a maximum of 10 at the start, unloaded however the job ends.
// A window gone meanwhile is left alone and counts as cancelled.
class Progress {
public:
    Progress();
    ~Progress() { Zatvori(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    // A new maximum, the count back at 0.
    void Maximum(long n);
    // The count set, or advanced by n and the message loop let run.
    void Step(long n);
    void Advance(long n);
    bool Cancelled() const { return !f_ || f_->Cancelled(); }
    void Zatvori();

private:
    QPointer<Form14> f_;
    long current_ = 0;
};

// A window's job under way for the life of the job: the window's count of
// jobs is raised and lowered again, also when the window went first.
class BusyMark {
public:
    BusyMark(QObject *owner, int &count) : owner_(owner), count_(&count) { ++count; }
    ~BusyMark() {
        if (owner_) --*count_;
    }
    BusyMark(const BusyMark &) = delete;
    BusyMark &operator=(const BusyMark &) = delete;

private:
    QPointer<QObject> owner_;
    int *count_;
};

} // namespace kolvex
