// The Jet dialect of the queries the programs build, translated to SQLite in
// one place.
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

namespace {

enum class Tok { Space, Word, Number, String, DateLit, Bracket, Quoted, Punct };

struct Token {
    Tok kind;
    QString text;
};

// Splits a Jet SQL text into tokens. Quoted text ('...' and "..."), bracketed
// names ([...]) and #...# literals are single tokens, so nothing inside them
// is ever rewritten.
std::vector<Token> tokenize(const QString &s) {
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            int j = i;
            while (j < n && s[j].isSpace()) ++j;
            out.push_back({Tok::Space, s.mid(i, j - i)});
            i = j;
        } else if (c == '\'' || c == '"') {
            int j = i + 1;
            QString body;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) { body += c; j += 2; continue; }
                    break;
                }
                body += s[j++];
            }
            if (j >= n) throw Error(errSyntax, QStringLiteral("Syntax error in string in query expression '%1'.").arg(s.mid(i)));
            out.push_back({Tok::String, body});
            i = j + 1;
        } else if (c == '[') {
            int j = s.indexOf(']', i + 1);
            if (j < 0) throw Error(errSyntax, QStringLiteral("Invalid bracketing of name '%1'.").arg(s.mid(i)));
            out.push_back({Tok::Bracket, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c == '`') {
            int j = s.indexOf('`', i + 1);
            if (j < 0) j = n;
            out.push_back({Tok::Bracket, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c == '#') {
            int j = s.indexOf('#', i + 1);
            if (j < 0) throw Error(errSyntax, QStringLiteral("Syntax error in date in query expression '%1'.").arg(s.mid(i)));
            out.push_back({Tok::DateLit, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c.isLetter() || c == '_') {
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '_')) ++j;
            out.push_back({Tok::Word, s.mid(i, j - i)});
            i = j;
        } else if (c.isDigit() || (c == '.' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == '.')) ++j;
            if (j < n && (s[j] == 'e' || s[j] == 'E') && j + 1 < n &&
                (s[j + 1].isDigit() || ((s[j + 1] == '-' || s[j + 1] == '+') && j + 2 < n && s[j + 2].isDigit()))) {
                j += 2;
                while (j < n && s[j].isDigit()) ++j;
            }
            out.push_back({Tok::Number, s.mid(i, j - i)});
            i = j;
        } else {
            // Two-character operators stay together.
            if (i + 1 < n) {
                const QString two = s.mid(i, 2);
                if (two == "<>" || two == "<=" || two == ">=" || two == "!=" || two == "||") {
                    out.push_back({Tok::Punct, two});
                    i += 2;
                    continue;
                }
            }
            out.push_back({Tok::Punct, QString(c)});
            ++i;
        }
    }
    return out;
}

// A text as an SQLite literal. SQLite reads a statement only up to its
// first NUL, so a text holding NULs is written as its pieces joined with
// char(0) in their places, in brackets: the same value, byte for byte,
// wherever a literal may stand.
QString quoteString(const QString &s) {
    auto plain = [](QString r) {
        r.replace('\'', "''");
        return '\'' + r + '\'';
    };
    if (!s.contains(QChar(0))) return plain(s);
    QStringList pieces;
    for (const QString &piece : s.split(QChar(0))) pieces << plain(piece);
    return '(' + pieces.join(QStringLiteral(" || char(0) || ")) + ')';
}

// A Jet date or time literal (#m/d/yyyy#, #h:m:s#, #m/d/yyyy h:m:s#, and the
// ISO form) as the stored text.
QString dateLiteral(const QString &body) {
    const QString t = body.trimmed();
    QString datePart, timePart;
    const QStringList parts = t.split(' ', Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        if (p.contains(':')) timePart += (timePart.isEmpty() ? "" : " ") + p;
        else if (p.compare("AM", Qt::CaseInsensitive) == 0 || p.compare("PM", Qt::CaseInsensitive) == 0)
            timePart += ' ' + p;
        else datePart = p;
    }
    QString out;
    if (!datePart.isEmpty()) {
        QDate d;
        static const QRegularExpression us(QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{2,4})$"));
        static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
        if (auto m = iso.match(datePart); m.hasMatch())
            d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        else if (auto m2 = us.match(datePart); m2.hasMatch()) {
            int y = m2.captured(3).toInt();
            if (m2.captured(3).size() <= 2) y += (y < 30 ? 2000 : 1900);
            d = QDate(y, m2.captured(1).toInt(), m2.captured(2).toInt());
        }
        if (!d.isValid()) throw Error(errSyntax, QStringLiteral("Syntax error in date in query expression '#%1#'.").arg(body));
        out = d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (!timePart.isEmpty()) {
        QTime tm = ParseTimeText(timePart);
        if (!tm.isValid()) throw Error(errSyntax, QStringLiteral("Syntax error in date in query expression '#%1#'.").arg(body));
        if (!out.isEmpty()) out += ' ';
        out += tm.toString(QStringLiteral("HH:mm:ss"));
    }
    if (out.isEmpty()) throw Error(errSyntax, QStringLiteral("Syntax error in date in query expression '#%1#'.").arg(body));
    return out;
}

bool isWord(const Token &t, const char *w) { return t.kind == Tok::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }

QString quoteIdent(const QString &name) {
    QString r = name;
    r.replace('"', "\"\"");
    return '"' + r + '"';
}

bool isName(const Token &t) {
    static const char *const keywords[] = {"ON", "AS", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "FROM", "WHERE", "SELECT"};
    if (t.kind == Tok::Bracket || t.kind == Tok::Quoted) return true;
    if (t.kind != Tok::Word) return false;
    for (const char *k : keywords)
        if (isWord(t, k)) return false;
    return true;
}

// Rewrites every "A RIGHT [OUTER] JOIN B ON c" as "B LEFT JOIN A ON c".
// Both mean the same, and SQLite plans a left join far better: the preserved
// table drives the loop, so its indexes serve the WHERE and ORDER BY of a
// call list. Jet puts every join but the first in parentheses, so each
// operand is one table (with its alias) or one parenthesised group.
void rewriteRightJoins(std::vector<Token> &toks) {
    auto skipBack = [&](long i) {
        while (i >= 0 && toks[i].kind == Tok::Space) --i;
        return i;
    };
    auto skipFwd = [&](size_t i) {
        while (i < toks.size() && toks[i].kind == Tok::Space) ++i;
        return i;
    };
    for (size_t r = 0; r < toks.size(); ++r) {
        if (!isWord(toks[r], "RIGHT")) continue;
        size_t j = skipFwd(r + 1);
        if (j < toks.size() && isWord(toks[j], "OUTER")) j = skipFwd(j + 1);
        if (j >= toks.size() || !isWord(toks[j], "JOIN")) continue;
        // Left operand.
        long le = skipBack(long(r) - 1);
        if (le < 0) continue;
        long ls = le;
        if (toks[le].kind == Tok::Punct && toks[le].text == ")") {
            int depth = 0;
            for (ls = le; ls >= 0; --ls) {
                if (toks[ls].kind == Tok::Punct && toks[ls].text == ")") ++depth;
                if (toks[ls].kind == Tok::Punct && toks[ls].text == "(" && --depth == 0) break;
            }
            if (ls < 0) continue;
        } else if (isName(toks[le])) {
            const long p = skipBack(le - 1);
            if (p >= 0 && isWord(toks[p], "AS")) {
                const long t = skipBack(p - 1);
                if (t >= 0 && isName(toks[t])) ls = t;
            } else if (p >= 0 && isName(toks[p])) {
                const long t = skipBack(p - 1);
                if (t >= 0 && (isWord(toks[t], "FROM") || (toks[t].kind == Tok::Punct && toks[t].text == "("))) ls = p;
            }
        } else continue;
        // Right operand.
        size_t rs = skipFwd(j + 1);
        if (rs >= toks.size()) continue;
        size_t re = rs;
        if (toks[rs].kind == Tok::Punct && toks[rs].text == "(") {
            int depth = 0;
            for (re = rs; re < toks.size(); ++re) {
                if (toks[re].kind == Tok::Punct && toks[re].text == "(") ++depth;
                if (toks[re].kind == Tok::Punct && toks[re].text == ")" && --depth == 0) break;
            }
            if (re >= toks.size()) continue;
        } else if (isName(toks[rs])) {
            size_t a = skipFwd(rs + 1);
            if (a < toks.size() && isWord(toks[a], "AS")) {
                const size_t t = skipFwd(a + 1);
                if (t < toks.size() && isName(toks[t])) re = t;
            } else if (a < toks.size() && isName(toks[a])) re = a;
        } else continue;
        std::vector<Token> swapped(toks.begin() + rs, toks.begin() + re + 1);
        swapped.push_back({Tok::Space, QStringLiteral(" ")});
        swapped.push_back({Tok::Word, QStringLiteral("LEFT")});
        swapped.push_back({Tok::Space, QStringLiteral(" ")});
        swapped.push_back({Tok::Word, QStringLiteral("JOIN")});
        swapped.push_back({Tok::Space, QStringLiteral(" ")});
        swapped.insert(swapped.end(), toks.begin() + ls, toks.begin() + le + 1);
        toks.erase(toks.begin() + ls, toks.begin() + re + 1);
        toks.insert(toks.begin() + ls, swapped.begin(), swapped.end());
        r = size_t(ls);
    }
}

// Whether a comes after b in Jet's text order.
bool afterInJetOrder(const QString &a, const QString &b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return CompareJetText(nullptr, int(x.size()), x.constData(), int(y.size()), y.constData()) > 0;
}

// A character of a pattern's leading part: one that Jet's LIKE matches only
// by itself. No pattern character, no letter and nothing with a case form
// (folding makes no other character equal to it), and none outside the
// Basic Multilingual Plane (looked at one code unit at a time).
bool matchesOnlyItself(QChar c) {
    if (c == '*' || c == '?' || c == '#' || c == '[' || c.isSurrogate() || c.isLetter()) return false;
    const QString s(c);
    return c.toLower() == c && c.toUpper() == c && c.toTitleCase() == c && s.toCaseFolded() == s;
}

// The successor of the last character of a leading part: the next code, when
// it orders after the last character under every collation a text column may
// have (binary, NOCASE, RTRIM and Jet's, which puts letters after other
// characters and may put a letter before a character of a higher code).
std::optional<QChar> successorInEveryOrder(QChar c) {
    const ushort next = ushort(c.unicode() + 1);
    if (c.unicode() == 0xFFFF || QChar(next).isSurrogate() || next == ' ') return std::nullopt;
    if (!afterInJetOrder(QString(QChar(next)), QString(c))) return std::nullopt;
    return QChar(next);
}

// The index range of a pattern: every text that Jet's LIKE matches with the
// pattern lies in [lower, upper) in the order of any collation. The leading
// part runs up to the first pattern character or letter (LIKE compares
// letters without case, an index on text by its collation); it is cut back
// to a last character whose successor orders after it. exact: the range
// holds no other text either, so it may stand for the pattern (a pattern
// "prefix*" of printable ASCII without blanks, pattern characters or '@'
// and '`', whose successors are letters, and with no letter in it: these
// compare alike under every collation).
struct PrefixRange {
    QString lower, upper;
    bool exact = false;
};
std::optional<PrefixRange> prefixRange(const QString &pattern) {
    qsizetype n = 0;
    while (n < pattern.size() && matchesOnlyItself(pattern[n])) ++n;
    std::optional<QChar> next;
    while (n > 0 && !(next = successorInEveryOrder(pattern[n - 1]))) --n;
    if (n == 0) return std::nullopt;
    PrefixRange r{pattern.left(n), pattern.left(n - 1) + *next, false};
    r.exact = pattern.size() == n + 1 && pattern.back() == '*';
    for (QChar c : std::as_const(r.lower))
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || QStringLiteral("]!@`").contains(c)) r.exact = false;
    return r;
}

// The neighbours of token i that are not white space: the index of the one
// before it (-1 at the start) and of the one after it (size at the end).
long prevSolid(const std::vector<Token> &toks, long i) {
    --i;
    while (i >= 0 && toks[i].kind == Tok::Space) --i;
    return i;
}
size_t nextSolid(const std::vector<Token> &toks, size_t i) {
    ++i;
    while (i < toks.size() && toks[i].kind == Tok::Space) ++i;
    return i;
}

bool plainName(const Token &t) { return t.kind == Tok::Bracket || (t.kind == Tok::Word && isName(t)); }

// A column name that ends at token end, with its table qualifier when one is
// written: the index of its first token, or -1 when the tokens there are
// no plain name.
struct ColumnRef {
    long start = -1;
    QString qualifier, name;
};
ColumnRef columnEndingAt(const std::vector<Token> &toks, long end) {
    if (end < 0 || !plainName(toks[end])) return {};
    ColumnRef c{end, QString(), toks[end].text};
    const long dot = prevSolid(toks, end);
    if (dot >= 0 && toks[dot].kind == Tok::Punct && toks[dot].text == ".") {
        const long q = prevSolid(toks, dot);
        if (q < 0 || !plainName(toks[q])) return {};
        c.qualifier = toks[q].text;
        c.start = q;
    }
    return c;
}

// Rewrites "column LIKE 'pattern'" as "(column >= 'lower' AND column <
// 'upper' AND column LIKE 'pattern')", the range of the pattern's leading
// part (prefixRange) kept with the pattern, which an index on the column
// serves; the registered like() alone never can. A pattern that its range
// selects exactly ("prefix*" of digits and the like) becomes the range
// alone. This holds when the column holds text (isText says so for a column
// name, with its table qualifier when one is written): every text the
// pattern matches lies in the range, and Null stays Null. The term must
// stand alone between AND, OR, NOT or brackets, so no operator binds
// tighter to the column or the pattern.
void rewritePrefixLikes(std::vector<Token> &toks, const TextColumnTest &isText) {
    if (!isText) return;
    auto opensTerm = [&](long i) {
        if (i < 0) return true;
        const Token &t = toks[i];
        if (t.kind == Tok::Punct) return t.text == "(";
        return isWord(t, "WHERE") || isWord(t, "AND") || isWord(t, "OR") || isWord(t, "NOT") || isWord(t, "ON") ||
               isWord(t, "HAVING");
    };
    auto closesTerm = [&](size_t i) {
        if (i >= toks.size()) return true;
        const Token &t = toks[i];
        if (t.kind == Tok::Punct) return t.text == ")";
        return isWord(t, "AND") || isWord(t, "OR") || isWord(t, "ORDER") || isWord(t, "GROUP") ||
               isWord(t, "HAVING") || isWord(t, "UNION");
    };
    for (size_t l = 0; l < toks.size(); ++l) {
        if (!isWord(toks[l], "LIKE")) continue;
        const size_t p = nextSolid(toks, l);
        if (p >= toks.size() || toks[p].kind != Tok::String || !closesTerm(nextSolid(toks, p))) continue;
        const std::optional<PrefixRange> bounds = prefixRange(toks[p].text);
        if (!bounds) continue;
        const ColumnRef column = columnEndingAt(toks, prevSolid(toks, long(l)));
        if (column.start < 0 || !opensTerm(prevSolid(toks, column.start)) || !isText(column.qualifier, column.name))
            continue;
        const long start = column.start;
        const long c = prevSolid(toks, long(l));
        const std::vector<Token> name(toks.begin() + start, toks.begin() + c + 1);
        std::vector<Token> range{{Tok::Punct, QStringLiteral("(")}};
        range.insert(range.end(), name.begin(), name.end());
        range.push_back({Tok::Punct, QStringLiteral(" >= ")});
        range.push_back({Tok::String, bounds->lower});
        range.push_back({Tok::Punct, QStringLiteral(" AND ")});
        range.insert(range.end(), name.begin(), name.end());
        range.push_back({Tok::Punct, QStringLiteral(" < ")});
        range.push_back({Tok::String, bounds->upper});
        if (!bounds->exact) {
            range.push_back({Tok::Punct, QStringLiteral(" AND ")});
            range.insert(range.end(), toks.begin() + start, toks.begin() + p + 1);
        }
        range.push_back({Tok::Punct, QStringLiteral(")")});
        toks.erase(toks.begin() + start, toks.begin() + p + 1);
        toks.insert(toks.begin() + start, range.begin(), range.end());
        l = size_t(start) + range.size() - 1;
    }
}

// A text that SQLite reads as a number where a number column compares it.
bool numericText(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return re.match(text).hasMatch();
}

// One bound of a Between: the tokens [first, last] (spaces included).
struct Bound {
    size_t first = 0, last = 0;
};

// A bound that is one literal, as the value SQLite compares: a number (with
// its sign) as a number, a text or a date or time literal as its text.
std::optional<QVariant> literalValue(const std::vector<Token> &toks, Bound b) {
    std::vector<const Token *> solid;
    for (size_t i = b.first; i <= b.last; ++i)
        if (toks[i].kind != Tok::Space) solid.push_back(&toks[i]);
    if (solid.size() == 1 && solid[0]->kind == Tok::String) return QVariant(solid[0]->text);
    if (solid.size() == 1 && solid[0]->kind == Tok::DateLit) return QVariant(dateLiteral(solid[0]->text));
    const bool signedNumber = solid.size() == 2 && solid[0]->kind == Tok::Punct &&
                              (solid[0]->text == "-" || solid[0]->text == "+");
    if ((solid.size() == 1 || signedNumber) && solid.back()->kind == Tok::Number) {
        const double v = solid.back()->text.toDouble();
        return QVariant(signedNumber && solid[0]->text == "-" ? -v : v);
    }
    return std::nullopt;
}

// Whether the bounds, both literals, are reversed, or nullopt when their
// order depends on the column they are compared with: numbers whose order
// differs as text, against a text column; numeric texts whose order differs
// as numbers, against a column that may hold numbers; a number and a text.
std::optional<bool> literalsReversed(const QVariant &lo, const QVariant &hi, std::optional<bool> textColumn) {
    const bool loText = lo.typeId() == QMetaType::QString, hiText = hi.typeId() == QMetaType::QString;
    if (loText != hiText) return std::nullopt;
    auto textOrder = [](const QString &a, const QString &b) { return a.toUtf8() > b.toUtf8(); };
    if (!loText) {
        const bool reversed = lo.toDouble() > hi.toDouble();
        if (textColumn.value_or(false) && reversed != textOrder(lo.toString(), hi.toString())) return std::nullopt;
        return reversed;
    }
    const bool reversed = textOrder(lo.toString(), hi.toString());
    // A name column compares in Jet's order, a key column by bytes: bounds
    // whose order depends on which stay as written.
    if (reversed != afterInJetOrder(lo.toString(), hi.toString())) return std::nullopt;
    if (!textColumn.value_or(false) && numericText(lo.toString()) && numericText(hi.toString()) &&
        reversed != (lo.toString().toDouble() > hi.toString().toDouble()))
        return std::nullopt;
    return reversed;
}

// Jet takes the bounds of "x Between a And b" either way round; SQLite
// selects nothing when a is above b. Two literal bounds are put in order
// here, so the term stays a plain range that an index on x serves; any other
// bound makes the term "x Between min(a, b) And max(a, b)", which SQLite
// evaluates once per statement and still serves from the index. min and max
// give Null when a bound is Null, so such a range selects nothing, as in
// Jet. They order values as SQLite sorts them (numbers before text, text by
// the collation of the first bound that has one, else byte order), which
// for two bounds of one kind is the order the comparison with x uses.
// A bound is a run of operands and arithmetic; a term whose bounds hold
// anything else (a comparison, COLLATE, CASE) is left as written.
void orderBetweenBounds(std::vector<Token> &toks, const TextColumnTest &isText) {
    // Ends a bound: the words and operators that bind less tightly than
    // arithmetic, and the clauses that may follow a condition.
    auto endsBound = [](const Token &t) {
        if (t.kind == Tok::Punct)
            return t.text == ")" || t.text == "," || t.text == ";" || t.text == "=" || t.text == "<" || t.text == ">" ||
                   t.text == "<=" || t.text == ">=" || t.text == "<>" || t.text == "!=";
        static const char *const words[] = {"AND", "OR", "IS", "IN", "LIKE", "GLOB", "REGEXP", "MATCH", "BETWEEN",
                                            "ORDER", "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "LIMIT",
                                            "FROM", "WHERE", "AS", "THEN", "ELSE", "END", "WHEN", "ASC", "DESC", "ON"};
        for (const char *w : words)
            if (isWord(t, w)) return true;
        return false;
    };
    // An operand, or an operator that binds operands into one bound.
    auto inBound = [](const Token &t) {
        if (t.kind == Tok::Punct)
            return t.text == "+" || t.text == "-" || t.text == "*" || t.text == "/" || t.text == "%" || t.text == "&" ||
                   t.text == "||" || t.text == "." || t.text == "?" || t.text == "(";
        return !(isWord(t, "NOT") || isWord(t, "COLLATE") || isWord(t, "CASE") || isWord(t, "ESCAPE") ||
                 isWord(t, "EXISTS") || isWord(t, "SELECT"));
    };
    // The bound that starts after token i, up to a token that ends it (at
    // depth 0): its tokens and the index of that token, or nullopt when a
    // token in it belongs to no bound.
    auto boundAfter = [&](size_t i) -> std::optional<std::pair<Bound, size_t>> {
        const size_t first = nextSolid(toks, i);
        size_t j = first, last = first;
        for (; j < toks.size(); j = nextSolid(toks, j)) {
            const Token &t = toks[j];
            if (endsBound(t)) break;
            if (!inBound(t)) return std::nullopt;
            if (t.kind == Tok::Punct && t.text == "(") {
                int depth = 0;
                for (; j < toks.size(); ++j) {
                    if (toks[j].kind == Tok::Punct && toks[j].text == "(") ++depth;
                    if (toks[j].kind == Tok::Punct && toks[j].text == ")" && --depth == 0) break;
                }
                if (j >= toks.size()) return std::nullopt;
            }
            last = j;
        }
        if (first >= toks.size() || j == first) return std::nullopt;
        return std::make_pair(Bound{first, last}, j);
    };
    for (size_t b = 0; b < toks.size(); ++b) {
        if (!isWord(toks[b], "BETWEEN")) continue;
        const auto lower = boundAfter(b);
        if (!lower || lower->second >= toks.size() || !isWord(toks[lower->second], "AND")) continue;
        const size_t andAt = lower->second;
        const auto upper = boundAfter(andAt);
        if (!upper || (upper->second < toks.size() && isWord(toks[upper->second], "COLLATE"))) continue;
        const Bound lo = lower->first, hi = upper->first;
        const std::vector<Token> loToks(toks.begin() + lo.first, toks.begin() + lo.last + 1);
        const std::vector<Token> hiToks(toks.begin() + hi.first, toks.begin() + hi.last + 1);
        std::vector<Token> newLo, newHi;
        const auto loValue = literalValue(toks, lo), hiValue = literalValue(toks, hi);
        std::optional<bool> reversed;
        if (loValue && hiValue) {
            long tested = prevSolid(toks, long(b));
            if (tested >= 0 && isWord(toks[tested], "NOT")) tested = prevSolid(toks, tested);
            const ColumnRef column = columnEndingAt(toks, tested);
            std::optional<bool> textColumn;
            if (column.start >= 0 && isText) textColumn = isText(column.qualifier, column.name);
            reversed = literalsReversed(*loValue, *hiValue, textColumn);
            if (!reversed) continue;
            if (!*reversed) { b = hi.last; continue; }
            newLo = hiToks;
            newHi = loToks;
        } else {
            for (const char *fn : {"min", "max"}) {
                std::vector<Token> &out = fn[1] == 'i' ? newLo : newHi;
                out = {{Tok::Word, QString::fromLatin1(fn)}, {Tok::Punct, QStringLiteral("(")}};
                out.insert(out.end(), loToks.begin(), loToks.end());
                out.push_back({Tok::Punct, QStringLiteral(", ")});
                out.insert(out.end(), hiToks.begin(), hiToks.end());
                out.push_back({Tok::Punct, QStringLiteral(")")});
            }
        }
        // The upper bound first, so the lower bound's indexes stay good.
        toks.erase(toks.begin() + hi.first, toks.begin() + hi.last + 1);
        toks.insert(toks.begin() + hi.first, newHi.begin(), newHi.end());
        toks.erase(toks.begin() + lo.first, toks.begin() + lo.last + 1);
        toks.insert(toks.begin() + lo.first, newLo.begin(), newLo.end());
        b = hi.first + newHi.size() + newLo.size() - loToks.size() - 1;
    }
}

} // namespace

QString QuoteIdentifier(const QString &name) { return quoteIdent(name); }
QString QuoteLiteral(const QString &text) { return quoteString(text); }

QTime ParseTimeText(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm]?)?\\s*$"));
    auto m = re.match(text);
    if (!m.hasMatch()) return QTime();
    int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), se = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // AM/PM, also as the single letter A or P.
    const QString ap = m.captured(4).left(1).toUpper();
    if (!ap.isEmpty()) {
        if (h < 1 || h > 12) return QTime();
        if (ap == "P" && h != 12) h += 12;
        if (ap == "A" && h == 12) h = 0;
    }
    return QTime(h, mi, se);
}

// Jet keeps True as -1, so an ascending sort by a Yes/No column puts True
// first; the column holds 1 here. A sort key that is a Yes/No column alone
// (with its table qualifier or not) has its direction turned round.
void turnBooleanSorts(std::vector<Token> &toks, const TextColumnTest &isBoolean) {
    if (!isBoolean) return;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!isWord(toks[i], "ORDER")) continue;
        size_t by = nextSolid(toks, i);
        if (by >= toks.size() || !isWord(toks[by], "BY")) continue;
        // Each key from after BY or a comma to the next comma at its depth.
        size_t k = by;
        while (k < toks.size()) {
            const size_t first = nextSolid(toks, k);
            size_t end = first;
            int depth = 0;
            for (; end < toks.size(); ++end) {
                const Token &t = toks[end];
                if (t.kind == Tok::Punct && t.text == "(") ++depth;
                else if (t.kind == Tok::Punct && t.text == ")" && depth-- == 0) break;
                else if (depth == 0 && t.kind == Tok::Punct && (t.text == "," || t.text == ";")) break;
                else if (depth == 0 && (isWord(t, "LIMIT") || isWord(t, "UNION"))) break;
            }
            // The key's last solid token, and its direction word if any.
            long last = prevSolid(toks, long(end));
            long dir = -1;
            if (last >= long(first) && (isWord(toks[last], "ASC") || isWord(toks[last], "DESC"))) {
                dir = last;
                last = prevSolid(toks, last);
            }
            const ColumnRef c = columnEndingAt(toks, last);
            if (c.start == long(first) && isBoolean(c.qualifier, c.name)) {
                if (dir >= 0) toks[dir].text = isWord(toks[dir], "DESC") ? QStringLiteral("ASC") : QStringLiteral("DESC");
                else {
                    toks.insert(toks.begin() + last + 1, {Token{Tok::Space, QStringLiteral(" ")}, Token{Tok::Word, QStringLiteral("DESC")}});
                    end += 2;
                }
            }
            if (end >= toks.size() || toks[end].kind != Tok::Punct || toks[end].text != ",") break;
            k = end;
        }
    }
}

QString TranslateJet(const QString &jetSql, const TextColumnTest &isText, const TextColumnTest &isBoolean) {
    return TranslateJetTokens(jetSql, false, isText, isBoolean);
}

QString TranslateJetTokens(const QString &jetSql, bool stripQualifiers, const TextColumnTest &isText,
                           const TextColumnTest &isBoolean) {
    std::vector<Token> toks = tokenize(jetSql);
    rewriteRightJoins(toks);
    turnBooleanSorts(toks, isBoolean);
    rewritePrefixLikes(toks, isText);
    orderBetweenBounds(toks, isText);
    // Index of the next token that is not white space.
    auto next = [&](size_t i) {
        size_t j = i + 1;
        while (j < toks.size() && toks[j].kind == Tok::Space) ++j;
        return j;
    };
    QString out;
    QString topLimit;
    bool firstWord = true;
    bool isDelete = false;
    for (size_t i = 0; i < toks.size(); ++i) {
        Token &t = toks[i];
        switch (t.kind) {
        case Tok::Space: out += ' '; break;
        case Tok::String: out += quoteString(t.text); break;
        case Tok::DateLit: out += quoteString(dateLiteral(t.text)); break;
        case Tok::Bracket:
        case Tok::Quoted: {
            size_t j = next(i);
            if (stripQualifiers && j < toks.size() && toks[j].kind == Tok::Punct && toks[j].text == "." ) {
                size_t k = next(j);
                if (k < toks.size() && (toks[k].kind == Tok::Word || toks[k].kind == Tok::Bracket)) { i = j; break; }
            }
            out += quoteIdent(t.text);
            break;
        }
        case Tok::Number: out += t.text; break;
        case Tok::Word: {
            const bool wasFirst = firstWord;
            firstWord = false;
            if (wasFirst && isWord(t, "DELETE")) isDelete = true;
            size_t j = next(i);
            const bool call = j < toks.size() && toks[j].kind == Tok::Punct && toks[j].text == "(";
            if (stripQualifiers && j < toks.size() && toks[j].kind == Tok::Punct && toks[j].text == ".") {
                size_t k = next(j);
                if (k < toks.size() && (toks[k].kind == Tok::Word || toks[k].kind == Tok::Bracket)) { i = j; break; }
            }
            if (isWord(t, "True")) out += '1';
            else if (isWord(t, "False")) out += '0';
            else if (isWord(t, "DISTINCTROW")) { /* Jet only */
                if (j < toks.size()) i = j - 1;
            } else if (isWord(t, "Mod")) out += '%';
            else if (isWord(t, "Limit") || isWord(t, "Offset")) out += quoteIdent(t.text); // plain names in Jet
            else if (isWord(t, "TOP") && j < toks.size() && toks[j].kind == Tok::Number) {
                topLimit = toks[j].text;
                i = next(j) - 1; // the number and the space after it
            } else if (call && (isWord(t, "Left") || isWord(t, "Right"))) out += "jet_" + t.text.toLower();
            else if (isDelete && isWord(t, "FROM")) {
                // DELETE * FROM t / DELETE t.* FROM t: SQLite names no columns.
                out = QStringLiteral("DELETE FROM");
                isDelete = false;
            } else out += t.text;
            break;
        }
        case Tok::Punct:
            if (t.text == "&") out += "||";
            else if (t.text == "!=") out += "<>";
            else out += t.text;
            break;
        }
    }
    if (!topLimit.isEmpty()) out = out.trimmed() + " LIMIT " + topLimit;
    return out.trimmed();
}

} // namespace dao
