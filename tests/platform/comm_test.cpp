// The serial control, driven through pseudo-terminal pairs: the control opens
// the slave through a COM link in a temporary program folder, the test plays
// the far end on the master.
#include "platform/comm.h"
#include "platform/errors.h"

#include "common/fixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr int Wait = 10000; // ms; generous for slow machines

// The error a call raises as "number description", or "" when it raises none.
template <class F> QString raised(F &&call) {
    try {
        call();
    } catch (const RuntimeError &e) {
        return QString::number(e.Number) + " " + e.Description;
    }
    return QString();
}

// One pseudo-terminal pair; the test holds the master.
struct Pty {
    int master = -1;
    QString slave;
    Pty() {
        int slaveFd = -1;
        char name[256] = {};
        if (openpty(&master, &slaveFd, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        ::close(slaveFd);
        slave = QString::fromLocal8Bit(name);
    }
    ~Pty() { closeMaster(); }
    void closeMaster() {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // Writes all bytes, letting the control read while the line is full.
    void send(const QByteArray &bytes) const {
        qsizetype sent = 0;
        const bool done = QTest::qWaitFor([&] {
            const ssize_t n = ::write(master, bytes.constData() + sent, bytes.size() - sent);
            if (n > 0)
                sent += n;
            return sent == bytes.size();
        }, Wait);
        ASSERT_TRUE(done) << "sent " << sent << " of " << bytes.size();
    }
    // Reads from the master until `count` bytes came or the wait ran out.
    QByteArray receive(qsizetype count) const {
        QByteArray got;
        (void)QTest::qWaitFor([&] {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
            return got.size() >= count;
        }, Wait);
        return got;
    }
    termios attributes() const {
        termios t{};
        tcgetattr(master, &t); // the master reports the slave's line settings
        return t;
    }
    // Whether this kernel lets a pseudo-terminal take parity and 7 data bits
    // (recent ones keep them at no parity and 8 bits).
    bool takesParity() const {
        termios t = attributes();
        const termios saved = t;
        t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB;
        tcsetattr(master, TCSANOW, &t);
        const termios now = attributes();
        tcsetattr(master, TCSANOW, &saved);
        return (now.c_cflag & PARENB) && (now.c_cflag & CSIZE) == CS7;
    }
};

// A program folder whose COM3 links to a fresh pty, and a control on port 3
// with the codes of its events recorded.
class CommTest : public ::testing::Test {
protected:
    void SetUp() override {
        pty = std::make_unique<Pty>();
        ASSERT_FALSE(pty->slave.isEmpty());
        link(pty->slave);
        comm.setCommPort(3);
        QObject::connect(&comm, &Comm::OnComm, [this] { events.push_back(comm.CommEvent()); });
    }
    void TearDown() override {
        if (comm.PortOpen())
            comm.setPortOpen(false);
    }
    void link(const QString &target) {
        QFile::remove(folder.file("COM3"));
        ASSERT_TRUE(QFile::link(target, folder.file("COM3")));
    }
    // Reads everything the control holds, as the receive procedures do.
    QByteArray drain() {
        QByteArray all;
        while (comm.InBufferCount() > 0)
            all.append(comm.Input().toLatin1());
        return all;
    }
    bool waitForCount(int n) {
        return QTest::qWaitFor([&] { return comm.InBufferCount() >= n; }, Wait);
    }

    fixture::ProgramFolder folder;
    std::unique_ptr<Pty> pty;
    Comm comm;
    std::vector<int> events;
};

QByteArray allByteValues() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

TEST(CommSettingsText, GoodTextsParseAndBadOnesAreRejected) {
    struct Good { const char *text; int speed; char parity; int data; CommSettings::StopBits stop; };
    const Good good[] = {
        {"9600,N,8,1", 9600, 'N', 8, CommSettings::OneStop},
        {"1200,E,7,2", 1200, 'E', 7, CommSettings::TwoStop},
        {"115200,o,5,1.5", 115200, 'O', 5, CommSettings::OneAndHalfStop},
        {"300,M,6,1", 300, 'M', 6, CommSettings::OneStop},
        {" 19200 , S , 8 , 2 ", 19200, 'S', 8, CommSettings::TwoStop},
    };
    for (const Good &g : good) {
        const auto s = ParseCommSettings(g.text);
        ASSERT_TRUE(s.has_value()) << g.text;
        EXPECT_EQ(s->speed, g.speed) << g.text;
        EXPECT_EQ(s->parity, g.parity) << g.text;
        EXPECT_EQ(s->dataBits, g.data) << g.text;
        EXPECT_EQ(s->stopBits, g.stop) << g.text;
    }
    const char *bad[] = {"", "9600", "9600,N,8", "9600,N,8,1,1", "0,N,8,1", "-9600,N,8,1",
                         "96x0,N,8,1", ",N,8,1", "9600,X,8,1", "9600,NN,8,1", "9600,,8,1",
                         "9600,N,4,1", "9600,N,9,1", "9600,N,8,0", "9600,N,8,3", "9600,N,8,1.0",
                         "9600;N;8;1"};
    for (const char *text : bad) {
        EXPECT_FALSE(ParseCommSettings(text).has_value()) << text;
        Comm comm;
        EXPECT_EQ(raised([&] { comm.setSettings(text); }), "380 Invalid property value") << text;
        EXPECT_EQ(comm.Settings(), "9600,N,8,1") << text;
    }
}

TEST(CommDevice, ComLinkInTheProgramFolderElseTheSerialDevice) {
    fixture::ProgramFolder folder;
    EXPECT_EQ(ComDevice(1), "/dev/ttyS0");
    EXPECT_EQ(ComDevice(4), "/dev/ttyS3");
    ASSERT_TRUE(QFile::link("/dev/ttyUSB0", folder.file("COM2")));
    EXPECT_EQ(ComDevice(2), "/dev/ttyUSB0"); // dangling links count too
    EXPECT_EQ(ComDevice(1), "/dev/ttyS0");
}

TEST(CommProperties, DefaultsAndInvalidValues) {
    Comm comm;
    EXPECT_EQ(comm.CommPort(), 1);
    EXPECT_EQ(comm.Settings(), "9600,N,8,1");
    EXPECT_EQ(comm.Handshaking(), comNone);
    EXPECT_EQ(comm.InputLen(), 0);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(raised([&] { comm.setCommPort(0); }), "8002 Invalid port number");
    EXPECT_EQ(raised([&] { comm.setHandshaking(4); }), "380 Invalid property value");
    EXPECT_EQ(raised([&] { comm.setHandshaking(-1); }), "380 Invalid property value");
    EXPECT_EQ(raised([&] { comm.setInputLen(-1); }), "380 Invalid property value");
    EXPECT_EQ(comm.CommPort(), 1);
    EXPECT_EQ(comm.Handshaking(), comNone);
    // A closed port has nothing waiting and no lines up.
    EXPECT_EQ(comm.InBufferCount(), 0);
    EXPECT_EQ(comm.Input(), "");
    EXPECT_FALSE(comm.CDHolding() || comm.CTSHolding() || comm.DSRHolding());
}

TEST_F(CommTest, OpenCloseAndTheirErrors) {
    EXPECT_EQ(raised([&] { comm.setPortOpen(false); }), "8012 The device is not open");
    EXPECT_EQ(raised([&] { comm.Output("x"); }), "8018 Operation valid only when the port is open");

    // A link to a device that is not there, and a port without a link whose
    // serial device does not exist.
    // The text keeps the number and the control's wording and names the
    // link, the device and the reason.
    link(folder.file("no-such-device"));
    EXPECT_EQ(raised([&] { comm.setPortOpen(true); }),
              "8002 Invalid port number (COM3 -> " + folder.file("no-such-device") + ": no such device)");
    EXPECT_FALSE(comm.PortOpen());
    Comm unlinked;
    unlinked.setCommPort(250);
    EXPECT_EQ(raised([&] { unlinked.setPortOpen(true); }), "8002 Invalid port number (/dev/ttyS249: no such device)");

    link(pty->slave);
    comm.setPortOpen(true);
    EXPECT_TRUE(comm.PortOpen());
    EXPECT_EQ(comm.Device(), pty->slave);
    EXPECT_EQ(raised([&] { comm.setPortOpen(true); }), "8005 Port already open");
    EXPECT_EQ(raised([&] { comm.setCommPort(4); }), "8005 Port already open");
    EXPECT_EQ(comm.CommPort(), 3);

    // A second control on the same device finds it taken.
    Comm other;
    other.setCommPort(3);
    EXPECT_EQ(raised([&] { other.setPortOpen(true); }), "8010 The hardware is not available (locked by another device) (COM3 -> " +
                                                            pty->slave + ": busy: another program is using it)");

    comm.setPortOpen(false);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(raised([&] { comm.Output("x"); }), "8018 Operation valid only when the port is open");
    // Open again after a close.
    comm.setPortOpen(true);
    EXPECT_TRUE(comm.PortOpen());
}

TEST_F(CommTest, SettingsAndHandshakingReachTheLine) {
    comm.setSettings("19200,N,8,2");
    comm.setHandshaking(comRTS);
    comm.setPortOpen(true);
    termios t = pty->attributes();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));

    // While open, new values apply at once.
    comm.setSettings("2400,N,8,1");
    comm.setHandshaking(comXOnXoff);
    t = pty->attributes();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE((t.c_iflag & IXON) && (t.c_iflag & IXOFF));

    // Both kinds at once run as hardware flow control.
    comm.setHandshaking(comRTSXOnXOff);
    EXPECT_EQ(comm.Handshaking(), comRTSXOnXOff);
    t = pty->attributes();
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));

    comm.setHandshaking(comNone);
    t = pty->attributes();
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    comm.setPortOpen(false);

    // Parity and data bits reach the line where the device takes them; where
    // it refuses them the port does not stay open.
    comm.setSettings("9600,O,7,1");
    if (pty->takesParity()) {
        comm.setPortOpen(true);
        t = pty->attributes();
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS7));
        EXPECT_TRUE((t.c_cflag & PARENB) && (t.c_cflag & PARODD));
    } else {
        EXPECT_EQ(raised([&] { comm.setPortOpen(true); }), "8015 Could not set comm state");
        EXPECT_FALSE(comm.PortOpen());
        comm.setSettings("9600,N,8,1");
        comm.setPortOpen(true);
        EXPECT_EQ(raised([&] { comm.setSettings("9600,E,8,1"); }), "8015 Could not set comm state");
        EXPECT_EQ(comm.Settings(), "9600,N,8,1");
    }
}

TEST_F(CommTest, ReceivedBytesRaiseReceiveEventsAndComeOutWholeAndInOrder) {
    comm.setPortOpen(true);
    const QByteArray first("A1\r\nB2\0\r\n\xFF\xFE end", 16);
    pty->send(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, Wait));
    EXPECT_EQ(events.front(), comEvReceive);
    EXPECT_EQ(comm.CommEvent(), comEvReceive);
    ASSERT_TRUE(waitForCount(first.size()));
    const QString text = comm.Input();
    EXPECT_EQ(text.size(), first.size());
    EXPECT_EQ(text.toLatin1(), first);
    EXPECT_EQ(text.at(9), QChar(0xFF));
    EXPECT_EQ(comm.InBufferCount(), 0);

    // Every byte value, then a large block that arrives in many pieces.
    QByteArray block = allByteValues();
    for (int i = 0; i < 40000; ++i)
        block.append(char('0' + i % 43));
    pty->send(block);
    ASSERT_TRUE(waitForCount(block.size()));
    EXPECT_EQ(drain(), block);
    for (int code : events)
        EXPECT_EQ(code, comEvReceive);
}

TEST_F(CommTest, AHandlerThatYieldsGetsReceiveEventsForWhatArrivesMeanwhile) {
    QByteArray got;
    int depth = 0, nested = 0;
    QObject::connect(&comm, &Comm::OnComm, [&] {
        ++depth;
        if (depth > 1)
            ++nested;
        const bool outer = got.isEmpty();
        got.append(comm.Input().toLatin1());
        if (outer) {
            pty->send("second\n");
            (void)QTest::qWaitFor([&] { return nested > 0; }, Wait);
        }
        --depth;
    });
    comm.setPortOpen(true);
    pty->send("first\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got == "first\nsecond\n"; }, Wait)) << got.constData();
    EXPECT_EQ(nested, 1);
}

// A receive sink takes the bytes off the device into memory of its own, in
// the device's notification, before any event; while it has no room the
// port is not read and the device keeps the rest, until the hold is lifted.
TEST_F(CommTest, ASinkTakesBytesIntoItsOwnMemoryAndCanHoldThePort) {
    QByteArray sunk;
    bool room = true;
    int eventsWhenSunk = -1;
    qint64 lastWaiting = 0;
    comm.SetReceiveSink([&](qint64 waiting, const Comm::ReadInto &read) {
        if (!room) return false; // nothing is read
        lastWaiting = waiting;
        char buf[65536];
        const qint64 n = read(buf, std::min<qint64>(waiting, sizeof buf));
        EXPECT_EQ(read(buf, 1), 0); // one read a call
        if (n > 0 && eventsWhenSunk < 0) eventsWhenSunk = int(events.size());
        sunk.append(buf, int(n));
        return true;
    });
    comm.setPortOpen(true);
    pty->send("first\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, Wait));
    EXPECT_EQ(eventsWhenSunk, 0); // taken before the receive event
    EXPECT_EQ(events.front(), comEvReceive);
    EXPECT_EQ(sunk, "first\r\n");
    EXPECT_EQ(lastWaiting, 7);
    EXPECT_EQ(comm.InBufferCount(), 0); // nothing kept for Input()
    EXPECT_EQ(comm.Received(), 7);

    room = false;
    pty->send(QByteArray(3000, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return comm.InputHeld(); }, Wait));
    // All of it reaches the reading side of the device (the kernel hands it
    // over in pieces) and stays there.
    const int device = ::open(pty->slave.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    int waiting = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::ioctl(device, FIONREAD, &waiting) == 0 && waiting == 3000; }, Wait)) << waiting;
    ::close(device);
    EXPECT_EQ(sunk.size(), 7);
    room = true;
    comm.HoldInput(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sunk.size() == 7 + 3000; }, Wait)) << sunk.size();
    EXPECT_EQ(sunk.right(3000), QByteArray(3000, 'x'));
    EXPECT_EQ(comm.Received(), 7 + 3000);

    // Bytes taken by a call (not the device's notification) still bring
    // their receive event.
    events.clear();
    pty->send("late");
    for (const QDeadlineTimer deadline(Wait); !deadline.hasExpired() && comm.Received() == 7 + 3000;) {
        comm.InBufferCount();
        QThread::msleep(5);
    }
    ASSERT_EQ(comm.Received(), 7 + 3000 + 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, Wait));
}

TEST_F(CommTest, InputLenLimitsEachReadAndThresholdZeroRaisesNoEvents) {
    comm.setInputLen(1);
    comm.setRThreshold(0);
    comm.setPortOpen(true);
    pty->send("xyz\r");
    ASSERT_TRUE(waitForCount(4));
    EXPECT_EQ(comm.Input(), "x");
    EXPECT_EQ(comm.InBufferCount(), 3);
    EXPECT_EQ(comm.Input(), "y");
    comm.setInputLen(0);
    EXPECT_EQ(comm.Input(), "z\r");
    EXPECT_TRUE(events.empty());
}

TEST_F(CommTest, OutputReachesTheFarEndAsBytes) {
    comm.setPortOpen(true);
    const QByteArray bytes = allByteValues();
    comm.Output(QString::fromLatin1(bytes));
    comm.Output("ACK\r\n");
    EXPECT_EQ(pty->receive(bytes.size() + 5), bytes + "ACK\r\n");
}

TEST_F(CommTest, ModemLinesOfAPseudoTerminalReadFalseWithoutEvents) {
    QSignalSpy lost(&comm, &Comm::DeviceLost);
    comm.setPortOpen(true);
    EXPECT_FALSE(comm.CDHolding());
    EXPECT_FALSE(comm.CTSHolding());
    EXPECT_FALSE(comm.DSRHolding());
    QTest::qWait(800); // several polling periods
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(comm.PortOpen());
    // The port still works after the line queries.
    pty->send("ok");
    ASSERT_TRUE(waitForCount(2));
    EXPECT_EQ(comm.Input(), "ok");
}

TEST_F(CommTest, LostDeviceClosesThePortKeepsTheInputAndCanBeReopened) {
    QSignalSpy lost(&comm, &Comm::DeviceLost);
    comm.setPortOpen(true);
    pty->send("before\r\n");
    ASSERT_TRUE(waitForCount(8));
    pty->closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }, Wait));
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(comm.InBufferCount(), 8);
    EXPECT_EQ(comm.Input(), "before\r\n");
    EXPECT_EQ(raised([&] { comm.Output("x"); }), "8018 Operation valid only when the port is open");
    EXPECT_EQ(raised([&] { comm.setPortOpen(false); }), "8012 The device is not open");
    QTest::qWait(300);
    EXPECT_EQ(lost.count(), 1);

    // The device comes back under a new name; the link follows it.
    pty = std::make_unique<Pty>();
    link(pty->slave);
    comm.setPortOpen(true);
    EXPECT_TRUE(comm.PortOpen());
    pty->send("after\r\n");
    ASSERT_TRUE(waitForCount(7));
    EXPECT_EQ(comm.Input(), "after\r\n");
    comm.Output("ACK");
    EXPECT_EQ(pty->receive(3), "ACK");
}

} // namespace

namespace {

// Opens port 3 of the program folder in a child process that has no root
// rights (as the user nobody when the test runs as root): the error text.
QString openedAsAnotherUser() {
    int out[2];
    if (::pipe(out) != 0) return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        Comm comm;
        comm.setCommPort(3);
        const QByteArray text = raised([&] { comm.setPortOpen(true); }).toUtf8();
        if (::write(out[1], text.constData(), size_t(text.size())) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray text;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(text);
}

} // namespace

TEST_F(CommTest, ADeviceTheUserMayNotOpenNamesTheDialoutGroup) {
    link(pty->slave);
    // The other user reaches the link but may not open the device.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pty->slave).constData(), 0600), 0);
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(pty->slave).constData(), 0), 0);
    }
    EXPECT_EQ(openedAsAnotherUser(),
              "8010 The hardware is not available (locked by another device) (COM3 -> " + pty->slave +
                  ": permission denied: add the user to the dialout group)");
}
