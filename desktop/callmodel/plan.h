// How a query over the calls is run on the file at hand. SQLite's planner
// knows of each index only the average number of calls per key (this SQLite
// keeps no histogram), so it cannot tell a class of numbers holding a fifth
// of the year from a prefix of ten calls, nor a holder of fifty calls from
// the empty code of a third of them. The choice is therefore tried on the
// data, with a bound on the work, in one place:
//
// - A list sorted by date and time is opened on SQLite's own plan when
//   that reads the first page within kListOwnPlanTry units of work (a
//   narrow condition through its index). Else it walks the date and time
//   order with the condition's other terms kept off their indexes, for
//   kListWalkBudget units (a broad condition fills the first page at once).
//   When neither has read the first page, SQLite's own plan runs to its end.
// - Totals (desktop/callmodel/callstats.cpp) run SQLite's own plan; when
//   it has not finished within 40 ms, one pass over the table in key ranges
//   on several connections, with the condition kept off every index, joins
//   it, and the first of the two to finish gives the sums and stops the
//   other.
//
// A unit is 20,000 steps of SQLite's virtual machine, about a thousand
// calls looked at. The plans change how the calls are found, never which.
#pragma once

#include "desktop/callmodel/querybuilder.h"
#include "platform/dao.h"

#include <QString>
#include <functional>

namespace kolvex {

inline constexpr int kListOwnPlanTry = 2;
inline constexpr int kListWalkBudget = 25;

// Opens a call view query (a list's grid rows) with the plan that suits its
// condition on this database.
dao::Recordset OpenCallView(dao::Database &db, const CallQuery &query, int type = dao::dbOpenDynaset);

// The condition with its terms kept off the indexes (each as "+(term)"):
// every term, or (keepDateAndTime) those that name a column other than the
// date and the time, so that only the date and time index can serve it.
// Terms are those joined by a top-level AND.
QString ConditionOffIndexes(const QString &condition, bool keepDateAndTime);

// Runs body on db with at most units units of SQLite work; false when the
// budget ran out first (what body began is abandoned; its error 3059 is
// taken here). Any other error comes through.
bool RunWithinBudget(dao::Database &db, int units, const std::function<void()> &body);

} // namespace kolvex
