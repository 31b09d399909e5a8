// The terminal window (frmTerminal): the characters the exchange sends, live,
// and characters typed to the exchange, while the service goes on capturing.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace sentrel {

// Adds Data to the text of a terminal box (Term), turning its control
// characters into edits:
// - a box longer than TerminalBoundary characters keeps its last ones, and so
//   does a longer Data;
// - a backspace removes the character before it in Data; backspaces at the
//   front of Data erase the last character of the box, one at most;
// - line feeds are dropped and one is put after every carriage return.
void ShowData(QString &Term, QString Data);

// Not modal and sizeable; its timer shows the received text every 150 ms.
// Every key pressed while it is active reaches the window before its
// controls. Deleted when it closes.
class frmTerminal : public QWidget {
    Q_OBJECT
public:
    explicit frmTerminal(QWidget *parent = nullptr);

    QPlainTextEdit *txtTerminal;
    QCheckBox *chkReceive; // show the received characters
    QLabel *lblReceive;
    QCheckBox *chkSend;    // show the typed characters too
    QLabel *lblSend;
    QGroupBox *Frame1;     // the port information
    QLabel *Label33;
    QLabel *Label23, *Label22;
    QLabel *Label25, *Label24, *Label30;
    QLabel *Label27, *Label26;
    QLabel *Label29, *Label28;
    QTimer *Timer1;

    // The text of txtTerminal as the box holds it (CR LF line ends); the box
    // shows it with the carriage returns left out.
    QString Text() const { return text_; }
    // ShowData on txtTerminal.
    void ShowData(const QString &Data);

    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    // A character typed (its code): sent to the exchange; 0 afterwards.
    void Form_KeyPress(int &KeyAscii);
    void lblReceive_Click();
    void lblSend_Click();
    void Timer1_Timer();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QString text_;
};

// Shows the terminal window, loading it when it is not loaded.
frmTerminal *ShowFrmTerminal();

} // namespace sentrel
