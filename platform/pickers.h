// Date and time pickers in the regional forms: a picker shows a date in the
// short date form and a time of day in the long time form, as the grids and
// labels write them (platform/format.h), and reads typed text in that form.
#pragma once

#include <QString>

class QDateTimeEdit;

namespace platform {

// The picker's display pattern that shows what a pattern of the regional
// settings' notation shows. Where a picker cannot show the same: a year
// without century shows two digits, and "t" (the designator's first
// letter) shows the whole AM or PM. Literal letters are quoted.
QString PickerFormat(const QString &regionalPattern);

// A date picker in Regional().shortDate, a time picker in
// Regional().longTime. Month and day names and the designators come from
// the English (United States) names the formats use; the picker is made
// at least as wide as its widest text.
void ShowShortDate(QDateTimeEdit *picker);
void ShowLongTime(QDateTimeEdit *picker);

} // namespace platform
