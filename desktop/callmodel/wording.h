// The wording of a call search's conditions: the lines a printed list states
// them in, in the interface language.
#pragma once

#include "desktop/callmodel/querybuilder.h"
#include "platform/print.h"

#include <QString>

namespace kolvex {

// String1, a carriage return and String2; String2 alone when String1 is
// empty (a line is added even when String2 is empty).
QString Dodadi_String(const QString &String1, const QString &String2);

// The conditions' lines joined by single carriage returns, in the order date
// and time, extension or department, duration, price, call classes, user;
// empty when none applies. The messages are read at every call, so the text
// follows the current language.
QString Vrati_Uslov_String(const CallConditions &conditions);
// The same wording as a text of paper: its dates, times, durations, prices
// and the user-defined prefix are figures, which a printout keeps whole.
platform::PaperLine ConditionsOnPaper(const CallConditions &conditions);

} // namespace kolvex
