// The logged-in user changes its own login and password. A login that
// another user already has is refused (messages 501/502); after a rename the
// program's current login follows the new one.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolvex {

class Form5 : public QDialog {
    Q_OBJECT
public:
    explicit Form5(QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3;
    QLineEdit *Text16, *Text1, *Text2; // user name, new password, the password again
    QPushButton *Command1, *Command2;

    // False when the load closed the window (no row for the current user).
    bool Form_Load();
    void Form_Activate();
    void Command1_Click();
    void Command2_Click() { done(Rejected); }
    void reject() override { Command2_Click(); }

private:
    int code_ = 0; // Kod of the current user's row
};

} // namespace kolvex
