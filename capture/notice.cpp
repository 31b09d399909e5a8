/*
 * Turns notice kinds into the one notice line. A kind's heading comes from the catalogue kept in
 * the state object, or else from the English fallback, and show hands the text to the hook only
 * when it differs from the text shown last. Kinds that hold received lines back sit in a table
 * indexed by cause, so that the disk cause and the database cause are told together, disk first.
 * Report and Notify set a cause's slot and Withdraw clears it.
 */
#include "capture/notice.h"

#include "capture/debuglog.h"
#include "capture/state.h"

#include <QHash>

namespace sentrel {

namespace {

// English headings, used when the catalogue could not be read.
QString fallback(long kind) {
    // Kinds without a sentence of their own here, NoticeService among them, fall to the general
    // sentence.
    switch (kind) {
    case NoticeQueued: return QStringLiteral("Calls are waiting in the queue: the call database cannot take them now.");
    case NoticeFieldFailed: return QStringLiteral("A call was stored with one or more fields left empty.");
    case NoticeNotPriced: return QStringLiteral("A call could not be priced; it was stored without a price.");
    case NoticeRejected: return QStringLiteral("A record line could not be stored; it was written to REJECTED.TXT.");
    case NoticeDeviceLost: return QStringLiteral("The serial device was lost; it will be opened again.");
    case NoticePort: return QStringLiteral("The serial port cannot be opened or used.");
    case NoticePeriod: return QStringLiteral("The recording period could not be written.");
    case NoticeAnswer: return QStringLiteral("The answer to the exchange could not be sent.");
    case NoticeHeld: return QStringLiteral("Received data cannot be written to disk; it is kept in memory and not acknowledged.");
    case NoticeQueueStored: return QStringLiteral("The calls of the queue are stored.");
    case NoticeMinimum: return QStringLiteral("The minimum number length is out of range and was limited to 0 to 32767.");
    case NoticeLog: return QStringLiteral("The debug log cannot be written.");
    case NoticeTariffs: return QStringLiteral("The tariffs could not be loaded; calls are stored without a price.");
    case NoticeStopRefused:
        return QStringLiteral("received lines wait for disk space that neither QUEUE.TXT nor the call database has now, so free "
                              "space on the disk before you stop Orvel Sentrel.");
    case NoticeQueueNumber:
        return QStringLiteral("QUEUE.NUM cannot be read or written; calls are numbered from QUEUE.TXT and the call database.");
    case NoticeDatabaseRefused:
        return QStringLiteral("The call database cannot be read now; received lines are kept and stored once it can be read.");
    case NoticeDeviceKeeps:
        return QStringLiteral("Received data cannot be written to disk; it waits in the serial device and is not acknowledged.");
    default: return QStringLiteral("Error in the service.");
    }
}

QString heading(long kind) {
    // A heading the catalogue holds wins, so a kind missing from a partly read catalogue still
    // reads in English.
    const auto it = state().noticeHeadings.constFind(kind);
    return it != state().noticeHeadings.constEnd() ? *it : fallback(kind);
}

void show(const QString &text, bool alarm = true) {
    // Repeating the shown text does nothing: a failure that recurs on every tick neither counts
    // again nor raises another balloon. Emptying the line lets it show again.
    if (text == state().lastNotice) return;
    state().lastNotice = text;
    state().lastNoticeAlarms = alarm;
    // Only a text with words counts as shown, yet an empty text still reaches the hook, which
    // empties the notice line.
    if (!text.isEmpty()) ++state().noticesShown;
    if (state().NoticeHook) state().NoticeHook(text, alarm);
}

void show(NoticeKind kind) { show(heading(kind), kind != NoticeQueueStored); }

// The causes that hold received lines back, the graver first.
enum Cause { DiskCause, DatabaseCause };

// The cause is an index into the holding-back table; -1 marks a kind that holds nothing back and
// is shown on its own.
int causeOf(long kind) {
    switch (kind) {
    case NoticeHeld:
    case NoticeDeviceKeeps: return DiskCause;
    case NoticeQueued:
    case NoticeDatabaseRefused: return DatabaseCause;
    default: return -1;
    }
}

// The notice of every cause that holds lines back now; empty when none.
QString holdingBack() {
    // Slots are read in cause order and a cleared slot holds 0. With NoticeHeld and
    // NoticeDatabaseRefused both set, the text is heading 148, a space, then heading 156.
    QStringList told;
    for (const long kind : state().holdingBack)
        if (kind != 0) told << heading(kind);
    return told.join(QLatin1Char(' '));
}

// A cause holds lines back, told by kind.
void holdBack(NoticeKind kind) {
    // A later kind of the same cause replaces the earlier one: NoticeDeviceKeeps overwrites
    // NoticeHeld in the disk slot.
    state().holdingBack[causeOf(kind)] = kind;
    show(holdingBack());
}

} // namespace

void Report(NoticeKind kind, const QString &procedure, const platform::RuntimeError &e) {
    Zapisi_Greska(procedure, e.Number, e.Description);
    Notify(kind);
}

void Notify(NoticeKind kind) {
    if (causeOf(kind) >= 0) {
        holdBack(kind);
        return;
    }
    // The news that the queue is stored: the database took what waited; a
    // full disk that still holds lines back stays the notice.
    if (kind == NoticeQueueStored) state().holdingBack[DatabaseCause] = 0;
    // Shown alone, the stored news would hide a disk that still holds lines back, so the disk's
    // notice is shown instead, as an alarm.
    if (kind == NoticeQueueStored && state().holdingBack[DiskCause] != 0) show(holdingBack());
    else show(kind);
}

void Withdraw(NoticeKind kind) {
    const int cause = causeOf(kind);
    if (cause >= 0) {
        // Only the kind that fills its slot is withdrawn: withdrawing NoticeQueued while
        // NoticeDatabaseRefused holds the database slot changes nothing.
        if (state().holdingBack[cause] != kind) return;
        const QString before = holdingBack();
        state().holdingBack[cause] = 0;
        // The notice names what is left, unless another was shown since.
        if (state().lastNotice == before) show(holdingBack());
        return;
    }
    // Any other kind clears the line only while the line shows its own heading.
    if (state().lastNotice.isEmpty() || state().lastNotice != heading(kind)) return;
    show(QString());
}

QString NoticeText(NoticeKind kind) { return heading(kind); }

QString LastNotice() { return state().lastNotice; }
int NoticesShown() { return state().noticesShown; }
bool LastNoticeAlarms() { return state().lastNoticeAlarms; }

} // namespace sentrel
