// The desktop application's program-wide values, in one object; tests reset
// it before every case. The language, its font and the paths are the shared
// library's (kvshared::state()).
#pragma once

#include "desktop/callmodel/columns.h"
#include "desktop/callmodel/querybuilder.h"
#include "desktop/common/jobs.h"

#include <QDate>

#include <QList>
#include <QPointer>
#include <QString>

namespace kolvex {

class MainWindow;
class Form4;

struct State {
    // The current program user: the login in lower case and the access
    // level (1 to 5; any other value has the rights of level 1).
    QString Tekoven_Korisnik;
    short Nivo_na_Korisnik = 0;

    // Start-up: finished (the splash shows the main window only then), the
    // main window's first activation still to come, the main window loaded.
    bool Startuvanje_Zavrseno = false;
    bool Prvo_Aktiviranje = false;
    bool Glavna_Forma_Vcitana = false;

    // Call list windows opened since the login; no search made yet.
    short Broj_na_Pregledi = 0;
    bool Prvo_Otvoranje = false;

    // The period of the last search built (proposed by the next search form).
    QDate Period_Od, Period_Do;
    // The current query, as its parts: the last search built sets it and a
    // list whose query finds no call empties it. The list takes its query as
    // a member from its opener, never from here.
    CallQuery Tekoven_SQL;

    // The one main window and the splash window, while they exist.
    QPointer<MainWindow> Main;
    QPointer<Form4> Splash;

    // The jobs under way (desktop/common/jobs.h).
    QList<RunningJob> Jobs;
    // Re-pricing jobs ended so far (each may have changed prices): an open
    // view whose rows are older reads them and its figures again.
    unsigned RepricingJobs = 0;
    // The column models of the call views (desktop/callmodel/columns.h).
    ColumnModels Koloni;
    // The folder of the last workbook exported ("" for none yet), where the
    // next export starts (desktop/calls/export.h).
    QString ExportFolder;
    // The widths in twips a person gave the tree of the interactive view
    // and that of the extensions window by dragging the edge beside it (0:
    // none given; the tree is as wide as its nodes need).
    int InteractiveTreeWidth = 0, ExtensionsTreeWidth = 0;

    void reset() { *this = State(); }
};

// The one state of the program.
State &state();

} // namespace kolvex
