// Program-wide state of the capture service: paths, language and font,
// settings, the exchange profile and its call types, and the counters.
// Loaded once at start and never reloaded while the service runs.
#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace sentrel {

// Files and language.
inline QString Pateka_INI;                // full path of KVL.INI
inline QString Pateka_Baza_na_Razgovori;  // the call database, located once at start
inline short Broj_Popravki = 0;           // automatic repairs since the last successful one
inline QString Tekoven_Jazik;             // interface language: a text column of Poraki
inline QString Font_Ime;
inline short Font_Kodna_Strana = 0;
inline short Font_Golemina = 10;
inline bool Font_Bold = true;

// Settings of KVL.INI.
inline QString Tip_Centrala;              // PBX: the exchange type name
inline QString Vreme_od_PC;               // Time: "1" takes date and time from the PC clock
inline QString Debug_Mod;                 // Debug: "1" writes the debug log
inline bool Ignoriraj_Nenaplatlivi = false; // System10 = "1"
inline bool Ignoriraj_Naplatlivi = false;   // System11 = "1"
inline short Minimalna_Dolzina = 0;         // System12

// The exchange profile: one row of Telefonski_centrali.
inline long sifra = 0;
inline short A1 = 0, A2 = 0, B1 = 0, B2 = 0, C1 = 0, C2 = 0, D1 = 0, D2 = 0, E1 = 0, E2 = 0;
inline short F1 = 0, F2 = 0, G1 = 0, G2 = 0, H1 = 0, H2 = 0, I1 = 0, I2 = 0, J1 = 0, J2 = 0;
inline bool Tab_Delimited = false;
inline bool Cena_od_Centrala = false;
inline bool Cena_od_Centrala_vo_Impulsi = false;
inline QString Time_Format, Date_Format, Duration_Format, Ring_Time_Format;
inline QString Init_String;
inline bool Send_Init_String = false;
inline QString ENQ_String;
inline QString Send_ENQ_String;           // the field's value as text ("True"/"False")
inline QString ACK_String;
inline bool Send_ACK_String = false;
inline QString BOL, EOL;
inline bool Use_Line_Limits = false;
inline bool Centrala_ne_Postoi = false;

// One call type: the cells as the database gave them (text, bool or Null).
struct Tip_na_Razgovor {
    QVariant Kod;     // the code the exchange writes into field H
    QVariant Charge;  // calls of this type are charged
    QVariant Ime;     // its name in the interface language
    QVariant Log;     // calls of this type are stored
};
// Rows 1 to n+1 of the call-type table are Niza_Tipovi[0] to [n]; an empty
// vector is a table that does not exist.
inline std::vector<Tip_na_Razgovor> Niza_Tipovi;

// Counters of the main window.
inline long Broj_Naplatlivi = 0;
inline double Traenje_Naplatlivi = 0;
inline long Broj_Nenaplatlivi = 0;
inline double Traenje_Nenaplatlivi = 0;
inline long Vkupno_Razgovori = 0;
inline long Vkupno_Traenje = 0;

// The tariff table could not be loaded at start (reported once): calls that
// need it are stored without a price, for the desktop's re-pricing.
inline bool Tarifi_Nedostapni = false;

// The service may close (set by the stop authorisation and the fatal paths
// of the main window's load).
inline bool Izlez_Dozvolen = false;

// Received text not yet taken by the terminal window (the newest
// Terminal_Granica characters at most).
inline QString Tekst_za_Terminal;
inline constexpr int Terminal_Granica = 16000;

} // namespace sentrel
