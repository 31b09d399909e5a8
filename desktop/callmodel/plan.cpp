#include "desktop/callmodel/plan.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace kolvex {

namespace {

// The parts of a condition joined by the word at its top level (outside
// brackets, quoted texts and #date# literals); the AND of a Between belongs
// to it.
QStringList topLevelSplit(const QString &condition, QLatin1String word) {
    static const QRegularExpression between(QStringLiteral("\\bbetween\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anAnd(QStringLiteral("\\band\\b"), QRegularExpression::CaseInsensitiveOption);
    const bool isAnd = word == QLatin1String("and");
    QStringList parts;
    int depth = 0, start = 0;
    QChar quote;
    const int n = int(condition.size()), w = int(word.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = condition[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'#') quote = c;
        else if (c == u'(' || c == u'[') ++depth;
        else if (c == u')' || c == u']') --depth;
        else if (depth == 0 && i > 0 && condition[i - 1].isSpace() && i + w < n && condition[i + w].isSpace() &&
                 QStringView(condition).mid(i, w).compare(word, Qt::CaseInsensitive) == 0) {
            const QString before = condition.mid(start, i - start);
            if (isAnd) {
                const qsizetype b = before.lastIndexOf(between);
                if (b >= 0 && b > before.lastIndexOf(anAnd)) continue;
            }
            parts << before.trimmed();
            start = i + w;
        }
    }
    parts << condition.mid(start).trimmed();
    parts.removeAll(QString());
    return parts;
}

// A part without the brackets that enclose all of it.
QString unbracketed(QString t) {
    for (;;) {
        t = t.trimmed();
        if (!t.startsWith(u'(') || !t.endsWith(u')')) return t;
        int depth = 0;
        QChar quote;
        for (int i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == u'\'' || c == u'"' || c == u'#') {
                quote = c;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth == 0 && i + 1 < t.size()) {
                return t; // the first bracket closes before the end
            }
        }
        t = t.mid(1, t.size() - 2);
    }
}

// Whether a term names no column but the date and the time.
bool onlyDateAndTime(const QString &term) {
    static const QRegularExpression literals(QStringLiteral("'[^']*'|\"[^\"]*\"|#[^#]*#"));
    static const QRegularExpression words(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    static const QSet<QString> allowed = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
                                          QStringLiteral("between"), QStringLiteral("is"), QStringLiteral("null"),
                                          QStringLiteral("razgovori"), QStringLiteral("data"), QStringLiteral("vreme")};
    QString bare = term;
    bare.replace(literals, QStringLiteral(" "));
    for (auto it = words.globalMatch(bare); it.hasNext();)
        if (!allowed.contains(it.next().captured().toLower())) return false;
    return true;
}

// The list's sort begins with the date.
bool sortedByDate(const QString &order) {
    static const QRegularExpression date(QStringLiteral("^\\s*(Razgovori\\.)?\\[?Data\\]?\\s*(DESC|ASC)?\\s*(,|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return date.match(order).hasMatch();
}

} // namespace

namespace {

// The days a period of OR-ed days spans, as one range: when every
// alternative holds "[Data] = #d#" or "[Data] between #a# and #b#" (the
// period of several days with its times, as the builders write it), the
// range "[Data] Between #first# and #last#", which holds all its calls and
// which the date and time index serves; else "".
QString spanOfDays(const QString &term) {
    static const QRegularExpression day(QStringLiteral("^(Razgovori\\.)?\\[?Data\\]?\\s*=\\s*#([^#]+)#$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression days(
        QStringLiteral("^(Razgovori\\.)?\\[?Data\\]?\\s+between\\s+#([^#]+)#\\s+and\\s+#([^#]+)#$"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList alternatives = topLevelSplit(unbracketed(term), QLatin1String("or"));
    if (alternatives.size() < 2) return {};
    QDate first, last;
    auto take = [&](const QString &literal) {
        const QDate d = QDate::fromString(literal.trimmed(), QStringLiteral("M/d/yyyy"));
        if (!d.isValid()) return false;
        if (!first.isValid() || d < first) first = d;
        if (!last.isValid() || d > last) last = d;
        return true;
    };
    for (const QString &a : alternatives) {
        bool bounded = false;
        for (const QString &part : topLevelSplit(unbracketed(a), QLatin1String("and"))) {
            const QString p = unbracketed(part);
            if (const auto m = day.match(p); m.hasMatch()) bounded = take(m.captured(2));
            else if (const auto r = days.match(p); r.hasMatch()) bounded = take(r.captured(2)) && take(r.captured(3));
            if (bounded) break;
        }
        if (!bounded) return {};
    }
    return QStringLiteral("[Data] Between %1 and %2").arg(DateLiteral(first), DateLiteral(last));
}

} // namespace

QString ConditionOffIndexes(const QString &condition, bool keepDateAndTime) {
    QStringList terms = topLevelSplit(condition, QLatin1String("and"));
    for (QString &t : terms) {
        const bool dateAndTime = keepDateAndTime && onlyDateAndTime(t);
        if (dateAndTime && topLevelSplit(unbracketed(t), QLatin1String("or")).size() < 2) continue;
        // A choice of days is served by the index only as a union of
        // ranges, whose calls come out of order: its span serves instead.
        const QString span = dateAndTime ? spanOfDays(t) : QString();
        t = (span.isEmpty() ? QString() : span + QStringLiteral(" AND ")) + QStringLiteral("+(") + t + QStringLiteral(")");
    }
    return terms.join(QStringLiteral(" AND "));
}

bool RunWithinBudget(dao::Database &db, int units, const std::function<void()> &body) {
    int used = 0;
    db.SetProgressHandler([&] { return ++used > units; });
    bool within = true;
    try {
        body();
    } catch (const dao::Error &e) {
        db.SetProgressHandler({});
        if (e.Number != dao::errCanceled) throw;
        within = false;
    }
    db.SetProgressHandler({});
    return within;
}

dao::Recordset OpenCallView(dao::Database &db, const CallQuery &query, int type) {
    if (query.Condition.isEmpty() || !sortedByDate(query.Order)) return db.OpenRecordset(query.Text(), type);
    CallQuery walk = query;
    walk.Condition = ConditionOffIndexes(query.Condition, true);
    if (walk.Condition == query.Condition) return db.OpenRecordset(query.Text(), type);
    // A first page read within the budget; the recordset stays open.
    auto within = [&](const CallQuery &u, int units) {
        dao::Recordset rs;
        const bool done = RunWithinBudget(db, units, [&] {
            rs = db.OpenRecordset(u.Text(), type);
            rs.Eof(); // the first page is read here
        });
        if (!done && rs.isValid()) rs.Close();
        return done ? rs : dao::Recordset();
    };
    dao::Recordset rs = within(query, kListOwnPlanTry);
    if (!rs.isValid()) rs = within(walk, kListWalkBudget);
    return rs.isValid() ? rs : db.OpenRecordset(query.Text(), type);
}

} // namespace kolvex
