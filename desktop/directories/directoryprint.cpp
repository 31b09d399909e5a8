#include "desktop/directories/directoryprint.h"

#include "desktop/callmodel/printlayout.h"
#include "desktop/common/printout.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/print.h"
#include "shared/catalogue.h"
#include "shared/state.h"

#include <cmath>

namespace kolvex {

Printout PhoneBookPrintout() {
    return {QStringLiteral("Imenik.Pecati"),
            233,
            {{231, QStringLiteral("Broj"), true}, {232, QStringLiteral("Opis")}},
            1.0 / 3};
}

Printout ExtensionsPrintout() {
    return {QStringLiteral("Lokali.Pecati"),
            436,
            {{432, QStringLiteral("Lokal"), true}, {433, QStringLiteral("Kod")}, {434, QStringLiteral("Opis")}},
            1.0 / 4};
}

PrintedHeader DirectoryHeader(const QStringList &captions, const QVector<bool> &figures, const QVector<int> &widest,
                              double share, int charactersPerLine, bool textsGiveWay) {
    PrintedHeader h;
    const int n = int(captions.size());
    if (n == 0) return h;
    // A leading text column weighs its share of the texts' room, the last
    // column the rest of the whole.
    QVector<PrintColumn> columns(n);
    for (int i = 0; i < n; ++i) {
        PrintColumn &k = columns[i];
        k.Title = captions[i];
        k.Figure = figures.value(i);
        k.Widest = widest.value(i);
        k.Weight = int(std::lround(1000 * (i + 1 < n ? share : std::max(0.0, 1.0 - share * (n - 1)))));
    }
    h.fits = Rasporedi_Sirini_na_Koloni(columns, charactersPerLine, textsGiveWay);
    if (!h.fits) return h;
    for (const PrintColumn &k : columns) h.widths << k.WidthTwips;
    h.lines = PrintHeaderLines(columns);
    return h;
}

QStringList DirectoryRow(const QStringList &values, const QVector<int> &widths) {
    QStringList cells;
    for (int i = 0; i < values.size() && i < widths.size(); ++i) {
        const int w = std::max(0, widths[i]);
        cells << (i + 1 < widths.size() ? CellText(values[i], w) : CutText(values[i], w));
    }
    return cells;
}

void PrintDirectory(const Printout &printout, dao::Recordset rs, const std::function<bool()> &alive) {
    using kvshared::Citaj_Poraka;
    PrintJob job(printout.procedure, alive);
    platform::PrinterObject &P = job.P;
    auto step = [&](auto &&body) { return job.Step(body); };
    if (!job.Begin()) return;

    QStringList captions;
    QVector<bool> figures;
    for (const PrintedColumn &c : printout.columns) figures << c.figure;
    // Each column as wide as the widest value it will print: the rows are
    // read once before any is drawn.
    auto text = [&](const PrintedColumn &c) {
        const QVariant v = rs.Fields(c.field).Value();
        return v.isNull() ? QString() : v.toString();
    };
    QVector<int> widest(printout.columns.size(), 0);
    if (!step([&] {
            if (rs.BOF() && rs.Eof()) return;
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                for (int i = 0; i < printout.columns.size(); ++i)
                    widest[i] = std::max(widest[i], PrintedLength(text(printout.columns[i])));
        }))
        return;
    // The body size steps down until every column shows its values whole,
    // and below 7 points until the figures do; when none does, nothing is
    // printed.
    PrintedHeader header;
    if (!step([&] {
            for (const PrintedColumn &c : printout.columns) captions << Citaj_Poraka(c.caption);
        }) ||
        !job.FitBody([&](int perLine, bool textsGiveWay) {
            header = DirectoryHeader(captions, figures, widest, printout.share, perLine, textsGiveWay);
            return header.fits;
        }))
        return;
    const QString rule = job.Rule();

    for (int copy = 1; copy <= job.Dialog.copies; ++copy) {
        if (!job.Titles(printout.title, true) || !step([&] {
                job.BodyFont();
                for (const QString &line : header.lines) P.Print(QStringLiteral(" ") + line);
                P.Print(rule);
            }))
            return;
        // An empty list fails its first move (3021, reported): no rows.
        if (!step([&] { rs.MoveFirst(); })) return;
        if (!job.Rows(rs, [&] {
                QStringList values;
                for (const PrintedColumn &c : printout.columns) values << text(c);
                // Each cell on its own: no value can move another.
                const QStringList cells = DirectoryRow(values, header.widths);
                QList<platform::PrintItem> line{QStringLiteral(" ")};
                for (int i = 0; i < cells.size(); ++i) line << platform::Cell(cells[i], header.widths[i]);
                P.Print(line);
            }) ||
            !job.EndRows() || !job.Footer())
            return;
    }
}

} // namespace kolvex
