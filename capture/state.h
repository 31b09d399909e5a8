// The program-wide values of the capture service, in one object: its
// configuration file, the settings, the exchange profile and its call
// types, the counters, the line assembler's buffer, the queue, the storing
// state, the notices and the hooks its main window installs. The interface
// language, its font, the call database's path and the repair counter are
// the shared library's (kvshared::state()); the service uses those. Tests
// reset the object before every case.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace sentrel {

class MainWindow;

// One call type: the cells as the database gave them (text, bool or Null).
struct Tip_na_Razgovor {
    QVariant Kod;     // the code the exchange writes into field H
    QVariant Charge;  // calls of this type are charged
    QVariant Ime;     // its name in the interface language
    QVariant Log;     // calls of this type are stored
};

// From `at` on (a place in the unfinished text), the text was received at
// `time` (see link.h): each line keeps the time its line end came.
struct ReceivedFrom {
    qsizetype at = 0;
    QDateTime time;
};

// A seam in the unfinished text (see seam.h): where the bytes read after a
// start, or after an opening of the port, begin.
struct SeamMark {
    qsizetype at = 0;
    bool start = false;        // a start's, else an opening's of the port
    bool headRejected = false; // the start kept a cut line's head in REJECTED.TXT
    bool operator==(const SeamMark &) const = default;
};

// What the queue file keeps of the unfinished text beside its characters:
// when they were received and where its seams lie (places in the text).
struct TextMarks {
    QList<ReceivedFrom> times;
    QList<SeamMark> seams;
};

// One line of the queue (see queue.h).
struct QueuedRecord {
    qint64 broj = 0;      // sequence number, growing for the life of the service
    QDateTime receivedAt; // when the line was received
    QString lineText;     // the line as it came, line end included
};

// A line the queue file could not take yet, held in memory as the bytes it
// came as (see State::Queue::heldText): a text object a line would weigh
// several times what was received.
struct HeldLine {
    qint64 broj = 0;
    QDateTime receivedAt;
    qsizetype at = 0;   // where its bytes begin in heldText
    qint32 size = 0;    // how many bytes
    bool utf8 = false;  // UTF-8 (a text with characters beyond one byte), else Latin-1
};

// An open file descriptor, closed when it goes or is replaced.
struct QueueFile {
    int fd = -1;
    QueueFile() = default;
    QueueFile(const QueueFile &) = delete;
    QueueFile &operator=(const QueueFile &) = delete;
    QueueFile(QueueFile &&o) noexcept : fd(o.fd) { o.fd = -1; }
    QueueFile &operator=(QueueFile &&o) noexcept {
        if (this != &o) {
            close();
            fd = o.fd;
            o.fd = -1;
        }
        return *this;
    }
    ~QueueFile() { close(); }
    void close();
};

struct State {
    // The configuration file KVL.INI (full path).
    QString Pateka_INI;
    // ";PWD=" and the call database's password, once read (config.h).
    std::optional<QString> callsConnect;

    // Settings of KVL.INI.
    QString Tip_Centrala;              // PBX: the exchange type name
    QString Vreme_od_PC;               // Time: "1" takes date and time from the PC clock
    QString Debug_Mod;                 // Debug: "1" writes the debug log
    bool Ignoriraj_Nenaplatlivi = false; // System10 = "1"
    bool Ignoriraj_Naplatlivi = false;   // System11 = "1"
    short Minimalna_Dolzina = 0;         // System12

    // The exchange profile: one row of Telefonski_centrali.
    long sifra = 0;
    short A1 = 0, A2 = 0, B1 = 0, B2 = 0, C1 = 0, C2 = 0, D1 = 0, D2 = 0, E1 = 0, E2 = 0;
    short F1 = 0, F2 = 0, G1 = 0, G2 = 0, H1 = 0, H2 = 0, I1 = 0, I2 = 0, J1 = 0, J2 = 0;
    bool Tab_Delimited = false;
    bool Cena_od_Centrala = false;
    bool Cena_od_Centrala_vo_Impulsi = false;
    QString Time_Format, Date_Format, Duration_Format, Ring_Time_Format;
    QString Init_String;
    bool Send_Init_String = false;
    QString ENQ_String;
    QString Send_ENQ_String;           // the field's value as text ("True"/"False")
    QString ACK_String;
    bool Send_ACK_String = false;
    QString BOL, EOL;
    bool Use_Line_Limits = false;
    bool Centrala_ne_Postoi = false;
    // Rows 1 to n+1 of the call-type table are Niza_Tipovi[0] to [n]; an
    // empty vector is a table that does not exist.
    std::vector<Tip_na_Razgovor> Niza_Tipovi;

    // Counters of the main window.
    long Broj_Naplatlivi = 0;
    double Traenje_Naplatlivi = 0;
    long Broj_Nenaplatlivi = 0;
    double Traenje_Nenaplatlivi = 0;
    long Vkupno_Razgovori = 0;
    long Vkupno_Traenje = 0;

    // The tariff table could not be loaded at start (told once): calls that
    // need it are stored without a price, for the desktop's re-pricing.
    bool TariffsUnavailable = false;
    // The service may close (the stop authorisation, the load's fatal paths).
    bool Izlez_Dozvolen = false;
    // Received text not yet taken by the terminal window.
    QString Tekst_za_Terminal;

    // The line assembler (link.cpp).
    QString Bafer_Primeni;           // received characters not yet cut into lines
    bool Bafer_Zafaten = false;      // set while the buffer is being changed
    bool Obrabotka_Aktivna = false;  // set while the cutting runs
    bool logFailureTold = false;     // a failing debug log is told once
    // When the buffer's characters were received: from each mark's place
    // on, at its time (a mark where the second changes).
    QList<ReceivedFrom> bufferTimes;
    // Where the characters read while the start waits for the profile
    // begin in the buffer (-1: none); they are cut once it is read.
    qsizetype uncutFrom = -1;

    // The queue (queue.cpp).
    struct Queue {
        std::deque<QueuedRecord> lines; // in the file, not yet stored
        // Lines the file could not take, in order after `lines`: their bytes
        // one after another in heldText.
        std::deque<HeldLine> heldLines;
        QByteArray heldText;
        qint64 next = 1;
        bool loaded = false;
        // Lines numbered from this number on were numbered before the
        // database told its last stored number (0: none): the first contact
        // numbers them anew after it when they are not above it.
        qint64 uncheckedFrom = 0;
        // The file's first line is a header of fixed width, whose numbers
        // are written in place (no new room needed on a full disk).
        bool fixedHeader = false;
        bool numberFileTold = false; // a failing QUEUE.NUM has been told
        QString tail;             // the unfinished line as the file holds it
        QString pendingTail;      // the unfinished line to write
        bool tailDirty = false;
        qint64 held = 0;          // characters of lines not yet in the file
        qint64 fileSize = 0;
        // The file's length and unfinished line as of its last sync.
        qint64 syncedSize = 0;
        QString syncedTail;
        QueueFile file;           // open for appending
        bool unsynced = false;    // bytes written and not yet synced
        bool holding = false;     // the file refused the last write
        QString holdError;        // why
        bool spent = false;       // the file holds lines already stored
        // Compaction of a file an earlier run left: 2 due now (once the
        // database told what it stored), 1 due once the queue is empty.
        int startCompaction = 0;
        // The file's unfinished line is not its own from this length on: the
        // lines it begins were held in memory (kept in the file's header
        // and in QUEUE.NUM, -1 none).
        qint64 disownedAt = -1;
        // What a start found disowned: the head of a line cut off.
        QString cutHead;
        // The marks of the unfinished line: when its characters were
        // received (R entries) and the seams in it (S and O entries, see
        // seam.h), as the file holds them; and those of the unfinished line
        // to write (pendingTail), written after every T entry.
        TextMarks tailMarks;
        TextMarks pendingMarks;
        // The time of the last R entry written to the file.
        QDateTime timeWritten;
        // When the head of a line cut off before the start (cutHead) came.
        QDateTime cutHeadTime;
        // The form of the exchange's lines the file keeps (an F entry, see
        // seam.h), and whether this file holds it as it stands.
        QString lineForm;
        bool lineFormWritten = false;
    } queue;
    // The seam of a restart (seam.cpp, its only reader and writer).
    struct Seam {
        // Where in the buffer the bytes read after a start or an opening of
        // the port begin, in order, while the line before them is
        // unfinished (a start's also at a line's beginning).
        QList<SeamMark> seams;
        // The form of the exchange's whole lines that begin a record, as
        // the layout fixes it: their line end (empty: none seen yet); in
        // fixed columns their length, control text before and the line end
        // aside, while every one had the same (lengthsDiffer once two did
        // not); in the separated layout their number of Tabs, the same way.
        QString lineEnd;
        qsizetype length = -1;
        bool lengthsDiffer = false;
        qsizetype tabs = -1;
        bool tabsDiffer = false;
        // A page began (a line with a form feed that begins no record) and
        // no record followed yet: what comes is its heading.
        bool pageOpen = false;
    } seam;
    // Tests: called at each step of a compaction of the queue file.
    std::function<void(int)> compactionStep;
    // Tests: called at each step of a stop's storing of held lines.
    std::function<void(int)> heldStep;
    // Tests: called at each step of a write of QUEUE.NUM.
    std::function<void(int)> numberStep;

    // Storing (record.cpp).
    bool draining = false;
    bool waiting = false;             // the database refused last time
    bool numberOutOfRangeTold = false; // its last stored number was out of range
    // What the start reads of the call database waits for it (it refused
    // at the start, see Form1::ReadCallDatabase): nothing is cut, answered
    // or stored meanwhile.
    bool startWaitsForDatabase = false;
    QHash<QString, QStringList> tipTexts; // messages 52 to 54 by language
    QSet<QString> prepared;           // call databases known to have the queue's table

    // Refusals of the call database told (config.h).
    long refusalsTold = 0;

    // Notices (notice.cpp).
    QHash<long, QString> noticeHeadings;
    QString lastNotice;
    bool lastNoticeAlarms = true;
    int noticesShown = 0;
    // The kind told of each cause that holds received lines back now (the
    // disk, the call database), 0 where none holds.
    std::array<long, 2> holdingBack{};
    // The full-disk notice was shown: it gives way once what was held is
    // stored.
    bool heldTold = false;
    // The full disk was told for data left in the serial device: it gives
    // way once the queue file takes bytes again.
    bool deviceKeepsTold = false;

    // Hooks of the main window: its labels refreshed, the icon's tip set, a
    // notice shown. Cleared when the window goes.
    std::function<void()> RefreshStatusHook;
    std::function<void(const QString &)> SetTypeHook;
    // (the text, and whether it is an alarm)
    std::function<void(const QString &, bool)> NoticeHook;
    // The main window of the running service, and the terminal window while
    // it is open.
    MainWindow *form1 = nullptr;
    // The end of a stop under way: the switch-off and the storing before the
    // end keep to it (no time limit while the service runs).
    QDeadlineTimer stopDeadline{QDeadlineTimer::Forever};
    // Started with a stop: what the debug log tells of its phases.
    QElapsedTimer stopClock;
    QPointer<QWidget> terminalWindow;

    // Back to the values the program starts with, hooks removed.
    void reset() { *this = State(); }
};

// The one state of the capture service.
State &state();

} // namespace sentrel
