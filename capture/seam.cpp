#include "capture/seam.h"

#include "capture/fields.h"
#include "capture/globals.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "capture/state.h"

#include <algorithm>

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

// The form of a line: nothing is copied (it is measured for every line).
struct Form {
    qsizetype length = -1;
    qsizetype tabs = 0;
    QStringView lineEnd;
    bool operator==(const Form &) const = default;
};

Form kept() { return {s().length, s().tabs, s().lineEnd}; }

Form formOf(const Parts &p) {
    Form f{p.text.size(), Tab_Delimited ? p.text.count(QLatin1Char('\t')) : 0, p.lineEnd};
    // A line cut at the CR of a CR LF (the chunk ended there; its LF
    // follows as a line of its own) has the line end of one that was not.
    if (f.lineEnd == QLatin1String("\r") && s().lineEnd.startsWith(QLatin1Char('\r'))) f.lineEnd = s().lineEnd;
    return f;
}

void keep(const Form &f) {
    s().length = f.length;
    s().tabs = f.tabs;
    s().lineEnd = f.lineEnd.toString();
    KeepLineForm(QString::number(f.length) + QLatin1Char(' ') + QString::number(f.tabs) + QLatin1Char(' ') + s().lineEnd);
}

// Blanks (or nothing) wherever the profile reads no field: between and
// after the fixed columns, in the separated layout in every field whose
// number no field of the profile has.
bool blankOutsideFields(QStringView text) {
    if (Tab_Delimited) {
        const std::vector<QString> fields = SplitLine(text.toString());
        for (size_t n = 0; n < fields.size(); ++n)
            if (!fields[n].isEmpty() && !ReadByProfile(qsizetype(n) + 1)) return false;
        return true;
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] != QLatin1Char(' ') && !ReadByProfile(i + 1)) return false;
    return true;
}

// Whether head and rest together have the form of the exchange's lines.
bool hasLineForm(const QString &line) {
    const Parts parts = partsOf(line);
    const QStringView text = parts.text;
    if (kept().length < 0 || formOf(parts) != kept()) return false;
    if (std::any_of(text.begin(), text.end(), isControl)) return false;
    if (!blankOutsideFields(text)) return false;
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

void clear() {
    s().at = -1;
    s().start = false;
    s().headRejected = false;
}

} // namespace

void Restore() {
    const QStringList parts = SavedLineForm().split(QLatin1Char(' '));
    bool lengthOk = false, tabsOk = false;
    const qsizetype length = parts.value(0).toLongLong(&lengthOk);
    const qsizetype tabs = parts.value(1).toLongLong(&tabsOk);
    const QString lineEnd = parts.value(2);
    const bool ok = lengthOk && tabsOk && length > 0 && tabs >= 0 && !lineEnd.isEmpty() &&
                    std::all_of(lineEnd.begin(), lineEnd.end(), isLineEnd);
    s().length = ok ? length : -1;
    s().tabs = ok ? tabs : 0;
    s().lineEnd = ok ? lineEnd : QString();
}

void Started(qsizetype at, bool headRejected) {
    s().at = at;
    s().start = true;
    s().headRejected = headRejected;
}

void PortOpened(qsizetype buffered) {
    // A start's seam lies where the buffer ends, also when it is empty: the
    // first text after it may be the rest of a line whose head is lost.
    s().at = buffered > 0 || s().start ? buffered : -1;
}

std::optional<Verdict> Judge(const QString &buffer, qsizetype from, qsizetype lineEnd) {
    const qsizetype at = s().at;
    if (at < 0 || at > lineEnd) return std::nullopt;
    const bool start = s().start, headRejected = s().headRejected;
    clear();
    if (!start) {
        // The device was lost in the middle of a line: when a record
        // begins after the opening, the part before is a line of its own.
        if (at <= from || !BeginsRecord(buffer.mid(at, lineEnd + 1 - at))) return std::nullopt;
        return Verdict{buffer.mid(from, at - from), {}, at};
    }
    QString head = buffer.mid(from, std::max<qsizetype>(at - from, 0));
    // Only control text before the start is no head.
    const qsizetype seam = blank(head) ? from : std::max(at, from);
    if (seam == from) head.clear();
    const QString rest = buffer.mid(seam, lineEnd + 1 - seam);
    if (!head.isEmpty()) {
        const QString whole = head + rest;
        if (hasLineForm(whole) && MakesExactRow(whole)) return Verdict{whole, {}, lineEnd + 1};
    }
    const qsizetype own = ownLineStart(rest);
    // The first line after a start without a head is a line like any other
    // when it begins a record or a page.
    if (head.isEmpty() && !headRejected && own == 0) return std::nullopt;
    Verdict v;
    v.next = own < rest.size() ? seam + own : lineEnd + 1;
    if (!head.isEmpty()) v.aside.emplace_back(head, QStringLiteral("The line was cut off before its end."));
    // What came in the rest's place is kept beside a head, even when blank;
    // without one, when it holds more than blanks.
    const QString piece = rest.left(own);
    if (!piece.isEmpty() && (!head.isEmpty() || headRejected || !blank(piece)))
        v.aside.emplace_back(piece, QStringLiteral("The text came after a start, without the head of its line."));
    else if (head.isEmpty() && !headRejected && own == rest.size())
        return std::nullopt; // a blank line, as the masks pass it over
    return v;
}

void NoteLine(const QString &line) {
    if (line.isEmpty() || !isLineEnd(line.back())) return;
    const Form f = formOf(partsOf(line));
    if (f == kept() || f.length == 0 || !BeginsRecord(line)) return;
    keep(f);
}

void Shift(qsizetype n) {
    if (s().at < 0) return;
    if (s().at > n || (s().at == n && s().start)) s().at -= n;
    else clear();
}

void Drop() { clear(); }

} // namespace sentrel::seam
