// The serial communications control: port number, settings text,
// handshaking, input length, open and close, waiting count, input and
// output, the modem lines and the communications event with its codes.
//
// Port N is the device that the link `COM`N in the program folder points to,
// or /dev/ttyS(N-1) when there is no such link. Received bytes are kept in the
// control until Input() takes them, one byte a character (Latin-1), or go
// straight to a receive sink.
//
// The control reads the device itself (the serial library sets the line and
// writes), so that bytes leave the device only when, and into where, the
// control's user says: see SetReceiveSink.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QSerialPort;
class QSocketNotifier;
class QTimer;

namespace platform {

// Codes of CommEvent(): events and errors.
enum CommEventCode : int {
    comEvSend = 1,
    comEvReceive = 2,
    comEvCTS = 3,
    comEvDSR = 4,
    comEvCD = 5,
    comEvRing = 6,
    comEvEOF = 7,
    comEventBreak = 1001,
    comEventCTSTO = 1002,
    comEventDSRTO = 1003,
    comEventFrame = 1004,
    comEventOverrun = 1006,
    comEventCDTO = 1007,
    comEventRxOver = 1008,
    comEventRxParity = 1009,
    comEventTxFull = 1010,
    comEventDCB = 1011,
};

// Handshaking modes.
enum CommHandshaking : int { comNone = 0, comXOnXoff = 1, comRTS = 2, comRTSXOnXOff = 3 };

// Error numbers the control raises (as platform::RuntimeError).
enum CommErrorNumber : long {
    comInvalidPortNumber = 8002,   // "Invalid port number"
    comPortAlreadyOpen = 8005,     // "Port already open"
    comPortNotAvailable = 8010,    // "The hardware is not available (locked by another device)"
    comDeviceNotOpen = 8012,       // "The device is not open"
    comSetCommStateFailed = 8015,  // "Could not set comm state"
    comPortNotOpen = 8018,         // "Operation valid only when the port is open"
    comReadFailed = 8020,          // "Error reading comm device"
    comInvalidPropertyValue = 380, // "Invalid property value"
};

// A parsed settings text "speed,parity,data bits,stop bits".
struct CommSettings {
    enum StopBits { OneStop, OneAndHalfStop, TwoStop };
    int speed = 9600;
    char parity = 'N';   // N, E, O, M or S
    int dataBits = 8;    // 5 to 8
    StopBits stopBits = OneStop;
};

// Parses "9600,N,8,1"; nothing when the text is not a valid settings text.
// The parity letter may be in either case; blanks around fields are allowed.
std::optional<CommSettings> ParseCommSettings(const QString &text);

// The device path of port N: the target of `COM`N in the program folder when
// that link (or file) exists, else /dev/ttyS(N-1). With keepEntry (the
// entry was there before) a missing entry stays the device: its path.
QString ComDevice(int port, bool keepEntry = false);
// Whether the program folder has an entry `COM`N (a link, also dangling, or
// a file).
bool ComEntryExists(int port);

class Comm : public QObject {
    Q_OBJECT
public:
    explicit Comm(QObject *parent = nullptr);
    ~Comm() override;

    // Port number, 1 and up; raises 8002 for a number below 1 and 8005 while open.
    short CommPort() const { return commPort_; }
    void setCommPort(short port);

    // "speed,parity,data bits,stop bits"; raises 380 for a bad text. While the
    // port is open the new settings apply at once (8015 when the device refuses).
    QString Settings() const { return settings_; }
    void setSettings(const QString &settings);

    // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 RTS/CTS and XON/XOFF; raises 380 outside
    // 0..3. The serial library has no combined mode: 3 runs as RTS/CTS.
    int Handshaking() const { return handshaking_; }
    void setHandshaking(int mode);

    // The most characters one Input() returns; 0 returns all. Raises 380 below 0.
    int InputLen() const { return inputLen_; }
    void setInputLen(int length);

    // A receive event is raised when data arrives and at least this many
    // characters wait; 0 raises none. Defaults to 1.
    int RThreshold() const { return rThreshold_; }
    void setRThreshold(int threshold);

    // Opening: 8005 when already open, 8002 when the device does not exist,
    // 8010 when it is busy or not permitted, 8015 when the settings cannot be
    // applied; the text of a failed open adds the COM link, the device and
    // the reason in parentheses. Closing a closed port raises 8012. Closing discards waiting input.
    bool PortOpen() const;
    void setPortOpen(bool open);

    // Characters waiting, and taking them (at most InputLen when it is above 0).
    // Both also work after the device was lost, for what arrived before.
    int InBufferCount();
    QString Input();

    // While input is held, the port is not read: what comes stays with the
    // device and its driver (and, with handshaking, the sender is told to
    // wait). Nothing is dropped.
    void HoldInput(bool hold);
    bool InputHeld() const { return held_; }

    // Received bytes can go to a sink instead of the input buffer: when the
    // device has bytes, the sink is called with how many wait and a read
    // function that takes at most that many off the device into memory the
    // sink chooses (a file's mapped pages, say), returning how many it took
    // (0 when none). The sink calls it at most once, or not at all when it
    // has no room. So a byte leaves the device only into the sink's memory,
    // with nothing in between. The sink runs in the notification of the
    // device, before any event is raised; it must not yield. It returns
    // whether the port may be read further: false holds the input
    // (HoldInput(true)) until HoldInput(false). A receive event still
    // follows from the event loop for bytes a sink took.
    using ReadInto = std::function<qint64(char *into, qint64 most)>;
    using ReceiveSink = std::function<bool(qint64 waiting, const ReadInto &read)>;
    void SetReceiveSink(ReceiveSink sink) { sink_ = std::move(sink); }
    // Bytes taken off the device since the control was made.
    qint64 Received() const { return received_; }

    // Writes the text as one byte a character; raises 8018 when the port is
    // closed and 57 when the device refuses the bytes.
    void Output(const QString &text);

    // Modem lines; false when the port is closed or the device cannot report them.
    bool CDHolding() const;
    bool CTSHolding() const;
    bool DSRHolding() const;

    // Whether the open device reports its modem lines (a pseudo-terminal or
    // an adapter without them does not).
    bool ModemLinesKnown() const;

    // The code of the last event (see CommEventCode).
    int CommEvent() const { return commEvent_; }

    // The device path the port opened, or would open.
    QString Device() const;

signals:
    // A communications event; CommEvent() tells which. Receive events come as
    // data arrives; CTS, DSR and CD changes are found by polling the lines
    // about four times a second while open, on devices that report them.
    // Events are raised from the event loop, so a handler may yield and then
    // receives the events of data arriving meanwhile.
    void OnComm();
    // The device went away (adapter pulled, far end of a pseudo-terminal
    // closed). The port is already closed; what arrived before is still in
    // Input(). Reopen with setPortOpen(true) once the device is back.
    void DeviceLost();

private:
    enum Line { LineCD = 1, LineCTS = 2, LineDSR = 4 };
    qint64 pull(bool evenHeld = false);
    void takeLibraryBuffer();
    void silenceLibraryReads();
    void onReadable();
    void scheduleReceive();
    void deviceGone();
    void deliverReceive();
    void onError(int error);
    void handleLoss();
    void pollLines();
    int readLines() const;
    void applySettings(const CommSettings &settings);
    void applyHandshaking(int mode);
    void closePort();
    void raiseEvent(int code);

    QSerialPort *port_;
    QSocketNotifier *reader_ = nullptr; // the device's readability, while open
    QTimer *linePoll_;
    QByteArray input_;
    QByteArray libraryBytes_; // read by the serial library, not yet taken
    ReceiveSink sink_;
    bool sunk_ = false; // a sink took bytes since the last receive event
    qint64 received_ = 0;
    QString device_; // the path opened
    QString settings_ = QStringLiteral("9600,N,8,1");
    short commPort_ = 1;
    // The port whose entry of the program folder was seen at an opening
    // (0 none): from then on only that entry is opened.
    short entryPort_ = 0;
    int handshaking_ = comNone;
    int inputLen_ = 0;
    int rThreshold_ = 1;
    int commEvent_ = 0;
    bool linesReported_ = false;
    bool lossPending_ = false;
    bool receivePending_ = false;
    bool held_ = false;
    int lines_ = 0;
};

} // namespace platform
