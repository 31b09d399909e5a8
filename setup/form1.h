// The setup tool's settings window: the exchange type, language and font,
// the capture service's filters and serial parameters, the save into KVL.INI
// and KVX.INI, the logging switch of each call type (written into the call
// database at once) and a receive-only serial test terminal.
#pragma once

#include "platform/comm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

namespace prelin {

// Adds Data to a terminal box's text (Term), turning its control characters
// into edits:
// - a text longer than 16000 characters first loses its first 4096;
// - a backspace removes the character before it in Data; backspaces at the
//   front of Data replace the box's last character, one at most (an empty
//   box loses nothing);
// - line feeds are dropped and one is put after every carriage return.
void ShowData(QString &Term, QString Data);

class Form1 : public QWidget {
    Q_OBJECT
public:
    // Builds the controls; Form_Load fills them.
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Tabs "General", "Program", "Connection" over the pages frmOptions[1..3];
    // frmOptions[4] (the database passwords) is never shown. [0] is unused.
    QTabBar *TabStrip1;
    QFrame *frmOptions[5] = {};

    // Page 1.
    QLabel *Label1, *Label2, *Label3;
    QComboBox *Combo1; // exchange type (Tip of Telefonski_centrali)
    QComboBox *Combo2; // language (a column of Poraki)
    QComboBox *Combo3; // font: "Kirilica", "Latin letters"

    // Page 2.
    QGroupBox *Frame1, *Frame2;
    QCheckBox *Check1; // system generated time
    QCheckBox *Check2; // debug mode
    QListWidget *TypeOfCallList;
    QCheckBox *Check4; // ignore not charged calls
    QCheckBox *Check5; // ignore charged calls with a short dialled number ...
    QLineEdit *Text2;  // ... shorter than this
    QCheckBox *Check6; // ignore charged calls

    // Page 3.
    QGroupBox *Frame3;
    QLabel *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    QLineEdit *Text3, *Text4, *Text5, *Text6, *Text7; // port, rate, parity, data bits, stop bits
    QComboBox *Combo4; // handshake
    QPlainTextEdit *txtTerminal;
    QPushButton *cmdOpenComm;

    // Page 4.
    QGroupBox *Frame4;
    QLabel *Label10, *Label11;
    QLineEdit *Text10; // call-database password
    QLineEdit *Text11; // main-database password

    QPushButton *Command2; // the save
    QPushButton *Command3; // end without saving
    platform::Comm *Comm1;
    QTimer *Timer1;

    // The page shown (1 to 4) and the flag set while the call-type list is
    // being filled.
    short ShownPage = 1;
    bool FillingList = false;
    // Received characters not yet shown in the terminal.
    QString ApplyCharacters;

    // Loading: the lists from the call database, then the settings from the
    // two files. A database failure is reported and ends the tool.
    void Form_Load();
    void Citaj_Konfiguracija();
    // The index of the first item whose text equals textValue exactly, or -1.
    static short Najdi_Pozicija_vo_Lista(const QComboBox *list, const QString &textValue);

    void TabStrip1_Click();
    void Check5_Click();
    void Text2_GotFocus();
    void Combo1_Click();
    void Combo1_DblClick();
    void Combo1_KeyUp();
    void Command3_Click();
    // The save: both files, then the end of the tool.
    void Command2_Click();

    // The call types of the chosen exchange, ticked when they are logged.
    void Prikazi_Tipovi_na_Razgovor();
    // After the tick of item Item changed: confirm and store it in Log; a
    // change that is refused or cannot be stored gets its former tick back.
    void TypeOfCallList_ItemCheck(int Item);

    // The test terminal.
    void cmdOpenComm_Click();
    void Aktiviraj_COMM();
    void Deaktiviraj_COMM();
    void Comm1_OnComm();
    void Timer1_Timer();
    // ShowData on txtTerminal.
    void ShowData(const QString &Data);
    // The terminal's text as the box holds it (CR LF line ends); the box
    // shows it with the carriage returns left out.
    QString TerminalText() const { return terminal_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool WriteLog(const QString &nameText, bool log);
    void ClosePort();

    QString terminal_;
};

} // namespace prelin
