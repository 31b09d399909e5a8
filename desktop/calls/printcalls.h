// The printout of a call view (the call list and the interactive view): a
// print dialog, then each copy asked for as a document of its own with the
// titles, the wording of the conditions, the column header, one line a call,
// the duration statistics, the exact total and the footer.
#pragma once

#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/columns.h"
#include "desktop/callmodel/querybuilder.h"
#include "platform/dao.h"

#include <QString>
#include <functional>

namespace kolvex {

struct CallsPrintout {
    QString Procedure; // the name the printout's errors are reported under
    std::function<dao::Database()> Database; // the view's own call database
    QString Query; // the view's full result (every printable field)
    CallConditions Conditions; // the conditions the printout words
    CallStatistics Sides; // the sides whose durations the view counts (its figures of no call)
    bool Statistics = true; // the durations line, summed from the rows printed (false: no shown calls)
    bool SpacesBeforeTitle = false; // the first title line's three spaces: before it (the view) or after
    std::function<bool()> Alive; // false once the window went (a box was up)
};

// Prints the calls. They are read through a forward-only recordset of the
// printout's own over the query; the durations line sums the rows printed,
// each copy's own; the total is a Currency: the stored price,
// or for a charged call without one its pulses times the pulse price rounded
// as re-pricing stores it; a call that is not charged adds nothing. An error
// is answered by PrintoutEndsAt; an ending abandons the document.
void PrintCalls(const CallsPrintout &p);

// Measures the printed columns over the calls the printout prints: each
// column's Widest, the characters of its longest printed value.
void MeasurePrintedRows(const CallsPrintout &p, QVector<PrintColumn> &columns);

} // namespace kolvex
