// The program-wide values of the capture service under the names its
// procedures use: each name refers to the one value in the service's state
// object (state.h), or, for the language, its font, the call database's path
// and the repair counter, in the shared library's (kvshared::state()).
// Loaded once at start and never reloaded while the service runs.
#pragma once

#include "capture/state.h"
#include "shared/state.h"

namespace sentrel {

inline auto &Pateka_Baza_na_Razgovori = kvshared::state().Pateka_Baza_na_Razgovori;
inline auto &Broj_Popravki = kvshared::state().Broj_Popravki;
inline auto &Tekoven_Jazik = kvshared::state().Tekoven_Jazik;
inline auto &Font_Ime = kvshared::state().Font_Ime;
inline auto &Font_Kodna_Strana = kvshared::state().Font_Kodna_Strana;
inline auto &Font_Golemina = kvshared::state().Font_Golemina;
inline auto &Font_Bold = kvshared::state().Font_Bold;

inline auto &Pateka_INI = state().Pateka_INI;
inline auto &Tip_Centrala = state().Tip_Centrala;
inline auto &Vreme_od_PC = state().Vreme_od_PC;
inline auto &Debug_Mod = state().Debug_Mod;
inline auto &Ignoriraj_Nenaplatlivi = state().Ignoriraj_Nenaplatlivi;
inline auto &Ignoriraj_Naplatlivi = state().Ignoriraj_Naplatlivi;
inline auto &Minimalna_Dolzina = state().Minimalna_Dolzina;
inline auto &sifra = state().sifra;
inline auto &A1 = state().A1;
inline auto &A2 = state().A2;
inline auto &B1 = state().B1;
inline auto &B2 = state().B2;
inline auto &C1 = state().C1;
inline auto &C2 = state().C2;
inline auto &D1 = state().D1;
inline auto &D2 = state().D2;
inline auto &E1 = state().E1;
inline auto &E2 = state().E2;
inline auto &F1 = state().F1;
inline auto &F2 = state().F2;
inline auto &G1 = state().G1;
inline auto &G2 = state().G2;
inline auto &H1 = state().H1;
inline auto &H2 = state().H2;
inline auto &I1 = state().I1;
inline auto &I2 = state().I2;
inline auto &J1 = state().J1;
inline auto &J2 = state().J2;
inline auto &Tab_Delimited = state().Tab_Delimited;
inline auto &Cena_od_Centrala = state().Cena_od_Centrala;
inline auto &Cena_od_Centrala_vo_Impulsi = state().Cena_od_Centrala_vo_Impulsi;
inline auto &Time_Format = state().Time_Format;
inline auto &Date_Format = state().Date_Format;
inline auto &Duration_Format = state().Duration_Format;
inline auto &Ring_Time_Format = state().Ring_Time_Format;
inline auto &Init_String = state().Init_String;
inline auto &Send_Init_String = state().Send_Init_String;
inline auto &ENQ_String = state().ENQ_String;
inline auto &Send_ENQ_String = state().Send_ENQ_String;
inline auto &ACK_String = state().ACK_String;
inline auto &Send_ACK_String = state().Send_ACK_String;
inline auto &BOL = state().BOL;
inline auto &EOL = state().EOL;
inline auto &Use_Line_Limits = state().Use_Line_Limits;
inline auto &Centrala_ne_Postoi = state().Centrala_ne_Postoi;
inline auto &Niza_Tipovi = state().Niza_Tipovi;
inline auto &Broj_Naplatlivi = state().Broj_Naplatlivi;
inline auto &Traenje_Naplatlivi = state().Traenje_Naplatlivi;
inline auto &Broj_Nenaplatlivi = state().Broj_Nenaplatlivi;
inline auto &Traenje_Nenaplatlivi = state().Traenje_Nenaplatlivi;
inline auto &Vkupno_Razgovori = state().Vkupno_Razgovori;
inline auto &Vkupno_Traenje = state().Vkupno_Traenje;
inline auto &TariffsUnavailable = state().TariffsUnavailable;
inline auto &Izlez_Dozvolen = state().Izlez_Dozvolen;
inline auto &Tekst_za_Terminal = state().Tekst_za_Terminal;

// The terminal keeps the newest this many received characters.
inline constexpr int TerminalBoundary = 16000;

} // namespace sentrel
