// The serial communications control on QSerialPort.
#include "platform/comm.h"

#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int LinePollMs = 250;

// The most one read takes off the device.
constexpr qint64 kReadMost = 64 * 1024;

const QString &commText(long number) {
    static const QHash<long, QString> texts = {
        {comInvalidPortNumber, QStringLiteral("Invalid port number")},
        {comPortAlreadyOpen, QStringLiteral("Port already open")},
        {comPortNotAvailable, QStringLiteral("The hardware is not available (locked by another device)")},
        {comDeviceNotOpen, QStringLiteral("The device is not open")},
        {comSetCommStateFailed, QStringLiteral("Could not set comm state")},
        {comPortNotOpen, QStringLiteral("Operation valid only when the port is open")},
        {comReadFailed, QStringLiteral("Error reading comm device")},
        {comInvalidPropertyValue, QStringLiteral("Invalid property value")},
    };
    static const QString none;
    const auto it = texts.find(number);
    return it == texts.end() ? none : *it;
}

[[noreturn]] void raiseComm(long number) { Raise(number, commText(number)); }

// The control's error for a port that would not open: its number and text,
// then where (the COM link and the device it names) and the system's reason.
[[noreturn]] void raiseOpenFailure(const QString &where, const QString &device, QSerialPort::SerialPortError error) {
    const QByteArray path = QFile::encodeName(device);
    struct stat sb;
    long number = comPortNotAvailable;
    QString reason;
    if (::stat(path.constData(), &sb) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        number = comInvalidPortNumber;
        reason = QStringLiteral("no such device");
    } else if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        reason = QStringLiteral("permission denied: add the user to the dialout group");
    } else if (error == QSerialPort::OpenError) {
        number = comPortAlreadyOpen;
        reason = QStringLiteral("already open");
    } else if (error == QSerialPort::UnsupportedOperationError || (::stat(path.constData(), &sb) == 0 && !S_ISCHR(sb.st_mode))) {
        number = comSetCommStateFailed;
        reason = QStringLiteral("not a serial device");
    } else if (error == QSerialPort::PermissionError) {
        reason = QStringLiteral("busy: another program is using it");
    } else {
        reason = error == QSerialPort::DeviceNotFoundError ? QStringLiteral("no such device") : QStringLiteral("cannot be opened");
        if (error == QSerialPort::DeviceNotFoundError) number = comInvalidPortNumber;
    }
    Raise(number, QStringLiteral("%1 (%2: %3)").arg(commText(number), where, reason));
}

// Whether the line really took the frame: some devices (pseudo-terminals)
// accept the call but keep 8 data bits without parity.
bool lineHasFrame(int fd, const CommSettings &s) {
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return true; // nothing to check against
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    return (t.c_cflag & CSIZE) == sizes[s.dataBits - 5] &&
           bool(t.c_cflag & PARENB) == (s.parity != 'N') &&
           (s.stopBits == CommSettings::OneAndHalfStop || bool(t.c_cflag & CSTOPB) == (s.stopBits == CommSettings::TwoStop));
}

bool isLoss(int error) {
    return error == QSerialPort::ReadError || error == QSerialPort::ResourceError ||
           error == QSerialPort::WriteError;
}

} // namespace

std::optional<CommSettings> ParseCommSettings(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    const QString speed = parts[0].trimmed();
    const QString parity = parts[1].trimmed().toUpper();
    const QString dataBits = parts[2].trimmed();
    const QString stopBits = parts[3].trimmed();

    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    CommSettings s;
    if (!digits.match(speed).hasMatch() || (s.speed = speed.toInt()) <= 0)
        return std::nullopt;
    if (parity.size() != 1 || !QStringLiteral("NEOMS").contains(parity))
        return std::nullopt;
    s.parity = parity.at(0).toLatin1();
    if (dataBits.size() != 1 || dataBits < QLatin1String("5") || dataBits > QLatin1String("8"))
        return std::nullopt;
    s.dataBits = dataBits.toInt();
    if (stopBits == QLatin1String("1"))
        s.stopBits = CommSettings::OneStop;
    else if (stopBits == QLatin1String("1.5"))
        s.stopBits = CommSettings::OneAndHalfStop;
    else if (stopBits == QLatin1String("2"))
        s.stopBits = CommSettings::TwoStop;
    else
        return std::nullopt;
    return s;
}

QString ComDevice(int port, bool keepEntry) {
    const QString link = JoinPath(AppPath(), QStringLiteral("COM") + QString::number(port));
    const QFileInfo info(link);
    if (info.isSymLink())
        return info.symLinkTarget(); // also when dangling: the open then fails as a missing device
    if (info.exists() || keepEntry)
        return link; // a chosen entry that is missing fails as a missing device
    return QStringLiteral("/dev/ttyS") + QString::number(port - 1);
}

bool ComEntryExists(int port) {
    const QFileInfo info(JoinPath(AppPath(), QStringLiteral("COM") + QString::number(port)));
    return info.isSymLink() || info.exists();
}

Comm::Comm(QObject *parent) : QObject(parent), port_(new QSerialPort(this)), linePoll_(new QTimer(this)) {
    linePoll_->setInterval(LinePollMs);
    connect(linePoll_, &QTimer::timeout, this, &Comm::pollLines);
    connect(port_, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { onError(error); });
}

Comm::~Comm() {
    if (port_->isOpen())
        closePort();
}

void Comm::setCommPort(short port) {
    if (port_->isOpen())
        raiseComm(comPortAlreadyOpen);
    if (port < 1)
        raiseComm(comInvalidPortNumber);
    commPort_ = port;
}

void Comm::setSettings(const QString &settings) {
    const auto parsed = ParseCommSettings(settings);
    if (!parsed)
        raiseComm(comInvalidPropertyValue);
    if (port_->isOpen()) {
        try {
            applySettings(*parsed);
        } catch (const RuntimeError &) {
            try {
                applySettings(*ParseCommSettings(settings_)); // back to what the line had
            } catch (const RuntimeError &) {
            }
            throw;
        }
    }
    settings_ = settings;
}

void Comm::setHandshaking(int mode) {
    if (mode < comNone || mode > comRTSXOnXOff)
        raiseComm(comInvalidPropertyValue);
    if (port_->isOpen())
        applyHandshaking(mode);
    handshaking_ = mode;
}

void Comm::setInputLen(int length) {
    if (length < 0)
        raiseComm(comInvalidPropertyValue);
    inputLen_ = length;
}

void Comm::setRThreshold(int threshold) {
    if (threshold < 0)
        raiseComm(comInvalidPropertyValue);
    rThreshold_ = threshold;
}

bool Comm::PortOpen() const { return port_->isOpen(); }

QString Comm::Device() const {
    return port_->isOpen() ? device_ : ComDevice(commPort_, entryPort_ == commPort_);
}

void Comm::setPortOpen(bool open) {
    if (!open) {
        if (!port_->isOpen())
            raiseComm(comDeviceNotOpen);
        closePort();
        input_.clear();
        libraryBytes_.clear();
        return;
    }
    if (port_->isOpen())
        raiseComm(comPortAlreadyOpen);
    // The port the user chose, or none: once the program folder had an
    // entry for it, that entry stays the port while it is missing.
    if (ComEntryExists(commPort_))
        entryPort_ = commPort_;
    device_ = ComDevice(commPort_, entryPort_ == commPort_);
    port_->setPortName(device_);
    if (!port_->open(QIODevice::ReadWrite)) {
        const auto error = port_->error();
        port_->clearError();
        const QString link = QStringLiteral("COM") + QString::number(commPort_);
        const bool linked = QFileInfo(JoinPath(AppPath(), link)).isSymLink();
        raiseOpenFailure(linked ? link + QStringLiteral(" -> ") + device_ : device_, device_, error);
    }
    lossPending_ = false;
    try {
        applySettings(*ParseCommSettings(settings_));
        applyHandshaking(handshaking_);
    } catch (...) {
        closePort();
        throw;
    }
    // The control reads the device itself, when it is readable.
    silenceLibraryReads();
    reader_ = new QSocketNotifier(port_->handle(), QSocketNotifier::Read, this);
    reader_->setEnabled(!held_);
    connect(reader_, &QSocketNotifier::activated, this, &Comm::onReadable);
    // A pseudo-terminal has no modem lines, whatever the line query answers.
    static const QString pseudo = QStringLiteral("/dev/pts/");
    const bool pseudoTerminal = QFileInfo(device_).canonicalFilePath().startsWith(pseudo) || device_.startsWith(pseudo);
    lines_ = pseudoTerminal ? -1 : readLines();
    linesReported_ = lines_ >= 0;
    if (linesReported_)
        linePoll_->start();
    else
        lines_ = 0;
}

void Comm::applySettings(const CommSettings &s) {
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s.parity) {
    case 'E': parity = QSerialPort::EvenParity; break;
    case 'O': parity = QSerialPort::OddParity; break;
    case 'M': parity = QSerialPort::MarkParity; break;
    case 'S': parity = QSerialPort::SpaceParity; break;
    default: break;
    }
    const QSerialPort::StopBits stop = s.stopBits == CommSettings::TwoStop ? QSerialPort::TwoStop
                                       : s.stopBits == CommSettings::OneAndHalfStop
                                           ? QSerialPort::OneAndHalfStop
                                           : QSerialPort::OneStop;
    const bool ok = port_->setBaudRate(s.speed) && port_->setParity(parity) &&
                    port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
                    port_->setStopBits(stop) && lineHasFrame(port_->handle(), s);
    if (!ok) {
        port_->clearError();
        raiseComm(comSetCommStateFailed);
    }
}

void Comm::applyHandshaking(int mode) {
    // Both kinds at once cannot be asked for; hardware flow control stands in for mode 3.
    const QSerialPort::FlowControl flow = mode == comXOnXoff ? QSerialPort::SoftwareControl
                                          : mode == comNone  ? QSerialPort::NoFlowControl
                                                             : QSerialPort::HardwareControl;
    if (!port_->setFlowControl(flow)) {
        port_->clearError();
        raiseComm(comSetCommStateFailed);
    }
}

void Comm::closePort() {
    linePoll_->stop();
    lines_ = 0;
    linesReported_ = false;
    if (port_->isOpen()) {
        pull(true); // what the device holds is taken before it closes
        port_->flush();
    }
    delete reader_;
    reader_ = nullptr;
    if (port_->isOpen()) port_->close();
    port_->clearError();
    lossPending_ = false;
}

// The serial library reads a device it opened for reading as soon as it is
// readable, into a buffer of its own; here the control reads, so that
// library's read notification is switched off. (Should it ever read all the
// same, what it holds is taken over: takeLibraryBuffer.)
void Comm::silenceLibraryReads() {
    for (QSocketNotifier *n : port_->findChildren<QSocketNotifier *>())
        if (n != reader_ && n->type() == QSocketNotifier::Read) n->setEnabled(false);
}

void Comm::takeLibraryBuffer() {
    if (port_->bytesAvailable() > 0) {
        const QByteArray bytes = port_->readAll();
        silenceLibraryReads();
        received_ += bytes.size();
        libraryBytes_ += bytes;
    }
    if (libraryBytes_.isEmpty()) return;
    if (!sink_) {
        input_ += libraryBytes_;
        libraryBytes_.clear();
        scheduleReceive();
        return;
    }
    qsizetype at = 0;
    const ReadInto copy = [&](char *into, qint64 most) {
        const qint64 n = std::min<qint64>(most, libraryBytes_.size() - at);
        std::memcpy(into, libraryBytes_.constData() + at, size_t(n));
        at += n;
        return n;
    };
    while (at < libraryBytes_.size()) {
        const qsizetype before = at;
        const bool more = sink_(libraryBytes_.size() - at, copy);
        if (at > before) {
            sunk_ = true;
            scheduleReceive();
        }
        if (!more) HoldInput(true);
        if (!more || at == before) break; // the rest waits for room
    }
    libraryBytes_.remove(0, at);
}

// Takes what the device holds: into the sink's memory, or into the input
// buffer. Returns how many bytes were taken.
qint64 Comm::pull(bool evenHeld) {
    if (!port_->isOpen()) return 0;
    takeLibraryBuffer();
    if ((held_ && !evenHeld) || lossPending_) return 0;
    const int fd = port_->handle();
    // A device that has gone says so as a hang-up once nothing waits.
    auto hungUp = [fd] {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    };
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) {
        if (hungUp()) deviceGone();
        return 0;
    }
    const qint64 want = std::min<qint64>(waiting, kReadMost);
    qint64 got = 0;
    bool gone = false;
    const ReadInto read = [&](char *into, qint64 most) -> qint64 {
        if (got > 0 || most <= 0) return 0;
        ssize_t n;
        do n = ::read(fd, into, size_t(std::min(most, want)));
        while (n < 0 && errno == EINTR);
        if (n > 0) got = n;
        else if (n < 0) gone = errno != EAGAIN && errno != EWOULDBLOCK; // EIO: the far end closed
        else gone = hungUp();
        return std::max<qint64>(n, 0);
    };
    if (sink_) {
        if (!sink_(want, read)) HoldInput(true);
        if (got > 0) sunk_ = true;
    } else {
        const qsizetype at = input_.size();
        input_.resize(at + want);
        read(input_.data() + at, want);
        input_.resize(at + got);
    }
    received_ += got;
    if (got > 0) scheduleReceive();
    if (gone) deviceGone();
    return got;
}

void Comm::scheduleReceive() {
    // The event is raised from the event loop rather than from inside the
    // device's notification (or the call that read), so a handler may yield
    // (and see further receive events), show a box or close the port.
    if (receivePending_) return;
    receivePending_ = true;
    QMetaObject::invokeMethod(this, &Comm::deliverReceive, Qt::QueuedConnection);
}

void Comm::HoldInput(bool hold) {
    if (hold == held_) return;
    held_ = hold;
    if (reader_) reader_->setEnabled(!hold);
    if (!hold) pull();
}

void Comm::onReadable() { pull(); }

void Comm::deviceGone() {
    if (lossPending_) return;
    // Closing from inside the device's own notification is avoided: the
    // loss is handled once control is back in the event loop.
    lossPending_ = true;
    if (reader_) reader_->setEnabled(false);
    QMetaObject::invokeMethod(this, &Comm::handleLoss, Qt::QueuedConnection);
}

void Comm::deliverReceive() {
    receivePending_ = false;
    const bool sunk = sunk_;
    sunk_ = false;
    if (port_->isOpen() && rThreshold_ > 0 && (sunk || input_.size() >= rThreshold_))
        raiseEvent(comEvReceive);
}

void Comm::onError(int error) {
    if (error == QSerialPort::UnsupportedOperationError) {
        // Modem-line calls on devices without those lines (pseudo-terminals).
        port_->clearError();
        return;
    }
    if (!isLoss(error) || !port_->isOpen())
        return;
    deviceGone();
}

void Comm::handleLoss() {
    if (!lossPending_ || !port_->isOpen())
        return;
    closePort(); // keeps the waiting input
    emit DeviceLost();
}

int Comm::readLines() const {
    if (!port_->isOpen())
        return -1;
    const QSerialPort::PinoutSignals pins = port_->pinoutSignals();
    if (port_->error() == QSerialPort::UnsupportedOperationError) {
        port_->clearError();
        return -1;
    }
    int lines = 0;
    if (pins & QSerialPort::DataCarrierDetectSignal)
        lines |= LineCD;
    if (pins & QSerialPort::ClearToSendSignal)
        lines |= LineCTS;
    if (pins & QSerialPort::DataSetReadySignal)
        lines |= LineDSR;
    return lines;
}

void Comm::pollLines() {
    if (!port_->isOpen() || !linesReported_)
        return;
    const int now = readLines();
    if (now < 0) {
        linesReported_ = false;
        linePoll_->stop();
        return;
    }
    const int changed = now ^ lines_;
    lines_ = now;
    if (changed & LineCTS)
        raiseEvent(comEvCTS);
    if (changed & LineDSR)
        raiseEvent(comEvDSR);
    if (changed & LineCD)
        raiseEvent(comEvCD);
}

bool Comm::CDHolding() const {
    const int lines = linesReported_ ? readLines() : -1;
    return lines > 0 && (lines & LineCD);
}

bool Comm::CTSHolding() const {
    const int lines = linesReported_ ? readLines() : -1;
    return lines > 0 && (lines & LineCTS);
}

bool Comm::ModemLinesKnown() const { return port_->isOpen() && linesReported_; }

bool Comm::DSRHolding() const {
    const int lines = linesReported_ ? readLines() : -1;
    return lines > 0 && (lines & LineDSR);
}

void Comm::raiseEvent(int code) {
    commEvent_ = code;
    emit OnComm();
}

int Comm::InBufferCount() {
    pull();
    return static_cast<int>(input_.size());
}

QString Comm::Input() {
    pull();
    const qsizetype n = inputLen_ > 0 ? qMin<qsizetype>(inputLen_, input_.size()) : input_.size();
    const QString text = QString::fromLatin1(input_.constData(), n);
    input_.remove(0, n);
    return text;
}

void Comm::Output(const QString &text) {
    if (!port_->isOpen())
        raiseComm(comPortNotOpen);
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty())
        return;
    if (port_->write(bytes) != bytes.size())
        Raise(errDeviceIO);
    port_->flush();
    if (lossPending_ || isLoss(port_->error()))
        Raise(errDeviceIO);
}

} // namespace platform
