#include "desktop/directories/directoryprint.h"

#include "desktop/callmodel/printlayout.h"
#include "desktop/common/printout.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/print.h"
#include "shared/catalogue.h"
#include "shared/state.h"

namespace kolvex {

namespace {

// The declared sizes of the number columns: the phone book's number, the
// extension's number.
constexpr int kPhoneNumberSize = 32, kExtensionNumberSize = 8;

} // namespace

Printout PhoneBookPrintout() {
    return {QStringLiteral("Imenik.Pecati"),
            233,
            {{231, QStringLiteral("Broj"), kPhoneNumberSize}, {232, QStringLiteral("Opis")}},
            1.0 / 3};
}

Printout ExtensionsPrintout() {
    return {QStringLiteral("Lokali.Pecati"),
            436,
            {{432, QStringLiteral("Lokal"), kExtensionNumberSize}, {433, QStringLiteral("Kod")}, {434, QStringLiteral("Opis")}},
            1.0 / 4};
}

PrintedHeader DirectoryHeader(const QStringList &captions, const QVector<int> &figures, double share,
                              int charactersPerLine) {
    PrintedHeader h;
    const int n = int(captions.size());
    if (n == 0) return h;
    auto figure = [&](int i) { return figures.value(i) > 0; };
    // A figure column is as wide as its widest figure, or its caption when
    // that is wider, and a space.
    auto figureWidth = [&](int i) { return std::max(figures.value(i), int(captions[i].size())) + 1; };
    // The room of the texts, and their shares of it: a leading text its
    // share, the last column the rest of the whole.
    int room = charactersPerLine, texts = 0;
    double shares = 0;
    for (int i = 0; i < n; ++i) {
        if (figure(i)) {
            room -= figureWidth(i);
        } else {
            ++texts;
            shares += i + 1 < n ? share : std::max(0.0, 1.0 - share * (n - 1));
        }
    }
    h.fits = room >= texts * kNarrowestText;
    int used = 0;
    for (int i = 0; i + 1 < n; ++i) {
        int w = figureWidth(i);
        if (!figure(i)) {
            const long long s = shares > 0 ? platform::RoundHalfEvenLL(room * share / shares) : 0;
            w = int(std::max<long long>(s, kNarrowestText));
        }
        h.widths << w;
        used += w;
    }
    h.widths << charactersPerLine - used;
    h.text = DirectoryRow(captions, h.widths);
    return h;
}

QString DirectoryRow(const QStringList &values, const QVector<int> &widths) {
    QString line;
    for (int i = 0; i < values.size() && i < widths.size(); ++i) {
        const int w = std::max(0, widths[i]);
        line += i + 1 < widths.size() ? CellText(values[i], w) : CutText(values[i], w);
    }
    return line;
}

void PrintDirectory(const Printout &printout, dao::Recordset rs, const std::function<bool()> &alive) {
    using kvshared::Citaj_Poraka;
    PrintJob job(printout.procedure, alive);
    platform::PrinterObject &P = job.P;
    auto step = [&](auto &&body) { return job.Step(body); };
    if (!job.Begin()) return;

    QStringList captions;
    QVector<int> figures;
    for (const PrintedColumn &c : printout.columns) figures << c.figure;
    // The body size steps down until every figure fits whole; when none
    // does, nothing is printed.
    PrintedHeader header;
    if (!step([&] {
            for (const PrintedColumn &c : printout.columns) captions << Citaj_Poraka(c.caption);
        }) ||
        !job.FitBody([&](int perLine) {
            header = DirectoryHeader(captions, figures, printout.share, perLine);
            return header.fits;
        }))
        return;
    const QString rule = job.Rule();

    for (int copy = 1; copy <= job.Dialog.copies; ++copy) {
        if (!job.Titles(printout.title, true) || !step([&] {
                job.BodyFont();
                P.Print(QStringLiteral(" ") + header.text);
                P.Print(rule);
            }))
            return;
        // An empty list fails its first move (3021, reported): no rows.
        if (!step([&] { rs.MoveFirst(); })) return;
        if (!job.Rows(rs, [&] {
                QStringList values;
                for (const PrintedColumn &c : printout.columns) {
                    const QVariant v = rs.Fields(c.field).Value();
                    values << (v.isNull() ? QString() : v.toString());
                }
                P.Print(QStringLiteral(" ") + DirectoryRow(values, header.widths));
            }) ||
            !job.EndRows() || !job.Footer())
            return;
    }
}

} // namespace kolvex
