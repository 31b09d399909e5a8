// The export of a call list to a workbook file (.xlsx): a report in the
// manner of a printout, with a title, the report header, one row of column
// captions, one row per call, the total price, three statistics lines and
// the report footer. The columns, their order, captions and alignments are
// the print column model's (the Print key chooses the exported columns);
// every value goes in as text, so numbers keep their leading zeros.
//
// A report of N calls ends in row N + ReportRows. The rows are written
// first, to a hidden temporary workbook in the folder of the last export
// (the user's home before the first), under a progress window whose button
// stops the export; the file name is asked for afterwards, in a save dialog
// preset to the caption of the main window's active child. A stopped or cancelled export
// leaves no file. The export reads the list's full result through a
// recordset of its own on the list's own call database, so the window's
// grid and Data2 do not move; it stops when the list is closed, and a second
// export of a list whose export is under way is refused.
#pragma once

#include "platform/xlsx.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include <QString>

namespace kolvex {

// What an export reads of a call view: its full result (the data control
// Data2, whose query and database the export opens again), the captions of
// its three duration statistics, whether it is busy or closed, and the
// caption the file name is preset to (read when the name is asked for).
struct ExportSource {
    QPointer<QWidget> window;
    QPointer<QObject> Data2;                 // a platform::DataControl
    std::function<std::array<QString, 3>()> Durations; // charged, not charged, all (read when written)
    std::function<bool()> JobUnderWay, WindowGone; // a job of the view under way; the view closed or gone
    std::function<QString()> Caption;        // "" when not given
};

// The rows of a report besides its calls.
constexpr int ReportRows = 14;

// The main window's export command on its active call view, in the format
// named. "Excel" (a workbook file) is the only format; any other exports
// nothing.
void Export_View(const ExportSource &source, const QString &format);

// The export of one call view. maxRows is the rows a workbook holds; a
// view whose report would not fit is refused with one message up front.
void ExportCallView(const ExportSource &source, int maxRows = platform::Workbook::MaxRows);

} // namespace kolvex
