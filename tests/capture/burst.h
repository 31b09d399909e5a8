// The burst drills' pieces: records of the delivered "SMDR Tab" profile
// whose dialled number names them, bursts of them, the settings of a quiet
// service (no debug log) and what a stopped service left on its device.
#pragma once

#include "common/fixture.h"
#include "shared/scramble.h"

#include <QByteArray>
#include <QString>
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

// The dialled number of record i, as stored.
inline QString dialedOf(int i) { return QString("07%1").arg(i, 8, 10, QChar('0')); }

// Records from to from + n - 1, one after another.
inline QByteArray burst(int n, int from = 0) {
    QByteArray all;
    for (int i = from; i < from + n; ++i) all += record(i);
    return all;
}

// The settings of KVL.INI for a burst: the "SMDR Tab" profile (or pbx),
// no debug log (a burst would mostly measure the log), a line without flow
// control (handshaking 0, as most exchanges print) unless told, and any
// further keys.
inline void quietSettings(fixture::ProgramFolder &pf, const char *pbx = "SMDR Tab", const char *handshaking = "0",
                          const std::vector<std::pair<QString, QString>> &more = {}) {
    auto s = [](const char *v) { return kvshared::encode(v); };
    std::vector<std::pair<QString, QString>> keys = {
        {"option1", kvshared::encode(fixture::CallsPassword())}, {"language", s("English")}, {"PBX", s(pbx)},
        {"Debug", s("0")}, {"system", s("1")}, {"system1", s("9600")}, {"system2", s("n")}, {"system3", s("8")},
        {"system4", s("1")}, {"system5", s(handshaking)}};
    keys.insert(keys.end(), more.begin(), more.end());
    pf.writeIni("KVL.INI", keys);
}

// Bytes written but not yet read by the service.
inline int unread(const fixture::Pty &pty) {
    int n = 0;
    ::ioctl(pty.slave, FIONREAD, &n);
    return n;
}

// What the service left unread on the device after a stop: read off by the
// test's own descriptor until nothing comes for a quarter of a second. The
// service has ended and every byte was written to the master before the
// stop, so all that can still arrive is the kernel handing bytes it already
// holds on to the reading side, a matter of milliseconds even on a busy
// machine.
inline QByteArray readOffUnread(const fixture::Pty &pty) {
    QByteArray left;
    for (;;) {
        pollfd p{pty.slave, POLLIN, 0};
        if (::poll(&p, 1, 250) <= 0) return left;
        char buf[65536];
        const ssize_t n = ::read(pty.slave, buf, sizeof buf);
        if (n <= 0) return left;
        left.append(buf, int(n));
    }
}

} // namespace burst_drill
