// Tariff table, its index and the pulse count of one call.
//
// Lookups on Niza_Tarifi go through an index built from the rows: a tree of
// the keys' characters that gives the first row of a scan from row 1 in one
// walk along the key, and, per row, its cells read as numbers and its
// reduced-rate row.
#include "shared/tariffs.h"

#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/databases.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace kvshared {

namespace {

constexpr long errSubscript = 9;
constexpr long errDivisionByZero = 11;
constexpr long errNull = 94;

// ---------------------------------------------------------------------------
// Cells

// A cell as arithmetic sees it: its value, or the error using it raises
// (94 Null, 13 not a number, 6 out of range).
struct Number {
    double v = 0;
    long error = 0;
    bool isNull() const { return error == errNull; }
};

bool IsNullCell(const QVariant &v) { return !v.isValid() || v.isNull(); }

Number ReadNumber(const QVariant &v) {
    if (IsNullCell(v)) return {0, errNull};
    switch (v.typeId()) {
    case QMetaType::Int:
        return {double(*static_cast<const int *>(v.constData())), 0};
    case QMetaType::LongLong:
        return {double(*static_cast<const qlonglong *>(v.constData())), 0};
    case QMetaType::Double:
        return {*static_cast<const double *>(v.constData()), 0};
    case QMetaType::Bool:
        return {v.toBool() ? -1.0 : 0.0, 0};
    case QMetaType::QString: {
        const QString s = v.toString();
        if (!platform::IsNumeric(s)) return {0, platform::errTypeMismatch};
        try {
            return {platform::CDbl(s), 0};
        } catch (const platform::RuntimeError &e) {
            return {0, e.Number};
        }
    }
    default: {
        bool ok = false;
        const double x = v.toDouble(&ok);
        return ok ? Number{x, 0} : Number{0, platform::errTypeMismatch};
    }
    }
}

// A cell assigned to a single-precision variable.
Number ReadSingle(const QVariant &v) {
    Number n = ReadNumber(v);
    if (n.error == 0) {
        if (std::fabs(n.v) > double(FLT_MAX)) return {0, platform::errOverflow};
        n.v = double(float(n.v));
    }
    return n;
}

// The text of a key cell without copying when it already is text.
QStringView KeyText(const QVariant &v, QString &spare) {
    if (v.typeId() == QMetaType::QString) return *static_cast<const QString *>(v.constData());
    spare = v.toString();
    return spare;
}

qsizetype KeyLength(const QVariant &v) {
    if (IsNullCell(v)) return 0;
    QString spare;
    return KeyText(v, spare).size();
}

bool RowMatches(const QVariant &broj, QStringView key, bool exact) {
    if (IsNullCell(broj)) return false;
    QString spare;
    const QStringView b = KeyText(broj, spare);
    return exact ? b == key : (b.size() <= key.size() && b == key.first(b.size()));
}

// ---------------------------------------------------------------------------
// Index

// What pricing needs of one row, read once when the index is built.
struct RowInfo {
    Number pulse, start, step, free;   // Sekundi_impuls, Starten_trosok (single precision), Prag, Pocetok
    int reduced = 0;                   // the row of Broj + "*", 0 when none
};

// A node of the key tree: the string spelled by the path from the root.
struct Node {
    int row = 0;        // first row (from 1) whose key is this string, 0 when none
    int digit[10] = {}; // children by the digits 0 to 9 (0: none; the root is no child)
    int other = -1;     // children by other characters: a list in Index::others
};

// The keys of a table as a tree of characters. The keys that are prefixes of
// a text are exactly those on the text's path from the root, so the first
// matching row of a scan is the lowest row met on that path, whatever the
// order of the table.
struct Index {
    std::vector<Node> nodes;
    std::vector<std::vector<std::pair<char16_t, int>>> others;
    std::vector<RowInfo> info;
    int fullDefault = 0;                // "=" in prefix mode
    int reducedDefault = 0;             // "=*" in exact mode

    int child(int node, char16_t c) const {
        if (c >= u'0' && c <= u'9') return nodes[node].digit[c - u'0'];
        if (nodes[node].other < 0) return 0;
        for (const auto &[ch, next] : others[nodes[node].other])
            if (ch == c) return next;
        return 0;
    }

    int addChild(int node, char16_t c) {
        if (const int existing = child(node, c)) return existing;
        const int next = int(nodes.size());
        nodes.emplace_back();
        if (c >= u'0' && c <= u'9') {
            nodes[node].digit[c - u'0'] = next;
        } else {
            if (nodes[node].other < 0) {
                nodes[node].other = int(others.size());
                others.emplace_back();
            }
            others[nodes[node].other].emplace_back(c, next);
        }
        return next;
    }

    int findExact(QStringView key) const {
        int node = 0;
        for (QChar c : key)
            if ((node = child(node, c.unicode())) == 0) return 0;
        return nodes[node].row;
    }

    int findPrefix(QStringView key) const {
        int best = nodes[0].row;
        int node = 0;
        for (QChar c : key) {
            if ((node = child(node, c.unicode())) == 0) break;
            const int row = nodes[node].row;
            if (row != 0 && (best == 0 || row < best)) best = row;
        }
        return best;
    }

    int find(QStringView key, bool exact) const { return exact ? findExact(key) : findPrefix(key); }

    void build(const std::vector<Tariff> &table) {
        const size_t rows = table.size();
        nodes.assign(1, Node());
        others.clear();
        std::vector<QString> keys(rows);
        for (size_t i = 0; i < rows; ++i) {
            if (IsNullCell(table[i].Broj)) continue;
            keys[i] = table[i].Broj.toString();
            int node = 0;
            for (QChar c : keys[i]) node = addChild(node, c.unicode());
            if (nodes[node].row == 0) nodes[node].row = int(i) + 1;
        }
        info.assign(rows, RowInfo());
        for (size_t i = 0; i < rows; ++i) {
            RowInfo &r = info[i];
            r.pulse = ReadSingle(table[i].Sekundi_impuls);
            r.start = ReadSingle(table[i].Starten_trosok);
            r.step = ReadNumber(table[i].Prag);
            r.free = ReadNumber(table[i].Pocetok);
            if (!IsNullCell(table[i].Broj)) r.reduced = findExact(QString(keys[i] + u'*'));
        }
        fullDefault = findPrefix(u"=");
        reducedDefault = findExact(u"=*");
    }
};

// ---------------------------------------------------------------------------
// Pricing

// Collects the errors of one pricing: every error is kept in order; any
// but Null errors marks the result as failed.
struct Handler {
    PriceResult *result;
    void operator()(long number) const {
        result->errors.push_back(number);
        if (number != errNull) result->failed = true;
    }
};

// Whole pulses of d by p, rounded down, and whether a remainder is left,
// both exact: fmod has no rounding error, and d - r is a whole multiple of p.
// Whole seconds and whole pulse sizes take the integer route.
std::pair<double, bool> Divide(double d, double p) {
    constexpr double kExactWhole = 9007199254740992.0; // 2^53
    if (d >= 0 && p > 0 && d < kExactWhole && p < kExactWhole) {
        const auto wholeD = static_cast<long long>(d), wholeP = static_cast<long long>(p);
        if (double(wholeD) == d && double(wholeP) == p) return {double(wholeD / wholeP), wholeD % wholeP != 0};
    }
    const double r = std::fmod(d, p);
    double whole = std::nearbyint((d - r) / p);
    if (r != 0 && ((d < 0) != (p < 0))) whole -= 1;
    return {whole, r != 0};
}

// Assigns a cell to a variable unless reading it fails.
void Take(const Number &cell, float &target, const Handler &fail) {
    if (cell.error) fail(cell.error);
    else target = float(cell.v);
}

bool FullRate(QTime time, QDate date) {
    static const QTime from(6, 0, 0), to(18, 0, 0);
    return date.isValid() && date.dayOfWeek() <= 5 && time.isValid() && time > from && time < to;
}

PriceResult Price(const Index &ix, QStringView number, Number duration, QTime time, QDate date, long timeError) {
    PriceResult result;
    const Handler fail{&result};

    // 1. Everything before the first digit goes.
    qsizetype first = 0;
    while (first < number.size() && !(number[first] >= u'0' && number[first] <= u'9')) ++first;
    number = number.sliced(first);
    if (number.isEmpty()) return result;

    // 2. Full or reduced rate.
    if (timeError) fail(timeError);
    const bool full = timeError == 0 && FullRate(time, date);

    // 3.-5. The row, the pulse size P and the start pulses S.
    float pulse = 0, start = 0;
    int row = ix.findPrefix(number);
    if (row > 0) {
        Take(ix.info[row - 1].pulse, pulse, fail);
        Take(ix.info[row - 1].start, start, fail);
        if (!full && ix.info[row - 1].reduced > 0) {
            row = ix.info[row - 1].reduced;
            Take(ix.info[row - 1].pulse, pulse, fail);
            Take(ix.info[row - 1].start, start, fail);
        }
    } else {
        row = full ? ix.fullDefault : ix.reducedDefault;
        if (row > 0) {
            Take(ix.info[row - 1].pulse, pulse, fail);
            Take(ix.info[row - 1].start, start, fail);
        } else {
            fail(errSubscript);
            fail(errSubscript);
        }
    }
    const RowInfo *r = row > 0 ? &ix.info[row - 1] : nullptr;

    // 6. Free seconds. A Null duration stays Null through the arithmetic.
    if (!r) {
        fail(errSubscript);
    } else if (!r->free.isNull()) {
        if (r->free.error) fail(r->free.error);
        else if (duration.error && !duration.isNull()) fail(duration.error);
        else if (!duration.isNull()) duration.v = std::max(0.0, duration.v - r->free.v);
    }

    // 7. Rounding up to a multiple of the step.
    if (!r) {
        fail(errSubscript);
    } else if (!r->step.isNull()) {
        if (r->step.error) fail(r->step.error);
        else if (r->step.v > 1) {
            if (duration.error && !duration.isNull()) fail(duration.error);
            else if (!duration.isNull()) {
                const auto [whole, rest] = Divide(duration.v, r->step.v);
                if (rest) duration.v = r->step.v * (whole + 1);
            }
        }
    }

    // 8. A zone whose calls cost nothing.
    if (pulse == -1.0f) return result;
    // Any other negative pulse size is a fault of the table: no price.
    if (pulse < 0) {
        fail(platform::errInvalidCall);
        return result;
    }

    // 9. Pulses that cover the duration, plus the start pulses. A failed
    // remainder test goes on with the branch without the extra pulse, which
    // then fails as well.
    const double p = pulse;
    if (duration.error && !duration.isNull()) fail(duration.error);
    else if (!duration.isNull() && p == 0) fail(errDivisionByZero);
    if (duration.error) {
        fail(duration.error);
        return result;
    }
    if (p == 0) {
        fail(duration.v == 0 ? platform::errOverflow : errDivisionByZero);
        return result;
    }
    if (!std::isfinite(duration.v / p)) {
        fail(platform::errOverflow);
        return result;
    }
    const auto [whole, rest] = Divide(duration.v, p);
    result.pulses = whole + double(start) + (rest ? 1 : 0);
    return result;
}

// The time of day and the date of a call's cells. Text is converted as the
// run time converts it (13 when it is none); Null and other kinds of value
// leave them invalid.
QDateTime MomentFromText(const QVariant &v, long &error) {
    try {
        return platform::CDate(v.toString());
    } catch (const platform::RuntimeError &e) {
        error = e.Number;
        return QDateTime();
    }
}

QTime ReadTime(const QVariant &v, long &error) {
    if (IsNullCell(v)) return QTime();
    switch (v.typeId()) {
    case QMetaType::QTime: return *static_cast<const QTime *>(v.constData());
    case QMetaType::QDate: return QTime(0, 0);
    case QMetaType::QDateTime: return v.toDateTime().time();
    case QMetaType::QString: return MomentFromText(v, error).time();
    default: error = platform::errTypeMismatch; return QTime();
    }
}

QDate ReadDate(const QVariant &v, long &error) {
    if (IsNullCell(v)) return QDate();
    switch (v.typeId()) {
    case QMetaType::QDate: return *static_cast<const QDate *>(v.constData());
    case QMetaType::QTime: return platform::ZeroDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::QString: return MomentFromText(v, error).date();
    default: error = platform::errTypeMismatch; return QDate();
    }
}

} // namespace

// ---------------------------------------------------------------------------

void Napolni_Tarifi(dao::Database &db) {
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Tarifi"));
    rs.MoveLast();
    std::vector<Tariff> table;
    table.reserve(size_t(std::max(0L, rs.RecordCount())));
    rs.MoveFirst();
    while (!rs.Eof()) {
        table.push_back(Tariff{rs.Value(QStringLiteral("Broj")), rs.Value(QStringLiteral("Sekundi_impuls")),
                               rs.Value(QStringLiteral("Starten_trosok")), rs.Value(QStringLiteral("Prag")),
                               rs.Value(QStringLiteral("Pocetok"))});
        rs.MoveNext();
    }
    rs.Close();
    Niza_Tarifi = std::move(table);
    Sortiraj_Tarifi();
}

void Napolni_Tarifi() {
    dao::Database db = OpenCallDatabaseOrRaise();
    Napolni_Tarifi(db);
    db.Close();
}

void Sortiraj_Tarifi() {
    const int n = int(Niza_Tarifi.size());
    for (int gap = n / 2; gap >= 1; gap /= 2) {
        for (int i = gap + 1; i <= n; ++i) {
            for (int j = i - gap; j > 0; j -= gap) {
                if (KeyLength(Niza_Tarifi[j - 1].Broj) >= KeyLength(Niza_Tarifi[j + gap - 1].Broj)) break;
                Zameni_Tarifi(j, j + gap);
            }
        }
    }
    IndexTariffs();
}

void Zameni_Tarifi(int a, int b) { Niza_Tarifi.swapRows(a, b); }

int Najdi_Tarifa(const std::vector<Tariff> &table, QStringView key, bool exact) {
    for (size_t i = 0; i < table.size(); ++i)
        if (RowMatches(table[i].Broj, key, exact)) return int(i) + 1;
    return 0;
}

int Najdi_Tarifa(const TariffTable &table, QStringView key, bool exact) { return table.find(key, exact); }

void IndexTariffs() { (void)Niza_Tarifi.find(u"", true); }

double PricePerPulse() {
    const int row = Najdi_Tarifa(Niza_Tarifi, u"-", false);
    if (row == 0) platform::Raise(errSubscript);
    const Number price = ReadNumber(Niza_Tarifi[size_t(row) - 1].Sekundi_impuls);
    if (price.error) platform::Raise(price.error);
    return price.v;
}

// ---------------------------------------------------------------------------
// The table

struct TariffIndex {
    Index ix;
};

TariffTable &TariffTable::operator=(const TariffTable &other) {
    if (this != &other) {
        rows_ = other.rows_;
        index_.reset();
    }
    return *this;
}

TariffTable &TariffTable::operator=(std::vector<Tariff> rows) {
    rows_ = std::move(rows);
    index_.reset();
    return *this;
}

void TariffTable::clear() {
    rows_.clear();
    index_.reset();
}

void TariffTable::swapRows(int a, int b) {
    const int n = int(rows_.size());
    if (a < 1 || a > n || b < 1 || b > n) platform::Raise(errSubscript);
    std::swap(rows_[a - 1], rows_[b - 1]);
    index_.reset();
}

const TariffIndex &TariffTable::index() const {
    if (!index_) {
        auto built = std::make_shared<TariffIndex>();
        built->ix.build(rows_);
        index_ = std::move(built);
    }
    return *index_;
}

int TariffTable::find(QStringView key, bool exact) const { return index().ix.find(key, exact); }

PriceResult TariffTable::price(QStringView number, double duration, QTime time, QDate date) const {
    return Price(index().ix, number, Number{duration, 0}, time, date, 0);
}

PriceResult TariffTable::price(const QVariant &number, const QVariant &duration, const QVariant &time,
                               const QVariant &date) const {
    if (IsNullCell(number)) return PriceResult();
    QString spare;
    const QStringView text = KeyText(number, spare);
    long momentError = 0;
    const QTime t = ReadTime(time, momentError);
    const QDate d = ReadDate(date, momentError);
    return Price(index().ix, text, ReadNumber(duration), t, d, momentError);
}

PriceResult PulsesOfCall(QStringView number, double duration, QTime time, QDate date) {
    return Niza_Tarifi.price(number, duration, time, date);
}

PriceResult PulsesOfCall(const QVariant &number, const QVariant &duration, const QVariant &time,
                                const QVariant &date) {
    return Niza_Tarifi.price(number, duration, time, date);
}

namespace {

// Presmetaj's handler: every error goes to the entry writer first; Null
// errors are then passed over, any other is shown.
double Report(const PriceResult &r, bool *greska) {
    if (greska) *greska = r.failed;
    for (long number : r.errors) {
        const QString description = platform::ErrorText(number);
        if (ErrorLog) ErrorLog(QStringLiteral("Presmetaj"), number, description);
        if (number == errNull) continue;
        platform::MsgBox("Presmetaj. Error number " + QString::number(number) + u'\n' + description);
    }
    return r.pulses;
}

} // namespace

double Presmetaj(QStringView number, double duration, QTime time, QDate date, bool *greska) {
    return Report(PulsesOfCall(number, duration, time, date), greska);
}

double Presmetaj(const QVariant &number, const QVariant &duration, const QVariant &time, const QVariant &date,
                 bool *greska) {
    return Report(PulsesOfCall(number, duration, time, date), greska);
}

} // namespace kvshared
