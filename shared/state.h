// The program-wide values of the shared library, in one object: the paths
// of the configuration file and the databases, the interface language and
// its font, the error-log switch, and the hooks a program installs. The
// desktop application and the capture service use these same values; tests
// reset them before every case.
#pragma once

#include <QString>
#include <functional>

namespace kvshared {

// What the program's chooser of the call database did: a file passed its
// check (and `baza` names it, unless writing the key failed), a chosen file
// was refused as no call database (the chooser told why), or nothing was
// chosen.
enum class CallDatabaseChoice { Chosen, Refused, Cancelled };

struct State {
    // Full paths of the desktop application's configuration file and main
    // database, in the program folder; set by the start-up checks.
    QString Pateka_INI;
    QString Pateka_Glavna_Baza;

    // The call database's path as last read from `baza`, and the automatic
    // repairs since the last successful one.
    QString Pateka_Baza_na_Razgovori;
    short Broj_Popravki = 0;
    // The uses of the main database it refused at their last reading (a
    // mask of MainDatabaseUse), and whether that refusal has been told
    // (once, until every use reads it again).
    int MainDatabaseRefused = 0;
    bool MainDatabaseRefusalTold = false;

    // The interface language: the name of a text column of Poraki and the
    // key of Poraki_Font; the language font; the alphabet number of the key
    // "font" (kept, not used further).
    QString Tekoven_Jazik;
    QString Font_Ime;
    short Font_Kodna_Strana = 0;
    short Font_Golemina = 10;
    bool Font_Bold = true;
    short Pismo = 0;

    // The desktop application's error-log switch; nothing turns it on.
    bool Zapisuvaj_Log = false;

    // Hooks of the program above the library. AskForCallDatabase lets the
    // user choose another call database and says how that went (the
    // desktop's chooser; without it nothing is asked). CallDatabaseChanged is told the new path after a
    // choice was stored (the desktop's main window shows it while it is
    // loaded, and clears the hook when it goes).
    std::function<CallDatabaseChoice()> AskForCallDatabase;
    std::function<void(const QString &path)> CallDatabaseChanged;

    // Back to the values a program starts with, hooks removed.
    void reset() { *this = State(); }
};

// The one state of the library.
State &state();

} // namespace kvshared
