#include "capture/queue.h"

#include "capture/notice.h"
#include "capture/seam.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <utility>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sentrel {

namespace {

// The file: a header line "SENTREL-QUEUE 3 <next> <unchecked> <disowned>",
// each number written with 20 digits so that it can be written again in
// place (a full disk has room for that), then entries, one a line:
//   L <TAB> number <TAB> time received <TAB> line   a received line
//   T <TAB> text                                    the unfinished line as of then
//   C <TAB> length <TAB> bytes                      bytes as they came off the port
//   M <TAB> number <TAB> time received <TAB> length a received line: the next
//                                                   length characters of the
//                                                   unfinished line
//   S [<TAB> at [<TAB> R]]                          a start's seam in the
//                                                   unfinished line (at its end
//                                                   when no place is given; R:
//                                                   the start kept a cut head
//                                                   in REJECTED.TXT)
//   O <TAB> at                                      an opening's of the port
//   R <TAB> time received <TAB> at                  the unfinished line from
//                                                   at on was received then
//   F <TAB> text                                    the form of the exchange's
//                                                   lines (see seam.h)
//   D <TAB> number                                  the lines up to the one
//                                                   numbered so are stored
// Text is escaped so that an entry is one line; the bytes of a C entry are
// written as they came (length-counted, then a line end). Read in order,
// a C entry adds its bytes to the unfinished line, an L entry takes its
// line off the front of it (an M entry its length), and a T entry sets it;
// what is unfinished at the end is the assembler's buffer. The marks of the
// unfinished line (R, S and O entries) move with it as lines are taken off
// its front; a T entry clears them, and the marks of its text follow it.
// A build that kept none of them reads the file all the same; an older
// one passes over the entries it does not know. A D entry is written after
// each batch the database has committed, so the file knows its stored
// lines whatever the database's last number reads later; it is not synced
// (a kill keeps it, and after a power loss the database's number,
// committed before it, tells). <unchecked> is
// the first number given out before the database told its last stored
// number (0: none), <disowned> one more than the length from which the
// unfinished line is not the file's own (0: it is; see LoadQueue). Files of
// the second version hold the header "SENTREL-QUEUE 2 <next> <checked>",
// of the first "SENTREL-QUEUE 1 <next>" and entries "number <TAB> time
// <TAB> line".
const QByteArray kHeader = "SENTREL-QUEUE 3 ";
const QByteArray kHeaderV2 = "SENTREL-QUEUE 2 ";
const QByteArray kHeaderV1 = "SENTREL-QUEUE 1 ";
constexpr int kFieldWidth = 20;
// Where the header's numbers are.
constexpr qint64 kUncheckedAt = 16 + kFieldWidth + 1;
constexpr qint64 kDisownedAt = kUncheckedAt + kFieldWidth + 1;
constexpr qint64 kHeaderSize = kDisownedAt + kFieldWidth + 1;

// Lines held in memory go to the file in pieces of about this many bytes.
constexpr qsizetype kHeldPiece = 256 * 1024;

// The file is made small again once the queue is empty and it has grown
// past this size.
constexpr qint64 kCompactAt = 1024 * 1024;

State::Queue &q() { return state().queue; }

// What a C entry's bytes hold until the port's bytes are read over them: a
// byte of each position of the file, with its high bit set (record lines
// are 7-bit text, so a byte that was read differs from it).
char unreadMark(qint64 position) { return char(0x80 | ((quint64(position) * 2654435761u) >> 13 & 0x7f)); }

} // namespace

QString EscapeLine(const QString &s) {
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

namespace {

QString unescape(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar n = s[++i];
        out += n == 'r' ? QChar('\r') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n;
    }
    return out;
}

// The time of an entry as written; the lines of one chunk share their time,
// so it is written out once for them.
struct TimeText {
    QDateTime time;
    QByteArray text;
    const QByteArray &of(const QDateTime &t) {
        if (t != time || text.isEmpty()) {
            time = t;
            text = t.toString(Qt::ISODateWithMs).toUtf8();
        }
        return text;
    }
};

QByteArray entryLine(const QueuedRecord &z, TimeText &times) {
    return "L\t" + QByteArray::number(z.broj) + '\t' + times.of(z.receivedAt) + '\t' + EscapeLine(z.lineText).toUtf8() + '\n';
}

QByteArray storedLine(qint64 broj) { return "D\t" + QByteArray::number(broj) + '\n'; }

// A line whose text the file holds already, as bytes of C entries.
QByteArray madeLine(const QueuedRecord &z, TimeText &times) {
    return "M\t" + QByteArray::number(z.broj) + '\t' + times.of(z.receivedAt) + '\t' + QByteArray::number(z.lineText.size()) + '\n';
}

QByteArray tailLine(const QString &tail) { return "T\t" + EscapeLine(tail).toUtf8() + '\n'; }

// The form of the exchange's lines, when there is one to keep.
QByteArray formLine() { return q().lineForm.isEmpty() ? QByteArray() : "F\t" + EscapeLine(q().lineForm).toUtf8() + '\n'; }

// The marks of the unfinished line as entries (see TextMarks).
QByteArray timeEntry(const ReceivedFrom &r) {
    return "R\t" + r.time.toString(Qt::ISODateWithMs).toUtf8() + '\t' + QByteArray::number(r.at) + '\n';
}
QByteArray seamEntry(const SeamMark &m) {
    return (m.start ? QByteArray("S\t") : QByteArray("O\t")) + QByteArray::number(m.at) +
           (m.start && m.headRejected ? QByteArray("\tR") : QByteArray()) + '\n';
}

// The unfinished line to write, followed by its marks.
QByteArray tailEntries() {
    QByteArray bytes = tailLine(q().pendingTail);
    for (const ReceivedFrom &r : q().pendingMarks.times) bytes += timeEntry(r);
    for (const SeamMark &m : q().pendingMarks.seams) bytes += seamEntry(m);
    q().timeWritten = q().pendingMarks.times.isEmpty() ? QDateTime() : q().pendingMarks.times.back().time;
    return bytes;
}

// Reads a mark entry into the marks of an unfinished line of tailSize
// characters; false when the line is no mark entry. A mark beyond the
// line, or out of order, is passed over.
bool readMark(const QString &line, TextMarks &marks, qsizetype tailSize) {
    if (line.isEmpty() || !QStringLiteral("RSO").contains(line[0]) || (line.size() > 1 && line[1] != QLatin1Char('\t')))
        return false;
    const QStringList parts = line.split(QLatin1Char('\t'));
    const QString kind = parts.value(0);
    if (kind != QLatin1String("R") && kind != QLatin1String("S") && kind != QLatin1String("O")) return false;
    bool ok = false;
    qsizetype at = parts.value(kind == QLatin1String("R") ? 2 : 1).toLongLong(&ok);
    if (kind == QLatin1String("S") && parts.size() == 1) {
        at = tailSize; // a file of the build before: at the end
        ok = true;
    }
    if (!ok || at < 0 || at > tailSize) return true;
    if (kind == QLatin1String("R")) {
        const QDateTime time = QDateTime::fromString(parts.value(1), Qt::ISODateWithMs);
        if (!time.isValid()) return true;
        while (!marks.times.isEmpty() && marks.times.back().at >= at) marks.times.removeLast();
        marks.times.push_back({at, time});
    } else {
        while (!marks.seams.isEmpty() && marks.seams.back().at > at) marks.seams.removeLast();
        marks.seams.push_back({at, kind == QLatin1String("S"), parts.value(2) == QLatin1String("R")});
    }
    return true;
}

// The marks of an unfinished line that lost its first n characters.
void shiftMarks(TextMarks &marks, qsizetype n) {
    ShiftTimes(marks.times, n);
    seam::ShiftSeams(marks.seams, n);
}

// The marks of an unfinished line cut to its first n characters.
void cutMarks(TextMarks &marks, qsizetype n) {
    while (!marks.times.isEmpty() && marks.times.back().at >= n) marks.times.removeLast();
    while (!marks.seams.isEmpty() && marks.seams.back().at > n) marks.seams.removeLast();
}

QByteArray headerField(qint64 value) { return QByteArray::number(value).rightJustified(kFieldWidth, '0'); }

QByteArray headerLine() {
    return kHeader + headerField(q().next) + ' ' + headerField(q().uncheckedFrom) + ' ' + headerField(q().disownedAt + 1) + '\n';
}

// A line joins what memory holds, as its bytes.
void hold(const QueuedRecord &z) {
    HeldLine h;
    h.broj = z.broj;
    h.receivedAt = z.receivedAt;
    h.at = q().heldText.size();
    // Room for the whole bound at once: the text never moves while it grows
    // (a growing copy would need twice its size).
    if (q().heldText.isEmpty()) q().heldText.reserve(kHeldLimit + kHeldLimit / 8);
    // Received text is one character a byte; a text beyond that keeps its
    // characters as UTF-8.
    h.utf8 = std::any_of(z.lineText.begin(), z.lineText.end(), [](QChar c) { return c.unicode() > 0xff; });
    q().heldText += h.utf8 ? z.lineText.toUtf8() : z.lineText.toLatin1();
    h.size = qint32(q().heldText.size() - h.at);
    q().heldLines.push_back(h);
    q().held += h.size;
}

QByteArray heldBytes(const HeldLine &h) { return q().heldText.mid(h.at, h.size); }

QueuedRecord heldRecord(const HeldLine &h) {
    const char *bytes = q().heldText.constData() + h.at;
    return {h.broj, h.receivedAt, h.utf8 ? QString::fromUtf8(bytes, h.size) : QString::fromLatin1(bytes, h.size)};
}

// The file took what memory held: its lines join the file's.
void heldWritten() {
    for (const HeldLine &h : q().heldLines) q().lines.push_back(heldRecord(h));
    q().heldLines.clear();
    q().heldText.clear();
    q().held = 0;
}

QByteArray fileName(const QString &path) { return QFile::encodeName(path); }

// The queue file open for appending, kept open between entries; -1 when it
// cannot be opened or no longer has a name (removed meanwhile).
int appendHandle() {
    QueueFile &f = q().file;
    if (f.fd >= 0) {
        struct stat sb;
        if (::fstat(f.fd, &sb) == 0 && sb.st_nlink > 0) return f.fd;
        f.close();
    }
    // Read and write: the bytes of the port are read into its mapped pages.
    f.fd = ::open(fileName(QueuePath()).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    return f.fd;
}

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Writes all of bytes at fd's position; errno tells a failure.
bool writeAll(int fd, const QByteArray &bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Writes all of bytes at the end of fd and syncs it (unless sync is false);
// on failure the file is cut back to its former length so no half entry
// stays, and errno is kept.
bool appendAll(int fd, const QByteArray &bytes, bool sync = true) {
    struct stat sb;
    if (::fstat(fd, &sb) != 0) return false;
    if (!writeAll(fd, bytes) || (sync && ::fdatasync(fd) != 0)) {
        const int err = errno;
        if (::ftruncate(fd, sb.st_size) == 0) ::fdatasync(fd);
        errno = err;
        return false;
    }
    q().fileSize = sb.st_size + bytes.size();
    if (sync) q().syncedSize = q().fileSize;
    return true;
}

// A failing QUEUE.NUM is told once (until it is written again): the
// numbering goes on from the queue file and the database.
void tellNumberFile(const QString &why) {
    if (q().numberFileTold) return;
    q().numberFileTold = true;
    Report(NoticeQueueNumber, QStringLiteral("QUEUE.NUM"), platform::RuntimeError(platform::errPathFileAccess, why));
}

// Whether a write failed for want of room (a full disk, a quota, a size
// limit): that is the full disk's to tell, not QUEUE.NUM's.
bool noRoom(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// A write of QUEUE.NUM's steps are told to the test hook, which may raise
// to stand for a kill at that point.
void numberStep(int n) {
    if (state().numberStep) state().numberStep(n);
}

QString numberTempPath() { return NumberFilePath() + QStringLiteral(".new"); }

// The last number given out, kept beside the queue file: a queue file lost
// (by hand, or with its disk) must not start its numbering again below
// what the database has stored while the database cannot be asked. A
// second line tells the length of the queue file from which its
// unfinished line is disowned (see LoadQueue). Written whole: a new file
// beside it, synced, renamed over it, the folder synced, so a kill leaves
// the old one or the new one. False (and told, unless the disk is full)
// when it could not be.
bool writeNumber() {
    const QString path = NumberFilePath();
    const QString temp = numberTempPath();
    QByteArray text = QByteArray::number(q().next - 1) + '\n';
    if (q().disownedAt >= 0) text += QByteArray::number(q().disownedAt) + '\n';
    int err = 0;
    const int fd = ::open(fileName(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) err = errno;
    if (fd >= 0) {
        numberStep(1); // made, empty
        const qsizetype half = text.size() / 2;
        if (!writeAll(fd, text.left(half))) err = errno;
        numberStep(2); // half written
        if (err == 0 && (!writeAll(fd, text.mid(half)) || ::fdatasync(fd) != 0)) err = errno;
        ::close(fd);
    }
    numberStep(3); // written and synced, not in place
    if (err == 0 && ::rename(fileName(temp).constData(), fileName(path).constData()) != 0) err = errno;
    if (err != 0) {
        QFile::remove(temp);
        if (!noRoom(err)) tellNumberFile("QUEUE.NUM cannot be written: " + systemError(err));
        return false;
    }
    platform::SyncFolder(path);
    q().numberFileTold = false;
    return true;
}

// The kept number, -1 when there is none; *disownedAt the length told on
// its second line, else -1. A file that is there but cannot be read, or
// holds no number in range, is told and counts as none.
qint64 readNumber(qint64 *disownedAt) {
    *disownedAt = -1;
    const QFileInfo info(NumberFilePath());
    if (!info.exists() && !info.isSymLink()) return -1;
    QFile f(NumberFilePath());
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        tellNumberFile("QUEUE.NUM cannot be read: " + (info.isDir() ? QStringLiteral("it is a folder") : f.errorString()));
        return -1;
    }
    const QByteArray all = f.read(4096);
    const QList<QByteArray> lines = all.split('\n');
    bool ok = false;
    const qint64 n = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || !SaneNumber(n)) {
        tellNumberFile("QUEUE.NUM holds no number in range: \"" + EscapeLine(QString::fromLatin1(all.left(40))) + "\"");
        return -1;
    }
    bool marked = false;
    const qint64 at = lines.value(1).trimmed().toLongLong(&marked);
    if (marked && at >= 0) *disownedAt = at;
    return n;
}

// Writes one of the header's numbers in place, synced: it needs no new
// room. False when the file has no header of this version or the write
// failed.
bool writeHeaderField(qint64 at, qint64 value) {
    if (!q().fixedHeader) return false;
    const int fd = ::open(fileName(QueuePath()).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const QByteArray text = headerField(value);
    const bool ok = ::pwrite(fd, text.constData(), size_t(text.size()), at) == text.size() && ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

// Lines are being held in memory: the file's unfinished line (synced so
// far) begins a line that the file does not hold, and what the file holds
// beyond its last sync may go with that line. Kept in the file's header
// and in QUEUE.NUM, both synced, so that a start after a kill never joins
// it to new bytes (the start reads the header's, and QUEUE.NUM's only for
// a file whose header has no room for one). False when neither took it.
bool disown() {
    if (q().disownedAt == q().syncedSize) return true;
    q().disownedAt = q().syncedSize;
    const bool inFile = writeHeaderField(kDisownedAt, q().disownedAt + 1);
    const bool inNumber = writeNumber();
    return inFile || inNumber;
}

// The file's unfinished line is its own again (written anew, or followed by
// the lines held).
void ownTail() {
    if (q().disownedAt < 0) return;
    q().disownedAt = -1;
    writeHeaderField(kDisownedAt, 0);
    writeNumber();
}

QString tempPath() { return QueuePath() + QStringLiteral(".new"); }

// A compaction's steps are told to the test hook, which may raise to stand
// for a kill at that point.
void compactionStep(int n) {
    if (state().compactionStep) state().compactionStep(n);
}

// Writes the whole queue anew beside the file, syncs it and renames it over
// the file, then syncs the folder: every line is then durable, and at every
// moment the file is either the old one or the new one, whole. Raises a
// run-time error when it cannot; the old file then stays as it was.
void rewrite() {
    const QString path = QueuePath();
    const QString temp = tempPath();
    // The new file holds every line, its own.
    const qint64 disowned = std::exchange(q().disownedAt, -1);
    QByteArray bytes = headerLine() + formLine();
    q().disownedAt = disowned;
    q().timeWritten = QDateTime();
    TimeText times;
    for (const QueuedRecord &z : q().lines) bytes += entryLine(z, times);
    for (const HeldLine &h : q().heldLines) bytes += entryLine(heldRecord(h), times);
    // A seam where nothing came yet (a start's) is kept too.
    if (!q().pendingTail.isEmpty() || !q().pendingMarks.seams.isEmpty()) bytes += tailEntries();
    const int fd = ::open(fileName(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) platform::Raise(platform::errPathFileAccess, systemError(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto fail = [&](int err, long number) {
        QFile::remove(temp);
        platform::Raise(number, systemError(err));
    };
    auto failWrite = [&] {
        const int err = errno;
        fail(err, err == ENOSPC || err == EFBIG ? platform::errDiskFull : platform::errDeviceIO);
    };
    compactionStep(1); // made, empty
    const qsizetype half = bytes.size() / 2;
    if (!writeAll(fd, bytes.left(half))) failWrite();
    compactionStep(2); // half written
    if (!writeAll(fd, bytes.mid(half))) failWrite();
    compactionStep(3); // written, not synced
    if (::fdatasync(fd) != 0) failWrite();
    compactionStep(4); // synced, not in place
    if (::rename(fileName(temp).constData(), fileName(path).constData()) != 0) fail(errno, platform::errPathFileAccess);
    compactionStep(5); // in place, the folder not synced
    platform::SyncFolder(path);
    q().fixedHeader = true;
    compactionStep(6); // the number file not written
    q().disownedAt = -1; // the new file holds every line, its own
    writeNumber();
    compactionStep(7);
    q().file.close(); // the next entry goes to the new file
    q().unsynced = false;
    heldWritten();
    q().holding = false;
    q().spent = false;
    q().tail = q().pendingTail;
    q().tailDirty = false;
    q().fileSize = bytes.size();
    q().syncedSize = q().fileSize;
    q().syncedTail = q().tail;
    q().lineFormWritten = true;
}

void ensureLoaded() {
    if (!q().loaded) LoadQueue();
}

// Whether the line numbered n was given out no later than the one numbered
// last. This build's numbers lie in range and grow. An older build's went
// on across the 64-bit wrap-around (from the top to the bottom), so two of
// its numbers compare by the distance from one to the other, as they were
// given. A number in range never came before one out of range: this build
// numbers its lines after every line of an older build's.
bool givenByThen(qint64 n, qint64 last) {
    if (SaneNumber(n) && !SaneNumber(last)) return false;
    return qint64(quint64(last) - quint64(n)) >= 0;
}

// Drops from the front of the queue the lines given out no later than the
// one numbered last (they are stored). Lines numbered before the database
// was asked (unchecked, see CheckNumbering) were never stored and stay.
// The number of the last line dropped, if any.
std::optional<qint64> dropThrough(qint64 last) {
    std::deque<QueuedRecord> &lines = q().lines;
    const qint64 from = q().uncheckedFrom;
    auto checked = [from](const QueuedRecord &z) { return from <= 0 || !SaneNumber(z.broj) || z.broj < from; };
    size_t end = 0;
    while (end < lines.size() && checked(lines[end]) && givenByThen(lines[end].broj, last)) ++end;
    if (end == 0) return std::nullopt;
    const qint64 dropped = lines[end - 1].broj;
    lines.erase(lines.begin(), lines.begin() + qsizetype(end));
    q().spent = true;
    return dropped;
}

} // namespace

QString QueuePath() { return platform::JoinPath(platform::AppPath(), QStringLiteral("QUEUE.TXT")); }
QString NumberFilePath() { return platform::JoinPath(platform::AppPath(), QStringLiteral("QUEUE.NUM")); }

void LoadQueue() {
    q().lines.clear();
    q().heldLines.clear();
    q().heldText.clear();
    q().next = 1;
    q().loaded = true;
    q().tail.clear();
    q().pendingTail.clear();
    q().tailDirty = false;
    q().held = 0;
    q().holding = false;
    q().spent = false;
    q().startCompaction = 0;
    q().fileSize = 0;
    q().syncedSize = 0;
    q().syncedTail.clear();
    q().tailMarks = TextMarks();
    q().pendingMarks = TextMarks();
    q().timeWritten = QDateTime();
    q().cutHeadTime = QDateTime();
    q().lineForm.clear();
    q().lineFormWritten = false;
    // A compaction or a write of QUEUE.NUM cut short by a stop left its new
    // file: the old one is whole (the new one replaces it only once it is).
    QFile::remove(tempPath());
    QFile::remove(numberTempPath());
    q().uncheckedFrom = 0;
    q().fixedHeader = false;
    qint64 numberMark = -1;
    const qint64 kept = readNumber(&numberMark);
    if (kept >= 0) q().next = kept + 1;
    q().disownedAt = -1;
    // The header's mark (see disown), when the file has a header with room
    // for it; -1 when it says the unfinished line is the file's own.
    std::optional<qint64> headerMark;
    bool numberMarkFits = false;
    // Until the database tells its last stored number, every number given
    // out from here on is unchecked (see CheckNumbering).
    auto uncheckNew = [] { q().uncheckedFrom = q().uncheckedFrom > 0 ? q().uncheckedFrom : q().next; };
    QFile f(QueuePath());
    if (!f.open(QIODevice::ReadOnly)) {
        uncheckNew();
        return;
    }
    const QByteArray all = f.readAll();
    f.close();
    q().fileSize = all.size();
    // What an earlier run left is written anew once the database has told
    // which of its lines are stored.
    if (!all.isEmpty()) q().startCompaction = 2;
    // An entry whose writing was cut short (no line end after it, or fewer
    // bytes than it counts) never counted as taken; reading stops there.
    qsizetype at = 0;
    for (bool first = true; at < all.size(); first = false) {
        if (!first && at == numberMark) numberMarkFits = true;
        if (all.mid(at, 2) == "C\t") {
            const qsizetype lengthEnd = all.indexOf('\t', at + 2);
            if (lengthEnd < 0) break;
            bool ok = false;
            const qsizetype length = all.mid(at + 2, lengthEnd - at - 2).toLongLong(&ok);
            const qsizetype end = lengthEnd + 1 + length;
            if (!ok || length < 0 || end >= all.size() || all[end] != '\n') break;
            // Bytes still marked unread were never taken off the device.
            qsizetype read = length;
            while (read > 0 && all[lengthEnd + read] == unreadMark(lengthEnd + read)) --read;
            q().tail += QString::fromLatin1(all.constData() + lengthEnd + 1, read);
            at = end + 1;
            continue;
        }
        const qsizetype end = all.indexOf('\n', at);
        if (end < 0) break;
        const QByteArray raw = all.mid(at, end - at);
        at = end + 1;
        if (first && (raw.startsWith(kHeader) || raw.startsWith(kHeaderV2) || raw.startsWith(kHeaderV1))) {
            const QList<QByteArray> h = raw.mid(kHeader.size()).split(' ');
            bool ok = false;
            const qint64 next = h.value(0).toLongLong(&ok);
            if (ok && SaneNumber(next)) q().next = std::max(q().next, next);
            if (raw.startsWith(kHeader)) {
                // Lines numbered unchecked stay so; a number out of range
                // has every line numbered anew.
                const qint64 unchecked = h.value(1).toLongLong(&ok);
                q().uncheckedFrom = ok && SaneNumber(unchecked) ? unchecked : 1;
                const qint64 mark = h.value(2).toLongLong(&ok) - 1;
                q().fixedHeader = raw.size() + 1 == kHeaderSize;
                if (q().fixedHeader) headerMark = ok && mark >= 0 ? mark : -1;
            } else if (raw.startsWith(kHeaderV2) && h.value(1) != "1") {
                q().uncheckedFrom = 1; // made while the database's number was unknown
            }
            continue;
        }
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("T\t"))) {
            q().tail = unescape(line.mid(2));
            q().tailMarks = TextMarks(); // its own follow it
            continue;
        }
        if (readMark(line, q().tailMarks, q().tail.size())) continue;
        if (line.startsWith(QLatin1String("F\t"))) {
            q().lineForm = unescape(line.mid(2));
            q().lineFormWritten = true;
            continue;
        }
        if (line.startsWith(QLatin1String("D\t"))) {
            bool ok = false;
            const qint64 stored = line.mid(2).toLongLong(&ok);
            if (ok) dropThrough(stored);
            continue;
        }
        QStringList parts = line.split('\t');
        const bool made = parts.value(0) == QLatin1String("M");
        if (made || parts.value(0) == QLatin1String("L")) parts.removeFirst();
        if (parts.size() < 3) continue;
        QueuedRecord z;
        bool ok = false;
        z.broj = parts[0].toLongLong(&ok);
        if (!ok) continue;
        z.receivedAt = QDateTime::fromString(parts[1], Qt::ISODateWithMs);
        if (made) {
            const qsizetype length = parts[2].toLongLong(&ok);
            if (!ok || length < 0 || length > q().tail.size()) continue;
            z.lineText = q().tail.left(length);
        } else {
            z.lineText = unescape(parts.mid(2).join('\t'));
        }
        // A number out of range is numbered anew (CheckNumbering).
        if (SaneNumber(z.broj)) q().next = std::max(q().next, z.broj + 1);
        // A line cut from received bytes leaves the unfinished text.
        if (q().tail.startsWith(z.lineText)) {
            q().tail.remove(0, z.lineText.size());
            shiftMarks(q().tailMarks, z.lineText.size());
        }
        q().lines.push_back(z);
    }
    if (at == numberMark) numberMarkFits = true;
    // What follows the last whole entry is cut off, so that the entries
    // this run appends are not read as its continuation.
    if (at < all.size() && ::truncate(fileName(QueuePath()).constData(), at) == 0) q().fileSize = at;
    // Whether the unfinished line was disowned: the file's header says so
    // (written in place and synced before QUEUE.NUM, and cleared before it
    // too), so QUEUE.NUM's mark, which a kill may leave behind the file, or
    // a damage may make up, counts only for a file whose header has no room
    // for one (an older version's), and only where it fits the file: at the
    // end of one of its entries.
    if (headerMark) {
        q().disownedAt = *headerMark;
    } else if (numberMark >= 0 && numberMarkFits) {
        q().disownedAt = numberMark;
    } else if (numberMark >= 0) {
        tellNumberFile("QUEUE.NUM's second line is no length of QUEUE.TXT's entries: " + QString::number(numberMark));
    }
    q().pendingTail = q().tail;
    q().syncedSize = q().fileSize;
    q().syncedTail = q().tail;
    // The header says so before a new line is numbered, so that a kill
    // before the database is reached keeps it.
    const qint64 unchecked = q().uncheckedFrom;
    uncheckNew();
    if (q().uncheckedFrom != unchecked) writeHeaderField(kUncheckedAt, q().uncheckedFrom);
    // An unfinished line the file disowned (lines were held in memory when
    // the run ended) is never continued by new bytes: the whole lines read
    // after it stay (they are durable and none of them was stored), the
    // head of a line cut off after them is taken out for REJECTED.TXT.
    if (q().disownedAt >= 0 && at >= q().disownedAt) {
        const qsizetype end = std::max(q().tail.lastIndexOf(QChar('\n')), q().tail.lastIndexOf(QChar('\r'))) + 1;
        q().cutHead = q().tail.mid(end);
        q().cutHeadTime = TimeAt(q().tailMarks.times, q().tail.size() - 1, QDateTime());
        q().pendingTail = q().tail.left(end);
        cutMarks(q().tailMarks, end);
        q().tailDirty = q().pendingTail != q().tail;
        if (!q().tailDirty) ownTail();
    } else if (q().disownedAt >= 0) {
        ownTail(); // the file was written anew since
    }
    q().pendingMarks = q().tailMarks;
}

TextMarks SavedMarks() {
    ensureLoaded();
    return q().pendingMarks;
}

void MarkSeam(const SeamMark &seam) {
    ensureLoaded();
    q().pendingMarks.seams.push_back(seam);
    // Written with the unfinished line when the file does not hold it as
    // it stands.
    if (q().tailDirty || !AllDurable()) return;
    const int fd = appendHandle();
    if (fd >= 0) appendAll(fd, seamEntry(seam));
}

QDateTime TimeAt(const QList<ReceivedFrom> &times, qsizetype at, const QDateTime &otherwise) {
    const auto after = std::upper_bound(times.begin(), times.end(), at, [](qsizetype a, const ReceivedFrom &r) { return a < r.at; });
    return after == times.begin() ? otherwise : std::prev(after)->time;
}

bool SameSecond(const QDateTime &a, const QDateTime &b) {
    // The clock's own fields: no conversion between time zones.
    return a.date() == b.date() && a.time().msecsSinceStartOfDay() / 1000 == b.time().msecsSinceStartOfDay() / 1000;
}

void ShiftTimes(QList<ReceivedFrom> &times, qsizetype n) {
    // The time of the first character left holds from the text's start.
    const auto after = std::upper_bound(times.begin(), times.end(), n, [](qsizetype a, const ReceivedFrom &r) { return a < r.at; });
    if (after != times.begin()) times.erase(times.begin(), std::prev(after));
    for (ReceivedFrom &r : times) r.at = std::max<qsizetype>(r.at - n, 0);
}

void KeepLineForm(const QString &form) {
    ensureLoaded();
    if (form == q().lineForm) return;
    q().lineForm = form;
    q().lineFormWritten = false;
}

QString SavedLineForm() {
    ensureLoaded();
    return q().lineForm;
}

QString CutHead() {
    ensureLoaded();
    return q().cutHead;
}

QDateTime CutHeadTime() {
    ensureLoaded();
    return q().cutHeadTime;
}

void DropCutHead() {
    ensureLoaded();
    q().cutHead.clear();
    // The file's unfinished line is set to what follows the whole lines
    // (nothing); once written, the mark goes.
    AddToQueue({});
}

bool QueueEmpty() {
    ensureLoaded();
    return q().lines.empty() && q().heldLines.empty();
}

const std::deque<QueuedRecord> &QueuedRecords() {
    ensureLoaded();
    return q().lines;
}

QString SavedTail() {
    ensureLoaded();
    return q().pendingTail;
}

bool AddToQueue(const std::vector<std::pair<QString, QDateTime>> &linii, const QString *tail, QString *error,
                const TextMarks *marks) {
    ensureLoaded();
    if (tail) {
        q().pendingTail = *tail;
        q().tailDirty = q().pendingTail != q().tail;
        q().pendingMarks = marks ? *marks : TextMarks();
    }
    // While the file refuses, what comes only joins what is held in memory:
    // a call without lines (the timer's tick) tries the file again.
    if (q().holding && (!linii.empty() || tail)) {
        for (const auto &[lineText, receivedAt] : linii) hold({q().next++, receivedAt, lineText});
        return false;
    }
    if (linii.empty() && AllDurable()) return true;
    auto refused = [&](const QString &why) {
        q().holding = true;
        q().holdError = why;
        disown();
        if (error) *error = why;
        return false;
    };

    if (appendHandle() < 0) {
        for (const auto &[lineText, receivedAt] : linii) hold({q().next++, receivedAt, lineText});
        try {
            rewrite();
            return true;
        } catch (const platform::RuntimeError &e) {
            return refused(e.Description);
        }
    }
    // A line the file's unfinished text begins with (bytes read into it)
    // is written by its length only. fileTail follows the text as the file
    // will be read back (see LoadQueue): it must end as the assembler's.
    QString fileTail = q().tail;
    TimeText times;
    auto entry = [&](const QueuedRecord &z) {
        if (!fileTail.startsWith(z.lineText)) return entryLine(z, times);
        fileTail.remove(0, z.lineText.size());
        return madeLine(z, times);
    };
    // What memory holds goes first (new lines come only while nothing is
    // held, see above), in pieces of about kHeldPiece bytes: only one
    // piece's entries are made at a time, each written and synced, and
    // what the file took leaves memory.
    while (!q().heldLines.empty()) {
        QByteArray bytes;
        size_t taken = 0;
        const QString tailBefore = fileTail;
        for (; taken < q().heldLines.size() && bytes.size() < kHeldPiece; ++taken)
            bytes += entry(heldRecord(q().heldLines[taken]));
        if (taken == q().heldLines.size() && fileTail != q().pendingTail) bytes += tailEntries();
        const int fd = appendHandle();
        if (fd < 0 || !appendAll(fd, bytes)) {
            fileTail = tailBefore;
            return refused(systemError(errno));
        }
        q().tail = fileTail;
        q().syncedTail = fileTail;
        for (; taken > 0; --taken) {
            q().lines.push_back(heldRecord(q().heldLines.front()));
            q().held -= q().heldLines.front().size;
            q().heldLines.pop_front();
        }
    }
    q().heldText.clear();
    q().held = 0;
    // New lines (and the unfinished one) in one write.
    const size_t before = q().lines.size();
    QByteArray bytes;
    for (const auto &[lineText, receivedAt] : linii) {
        q().lines.push_back({q().next++, receivedAt, lineText});
        bytes += entry(q().lines.back());
    }
    if (!q().lineFormWritten) bytes += formLine();
    if (fileTail != q().pendingTail) bytes += tailEntries();
    const int fd = appendHandle();
    if (fd < 0 || !appendAll(fd, bytes)) {
        const QString why = systemError(errno);
        // The new lines join memory.
        const auto first = q().lines.begin() + qsizetype(before);
        for (auto it = first; it != q().lines.end(); ++it) hold(*it);
        q().lines.erase(first, q().lines.end());
        return refused(why);
    }
    q().unsynced = false;
    q().holding = false;
    q().tail = q().pendingTail;
    q().tailDirty = false;
    q().syncedTail = q().tail;
    q().lineFormWritten = true;
    ownTail();
    return true;
}

size_t HeldCount() { return q().heldLines.size(); }

QueuedRecord HeldRecord(size_t i) { return heldRecord(q().heldLines.at(i)); }

QByteArray HeldBytes(size_t i) { return heldBytes(q().heldLines.at(i)); }

void RemoveHeldUntil(qint64 broj) {
    while (!q().heldLines.empty() && q().heldLines.front().broj <= broj) {
        q().held -= q().heldLines.front().size;
        q().heldLines.pop_front();
    }
    if (q().heldLines.empty()) {
        q().heldText.clear();
        q().held = 0;
    }
}

namespace {

void heldStep(int n) {
    if (state().heldStep) state().heldStep(n);
}

} // namespace

bool ReadyToStoreHeld(QString *error) {
    ensureLoaded();
    // Bytes the file holds beyond its last sync are of held lines: they
    // must not be cut into lines again after these are stored.
    if (!DropUnsyncedEntries()) {
        if (error) *error = systemError(errno);
        return false;
    }
    // The unfinished line must never be joined to new bytes after a kill.
    if (!disown() && !q().syncedTail.isEmpty()) {
        if (error) *error = QStringLiteral("QUEUE.TXT and QUEUE.NUM: ") + systemError(errno);
        return false;
    }
    // The numbers of the held lines are kept beside the file too; the
    // database keeps them once they are stored, and every start numbers
    // new lines after its last (CheckNumbering).
    writeNumber();
    heldStep(1); // the numbering safe, nothing stored yet
    return true;
}

void HeldStep(int n) { heldStep(n); }

bool ResetQueueFile(QString *error) {
    ensureLoaded();
    // Lines the file took meanwhile (a later turn of the stop, the database
    // refusing) are neither stored nor handed on: the file keeps them, and
    // the database's number tells which of its lines are done.
    if (!q().lines.empty()) return true;
    auto fail = [&] {
        if (error) *error = systemError(errno);
        return false;
    };
    q().file.close();
    q().file.fd = ::open(fileName(QueuePath()).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const int fd = q().file.fd;
    q().fixedHeader = false;
    if (fd < 0 || ::ftruncate(fd, 0) != 0) return fail();
    heldStep(101); // cut to nothing
    // Nothing of the file waits now: the header and the unfinished line are
    // all it holds.
    q().fileSize = 0;
    q().syncedSize = 0;
    q().tail.clear();
    q().syncedTail.clear();
    q().tailDirty = !q().pendingTail.isEmpty();
    q().unsynced = false;
    q().spent = false;
    q().startCompaction = 0;
    q().disownedAt = -1;
    q().timeWritten = QDateTime();
    writeNumber();
    heldStep(102); // the mark gone
    if (!appendAll(fd, headerLine() + formLine())) return fail();
    q().fixedHeader = true;
    q().lineFormWritten = true;
    heldStep(103); // the header written
    if (q().tailDirty) {
        if (!appendAll(fd, tailEntries())) return fail();
        q().tail = q().pendingTail;
        q().syncedTail = q().tail;
        q().tailDirty = false;
    }
    heldStep(104);
    return true;
}

bool DropUnsyncedEntries() {
    ensureLoaded();
    if (q().unsynced || q().fileSize > q().syncedSize) {
        const int fd = appendHandle();
        if (fd < 0 || ::ftruncate(fd, q().syncedSize) != 0) return false;
        ::fdatasync(fd);
        q().fileSize = q().syncedSize;
    }
    q().unsynced = false;
    q().tail = q().syncedTail;
    q().tailDirty = q().pendingTail != q().tail;
    return true;
}

QString UnwrittenTail() { return q().tailDirty ? q().pendingTail : QString(); }

namespace {

QByteArray unreadMarks(qint64 from, qint64 n) {
    QByteArray marks(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) marks[i] = unreadMark(from + i);
    return marks;
}

} // namespace

namespace {

// The entry of the time the next bytes of the unfinished line were
// received, when its second is not the one the file has last.
QByteArray timeEntryFor(const QDateTime &received) {
    if (q().timeWritten.isValid() && SameSecond(q().timeWritten, received)) return QByteArray();
    return timeEntry({q().tail.size(), received});
}

// Reads what the device holds into memory, as far as the bound allows.
bool readIntoMemory(qint64 waiting, const std::function<qint64(char *, qint64)> &read, QByteArray *bytes) {
    const qint64 room = kHeldLimit - HeldCharacters();
    if (room <= 0) return false;
    QByteArray buffer(std::min(waiting, room), Qt::Uninitialized);
    *bytes = buffer.left(read(buffer.data(), buffer.size()));
    return true;
}

} // namespace

bool JournalRead(qint64 waiting, const std::function<qint64(char *, qint64)> &read, QByteArray *bytes, bool intoMemory,
                 const QDateTime &received) {
    ensureLoaded();
    bytes->clear();
    if (waiting <= 0) return false;
    // While lines wait in memory nothing more goes to the file before them:
    // the device keeps what comes, or, on a line without flow control,
    // memory takes it.
    if (!AllDurable()) return intoMemory && readIntoMemory(waiting, read, bytes);
    int fd = appendHandle();
    if (fd < 0) {
        try {
            rewrite(); // the file was removed: written anew first
        } catch (const platform::RuntimeError &) {
            return intoMemory && readIntoMemory(waiting, read, bytes);
        }
        if ((fd = appendHandle()) < 0) return intoMemory && readIntoMemory(waiting, read, bytes);
    }
    struct stat sb;
    if (::fstat(fd, &sb) != 0) return false;
    // The entry first, its bytes marked unread; then the port's bytes are
    // read over the marks, straight into the file's pages. A stop at any
    // moment leaves either the marks (nothing was taken off the device) or
    // the bytes: nothing read is ever only in memory.
    const QDateTime time = received.isValid() ? received : platform::Now();
    const QByteArray when = timeEntryFor(time);
    const qint64 start = sb.st_size + when.size();
    const QByteArray header = "C\t" + QByteArray::number(waiting) + '\t';
    const qint64 dataAt = start + header.size();
    if (!appendAll(fd, when + header + unreadMarks(dataAt, waiting) + '\n', false))
        return intoMemory && readIntoMemory(waiting, read, bytes);
    if (!when.isEmpty()) q().timeWritten = time;
    static const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 mapAt = dataAt / page * page;
    const size_t mapLength = size_t(dataAt + waiting - mapAt);
    void *map = ::mmap(nullptr, mapLength, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, mapAt);
    qint64 got = 0;
    if (map != MAP_FAILED) {
        char *into = static_cast<char *>(map) + (dataAt - mapAt);
        got = read(into, waiting);
        *bytes = QByteArray(into, got);
        ::munmap(map, mapLength);
    } else {
        // No mapping (a file system without it): read into memory, then
        // over the marks.
        QByteArray buffer(waiting, Qt::Uninitialized);
        got = read(buffer.data(), waiting);
        *bytes = buffer.left(got);
        // (A descriptor without O_APPEND: with it, pwrite appends.)
        const int at = ::open(fileName(QueuePath()).constData(), O_WRONLY | O_CLOEXEC);
        const bool over = at >= 0 && ::pwrite(at, bytes->constData(), size_t(got), dataAt) == got;
        if (at >= 0) ::close(at);
        if (got > 0 && !over) {
            // The bytes are in memory; their lines follow.
            if (::ftruncate(fd, start) == 0) q().fileSize = start;
            return true;
        }
    }
    if (got < waiting) {
        // Fewer came than waited: the entry is written again with what came.
        if (::ftruncate(fd, start) == 0) q().fileSize = start;
        if (got > 0 && !appendAll(fd, "C\t" + QByteArray::number(got) + '\t' + *bytes + '\n', false)) return true;
    }
    if (got > 0) {
        // The file's unfinished line now ends with these bytes.
        q().tail += QString::fromLatin1(*bytes);
        q().unsynced = true;
    }
    return true;
}

bool AllDurable() {
    ensureLoaded();
    return q().heldLines.empty() && !q().tailDirty && !q().unsynced;
}

qint64 HeldCharacters() { return q().held + (q().tailDirty ? q().pendingTail.size() : 0); }

bool MayRead(bool intoMemory) { return AllDurable() || (intoMemory && HeldCharacters() < kHeldLimit); }

void RemoveUntil(qint64 broj) {
    ensureLoaded();
    const std::optional<qint64> dropped = dropThrough(broj);
    // Entries are never taken out of the file one by one: its D entries
    // and the database's last stored number tell which of them are done.
    // Once nothing waits, a grown file is written anew; so is the file of
    // an earlier run, at once (what waits of it stays) and again once
    // nothing waits.
    const bool empty = q().lines.empty();
    const bool compact = q().spent && (q().startCompaction == 2 || (empty && (q().startCompaction == 1 || q().fileSize > kCompactAt)));
    if (compact && !q().tailDirty) {
        try {
            rewrite();
            q().startCompaction = empty ? 0 : 1;
            return;
        } catch (const platform::RuntimeError &) {
            // The old file stays; its mark below keeps its stored lines
            // from being stored again.
        }
    }
    // The file says which of its lines are stored: not synced (see the
    // D entry above); where there is no room for it, the database's number
    // tells.
    const int fd = dropped ? appendHandle() : -1;
    if (fd >= 0) appendAll(fd, storedLine(*dropped), false);
}

void TidyQueue() {
    ensureLoaded();
    // Lines dropped at the load already (the file knew them as stored) are
    // what the file an earlier run left still holds. Not while it holds an
    // unfinished line: a start's mark in it stays until that line is judged.
    if (q().startCompaction != 2 || !q().spent || !q().lines.empty() || !q().heldLines.empty() || !q().pendingTail.isEmpty() ||
        !AllDurable())
        return;
    try {
        rewrite();
        q().startCompaction = 0;
    } catch (const platform::RuntimeError &) {
        // The old file stays, its marks with it.
    }
}

void CompactQueue() {
    ensureLoaded();
    if (q().spent) rewrite();
}

bool CheckNumbering(qint64 last) {
    ensureLoaded();
    // A last number out of range (an older build's) says nothing of this
    // build's numbering, which goes on from the range's start.
    if (!SaneNumber(last)) last = 0;
    // Lines stored straight from memory at a stop were never in the file:
    // new lines are numbered after them.
    q().next = std::max(q().next, last + 1);
    const qint64 from = q().uncheckedFrom;
    // A line numbered before the database was asked, not above its last
    // stored number, was never stored (the database is asked before any
    // line is stored): it would be taken for a stored one. So would a
    // number out of range. Such a line and every one after it are
    // numbered anew after the database's last, in order.
    auto needs = [&](qint64 broj) { return !SaneNumber(broj) || (from > 0 && broj >= from && broj <= last); };
    std::vector<qint64 *> numbers;
    for (QueuedRecord &z : q().lines) numbers.push_back(&z.broj);
    for (HeldLine &h : q().heldLines) numbers.push_back(&h.broj);
    const auto first = std::find_if(numbers.begin(), numbers.end(), [&](qint64 *n) { return needs(*n); });
    if (from == 0 && first == numbers.end()) return false;
    std::vector<qint64> before;
    for (qint64 *n : numbers) before.push_back(*n);
    const qint64 nextBefore = q().next;
    if (first != numbers.end()) {
        qint64 n = first == numbers.begin() ? last : std::max(last, **(first - 1));
        for (auto it = first; it != numbers.end(); ++it) **it = ++n;
        q().next = std::max(q().next, n + 1);
    }
    q().uncheckedFrom = 0;
    // Written before any line is stored: a start must not number them anew
    // after they are stored.
    const bool renumbered = first != numbers.end();
    const bool fileThere = q().fileSize > 0 || QFile::exists(QueuePath());
    if (fileThere && (renumbered || !writeHeaderField(kUncheckedAt, 0))) {
        try {
            rewrite();
        } catch (const platform::RuntimeError &) {
            for (size_t i = 0; i < numbers.size(); ++i) *numbers[i] = before[i];
            q().next = nextBefore;
            q().uncheckedFrom = from;
            throw;
        }
    }
    return renumbered;
}

qint64 LastNumber() {
    ensureLoaded();
    return q().next - 1;
}

void ForgetQueue() { state().queue = State::Queue(); }

} // namespace sentrel
