/*
 * Holds the menu rights as a table of item names, each with a five-letter string whose column is
 * the access level minus one. MenuRight looks an item up by exact, case-sensitive name and maps H
 * to Hidden, D to Disabled and any other letter to AsDesigned; an item not in the table is
 * AsDesigned at every level. The overloads without a level read it from state().
 */
#include "desktop/shell/rights.h"

#include "desktop/state.h"


namespace kolvex {

namespace {

// One row per menu item the rights touch; the letters are levels 1 to 5:
// H hidden, D disabled, . as designed.
struct Row {
    const char *item;
    // Six chars: the five letters plus the literal's terminating null.
    const char levels[6];
};

constexpr Row Table[] = {
    {"meniDatotekaOtvori", "DD..."},
    {"meniDatotekaLinija", "HH..."},
    {"meniPregledRazgovoriInteraktivno", "H...."},
    {"meniPregledRecalculate", "HHHH."},
    {"meniPregledPecati", "H...."},
    {"meniPregledLinija1", "HH..."},
    {"meniPregledExport", "H...."},
    {"meniPregledLinija2", "H...."},
    {"meniPregledPeriodi", "HH..."},
    {"meniAlati", "H...."},
    {"meniAlatiLozinka", "HH..."},
    {"meniAlatiLinija", ".H..."},
    {"meniAlatiBrisenje", "HHHHH"},
    {"meniAlatiLinija1", "HHHHH"},
    {"meniAlatiLimit", "H...."},
    {"meniAlatiLimitProverka", "H...."},
    {"meniAlatiLimitPromena", "HH..."},
    {"meniAlatiLinija2", ".H..."},
    {"meniAlatiLokali", "HH..."},
    {"meniAlatiTarifa", "HH..."},
    {"meniAlatiTelefonskiBroevi", "HH..."},
    {"meniAlatiKorisnickiKodovi", "HH..."},
    {"meniAlatiIzlezniLinii", "HH..."},
    {"meniAlatiLinija3", ".H..."},
    {"meniAlatiProgramskiKorisnici", "HHHH."},
    {"meniAlatiLinija4", ".HHH."},
    {"meniAlatiOpcii", "HH..."},
};

// The lowest level that may delete calls.
constexpr short DeletesCalls = 4;

} // namespace

// Any other level, including the state's default 0, gets the level-1 column, the one that hides
// the most items.
short RightsLevel(short level) { return level >= 1 && level <= 5 ? level : 1; }

Right MenuRight(const QString &item, short level) {
    // Level 3 reads column 2: for meniPregledRecalculate ("HHHH.") that is H, so Hidden.
    const int column = RightsLevel(level) - 1;
    for (const Row &row : Table) {
        if (item != QLatin1String(row.item)) continue;
        switch (row.levels[column]) {
        case 'H': return Right::Hidden;
        case 'D': return Right::Disabled;
        default: return Right::AsDesigned;
        }
    }
    return Right::AsDesigned;
}

bool Allowed(const QString &item, short level) { return MenuRight(item, level) == Right::AsDesigned; }
bool Allowed(const QString &item) { return Allowed(item, state().Nivo_na_Korisnik); }

// After out-of-range values become 1, only levels 4 and 5 pass.
bool MayDeleteCalls(short level) { return RightsLevel(level) >= DeletesCalls; }
bool MayDeleteCalls() { return MayDeleteCalls(state().Nivo_na_Korisnik); }

QStringList RightsItems() {
    QStringList items;
    for (const Row &row : Table) items << QLatin1String(row.item);
    return items;
}

} // namespace kolvex
