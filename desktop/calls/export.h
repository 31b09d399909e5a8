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
// export of a list whose export is under way is refused. The view is busy
// while its export runs: its own jobs wait for the export's end. The count,
// the rows, the total and the durations are of one state of the file: the
// view's mark (MarkBusy) holds a read transaction on its connection.
#pragma once

#include "desktop/callmodel/callstats.h"
#include "platform/xlsx.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include <QString>

namespace kolvex {

// What an export reads of a call view: its full result (the data control
// Data2, whose query and database the export opens again), which sides its
// duration statistics count, whether it is closed, the mark that keeps it
// busy for the export's life, and the caption the file name is
// preset to (read when the name is asked for). The three duration lines are
// summed from the rows the export writes, so they are always theirs.
struct ExportSource {
    QPointer<QWidget> window;
    QPointer<QObject> Data2;                 // a platform::DataControl
    CallStatistics NoCalls;                  // the view's figures of no call: the sides it counts
    std::function<bool()> WindowGone;        // the view closed or gone
    // The view busy with the export, reading one state of its file, while
    // the result lives (without it, a job of the window); nullptr when the
    // job was refused (desktop/common/jobs.h) or cannot start.
    std::function<std::shared_ptr<void>()> MarkBusy;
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
