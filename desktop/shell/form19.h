// The program users: the list Form19 (add, change, delete) and the editor
// Program_User_Edit. Passwords are stored as salted hashes and never shown:
// the editor starts with both password boxes empty.
#pragma once

#include "platform/boundgrid.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolvex {

class Form19 : public QDialog {
    Q_OBJECT
public:
    explicit Form19(QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Image1;
    platform::DataControl *Data1;
    platform::DBGrid *DBGrid1;
    QPushButton *Command1, *Command2, *Command3, *Command5;

    void Form_Load();
    void Form_Activate() { Prikazi_Podatoci(); }
    void Prikazi_Podatoci();
    void Command1_Click() { openEditor(QStringLiteral("Add")); }
    void Command3_Click() { openEditor(QStringLiteral("Edit")); }
    void Command2_Click();
    void Command5_Click() { done(Rejected); }
    void reject() override { Command5_Click(); }

    // The current row's Kod (0 when there is none).
    int CurrentCode() const;

private:
    void openEditor(const QString &mode);
};

class Program_User_Edit : public QDialog {
    Q_OBJECT
public:
    explicit Program_User_Edit(Form19 *list, const QString &tag);

    QLabel *Label1;
    QLabel *lblLabels[5];
    QLineEdit *txtUserName, *Text1, *txtPassword, *txtPassword1;
    QComboBox *Combo1;
    QPushButton *cmdOK, *cmdCancel;
    QString Tag; // "Add" or "Edit"

    void Form_Load();
    void Form_Activate();
    void cmdOK_Click();
    void cmdCancel_Click() { done(Rejected); }
    void reject() override { cmdCancel_Click(); }

private:
    void showRead();
    Form19 *list_;
    int code_ = 0;
    // "Edit": the row as the editor read it; its save is refused when
    // another user changed or deleted the row since.
    dao::Database baza_;
    dao::Recordset read_;
};

} // namespace kolvex
