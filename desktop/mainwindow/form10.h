// The desktop application's first window: its load is the start-up (the
// configuration file, the main database, the language, the phone-book link,
// the start-up user), and it asks for a login when the start-up user is not
// accepted. An accepted user goes on to the splash window and the main
// window (Prikazi_Pocetni_Formi); cancel ends the program.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolvex {

class Form10 : public QDialog {
    Q_OBJECT
public:
    explicit Form10(QWidget *parent = nullptr);

    QLabel *Label16, *Label1, *Image1;
    QLineEdit *Text16; // user name
    QLineEdit *Text1;  // password
    QPushButton *Command1, *Command2;

    // True while the login has to be shown.
    bool Potreben_Login = true;

    void Form_Load();
    void Form_Activate();
    void Proveri_Status_na_Startup_Login();
    void Command1_Click();
    void Command2_Click();

    void reject() override { Command2_Click(); } // Esc is cancel

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool done_ = false; // accepted: the window has gone on to the splash
};

// Resets what a login starts with and shows the splash window.
void Prikazi_Pocetni_Formi();

} // namespace kolvex
