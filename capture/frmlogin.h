// The terminal's authorisation (window frmLogin): a level-5 user or the
// master login opens the terminal window. One attempt per opening.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace sentrel {

// Not modal; closes itself after 30 seconds untouched, after Cancel (or Esc)
// and after any attempt. Enter presses OK. Deleted when it closes.
class frmLogin : public QWidget {
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);

    QLabel *Label10, *Label11;
    QLineEdit *Text16; // user name
    QLineEdit *Text1;  // password, shown as '*'
    QPushButton *OKButton;     // the default button
    QPushButton *CancelButton; // the cancel button
    QLabel *Image2;
    QTimer *Timer1;

    void Form_Load();
    void Form_Activate();
    void OKButton_Click();
    void CancelButton_Click();
    void Timer1_Timer();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

} // namespace sentrel
