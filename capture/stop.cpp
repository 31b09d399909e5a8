#include "capture/stop.h"

#include "capture/debuglog.h"
#include "capture/globals.h"
#include "capture/mainwindow.h"
#include "capture/notice.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "platform/forms.h"
#include "platform/program.h"

#include <QDeadlineTimer>
#include <cstdio>

namespace sentrel {

namespace {

// How long the authorised stop tries to place held lines before it is
// refused.
constexpr int kReadyMilliseconds = 3000;
// The part of a stop's time left for the end.
constexpr int kEndMilliseconds = 4000;

// A line as received, without its line end, as one line of standard error.
void writeLine(QByteArray bytes) {
    while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
    bytes += '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

} // namespace

qsizetype HandOnHeld(const QString &why) {
    const QString unfinished = UnwrittenTail();
    const qsizetype n = qsizetype(HeldCount()) + (unfinished.isEmpty() ? 0 : 1);
    if (n == 0) return 0;
    const QString heading = "Sentrel: " + QString::number(n) + " received lines were neither written to QUEUE.TXT nor stored" +
                            (why.isEmpty() ? QString() : " (" + why + ")") + "; they follow, one a line, as received" +
                            (unfinished.isEmpty() ? QString() : QStringLiteral(", the last one unfinished")) + ".";
    Zapisi_Info(QStringLiteral("StopService"), heading + " They are written to standard error.");
    std::fputs(qPrintable(heading + '\n'), stderr);
    for (size_t i = 0; i < HeldCount(); ++i) writeLine(HeldBytes(i));
    if (!unfinished.isEmpty()) writeLine(unfinished.toLatin1());
    std::fflush(stderr);
    return n;
}

void StopService(const platform::ResumeNext::Handler &onError) {
    // Well within the 90 seconds a system shutdown waits; the last moments
    // are the end's (closing the databases, handing on what is left).
    state().stopDeadline = QDeadlineTimer(kStopSeconds * 1000 - kEndMilliseconds);
    const QDeadlineTimer deadline = state().stopDeadline;
    state().stopClock.start();
    Izlez_Dozvolen = true;
    // The main window stops recording (every character received is read)
    // and removes its icon. Without a main window nothing holds the service
    // back; a failing close still ends it.
    bool cancelled = false;
    platform::ResumeNext on(onError);
    if (form1) on([&] { cancelled = form1->Zatvori(); });
    if (cancelled) {
        state().stopDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
        return;
    }
    // Every line read is stored before the end, also when the stop came
    // while a drain was yielding; what the database does not take in time
    // stays in the queue file, and what neither takes is handed on.
    QString why;
    on([&] { StoreBeforeEnd(deadline, &why); });
    qsizetype handedOn = 0;
    on([&] { handedOn = HandOnHeld(why); });
    platform::EndProgram(handedOn > 0 ? kExitLinesOnStderr : platform::ExitNormal);
}

void StopOnSignal(int signal) {
    const QString name = platform::SignalName(signal);
    Zapisi_Info(QStringLiteral("StopOnSignal"), "Orvel Sentrel is stopping on " + name + ".");
    // No box may hold a shutdown up: a failure of the stop is a notice.
    StopService([](const platform::RuntimeError &e) { Report(NoticeService, QStringLiteral("StopOnSignal"), e); });
}

bool ReadyToStop() {
    if (HeldCount() == 0) return true;
    QString why;
    if (StoreHeld(QDeadlineTimer(kReadyMilliseconds), &why)) return true;
    Zapisi_Info(QStringLiteral("Izlez_Command1_Click"), "The stop was refused: " + QString::number(HeldCount()) +
                                                            " received lines wait for disk space. " + why);
    // How many lines wait, then the text in the interface language, read at
    // start: the catalogue's database may be out of reach now.
    platform::MsgBox(QString::number(HeldCount()) + " " + NoticeText(NoticeStopRefused), platform::vbOKOnly);
    return false;
}

} // namespace sentrel
