// The burst drills' pieces, shared by the capture service's tests and its
// stream benchmark: records of the delivered "SMDR Tab" profile whose
// dialled number names them, bursts of them, the settings of a quiet
// service, writing at full speed and what a stopped service left unread
// on its device.
#pragma once

#include "shared/scramble.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace burst_drill {

// Record i; every record has the same length.
inline QString recordText(int i) {
    return QString("2026-03-13\t10:%1:%2\t2%3\t02\t07%4\t%5\t\tO\t1.50\t3\r\n")
        .arg(i / 60 % 60, 2, 10, QChar('0'))
        .arg(i % 60, 2, 10, QChar('0'))
        .arg(i % 100, 2, 10, QChar('0'))
        .arg(i, 8, 10, QChar('0'))
        .arg(10 + i % 50);
}
inline QByteArray record(int i) { return recordText(i).toLatin1(); }

// Record i of the other delivered profile, "SMDR Fixed": fixed columns,
// 73 characters; its dialled number is dialedOf(i) too.
inline QString fixedRecordText(int i) {
    return QString("12/03/26 09:%1:%2  2%3 03 07%4           00:03:27 O 0'05 4711      \r\n")
        .arg(i / 60 % 60, 2, 10, QChar('0'))
        .arg(i % 60, 2, 10, QChar('0'))
        .arg(i % 100, 2, 10, QChar('0'))
        .arg(i, 8, 10, QChar('0'));
}

// Record i as exchanges print their lines: blanks after the last field up
// to 80 characters before the line end (78 in fixed columns).
inline QString padded(const QString &record, int width) { return record.chopped(2).leftJustified(width, ' ') + "\r\n"; }
inline QString paddedRecordText(int i) { return padded(recordText(i), 80); }
inline QString paddedFixedRecordText(int i) { return padded(fixedRecordText(i), 78); }

// The dialled number of record i, as stored.
inline QString dialedOf(int i) { return QString("07%1").arg(i, 8, 10, QChar('0')); }

// Records from to from + n - 1, one after another; in another format when
// lineOf is given (record i's dialled number still dialedOf(i)).
inline QByteArray burst(int n, int from = 0, const std::function<QString(int)> &lineOf = {}) {
    QByteArray all;
    for (int i = from; i < from + n; ++i) all += lineOf ? lineOf(i).toLatin1() : record(i);
    return all;
}

// A burst and where each of its lines begins (and, last, where it ends).
struct Lines {
    QByteArray all;
    std::vector<qint64> starts;
};
inline Lines burstWithStarts(int n) {
    Lines b;
    for (int i = 0; i < n; ++i) {
        b.starts.push_back(b.all.size());
        b.all += record(i);
    }
    b.starts.push_back(b.all.size());
    return b;
}

// The seed of a drill's random points, printed; DRILL_SEED repeats a run.
inline quint32 drillSeed() {
    const quint32 seed = qEnvironmentVariableIsSet("DRILL_SEED") ? quint32(qEnvironmentVariableIntValue("DRILL_SEED"))
                                                                 : QRandomGenerator::global()->generate();
    std::printf("[ figures  ] drill seed %u\n", seed);
    return seed;
}

// The keys of KVL.INI for a burst: the call database's password, the
// "SMDR Tab" profile (or pbx), no debug log (a burst would mostly measure
// the log), a line without flow control (handshaking 0, as most exchanges
// print) unless told, and any further keys.
inline std::vector<std::pair<QString, QString>> quietKeys(const QString &password, const char *pbx = "SMDR Tab",
                                                          const char *handshaking = "0",
                                                          const std::vector<std::pair<QString, QString>> &more = {}) {
    auto s = [](const char *v) { return kvshared::encode(v); };
    std::vector<std::pair<QString, QString>> keys = {
        {"option1", kvshared::encode(password)}, {"language", s("English")}, {"PBX", s(pbx)}, {"Debug", s("0")},
        {"system", s("1")}, {"system1", s("9600")}, {"system2", s("n")}, {"system3", s("8")}, {"system4", s("1")},
        {"system5", s(handshaking)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// Writes bytes from `at` on to a pseudo-terminal's master as fast as the
// far end reads them, until all is written, stop() says so, or nothing
// went for stallMs; between writes, between() runs (reading answers off)
// and events are let in. Returns where it got to.
inline qint64 writeFast(int master, const QByteArray &bytes, qint64 at, int stallMs, qint64 chunk = 4096,
                        const std::function<void()> &between = {}, const std::function<bool()> &stop = {}) {
    QElapsedTimer stalled;
    stalled.start();
    while (at < bytes.size() && stalled.elapsed() < stallMs) {
        if (stop && stop()) break;
        const ssize_t n = ::write(master, bytes.constData() + at, size_t(std::min<qint64>(chunk, bytes.size() - at)));
        if (n > 0) {
            at += n;
            stalled.restart();
        } else {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        if (between) between();
    }
    return at;
}

// Bytes written but not yet read by the service from the pseudo-terminal's
// other side.
inline int unread(int slave) {
    int n = 0;
    ::ioctl(slave, FIONREAD, &n);
    return n;
}

// What the service left unread on the device after a stop, read off by the
// test's own descriptor. Bytes written to the master may still wait in the
// kernel's buffer between the two ends, handed over by a kernel worker that
// a busy machine may run late; a read that finds nothing waits for that
// worker first. So reading until a read finds nothing takes every byte the
// service did not, however late the worker runs; the quarter of a second of
// silence on top is for a far end still writing.
inline QByteArray readOffUnread(int slave) {
    const int flags = ::fcntl(slave, F_GETFL);
    ::fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    QByteArray left;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(slave, buf, sizeof buf);
        if (n > 0) {
            left.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) break; // nothing (no minimum set), or the far end gone
        pollfd p{slave, POLLIN, 0};
        if (::poll(&p, 1, 250) <= 0 || !(p.revents & POLLIN)) break;
    }
    ::fcntl(slave, F_SETFL, flags);
    return left;
}

} // namespace burst_drill
