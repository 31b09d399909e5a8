// The capture service's main window: counters and status, the recording
// switch, the one-second timer, the serial port and the notification-area
// icon with its menu.
#pragma once

#include "capture/mainwindow.h"
#include "capture/state.h"
#include "platform/comm.h"
#include "platform/tray.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace sentrel {

class Form1 : public QWidget, public MainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Controls, named as the window has always named them.
    QLabel *Label19;
    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4;
    QLabel *Label31, *Label32, *Label44, *Label34;
    QLabel *Label1, *Label9, *Label4, *Label11;
    QLabel *Label2, *Label10, *Label5, *Label12;
    QLabel *Label3, *Label13, *Label6, *Label14;
    QLabel *Label7, *Label15, *Label17;
    QLabel *Label8, *Label16, *Label18;
    QLabel *Label36, *lblPBXStatus;
    QLabel *Label21, *Label20;
    QLabel *Label23, *Label22, *Label25, *Label24, *Label30, *Label27, *Label26, *Label29, *Label28;
    QLabel *Label42, *lblCDStatus, *Label40, *lblCTSStatus, *Label41, *lblDSRStatus;
    QLabel *Picture1, *Picture2;
    // The notice line: the last report of the service (see notice.h).
    QLabel *lblNotice;
    QPushButton *Command1;
    QTimer *Timer1;
    // Stores what a stream left in the queue once the line falls quiet.
    QTimer *StoreTimer;
    platform::Comm *Comm1;
    QMenu *mnuPopUp;
    QAction *mnuShow, *mnuTerminal, *mnuClose, *mnuAbout;
    // Terminal, Exit and About in the window, for a desktop without a
    // notification area.
    QMenuBar *mnuBar;
    platform::TrayIcon *Ikona_Podatoci;

    // Events and procedures.
    void Form_Load();
    void Form_Resize();
    void Command1_Click();
    void Timer1_Timer();
    // True: the window must not close (it was hidden instead).
    bool Zatvori() override;
    // What the small windows ask of it (see MainWindow).
    QStringList PortValues() const override;
    void SendToExchange(const QString &text) override;
    void Picture1_DoubleClick();
    void mnuShow_Click();
    void mnuTerminal_Click();
    void mnuClose_Click();
    void mnuAbout_Click();

    // The serial link.
    void Aktiviraj_COM_Port();
    void Deaktiviraj_COM_Port();
    void Proveri_Komunikacionen_Status();
    void Comm1_OnComm();
    void Primi_Podatoci();
    // The port's receive sink: the bytes waiting on the device read into the
    // queue file, made durable, answered and shown; false holds the port
    // (see Comm).
    bool TakeReceived(qint64 waiting, const platform::Comm::ReadInto &read);
    // Whether the line has no flow control (handshaking 0): the exchange
    // cannot be told to wait, so what the queue file cannot take is read
    // into memory rather than left to overflow the device's buffer.
    bool WithoutFlowControl() const;
    // Marks where the bytes read after an opening of the port begin; the
    // notices of a lost or unopened port give way.
    void PortOpened();
    // Whether the port may be read now: memory has room for what is
    // held (the queue file's refusal, the bytes held off while the start
    // waits for the call database).
    bool MayReadPort() const;
    bool HeldOffFull() const;
    // What the service reads of the call database at its start: the
    // language font, the tariffs, the notice texts, the window's captions
    // and the icon's tip (ReadCallDatabase), then the exchange profile and
    // its call types (ReadProfile). False when the database refused for now
    // (a lock, a full disk, see RefusedForNow): the built-in texts stay, and
    // nothing is cut, answered or stored until a later tick has read it all
    // (ReadCallDatabaseAgain). A profile that is not there ends the service.
    bool ReadCallDatabase();
    bool ReadProfile();
    // A tick's try while the start waits: once the database answers, what
    // the start left is done: the numbering checked, the bytes read
    // meanwhile cut into lines and answered, the profile's first words sent.
    void ReadCallDatabaseAgain();
    // The profile's answers to a received chunk (none without line limits).
    QString AnswersFor(const QString &part);
    // Sends the answers for the chunks received since the last answer, once
    // they are durable.
    void AnswerExchange();
    // The 3343 branch of the load: the database repaired, the service to
    // be started again.
    void RepairAtLoad();
    // Adds this run's recording-period row (at load, and on the ticks after
    // a load that found no room for it).
    void AddPeriodRow();
    // The notice line and the icon's balloon; an empty text empties the
    // line. An alarm shows in dark red.
    void ShowNotice(const QString &text, bool alarm = true);
    // The window ends under its last frame, and under the notice line when
    // one shows.
    void FitHeight();
    // Minimises the window, and hides it where a notification area holds
    // the icon to bring it back.
    void HideToTray();
    // Shows the window's own menu above its frames (the window grows by it).
    void ShowOwnMenu();

    // Whether recording is on (the caption of Command1).
    bool RecordingActive() const;

    // The answers to the exchange for the chunks received since the last
    // answer, sent once those chunks are durable.
    QString Unanswered;

    // The serial line's settings (system to system5 of KVL.INI), read at load.
    struct PortSettings {
        QString port, speed, parity, dataBits, stopBits, handshaking;
    } Port;

    // The window's own values.
    QString Pocetna_Data, Tekovna_Data; // "DD/MM/YYYY"
    QTime Pocetno_Vreme, Tekovno_Vreme;
    bool Tajmer_Slobodno = true;
    short Brojac_Period = 0, Brojac_Skrivanje = 0;
    bool Skrij_po_Start = false;
    bool Status_CD = false, Status_CTS = false, Status_DSR = false;
    long ApplyCharacters = 0;
    // A port that could not be opened, or was lost, is opened again from
    // the timer every so many ticks while recording is on.
    int RetryCounter = 0;
    bool PortLost = false;
    bool PeriodPending = false; // the recording-period row waits for the database
    // When a failed reopening was last written to the debug log.
    QElapsedTimer retryLogged;
    // Switch-offs begun, and whether one is closing the port (its last
    // yield): a switch-off that another overtook while it yielded ends.
    unsigned SwitchOffs = 0;
    bool ClosingPort = false;
    // The windows its menu opens, while they are open.
    QPointer<QWidget> loginWindow, stopWindow, aboutWindow;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// Refreshes the labels of the counters, dates and times.
void Osvezi_Status();

} // namespace sentrel
