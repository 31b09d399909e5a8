// Totals and statistics of a call list, from one aggregate pass of SQL over
// the list's condition, and the duration texts they are written in.
#pragma once

#include "desktop/callmodel/querybuilder.h"
#include "platform/dao.h"

#include <QString>
#include <optional>

namespace kolvex {

// Seconds as hours ":" minutes "'" seconds and a double quote, without
// leading zeros (3725 gives 1:2'5").
QString Sekundi_vo_Tekst(long sekundi);
// The seconds of a duration text with or without leading zeros; error 5
// when ":", "'" or the closing double quote is missing or out of order.
long Tekst_vo_Sekundi(const QString &tekst);

// The figures of a list. A side that the search excludes (only incoming or
// only outgoing classes searched) is not computed and keeps its initial
// caption in the window: its flag is false.
struct Statistika {
    bool odlezni = false, dojdovni = false;   // which sides were computed
    long brojOdlezni = 0, brojDojdovni = 0;
    long traenjeOdlezni = 0, traenjeDojdovni = 0;
    std::optional<platform::Currency> cena;   // no value when no call has a price

    long Broj() const { return brojOdlezni + brojDojdovni; }
    long Traenje() const { return traenjeOdlezni + traenjeDojdovni; }
    // The captions of the window's labels.
    QString TekstOdlezniBroj() const;    // Label7
    QString TekstDojdovniBroj() const;   // Label8
    QString TekstBroj() const;           // Label9
    QString TekstOdlezniTraenje() const; // Label10
    QString TekstDojdovniTraenje() const; // Label11
    QString TekstTraenje() const;        // Label12
    QString TekstCena() const;           // Label15: "0.00" for an empty sum
};

// The figures of a list without calls: the sides the search allows, every
// count and duration 0, no price.
Statistika Prazna_Statistika(const Uslovi &uslovi);

// The totals and statistics of the calls of a condition over Razgovori
// ("" for every call), in one aggregate query.
Statistika Presmetaj_Statistika(dao::Database &db, const QString &uslov, const Uslovi &uslovi);

} // namespace kolvex
