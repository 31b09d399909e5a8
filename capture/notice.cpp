#include "capture/notice.h"

#include "capture/debuglog.h"
#include "capture/state.h"

#include <QHash>

namespace sentrel {

namespace {

// English headings, used when the catalogue could not be read.
QString fallback(long kind) {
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
    default: return QStringLiteral("Error in the service.");
    }
}

QString heading(long kind) {
    const auto it = state().noticeHeadings.constFind(kind);
    return it != state().noticeHeadings.constEnd() ? *it : fallback(kind);
}

void show(const QString &text, bool alarm = true) {
    if (text == state().lastNotice) return;
    state().lastNotice = text;
    state().lastNoticeAlarms = alarm;
    if (!text.isEmpty()) ++state().noticesShown;
    if (state().NoticeHook) state().NoticeHook(text, alarm);
}

void show(NoticeKind kind) { show(heading(kind), kind != NoticeQueueStored); }

} // namespace

void Report(NoticeKind kind, const QString &procedure, const platform::RuntimeError &e) {
    Zapisi_Greska(procedure, e.Number, e.Description);
    show(kind);
}

void Notify(NoticeKind kind) { show(kind); }

void Withdraw(NoticeKind kind) {
    if (state().lastNotice.isEmpty() || state().lastNotice != heading(kind)) return;
    show(QString());
}

QString NoticeText(NoticeKind kind) { return heading(kind); }

QString LastNotice() { return state().lastNotice; }
int NoticesShown() { return state().noticesShown; }
bool LastNoticeAlarms() { return state().lastNoticeAlarms; }

} // namespace sentrel
