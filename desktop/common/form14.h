// The progress window of long jobs: the job writes the maximum and the
// current step into two labels, the window draws the bar; its button sets a
// cancel mark that the jobs that can stop read after each step.
//
//     auto *p = new Form14;          // one per job
//     p->Form_Load();
//     p->Postavi_Maksimum(n);  p->Postavi_Cekor(0);  p->show();
//     for (...) { ...; p->Postavi_Cekor(++done); platform::DoEvents(); if (p->Prekinato()) break; }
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
    void Postavi_Maksimum(long n) { lblMax->setText(QString::number(n)); }
    void Postavi_Cekor(long n);
    bool Prekinato() const { return lblPrekini->text() == QLatin1String("1"); }
    // Unloads the window (deleted once the job returns to the loop).
    void Zatvori();

protected:
    void closeEvent(QCloseEvent *e) override;
};

// A job's progress window for the life of the job: a new Form14 loaded and
// shown with a maximum of 10 at the start, unloaded however the job ends.
// A window gone meanwhile is left alone and counts as cancelled.
class Napredok {
public:
    Napredok();
    ~Napredok() { Zatvori(); }
    Napredok(const Napredok &) = delete;
    Napredok &operator=(const Napredok &) = delete;
    // A new maximum, the count back at 0.
    void Maksimum(long n);
    // The count set, or advanced by n and the message loop let run.
    void Cekor(long n);
    void Napredi(long n);
    bool Prekinato() const { return !f_ || f_->Prekinato(); }
    void Zatvori();

private:
    QPointer<Form14> f_;
    long tekoven_ = 0;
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
