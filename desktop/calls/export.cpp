#include "desktop/calls/export.h"

#include "desktop/callmodel/columns.h"
#include "desktop/callmodel/reprice.h"
#include "platform/boundgrid.h"
#include "desktop/common/form14.h"
#include "desktop/common/jobs.h"
#include "desktop/state.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/wholefile.h"
#include "shared/catalogue.h"
#include "shared/tariffs.h"

#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kolvex {

namespace {

using Format = platform::Workbook::CellFormat;

const QString kProcedure = QStringLiteral("Export_View");
// Calls written between two yields to the message loop (progress, cancel,
// the list closed).
constexpr long kStep = 256;
// Rows the export's recordset keeps (an eighth of them read at a time).
constexpr long kRowsInMemory = 16384;
// The first column of the calls (column A holds only the title block).
constexpr int kFirstColumn = 2;

void report(const platform::RuntimeError &e) { platform::ReportError(kProcedure, e); }

// The folder the export starts in: the folder of the last file saved, else
// the user's home.
QString startFolder() {
    const QString p = state().ExportFolder;
    return !p.isEmpty() && QFileInfo(p).isDir() ? p : QDir::homePath();
}

// The window's caption as a file name: no folder separators.
QString fileNameText(QString caption) { return caption.replace(QLatin1Char('/'), QLatin1Char('-')).trimmed(); }

platform::Workbook::Alignment alignment(const QString &codeText) {
    const double v = platform::Val(codeText);
    return v >= double(platform::Workbook::General) && v <= double(platform::Workbook::Right) ? platform::Workbook::Alignment(int(v))
                                                                                : platform::Workbook::General;
}

} // namespace

void Export_View(const ExportSource &source, const QString &format) {
    if (format != QLatin1String("Excel")) return;
    ExportCallView(source);
}

void ExportCallView(const ExportSource &source, int maxRows) {
    using kvshared::Citaj_Poraka;
    if (!source.window || source.WindowGone()) return;
    // The export is a job of its view, which reads the view's file in one
    // state (desktop/calls/callview.h): refused while the view has another
    // job or this program writes calls, and the view's own jobs (a node
    // chosen, a sort, a deletion) wait for its end.
    const std::shared_ptr<void> busy = source.MarkBusy ? source.MarkBusy() : BeginJob(Job::Export, source.window);
    if (!busy) return;
    Progress progress;
    auto cancelled = [&] { return !source.window || source.WindowGone() || progress.Cancelled(); };

    // The columns, and the list's full result through a recordset of the
    // export's own on the list's own database, in the list's order.
    QVector<PrintColumn> columns;
    dao::Database db;
    dao::Recordset rs;
    std::vector<int> fieldIndexes; // the columns' fields in rs
    PriceFields prices;
    const bool open = platform::ReportAndReturn(
        [&] {
            Definiraj_Koloni_za_Pecatenje(state().Koloni);
            columns = state().Koloni.Vidlivi_Koloni_Pecatenje;
            auto *data2 = qobject_cast<platform::DataControl *>(source.Data2.data());
            if (!data2) platform::Raise(platform::errObjectNotSet);
            db = data2->Database;
            const dao::Recordset shown = data2->Recordset();
            if (!db.isValid() || !shown.isValid()) platform::Raise(platform::errObjectNotSet);
            rs = db.OpenRecordset(shown.Name(), dao::dbOpenSnapshot);
            // A walk from first to last: larger pages, fewer queries.
            rs.setCacheSize(kRowsInMemory);
            // No such field: 3265.
            auto place = [&](const QString &name) { return rs.Fields(name).OrdinalPosition(); };
            for (const PrintColumn &k : columns) fieldIndexes.push_back(place(k.Pole));
            prices = PriceFields::Of(place);
        },
        report);
    if (!open) return;

    // The count first: a report that would not fit the sheet is refused
    // before anything is written. An empty list is reported and exported.
    long n = 0;
    {
        platform::ResumeNext on(report);
        on([&] { rs.MoveLast(); });
        if (!on([&] { n = rs.RecordCount(); })) return;
    }
    if (qint64(n) + ReportRows > maxRows) {
        report(platform::RuntimeError(platform::errOverflow, platform::ErrorText(platform::errOverflow)));
        return;
    }
    progress.Maximum(n);

    // The pulse price: without a tariff "-" calls without a price add nothing.
    double pulsePrice = 0;
    platform::ReportAndReturn(
        [&] {
            kvshared::Napolni_Tarifi(db);
            pulsePrice = kvshared::PricePerPulse();
        },
        report);

    // The file, named whole and agreed before a row is read; cancelling
    // saves nothing and shows nothing.
    QString filePath;
    QString nameText = fileNameText(source.Caption ? source.Caption() : QString());
    QString folder = startFolder();
    for (;;) {
        try {
            filePath = platform::ShowSave(Citaj_Poraka(550).remove(QLatin1Char('&')), nameText,
                                          QStringLiteral("Microsoft Excel (*.xlsx)"), folder);
        } catch (const platform::RuntimeError &e) {
            if (e.Number != platform::errCancel) report(e);
            return;
        }
        if (cancelled()) return;
        // The name as it will be written, refused before any question when
        // it is a folder's (no workbook named ".xlsx" inside it) or its
        // completed form names one.
        const QString chosen = filePath;
        if (!platform::ReportAndReturn([&] { filePath = platform::FileNameToWrite(chosen, QStringLiteral(".xlsx")); }, report))
            return;
        // The dialog asked before replacing the name it gave; a suffix
        // added here names a file it did not ask about.
        if (filePath == chosen || platform::AgreeToReplace(platform::ExistingFiles({filePath}))) break;
        nameText = QFileInfo(filePath).fileName();
        folder = QFileInfo(filePath).absolutePath();
    }

    std::unique_ptr<platform::Workbook> book;
    platform::Currency vkupno;
    // The durations of the rows written, on the sides the view counts.
    CallStatistics figures = source.NoCalls;
    int red = 6;
    const bool writtenText = platform::ReportAndReturn(
        [&] {
            // Written beside the file (the one a link names), which it
            // replaces when it is whole.
            book = std::make_unique<platform::Workbook>(QFileInfo(platform::ResolvedTarget(filePath)).absolutePath(),
                                                        filePath);
            const Format title = Format().Bold().Font(QStringLiteral("Arial"), 14);
            const Format arial = Format().Bold().Font(QStringLiteral("Arial"), 10);
            book->Write(2, 1, Citaj_Poraka(120), title);
            book->Write(4, 1, Citaj_Poraka(410), arial);
            // Each column's alignment holds for the whole column, the total,
            // statistics and footer in column B included: set before its cells.
            for (int j = 0; j < columns.size(); ++j) book->SetColumnAlignment(j + kFirstColumn, alignment(columns[j].AlignCode));
            for (int j = 0; j < columns.size(); ++j) book->Write(red, j + kFirstColumn, columns[j].Title, Format().Bold());

            if (n > 0) rs.MoveFirst();
            long writtenCount = 0;
            for (; !rs.Eof(); rs.MoveNext()) {
                ++red;
                for (int j = 0; j < columns.size(); ++j) {
                    const QVariant v = rs.Fields(fieldIndexes[size_t(j)]).Value();
                    book->Write(red, j + kFirstColumn, platform::Format(v, QString()));
                }
                // The stored price; a charged call without one at the price
                // re-pricing would store, without a box.
                vkupno += PriceInTotal(rs, prices, pulsePrice, PricingErrors::Quiet);
                // As the view's figures count them: a side it does not count
                // adds nothing.
                CountDuration(figures, long(rs.Fields(prices.duration).Value().toLongLong()),
                              rs.Fields(prices.charged).Value().toBool());
                if (++writtenCount % kStep == 0) {
                    progress.Step(writtenCount);
                    platform::DoEvents();
                    if (cancelled()) return;
                }
            }
            progress.Step(writtenCount);
            platform::DoEvents();
            if (cancelled()) return;

            red += 2;
            book->Write(red, kFirstColumn,
                        Citaj_Poraka(125) + platform::Format(vkupno, QStringLiteral("###,###,###,###,###,##0.00")) +
                             QLatin1Char(' ') + Citaj_Poraka(412),
                         arial);
            red += 2;
            const std::array<QString, 3> durations = {figures.OutgoingDurationText(), figures.IncomingDurationText(),
                                                      figures.DurationText()};
            for (int i = 0; i < 3; ++i)
                book->Write(red++, kFirstColumn, Citaj_Poraka(122 + i) + QLatin1Char(' ') + durations[size_t(i)], arial);
            red += 1;
            book->Write(red, kFirstColumn, Citaj_Poraka(411), arial);
        },
        report);
    if (!writtenText || cancelled()) return; // the workbook goes unsaved: no file

    platform::ReportAndReturn(
        [&] {
            book->SaveAs(filePath, true);
            state().ExportFolder = QFileInfo(filePath).absolutePath();
        },
        report);
}

} // namespace kolvex
