// The condition of the interactive view's three filter pages (period;
// duration and price; call classes): the state of the pages' controls in,
// the view's search conditions and the condition text out. A pure function
// over values, so the window and the tests call it alike.
#pragma once

#include "desktop/callmodel/querybuilder.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <array>

namespace kolvex {

// The filter pages' controls, as values.
struct FilterPages {
    bool Check10 = false;          // page 1: period
    bool Check20 = false;          // page 2: duration and price
    bool Check30 = false;          // page 3: call classes
    std::array<bool, 7> Check{};   // Check1 .. Check6 at their numbers (0 unused)
    QString Text2;                 // the user prefix as typed
    QDate Data_Start1, Data_End1;  // first and last day
    QTime Vreme_Start1, Vreme_End1; // start time on the first day, end time on the last
    QTime DTPicker3, DTPicker4;    // shortest and longest duration (hours, minutes, seconds)
    QString Text4, Text5;          // lowest and highest price as typed
};

// The filter condition of the pages that are on ("" when none adds
// anything); writes the page conditions of conditions (not the four of the
// tree node). A failed build is reported and gives ""; *built (when given)
// tells whether the build succeeded.
QString Izgradi_SQL(const FilterPages &pages, CallConditions &conditions, bool *built = nullptr);

} // namespace kolvex
