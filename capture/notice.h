// Reports of the running service. Whatever goes wrong while the service
// stores calls, prices them, writes its recording period or talks to the
// serial device is written to the debug log and shown as a notice (the main
// window's notice line and a balloon of the notification-area icon), never
// as a message box: a box would hold up storing until someone closed it.
#pragma once

#include "platform/errors.h"

#include <QString>
#include <functional>

namespace sentrel {

// What a notice is about: the number of its heading in the catalogue.
enum NoticeKind : long {
    NoticeQueued = 140,       // calls wait in the queue: the database cannot take them now
    NoticeFieldFailed = 141,  // a call was stored with a field left empty
    NoticeNotPriced = 142,    // a call was stored without a price
    NoticeRejected = 143,     // a line could not be stored at all: REJECTED.TXT
    NoticeDeviceLost = 144,   // the serial device went away
    NoticePort = 145,         // the serial port cannot be opened or used
    NoticePeriod = 146,       // the recording period could not be written
    NoticeAnswer = 147,       // the answer to the exchange could not be sent
    NoticeHeld = 148,         // received data cannot be written to disk
    NoticeQueueStored = 149,  // the queue is stored again
    NoticeMinimum = 150,      // System12 out of range
    NoticeLog = 151,          // the debug log cannot be written
    NoticeTariffs = 152,      // the tariff table could not be loaded
    NoticeService = 153,      // any other failure of the service
    NoticeStopRefused = 154,  // the authorised stop is refused: (the count of) held lines wait for disk space
    NoticeQueueNumber = 155,  // QUEUE.NUM cannot be read or written: the numbering goes on without it
    NoticeDatabaseRefused = 156, // the call database cannot be read now: lines are kept until it can
    NoticeDeviceKeeps = 157,  // received data cannot be written to disk: it waits in the serial device
    NoticeLast = NoticeDeviceKeeps,
};

// Notices are shown through state().NoticeHook (set by the main
// window), only when the text differs from the one shown last; an empty
// text empties the notice line. All are alarms but the news that what
// waited is stored (NoticeQueueStored).
//
// What holds received lines back is told in one notice that names every
// cause that holds at once, the graver first: the disk (NoticeHeld, lines
// kept in memory; NoticeDeviceKeeps, data left in the serial device)
// before the call database (NoticeDatabaseRefused, NoticeQueued). Report
// or Notify of one of them adds its cause (in place of the other notice
// of that cause), Withdraw takes it away: the notice then names those left,
// or gives way. The news that the queue is stored ends the database's
// part, and shows only once nothing else holds lines back.

// Reports a failure: the ERROR entry of the debug log (procedure, error
// number and description), then the notice: its heading, one sentence in
// the interface language.
void Report(NoticeKind kind, const QString &procedure, const platform::RuntimeError &e);
// Shows a notice without an error: its heading.
void Notify(NoticeKind kind);
// What a notice told is over (the device is back): when it is the notice
// shown, the notice line gives way and empties, so the next failure is
// shown again (a cause that holds lines back: see above).
void Withdraw(NoticeKind kind);
// The heading of a notice in the interface language (English when the
// catalogue could not be read).
QString NoticeText(NoticeKind kind);

// The notice shown last (empty when none) and how many were shown.
QString LastNotice();
int NoticesShown();
// Whether the notice shown last is an alarm (the news that all is well is
// not).
bool LastNoticeAlarms();

} // namespace sentrel
