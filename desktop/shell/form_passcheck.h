// Re-authentication of the logged-in user: the user types its name and
// password again; Proveri_Lozinka answers True only for the logged-in user's
// own login and password (checked against the salted hash of its row).
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolvex {

class Form_PassCheck : public QDialog {
    Q_OBJECT
public:
    explicit Form_PassCheck(QWidget *parent = nullptr);

    QLabel *lblLabels[2];
    QLineEdit *txtUserName, *txtPassword;
    QPushButton *cmdOK, *cmdCancel;
    QString Tag;

    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void reject() override { cmdCancel_Click(); } // Esc and the frame's close are Cancel
};

// Shows the dialog modally and checks the answer; a refusal shows message 94
// (title 95). Database errors reach the caller.
bool Proveri_Lozinka();

// The check itself, without the dialog: the typed name and password against
// the logged-in user (Tekoven_Korisnik). Database errors reach the caller.
bool CheckCurrentUser(const QString &nameText, const QString &lozinka);

} // namespace kolvex
