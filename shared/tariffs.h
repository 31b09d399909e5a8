// Tariff zones and the pulse count of one call: the in-memory tariff table
// loaded from `Tarifi`, its ordering by key length, the lookup of a row by
// key and the pricing procedure `Presmetaj`.
#pragma once

#include "platform/dao.h"
#include "shared/errlog.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kvshared {

// One tariff row: each cell holds the field's value as read (an empty field
// is a Null, an invalid QVariant).
struct Tariff {
    QVariant Broj, Sekundi_impuls, Starten_trosok, Prag, Pocetok;
};

// The pulses of one call and the run-time errors met on the way, in order.
// Null errors (94) are passed over; any other one marks the result failed.
struct PriceResult {
    double pulses = 0;
    bool failed = false;
    std::vector<long> errors;
};

struct TariffIndex;

// A tariff table: its rows and the lookup index built from them, changed
// only through its methods, so the index always answers for the rows it
// holds (it is rebuilt after any change, when it is next asked).
class TariffTable {
public:
    TariffTable() = default;
    explicit TariffTable(std::vector<Tariff> rows) : rows_(std::move(rows)) {}
    TariffTable(const TariffTable &other) : rows_(other.rows_) {}
    TariffTable &operator=(const TariffTable &other);
    TariffTable &operator=(std::vector<Tariff> rows);

    const std::vector<Tariff> &rows() const { return rows_; }
    operator const std::vector<Tariff> &() const { return rows_; }
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const Tariff &operator[](size_t i) const { return rows_[i]; }
    std::vector<Tariff>::const_iterator begin() const { return rows_.begin(); }
    std::vector<Tariff>::const_iterator end() const { return rows_.end(); }
    void clear();
    // Swaps the five cells of rows a and b (from 1); error 9 outside the table.
    void swapRows(int a, int b);

    // The number (from 1) of the first row whose `Broj` equals the key
    // (exact) or is a prefix of it, 0 when none; from the index.
    int find(QStringView key, bool exact) const;
    // The pulses of one call by these rows; nothing is shown or written.
    PriceResult price(QStringView number, double duration, QTime time, QDate date) const;
    PriceResult price(const QVariant &number, const QVariant &duration, const QVariant &time, const QVariant &date) const;

private:
    const TariffIndex &index() const;
    std::vector<Tariff> rows_;
    mutable std::shared_ptr<const TariffIndex> index_; // empty: to be built
};

// The program-wide tariff table: row i (from 1) at index i - 1, ordered by
// decreasing length of `Broj` after loading.
inline TariffTable Niza_Tarifi;

// Where Presmetaj sends its error entries (procedure, number, description)
// before it decides whether to show them. The desktop application keeps the
// switched-off log of errlog.h; the capture service points it at its debug
// log. An empty function writes nothing.
inline std::function<void(const QString &, long, const QString &)> ErrorLog = Zapisi_Greska;

// Loads every row of "select * from Tarifi" into Niza_Tarifi and sorts it.
// The first form opens the call database with Otvori_Baza_na_Razgovori and
// closes it again; the second reads an open database and leaves it open.
// Errors go to the caller (3021 on an empty table); on any error the
// previous table stays.
void Napolni_Tarifi();
void Napolni_Tarifi(dao::Database &db);

// Shell sort of Niza_Tarifi on the length of `Broj`, longest first; rows of
// equal length keep the order the gap passes leave them in.
void Sortiraj_Tarifi();

// Swaps the five cells of rows a and b (from 1); error 9 outside the table.
void Zameni_Tarifi(int a, int b);

// The number (from 1) of the first row of the table whose `Broj` equals the
// key (exact) or is a prefix of it (not exact), 0 when none. A row whose
// `Broj` is Null matches nothing. On Niza_Tarifi the answer comes from the
// index; any other table is scanned row by row.
int Najdi_Tarifa(const std::vector<Tariff> &table, QStringView key, bool exact);
int Najdi_Tarifa(const TariffTable &table, QStringView key, bool exact);

// Builds the lookup index of Niza_Tarifi now (it is otherwise built when
// first asked after a change).
void IndexTariffs();

// The price of one pulse: `Sekundi_impuls` of the row Najdi_Tarifa finds for
// "-" in prefix mode. Error 9 when there is no such row, 94 when the cell is
// Null, 13 when it is not a number.
double PricePerPulse();

// The pulses of one call by Niza_Tarifi and the errors met on the way.
// Nothing is shown or written: this is the pricing for callers that report
// in their own way (the capture service).
PriceResult PulsesOfCall(const QVariant &number, const QVariant &duration, const QVariant &time,
                                const QVariant &date);
PriceResult PulsesOfCall(QStringView number, double duration, QTime time, QDate date);

// The pulses of one call from its `Dialed`, `Traenje`, `Vreme` and `Data`
// as they come from the call row (Null allowed everywhere). Errors inside
// are written through ErrorLog; error 94 is then passed over, any
// other one is shown in a box "Presmetaj. Error number <n>" LF <description>
// and sets *greska, and the computation goes on with its next step. An
// error of the entry writer itself goes to the caller.
double Presmetaj(const QVariant &number, const QVariant &duration, const QVariant &time, const QVariant &date,
                 bool *greska = nullptr);
// The same for values already typed; an invalid time or date is reduced rate.
double Presmetaj(QStringView number, double duration, QTime time, QDate date, bool *greska = nullptr);

} // namespace kvshared
