// How a query over the calls is run on the file at hand. SQLite's planner
// knows of each index only the average number of calls per key (this SQLite
// keeps no histogram), so it cannot tell a class of numbers holding a fifth
// of the year from a prefix of ten calls, nor a holder of fifty calls from
// the empty code of a third of them. The choice is therefore tried on the
// data, with a bound on the work, in one place:
//
// - A list sorted by date and time first walks the date and time order
//   with the condition's other terms kept off their indexes (a broad
//   condition fills the first page at once). When that walk has not read
//   the first page within kListWalkBudget units of work, the condition is
//   narrow, and SQLite's own plan, which starts from the condition's index
//   and sorts its few calls, is taken.
// - Totals (desktop/callmodel/callstats.cpp) run SQLite's own plan alone
//   for kTotalsTry units; a condition not done by then is summed by its
//   own plan and by one pass over the table in key ranges on several
//   connections at once, and the first to finish gives the sums and
//   cancels the other.
//
// A unit is 20,000 steps of SQLite's virtual machine, about a thousand
// calls looked at. The plans change how the calls are found, never which.
#pragma once

#include "desktop/callmodel/querybuilder.h"
#include "platform/dao.h"

#include <QString>
#include <functional>

namespace kolvex {

inline constexpr int kListWalkBudget = 25;
inline constexpr int kTotalsTry = 12;

// Opens a call view query (a list's grid rows) with the plan that suits its
// condition on this database.
dao::Recordset OpenCallView(dao::Database &db, const Upit &upit, int type = dao::dbOpenDynaset);

// The condition with its terms kept off the indexes (each as "+(term)"):
// every term, or (keepDateAndTime) those that name a column other than the
// date and the time, so that only the date and time index can serve it.
// Terms are those joined by a top-level AND.
QString ConditionOffIndexes(const QString &uslov, bool keepDateAndTime);

// Runs body on db with at most units units of SQLite work; false when the
// budget ran out first (what body began is abandoned; its error 3059 is
// taken here). Any other error comes through.
bool RunWithinBudget(dao::Database &db, int units, const std::function<void()> &body);

} // namespace kolvex
