// The stop authorisation of the capture service (window Izlez).
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace sentrel {

// The window that asks for a level-5 user (or the master login) before the
// service stops. Not modal; it closes itself 30 seconds after it was loaded
// unless an attempt was made. Enter presses OK. It is deleted when it
// closes.
class Izlez : public QWidget {
    Q_OBJECT
public:
    explicit Izlez(QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label10, *Label11;
    QLineEdit *Text16; // user name
    QLineEdit *Text1;  // password, shown as '*'
    QPushButton *OKButton, *CancelButton; // OK is the default button
    QLabel *Image1;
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
