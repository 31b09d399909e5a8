// The exchange profile and its call types: loading the chosen row of
// Telefonski_centrali into the profile variables of globals.h, building and
// ordering the call-type table Niza_Tipovi, and finding the call type of a
// record's field H.
#pragma once

#include "capture/globals.h"

#include <QString>
#include <vector>

namespace sentrel {

// Loads the profile whose Tip equals name (compared without regard to case)
// and then its call types; sets Centrala_ne_Postoi. The profile variables are
// cleared first, so a field that fails to load keeps its empty value. When
// the call database cannot be opened (the opener shows why), or the profile
// table cannot be opened or searched (one report), the load stops there and
// the profile counts as missing (Centrala_ne_Postoi true).
void Centrala(const QString &name);

// Builds Niza_Tipovi for the loaded sifra: row 1 the built-in type (code
// empty, charged, message 110, stored), then the profile's rows in database
// order; then sorts it. A language column (Tekoven_Jazik) that is not a
// column of Tip_na_Razgovor leaves every name cell Null. When the call
// database or its rows cannot be opened the table holds the built-in row
// only, after one report.
void Napolni_Tipovi_na_Razgovor();

// Orders Niza_Tipovi by decreasing length of the code with a Shell sort whose
// exact steps decide the order of equal-length codes. A Null code counts as
// an empty one.
void Sortiraj_Tipovi_na_Razgovor();

// Exchanges rows a and b (1-based) of Niza_Tipovi; error 9 when either row
// does not exist.
void Zameni_Tipovi(short a, short b);

// The 1-based row of the call type of a record's field H: the first row whose
// code equals text (exact) or occurs in it (case-sensitive substring);
// otherwise the last row. An empty text contains no code; a Null code never
// matches. An empty table (none loaded) gives 0 after an ERROR entry of the
// debug log.
short Najdi_Tip_na_Razgovor(const std::vector<Tip_na_Razgovor> &table, const QString &text, bool &exact);

} // namespace sentrel
