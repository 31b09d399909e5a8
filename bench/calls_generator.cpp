#include "calls_generator.h"

#include "platform/dao.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

namespace {

// The draws of the generator: mt19937's output is fixed by the standard, the
// arithmetic on it is ours, so every machine makes the same file.
class Draw {
public:
    double unit() { return double(g_()) / 4294967296.0; }            // [0, 1)
    long below(long n) { return long(unit() * double(n)); }            // 0 .. n - 1
    bool chance(double p) { return unit() < p; }
    // 0 .. n - 1, low values far more often (a few busy, many rare).
    long skewed(long n, double power) { return long(std::pow(unit(), power) * double(n)); }

private:
    std::mt19937 g_{20261214u};
};

QString digits(Draw &d, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'0' + int(d.below(10)));
    return s;
}

// A pool of numbers of each dialled class; calls pick from it with a skew,
// so that numbers repeat as a year of calls does.
struct Pools {
    QStringList local, mobile, longDistance, international, special;
    explicit Pools(Draw &d) {
        QSet<QString> seen;
        auto fill = [&](QStringList &pool, int size, auto &&make) {
            while (pool.size() < size) {
                const QString number = make();
                if (!seen.contains(number)) seen.insert(number), pool << number;
            }
        };
        fill(local, 6000, [&] { return QChar(u'2' + int(d.below(2))) + digits(d, 6); });
        fill(mobile, 5000, [&] { return QStringLiteral("07") + digits(d, 7); });
        fill(longDistance, 3000, [&] { return QStringLiteral("0") + QChar(u'1' + int(d.below(6))) + digits(d, 6 + int(d.below(2))); });
        static const char *const countries[] = {"381", "359", "30", "49", "41", "43", "1", "44", "39", "386", "385", "90"};
        fill(international, 3000, [&] { return QStringLiteral("00") + QLatin1String(countries[d.skewed(12, 1.6)]) + digits(d, 8); });
        special = {"112", "192", "193", "194", "188", "1500", "0800123", "0800456", "1881", "1908"};
    }
};

// Relative weight of calls in an hour of a day: office hours on working
// days, little at night and at weekends.
double hourWeight(const QDate &day, int hour) {
    static const double working[24] = {0.1, 0.05, 0.05, 0.05, 0.05, 0.1, 0.3, 1.5, 6, 8, 8, 7,
                                       4.5, 6, 7, 6.5, 4, 2, 1, 0.8, 0.6, 0.4, 0.3, 0.2};
    const bool weekend = day.dayOfWeek() >= 6;
    return working[hour] * (weekend ? 0.12 : 1.0);
}

} // namespace

QString GeneratedCallsPassword() { return QStringLiteral("bench"); }

QString GeneratedCallDatabase() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = QDir::currentPath() + "/bench-year-1m-v3.mdb";
    if (QFile::exists(path)) return path;
    const QString making = path + ".making";
    QFile::remove(making);
    const QString password = GeneratedCallsPassword();
    dao::CreateDatabase(making, {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql")},
                        password);
    auto db = dao::OpenDatabase(making, false, false, ";PWD=" + password);
    // A local table stands in for the phone book's link (same columns and key).
    db.Execute("CREATE TABLE Telefonski_imenik_linked (Broj TEXT(32), Opis TEXT(50) COLLATE JET)");
    db.Execute("CREATE UNIQUE INDEX Telefonski_imenik_linked_Broj ON Telefonski_imenik_linked (Broj)");
    db.BeginTrans();
    Draw d;

    // Departments 1 to 30; 1 holds 120 extensions, 2 holds 60, 3 holds 30,
    // 4 holds 5, the others three or four each.
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    db.Execute(n.arg(29) + "INSERT INTO Sektori (Opis, Sopstvenik) SELECT 'Department ' || i, 0 FROM n");
    std::vector<int> department; // of extension 100 + k
    for (int k = 0; k < 300; ++k)
        department.push_back(k < 120 ? 1 : k < 180 ? 2 : k < 210 ? 3 : k < 215 ? 4 : 5 + (k - 215) % 26);
    {
        auto add = db.Prepare("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES (?, ?, ?, ?)");
        for (int k = 0; k < 300; ++k)
            add.Execute({QString::number(100 + k), QStringLiteral("K%1").arg(100 + k), QStringLiteral("Extension %1").arg(k),
                         department[size_t(k)]});
    }
    db.Execute(n.arg(39) + "INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj, Opis) SELECT 700 + i, '02311' || i, "
                           "'Line ' || (700 + i) FROM n");
    // 200 holders of codes A0 .. A199; a few share a name.
    db.Execute(n.arg(199) + "INSERT INTO Korisnici (Access_code, Ime) SELECT 'A' || i, 'Holder ' || "
                            "CASE WHEN i IN (11, 51, 52, 121) THEN i - 1 - (i = 52) ELSE i END FROM n");
    db.Execute(n.arg(1999) + "INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) "
                             "SELECT '0' || (10 + i % 90) || (i / 90), 'Zone ' || i, 30 + i % 60, 0, 1, 0 FROM n");

    // The share of the calls each extension makes: department 1 four
    // tenths, 2 about a sixth, 3 about a twelfth, 4 one hundredth, the rest
    // spread over the small departments; extensions 400 to 404 have calls
    // but no row.
    std::vector<double> share(305);
    for (int k = 0; k < 300; ++k) {
        const int s = department[size_t(k)];
        share[size_t(k)] = s == 1 ? 0.40 / 120 : s == 2 ? 0.16 / 60 : s == 3 ? 0.086 / 30 : s == 4 ? 0.01 / 5 : 0.339 / 85;
    }
    for (int k = 300; k < 305; ++k) share[size_t(k)] = 0.005 / 5;
    std::vector<double> cumulative;
    double total = 0;
    for (double w : share) cumulative.push_back(total += w);
    auto extension = [&] {
        const double u = d.unit() * total;
        const size_t k = size_t(std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
        return QString::number(k < 300 ? 100 + long(k) : 400 + long(k) - 300);
    };

    // The hours of the year from 1 January 2026 to 15 January 2027, each
    // with its number of calls, a million in all.
    const QDate first(2026, 1, 1);
    const int days = int(first.daysTo(QDate(2027, 1, 15))) + 1;
    std::vector<double> weights;
    double weightSum = 0;
    for (int day = 0; day < days; ++day)
        for (int h = 0; h < 24; ++h) weightSum += weights.emplace_back(hourWeight(first.addDays(day), h));
    constexpr long kCalls = 1000000;

    Pools pools(d);
    auto insert = db.Prepare("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje_na_Zvonenje, Traenje, "
                             "Traenje_String, Tip, Charge, Dialed, Cena, Kod, Centrala) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    long made = 0;
    double carried = 0;
    for (size_t slot = 0; slot < weights.size(); ++slot) {
        carried += weights[slot] / weightSum * kCalls;
        long inHour = long(carried);
        if (slot + 1 == weights.size()) inHour = kCalls - made;
        carried -= double(inHour);
        const QDate day = first.addDays(long(slot / 24));
        const int hour = int(slot % 24);
        std::vector<int> seconds;
        for (long c = 0; c < inHour; ++c) seconds.push_back(int(d.below(3600)));
        std::sort(seconds.begin(), seconds.end());
        for (int s : seconds) {
            const bool incoming = d.chance(0.35);
            const long duration = incoming || !d.chance(0.04) ? 5 + d.skewed(600, 2.2) : 600 + d.below(6000);
            QVariant dialed, price, code;
            if (incoming) {
                dialed = d.chance(0.9) ? QString() : pools.local[d.skewed(pools.local.size(), 2.5)];
                code = d.chance(0.5) ? QVariant(QString()) : QVariant(QMetaType(QMetaType::QString));
                price = QVariant(QMetaType(QMetaType::Double));
            } else {
                const double c = d.unit();
                double perMinute;
                QString number;
                if (c < 0.45) number = pools.local[d.skewed(pools.local.size(), 2.5)], perMinute = 0.8;
                else if (c < 0.70) number = pools.mobile[d.skewed(pools.mobile.size(), 2.5)], perMinute = 6;
                else if (c < 0.85) number = pools.longDistance[d.skewed(pools.longDistance.size(), 2.5)], perMinute = 3;
                else if (c < 0.95) number = pools.international[d.skewed(pools.international.size(), 2.5)], perMinute = 25;
                else number = pools.special[d.below(pools.special.size())], perMinute = 1;
                dialed = number;
                // Most outgoing calls carry a holder's code, busy holders
                // far more than others; some none.
                code = d.chance(0.55) ? QStringLiteral("A%1").arg(d.skewed(200, 2.0)) : QString();
                price = d.chance(0.01) ? QVariant(QMetaType(QMetaType::Double))
                                       : QVariant(std::round((double(duration) / 60.0 * perMinute + 1.2) * 100) / 100);
            }
            const QString traenje = QStringLiteral("%1:%2'%3\"")
                                        .arg(duration / 3600, 2, 10, QChar(u'0'))
                                        .arg(duration / 60 % 60, 2, 10, QChar(u'0'))
                                        .arg(duration % 60, 2, 10, QChar(u'0'));
            insert.Execute({day.toString(Qt::ISODate),
                            QStringLiteral("%1:%2:%3").arg(hour, 2, 10, QChar(u'0')).arg(s / 60, 2, 10, QChar(u'0')).arg(s % 60, 2, 10, QChar(u'0')),
                            extension(), QString::number(700 + d.below(40)), qlonglong(d.below(40)), qlonglong(duration), traenje,
                            incoming ? QStringLiteral("Incoming") : QStringLiteral("Outgoing"), !incoming, dialed, price, code,
                            QStringLiteral("SMDR Fixed")});
            ++made;
        }
    }
    // Phone book names for a part of the numbers.
    {
        auto add = db.Prepare("INSERT INTO Telefonski_imenik_linked (Broj, Opis) VALUES (?, ?)");
        for (int i = 0; i < 1500; ++i) add.Execute({pools.local[i], QStringLiteral("Subscriber %1").arg(i)});
        for (int i = 0; i < 800; ++i) add.Execute({pools.mobile[i], QStringLiteral("Mobile %1").arg(i)});
    }
    db.CommitTrans();
    // The prepared insert holds the connection too: the file is closed
    // (its log written back and removed) only once both are gone.
    insert = dao::Command();
    db.Close();
    dao::ReleaseConnections();
    QFile::rename(making, path);
    return path;
}

} // namespace bench
