// The administration gate and the call-row deletion grid. The gate accepts
// a name and a password against the scrambled keys pozicija3/pozicija4 of
// KVX.INI or the master login (the name with a capital first letter, as the
// gate has always asked it); one attempt per opening.
#pragma once

#include "platform/boundgrid.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolvex {

class Form8 : public QDialog {
    Q_OBJECT
public:
    explicit Form8(QWidget *parent = nullptr);

    QLabel *Label16, *Label1, *Image1;
    QLineEdit *Text16, *Text1;
    QPushButton *Command1, *Command2;

    void Form_Load();
    void Command1_Click();
    void Command2_Click() { done(Rejected); }
    void reject() override { Command2_Click(); }

    // Whether a name and a password open the gate.
    static bool Skip(const QString &nameText, const QString &lozinka);
};

class Form9 : public QDialog {
    Q_OBJECT
public:
    explicit Form9(QWidget *parent = nullptr);

    platform::DataControl *Data1;
    platform::DBGrid *DBGrid1;
    QPushButton *Command2;

    void Form_Load();
    void Command2_Click() { done(Rejected); }
    void reject() override { Command2_Click(); }
    // Delete: the selected rows (or the current one) leave Razgovori; a
    // deletion the database refuses is reported and the row stays. Refused
    // with message 190 while a job reads or writes the calls
    // (desktop/common/jobs.h).
    void DeleteRows();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

} // namespace kolvex
