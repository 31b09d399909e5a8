#include "desktop/callmodel/plan.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace kolvex {

namespace {

// The condition's terms joined by AND at its top level (outside brackets,
// quoted texts and #date# literals).
QStringList topLevelTerms(const QString &uslov) {
    QStringList terms;
    int depth = 0, start = 0;
    QChar quote;
    const int n = int(uslov.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = uslov[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'#') quote = c;
        else if (c == u'(' || c == u'[') ++depth;
        else if (c == u')' || c == u']') --depth;
        else if (depth == 0 && (c == u'a' || c == u'A') && i > 0 && uslov[i - 1].isSpace() && i + 3 < n &&
                 uslov.mid(i, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0 && uslov[i + 3].isSpace()) {
            // An AND of a Between belongs to it.
            const QString before = uslov.mid(start, i - start);
            static const QRegularExpression between(QStringLiteral("\\bbetween\\b"), QRegularExpression::CaseInsensitiveOption);
            const qsizetype b = before.lastIndexOf(between);
            const qsizetype lastAnd = before.lastIndexOf(QRegularExpression(QStringLiteral("\\band\\b"), QRegularExpression::CaseInsensitiveOption));
            if (b >= 0 && b > lastAnd) continue;
            terms << before.trimmed();
            start = i + 3;
        }
    }
    terms << uslov.mid(start).trimmed();
    terms.removeAll(QString());
    return terms;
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
bool sortedByDate(const QString &redosled) {
    static const QRegularExpression date(QStringLiteral("^\\s*(Razgovori\\.)?\\[?Data\\]?\\s*(DESC|ASC)?\\s*(,|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return date.match(redosled).hasMatch();
}

} // namespace

QString ConditionOffIndexes(const QString &uslov, bool keepDateAndTime) {
    QStringList terms = topLevelTerms(uslov);
    for (QString &t : terms)
        if (!keepDateAndTime || !onlyDateAndTime(t)) t = QStringLiteral("+(") + t + QStringLiteral(")");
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

dao::Recordset OpenCallView(dao::Database &db, const Upit &upit, int type) {
    if (upit.Uslov.isEmpty() || !sortedByDate(upit.Redosled)) return db.OpenRecordset(upit.Tekst(), type);
    Upit walk = upit;
    walk.Uslov = ConditionOffIndexes(upit.Uslov, true);
    if (walk.Uslov == upit.Uslov) return db.OpenRecordset(upit.Tekst(), type);
    // A first page read within the budget; the recordset stays open.
    auto within = [&](const Upit &u, int units) {
        dao::Recordset rs;
        const bool done = RunWithinBudget(db, units, [&] {
            rs = db.OpenRecordset(u.Tekst(), type);
            rs.Eof(); // the first page is read here
        });
        if (!done && rs.isValid()) rs.Close();
        return done ? rs : dao::Recordset();
    };
    dao::Recordset rs = within(walk, kListWalkBudget);
    return rs.isValid() ? rs : db.OpenRecordset(upit.Tekst(), type);
}

} // namespace kolvex
