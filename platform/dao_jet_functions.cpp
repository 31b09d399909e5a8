// Jet's LIKE and the Jet functions the programs' queries call, registered on
// every connection.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <optional>
#include <string_view>
#include <sqlite3.h>

namespace dao {

// Jet's LIKE: * any run, ? one character, # one digit, [abc] [a-z] [!abc]
// character lists; case-insensitive with Unicode case folding.
bool JetLike(const QString &text, const QString &pattern) {
    // Both the text and the pattern are case-folded once up front, so literal characters,
    // character lists and ranges are all compared in folded form; for example, "ABC" matches
    // "a[a-c]c".
    const QString s = text.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    const int n = s.size(), m = p.size();
    // Iterative match with backtracking to the last '*'.
    int si = 0, pi = 0, starP = -1, starS = 0;
    // Matches the single pattern element at pj against c and moves pj past that element. It is
    // only reached when the element is not '*'. A '[' with no later ']' is matched as a literal
    // '['.
    auto matchOne = [&](int &pj, QChar c) -> int {
        // returns 1 matched, 0 not matched, advances pj past the pattern element
        QChar pc = p[pj];
        if (pc == '?') { ++pj; return 1; }
        if (pc == '#') { ++pj; return c.isDigit() ? 1 : 0; }
        if (pc == '[') {
            // The list runs to the first ']' after the '['. With "[a-c]", set is "a-c" and pj ends
            // just past the ']'.
            int close = p.indexOf(']', pj + 1);
            if (close < 0) { ++pj; return c == '[' ? 1 : 0; }
            QString set = p.mid(pj + 1, close - pj - 1);
            pj = close + 1;
            bool neg = set.startsWith('!');
            if (neg) set = set.mid(1);
            bool in = false;
            for (int k = 0; k < set.size(); ++k) {
                // A range needs a character on both sides of the '-'. A leading or trailing '-',
                // as in "[-a]" or "[a-]", is taken as a literal.
                if (k + 2 < set.size() && set[k + 1] == '-') {
                    if (c >= set[k] && c <= set[k + 2]) in = true;
                    k += 2;
                } else if (set[k] == c) in = true;
            }
            // With '!' the result is inverted, so "[!0-9]" matches any non-digit.
            return in != neg ? 1 : 0;
        }
        ++pj;
        return pc == c ? 1 : 0;
    };
    // Walks the text one character at a time. On a mismatch it goes back to the last '*', lets
    // that star swallow one more text character, and retries the pattern just after the star.
    while (si < n) {
        // starP is the pattern index just after the star; starS is the text index where the star's
        // run began, starting with an empty run.
        if (pi < m && p[pi] == '*') {
            starP = ++pi;
            starS = si;
            continue;
        }
        if (pi < m) {
            int pj = pi;
            if (matchOne(pj, s[si])) { pi = pj; ++si; continue; }
        }
        // Example: text "abc" against "*c". The 'c' fails on 'a' and on 'b'; each retry sets si to
        // 1, then 2, and the 'c' then matches at si 2.
        if (starP >= 0) {
            pi = starP;
            si = ++starS;
            continue;
        }
        return false;
    }
    while (pi < m && p[pi] == '*') ++pi;
    return pi == m;
}

// ---------------------------------------------------------------------------
// SQL functions

namespace {

// The byte count is read after sqlite3_value_text, so it is the length of that UTF-8 form. A null
// pointer, as for SQL NULL, gives a null QString.
QString argText(sqlite3_value *v) {
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}
bool argNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }
// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed when this
// returns.
void resultText(sqlite3_context *ctx, const QString &s) {
    QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// A pattern "*text*" whose text has no pattern character: a search for
// the text, without folding every row (kept with the statement while the
// pattern stays the same). A text of no letters is searched in the row's
// UTF-8 bytes, not even decoded. asciiLead: the folded pattern up to its
// first pattern character, when that is ASCII; a row whose first bytes are
// ASCII and differ from it without regard to case cannot match.
struct ContainsPattern {
    // usable: the pattern is "*text*" and the inner text has no '*', '?', '#' or '['.
    bool usable = false;
    // bytes: the inner text has no character that case affects, so an exact byte search gives the
    // same answer as a case-insensitive one.
    bool bytes = false;
    QString text;
    QByteArray utf8;
    QByteArray asciiLead;
};

// The analysis is stored as auxdata on argument 0, the pattern, so later rows with the same
// pattern reuse it. The pointer is read back after sqlite3_set_auxdata because SQLite may destroy
// the object at once if it cannot keep it; callers must therefore handle null.
const ContainsPattern *containsPattern(sqlite3_context *ctx, sqlite3_value *patternArg) {
    if (auto *known = static_cast<ContainsPattern *>(sqlite3_get_auxdata(ctx, 0))) return known;
    auto *c = new ContainsPattern;
    const QString p = argText(patternArg);
    // The lead is the folded pattern cut at its first '*', '?', '#' or '['. "Abc*" gives "abc",
    // while "*abc*" gives an empty lead, which turns the prefix check off.
    const QString lead = p.toCaseFolded().section(QRegularExpression(QStringLiteral("[*?#\\[]")), 0, 0);
    bool ascii = true;
    for (QChar ch : lead) ascii = ascii && ch.unicode() < 0x80;
    if (ascii) c->asciiLead = lead.toLatin1();
    // Example: "*foo*" gives text "foo". "**" gives an empty text, which every row contains.
    if (p.size() >= 2 && p.startsWith('*') && p.endsWith('*')) {
        c->text = p.mid(1, p.size() - 2);
        c->usable = true;
        bool letters = false;
        for (QChar ch : std::as_const(c->text)) {
            if (ch == '*' || ch == '?' || ch == '#' || ch == '[') c->usable = false;
            // Text such as "12-3" has no letters, marks or case-changing characters, so it is
            // searched byte-for-byte.
            if (ch.isLetter() || ch.isMark() || ch.toCaseFolded() != ch || ch.toUpper() != ch) letters = true;
        }
        c->bytes = !letters;
        c->utf8 = c->text.toUtf8();
    }
    sqlite3_set_auxdata(ctx, 0, c, [](void *d) { delete static_cast<ContainsPattern *>(d); });
    return static_cast<ContainsPattern *>(sqlite3_get_auxdata(ctx, 0));
}

void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // A NULL pattern or NULL text gives NULL.
    if (argNull(argv[0]) || argNull(argv[1])) { sqlite3_result_null(ctx); return; }
    // The fast paths apply only without an ESCAPE argument, because an escape changes what the
    // pattern characters mean.
    if (argc == 2) {
        const ContainsPattern *c = containsPattern(ctx, argv[0]);
        if (c && c->usable) {
            if (c->bytes) {
                const char *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
                const std::string_view hay(t ? t : "", t ? size_t(sqlite3_value_bytes(argv[1])) : 0);
                sqlite3_result_int(ctx, hay.find(std::string_view(c->utf8.constData(), size_t(c->utf8.size()))) !=
                                                std::string_view::npos);
            } else {
                sqlite3_result_int(ctx, argText(argv[1]).contains(c->text, Qt::CaseInsensitive) ? 1 : 0);
            }
            return;
        }
        if (c && !c->asciiLead.isEmpty()) {
            // Rejected on its first bytes, without decoding the row.
            const unsigned char *t = sqlite3_value_text(argv[1]);
            const int n = sqlite3_value_bytes(argv[1]);
            // Compares the row's leading bytes with the lead while they are ASCII. A row shorter
            // than the lead is rejected, and so is one that differs after folding: lead "ab"
            // rejects "Xyz". The first non-ASCII row byte stops the check and leaves the full
            // match to decide.
            for (int i = 0; i < c->asciiLead.size() && (i >= n || t[i] < 0x80); ++i)
                if (i >= n || QChar::toCaseFolded(char32_t(t[i])) != char32_t(c->asciiLead[i])) {
                    sqlite3_result_int(ctx, 0);
                    return;
                }
        }
    }
    // General path: every other pattern is folded and matched in full by JetLike.
    QString pattern = argText(argv[0]);
    const QString text = argText(argv[1]);
    if (argc == 3 && !argNull(argv[2])) {
        // An ESCAPE character makes the next pattern character literal.
        const QString esc = argText(argv[2]);
        if (!esc.isEmpty()) {
            QString p;
            for (int i = 0; i < pattern.size(); ++i) {
                // Each escaped character is wrapped in a one-character list. With ESCAPE '\',
                // "a\*b" becomes "a[*]b". An escape character at the very end is kept as itself.
                if (pattern[i] == esc[0] && i + 1 < pattern.size()) { p += '['; p += pattern[++i]; p += ']'; }
                else p += pattern[i];
            }
            pattern = p;
        }
    }
    sqlite3_result_int(ctx, JetLike(text, pattern) ? 1 : 0);
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // A negative length is clamped to 0. Lengths count QString characters, which are UTF-16 code
    // units.
    resultText(ctx, argText(argv[0]).left(std::max(0, sqlite3_value_int(argv[1]))));
}
void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    resultText(ctx, argText(argv[0]).right(std::max(0, sqlite3_value_int(argv[1]))));
}
void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const int start = sqlite3_value_int(argv[1]);
    // The start is 1-based. Mid("hello", 2, 3) becomes mid(1, 3), which gives "ell".
    if (start < 1) { sqlite3_result_error(ctx, "Invalid procedure call or argument", -1); return; }
    const QString s = argText(argv[0]);
    resultText(ctx, argc > 2 ? s.mid(start - 1, std::max(0, sqlite3_value_int(argv[2]))) : s.mid(start - 1));
}
void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // Counts UTF-16 code units, so a character outside the BMP counts as 2.
    sqlite3_result_int(ctx, argText(argv[0]).size());
}
void fnTrim(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    QString s = argText(argv[0]);
    while (s.startsWith(' ')) s.remove(0, 1);
    while (s.endsWith(' ')) s.chop(1);
    resultText(ctx, s);
}
void fnUCase(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    resultText(ctx, argText(argv[0]).toUpper());
}
void fnLCase(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    resultText(ctx, argText(argv[0]).toLower());
}
void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // The first argument is returned unless it is NULL. With two arguments the second is returned
    // even if it is NULL; with one, NULL becomes 0.
    if (!argNull(argv[0])) sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1) sqlite3_result_value(ctx, argv[1]);
    else sqlite3_result_int(ctx, 0);
}
void fnVal(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // Numbers pass through with their type; text always yields a REAL.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER || sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    // Leading number of the text, spaces skipped.
    QString s = argText(argv[0]);
    // Every space is removed, not only leading ones, so "1 2x" reads as 12.0. Text with no leading
    // number gives 0.0.
    s.remove(' ');
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    auto m = re.match(s);
    sqlite3_result_double(ctx, m.hasMatch() ? m.captured(0).toDouble() : 0.0);
}
void fnInStr(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    int start = 1, a = 0;
    // The three-argument form takes the start position first. A result of 0 means not found,
    // because indexOf's -1 plus 1 is 0.
    if (argc == 3) { start = sqlite3_value_int(argv[0]); a = 1; }
    if (argNull(argv[a]) || argNull(argv[a + 1])) { sqlite3_result_null(ctx); return; }
    const int pos = argText(argv[a]).indexOf(argText(argv[a + 1]), start - 1, Qt::CaseInsensitive);
    sqlite3_result_int(ctx, pos + 1);
}

QDate argDate(sqlite3_value *v) {
    const QString s = argText(v);
    // Only the first ten characters are read, so a date-time value still gives its date. Anything
    // else gives an invalid date.
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}
QTime argTime(sqlite3_value *v) {
    const QString s = argText(v);
    // A '-' in the fifth position marks "yyyy-MM-dd ..." text, and its time part starts at index
    // 11. Other text is parsed whole.
    return ParseTimeText(s.size() > 10 && s[4] == '-' ? s.mid(11) : s);
}

template <int (*Part)(sqlite3_value *)> void fnPart(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const int v = Part(argv[0]);
    // A part of -1 means the text did not parse, and the result is NULL rather than an error.
    if (v < 0) sqlite3_result_null(ctx);
    else sqlite3_result_int(ctx, v);
}
int pYear(sqlite3_value *v) { QDate d = argDate(v); return d.isValid() ? d.year() : -1; }
int pMonth(sqlite3_value *v) { QDate d = argDate(v); return d.isValid() ? d.month() : -1; }
int pDay(sqlite3_value *v) { QDate d = argDate(v); return d.isValid() ? d.day() : -1; }
// Weekday: 1 Sunday to 7 Saturday, as the run time counts by default.
int pWeekday(sqlite3_value *v) { QDate d = argDate(v); return d.isValid() ? d.dayOfWeek() % 7 + 1 : -1; }
int pHour(sqlite3_value *v) { QTime t = argTime(v); return t.isValid() ? t.hour() : -1; }
int pMinute(sqlite3_value *v) { QTime t = argTime(v); return t.isValid() ? t.minute() : -1; }
int pSecond(sqlite3_value *v) { QTime t = argTime(v); return t.isValid() ? t.second() : -1; }

// These read the local clock, so their table rows are not marked deterministic.
void fnDate(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))); }
void fnTime(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); }
void fnNow(sqlite3_context *ctx, int, sqlite3_value **) {
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}
void fnDateSerial(sqlite3_context *ctx, int, sqlite3_value **argv) {
    QDate d(sqlite3_value_int(argv[0]), 1, 1);
    // Months and days roll over. (2024, 14, 0) starts from 2024-01-01, adds 13 months to reach
    // 2025-02-01, then subtracts one day to give 2025-01-31.
    d = d.addMonths(sqlite3_value_int(argv[1]) - 1).addDays(sqlite3_value_int(argv[2]) - 1);
    resultText(ctx, d.toString(QStringLiteral("yyyy-MM-dd")));
}
void fnCStr(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    resultText(ctx, argText(argv[0]));
}
void fnCLng(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const double v = sqlite3_value_double(argv[0]);
    // Rounding uses the current mode; under the default, 2.5 gives 2 and 3.5 gives 4.
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::nearbyint(v))); // halves to even
}
void fnCDbl(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
}
void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // Int floors, so -2.5 gives -3; Fix below truncates, so -2.5 gives -2.
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::floor(sqlite3_value_double(argv[0]))));
}
void fnFix(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (argNull(argv[0])) { sqlite3_result_null(ctx); return; }
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::trunc(sqlite3_value_double(argv[0]))));
}

// SumCurrency(x): the exact sum of money values as a whole count of
// ten-thousandths (an INTEGER), NULL when every value is NULL. A REAL is the
// nearest count (money is stored with four decimals), an INTEGER is whole
// units; the sum is kept in 64 bits and its overflow is an error.
struct CurrencySum {
    // The running total in the scaled unit. SQLite zero-fills the aggregate context, so the total
    // starts at 0 and any starts false.
    sqlite3_int64 units;
    bool any;
};
void stepSumCurrency(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const int type = sqlite3_value_type(argv[0]);
    // NULLs return before the context is allocated. If every value is NULL, the final step finds
    // no context and returns NULL.
    if (type == SQLITE_NULL) return;
    auto *sum = static_cast<CurrencySum *>(sqlite3_aggregate_context(ctx, sizeof(CurrencySum)));
    if (!sum) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_int64 units = 0;
    bool ok = true;
    if (type == SQLITE_INTEGER) {
        ok = !__builtin_mul_overflow(sqlite3_value_int64(argv[0]), platform::Currency::kScale, &units);
    } else {
        const double scaled = sqlite3_value_double(argv[0]) * double(platform::Currency::kScale);
        // The range is checked before llround, whose result is unspecified outside the 64-bit
        // range.
        ok = std::fabs(scaled) < 9223372036854775807.0;
        if (ok) units = std::llround(scaled);
    }
    // An overflow in either the scaling or the running sum reports an error instead of wrapping.
    if (!ok || __builtin_add_overflow(sum->units, units, &sum->units)) {
        sqlite3_result_error(ctx, "SumCurrency: overflow", -1);
        return;
    }
    sum->any = true;
}
void finalSumCurrency(sqlite3_context *ctx) {
    // Size 0 only looks up the context; it is null when no step ever allocated one.
    const auto *sum = static_cast<CurrencySum *>(sqlite3_aggregate_context(ctx, 0));
    if (sum && sum->any) sqlite3_result_int64(ctx, sum->units);
    else sqlite3_result_null(ctx);
}

// One registration row. argc is the exact argument count, so like, mid, nz and instr each have two
// rows sharing one C function that branches on argc. An aggregate leaves fn null and sets step and
// final.
struct Fn {
    const char *name;
    int argc;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
    // An aggregate has these instead of fn.
    void (*step)(sqlite3_context *, int, sqlite3_value **) = nullptr;
    void (*final)(sqlite3_context *) = nullptr;
};

// Defining like() replaces SQLite's LIKE operator with the Jet matcher. cint and csng share clng's
// and cdbl's code.
const Fn kFunctions[] = {
    {"like", 2, fnLike, true},       {"like", 3, fnLike, true},       {"jet_left", 2, fnLeft, true},
    {"jet_right", 2, fnRight, true}, {"mid", 2, fnMid, true},         {"mid", 3, fnMid, true},
    {"len", 1, fnLen, true},         {"trim", 1, fnTrim, true},       {"ucase", 1, fnUCase, true},
    {"lcase", 1, fnLCase, true},     {"nz", 1, fnNz, true},           {"nz", 2, fnNz, true},
    {"val", 1, fnVal, true},         {"instr", 2, fnInStr, true},     {"instr", 3, fnInStr, true},
    {"year", 1, fnPart<pYear>, true}, {"month", 1, fnPart<pMonth>, true}, {"day", 1, fnPart<pDay>, true},
    {"weekday", 1, fnPart<pWeekday>, true}, {"hour", 1, fnPart<pHour>, true},
    {"minute", 1, fnPart<pMinute>, true}, {"second", 1, fnPart<pSecond>, true},
    {"date", 0, fnDate, false},      {"time", 0, fnTime, false},      {"now", 0, fnNow, false},
    {"dateserial", 3, fnDateSerial, true}, {"cstr", 1, fnCStr, true}, {"clng", 1, fnCLng, true},
    {"cint", 1, fnCLng, true},       {"cdbl", 1, fnCDbl, true},       {"csng", 1, fnCDbl, true},
    {"int", 1, fnInt, true},         {"fix", 1, fnFix, true},
    {"sumcurrency", 1, nullptr, true, stepSumCurrency, finalSumCurrency},
};

} // namespace

void RegisterJetFunctions(sqlite3 *db) {
    for (const Fn &f : kFunctions) {
        // Deterministic functions let SQLite treat the same inputs as giving the same result.
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, f.step, f.final, nullptr);
    }
}

} // namespace dao
