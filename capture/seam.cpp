#include "capture/seam.h"

#include "capture/fields.h"
#include "capture/globals.h"
#include "capture/queue.h"
#include "capture/record.h"

#include <algorithm>
#include <utility>

namespace sentrel::seam {

namespace {

State::Seam &s() { return state().seam; }

bool isControl(QChar c) { return (c.unicode() < 32 && c != QLatin1Char('\t')) || c.unicode() == 127; }
bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// A line's text (control text before it and its line end aside), and its
// line end.
struct Parts {
    QStringView text;
    QStringView lineEnd;
};
Parts partsOf(const QString &line) {
    const qsizetype b = LeadingControl(line);
    qsizetype e = line.size();
    while (e > b && isLineEnd(line[e - 1])) --e;
    return {QStringView(line).mid(b, e - b), QStringView(line).mid(e)};
}

// A line's line end as the form compares it: a line cut at the CR of a
// CR LF (the chunk ended there; its LF follows as a line of its own) has
// the line end of one that was not.
QStringView lineEndOf(const Parts &p) {
    if (p.lineEnd == QLatin1String("\r") && s().lineEnd.startsWith(QLatin1Char('\r'))) return s().lineEnd;
    return p.lineEnd;
}

// What the layout fixes of a line besides its line end: its length in
// fixed columns, its Tabs in the separated layout.
qsizetype measure(QStringView text) { return Tab_Delimited ? text.count(QLatin1Char('\t')) : text.size(); }
qsizetype &kept() { return Tab_Delimited ? s().tabs : s().length; }
bool &differ() { return Tab_Delimited ? s().tabsDiffer : s().lengthsDiffer; }

// The form as the queue file keeps it: "<length> <tabs> <line end>", then
// its flags when any: L the lengths differ, T the Tabs differ, P a page is
// being printed. A file of the build before holds the first three.
void keep() {
    QString flags;
    if (s().lengthsDiffer) flags += QLatin1Char('L');
    if (s().tabsDiffer) flags += QLatin1Char('T');
    if (s().pageOpen) flags += QLatin1Char('P');
    KeepLineForm(QString::number(s().length) + QLatin1Char(' ') + QString::number(s().tabs) + QLatin1Char(' ') + s().lineEnd +
                 (flags.isEmpty() ? QString() : QLatin1Char(' ') + flags));
}

// Whether head and rest together have the form of the exchange's lines.
bool hasLineForm(const QString &line) {
    const Parts parts = partsOf(line);
    const QStringView text = parts.text;
    if (s().lineEnd.isEmpty() || kept() < 0 || lineEndOf(parts) != s().lineEnd) return false;
    if (!differ() && measure(text) != kept()) return false;
    if (std::any_of(text.begin(), text.end(), isControl)) return false;
    const QString all = text.toString();
    for (qsizetype p = 1; p < all.size(); ++p)
        if (BeginsRecord(all.mid(p))) return false;
    return true;
}

// Whether a text holds nothing but control characters and blanks.
bool blank(const QString &text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32 || c.unicode() == 127; });
}

// Where a line of its own begins in the text that came in a rest's place:
// a record (control text before it left aside) or a page (a form feed).
// Its length when none does.
qsizetype ownLineStart(const QString &rest) {
    for (qsizetype p = 0; p < rest.size(); ++p)
        if (rest[p] == QLatin1Char('\f') || BeginsRecord(rest.mid(p))) return p;
    return rest.size();
}

// The line that runs over a start's seam.
std::optional<Verdict> judgeStart(const QString &buffer, qsizetype from, qsizetype lineEnd, const SeamMark &m) {
    QString head = buffer.mid(from, std::max<qsizetype>(m.at - from, 0));
    // Only control text before the start is no head.
    const qsizetype seam = blank(head) ? from : std::max(m.at, from);
    if (seam == from) head.clear();
    const QString rest = buffer.mid(seam, lineEnd + 1 - seam);
    if (!head.isEmpty()) {
        const QString whole = head + rest;
        if (hasLineForm(whole) && MakesExactRow(whole)) return Verdict{whole, lineEnd, {}, lineEnd + 1};
    }
    const qsizetype own = ownLineStart(rest);
    // The first line after a start without a head is a line like any other
    // when it begins a record or a page, or is a heading of a page the
    // exchange is printing.
    if (head.isEmpty() && !m.headRejected && (own == 0 || (s().pageOpen && own == rest.size()))) return std::nullopt;
    Verdict v;
    v.next = own < rest.size() ? seam + own : lineEnd + 1;
    if (!head.isEmpty()) v.aside.push_back({head, QStringLiteral("The line was cut off before its end."), seam - 1});
    // What came in the rest's place is kept beside a head, even when blank;
    // without one, when it holds more than blanks.
    const QString piece = rest.left(own);
    if (!piece.isEmpty() && (!head.isEmpty() || m.headRejected || !blank(piece)))
        v.aside.push_back({piece, QStringLiteral("The text came after a start, without the head of its line."), seam + own - 1});
    else if (head.isEmpty() && !m.headRejected && own == rest.size())
        return std::nullopt; // a blank line, as the masks pass it over
    return v;
}

} // namespace

void Restore(const QList<SeamMark> &seams) {
    s().seams = seams;
    const QStringList parts = SavedLineForm().split(QLatin1Char(' '));
    bool lengthOk = false, tabsOk = false;
    const qsizetype length = parts.value(0).toLongLong(&lengthOk);
    const qsizetype tabs = parts.value(1).toLongLong(&tabsOk);
    const QString lineEnd = parts.value(2);
    const QString flags = parts.value(3);
    const bool ok = lengthOk && tabsOk && !lineEnd.isEmpty() && std::all_of(lineEnd.begin(), lineEnd.end(), isLineEnd);
    s().lineEnd = ok ? lineEnd : QString();
    s().length = ok && length > 0 ? length : -1;
    s().tabs = ok && tabs >= 0 ? tabs : -1;
    s().lengthsDiffer = ok && flags.contains(QLatin1Char('L'));
    s().tabsDiffer = ok && flags.contains(QLatin1Char('T'));
    s().pageOpen = ok && flags.contains(QLatin1Char('P'));
}

void Started(qsizetype at, bool headRejected) {
    // Seams beyond it are of bytes no longer there; one of an earlier start
    // at the same place, after which nothing came, is this one.
    while (!s().seams.isEmpty() && s().seams.back().at > at) s().seams.removeLast();
    if (!s().seams.isEmpty() && s().seams.back().at == at) {
        headRejected = headRejected || (s().seams.back().start && s().seams.back().headRejected);
        s().seams.removeLast();
    }
    s().seams.push_back({at, true, headRejected});
}

void PortOpened(qsizetype buffered) {
    // Nothing is unfinished, or a seam lies there already (the start's).
    if (buffered <= 0 || (!s().seams.isEmpty() && s().seams.back().at >= buffered)) return;
    s().seams.push_back({buffered, false, false});
}

const QList<SeamMark> &Seams() { return s().seams; }

std::optional<Verdict> Judge(const QString &buffer, qsizetype from, qsizetype lineEnd) {
    QList<SeamMark> &seams = s().seams;
    qsizetype n = 0;
    while (n < seams.size() && seams[n].at <= lineEnd) ++n;
    if (n == 0) return std::nullopt;
    // The device was lost in the middle of a line: when a record begins
    // after the port was opened again, the part before is a line of its
    // own; otherwise the bytes go on where they stopped.
    for (qsizetype i = 0; i < n; ++i) {
        const SeamMark m = seams[i];
        if (!m.start && m.at > from && BeginsRecord(buffer.mid(m.at, lineEnd + 1 - m.at))) {
            seams.remove(0, i + 1);
            return Verdict{buffer.mid(from, m.at - from), m.at - 1, {}, m.at};
        }
    }
    // The line over a start is judged at the last start's seam in it: what
    // came before that since the line began is its head.
    std::optional<SeamMark> start;
    for (qsizetype i = 0; i < n; ++i) {
        if (!seams[i].start) continue;
        const bool rejected = start && start->headRejected;
        start = seams[i];
        start->headRejected = start->headRejected || rejected;
    }
    seams.remove(0, n);
    if (!start) return std::nullopt;
    return judgeStart(buffer, from, lineEnd, *start);
}

void NoteLine(const QString &line) {
    if (line.isEmpty() || !isLineEnd(line.back())) return;
    // Cheap for the lines of a stream: a record of the form kept, no page.
    const bool page = s().pageOpen || line.contains(QLatin1Char('\f'));
    const Parts parts = partsOf(line);
    const qsizetype n = measure(parts.text);
    const QStringView lineEnd = lineEndOf(parts);
    if (!page && lineEnd == s().lineEnd && (n == kept() || differ())) return;
    if (!BeginsRecord(line)) {
        // A page begins with a form feed; its headings follow it.
        if (line.contains(QLatin1Char('\f')) && !s().pageOpen) {
            s().pageOpen = true;
            keep();
        }
        return;
    }
    bool changed = std::exchange(s().pageOpen, false);
    if (lineEnd != s().lineEnd) {
        s().lineEnd = lineEnd.toString();
        changed = true;
    }
    if (kept() < 0) {
        kept() = n;
        changed = true;
    } else if (n != kept() && !differ()) {
        differ() = true;
        changed = true;
    }
    if (changed) keep();
}

void ShiftSeams(QList<SeamMark> &seams, qsizetype n) {
    // A start's seam where the text now begins stays: what comes first
    // after a start is judged.
    while (!seams.isEmpty() && (seams.front().at < n || (seams.front().at == n && !seams.front().start))) seams.removeFirst();
    for (SeamMark &m : seams) m.at -= n;
}

void Shift(qsizetype n) { ShiftSeams(s().seams, n); }

void Drop() { s().seams.clear(); }

} // namespace sentrel::seam
