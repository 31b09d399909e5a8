#include "desktop/directories/directoryprint.h"

#include "desktop/callmodel/printlayout.h"
#include "desktop/calls/form2.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/print.h"
#include "shared/catalogue.h"
#include "shared/state.h"

namespace kolvex {

Printout PhoneBookPrintout() {
    return {QStringLiteral("Imenik.Pecati"), 233, {{231, QStringLiteral("Broj")}, {232, QStringLiteral("Opis")}}, 1.0 / 3};
}

Printout ExtensionsPrintout() {
    return {QStringLiteral("Lokali.Pecati"),
            436,
            {{432, QStringLiteral("Lokal")}, {433, QStringLiteral("Kod")}, {434, QStringLiteral("Opis")}},
            1.0 / 4};
}

PrintedHeader DirectoryHeader(const QStringList &captions, double share, int charactersPerLine) {
    PrintedHeader h;
    int used = 0;
    for (int i = 0; i + 1 < captions.size(); ++i) {
        const QString &c = captions[i];
        const long long spaces = platform::RoundHalfEvenLL(charactersPerLine * share - double(c.size()));
        const QString cell = c + (spaces > 0 ? QString(int(spaces), u' ') : QString());
        h.text += cell;
        h.widths << int(cell.size());
        used += int(cell.size());
    }
    if (!captions.isEmpty()) {
        h.text += captions.back();
        h.widths << charactersPerLine - used;
    }
    return h;
}

QString DirectoryRow(const QStringList &values, const QVector<int> &widths) {
    QString line;
    for (int i = 0; i < values.size() && i < widths.size(); ++i) {
        const int w = std::max(0, widths[i]);
        line += i + 1 < widths.size() ? values[i].left(w).leftJustified(w, u' ') : values[i].left(w);
    }
    return line;
}

void PrintDirectory(const Printout &printout, dao::Recordset rs, const std::function<bool()> &alive) {
    using kvshared::Citaj_Poraka;
    platform::PrinterObject &P = platform::Printer();
    bool ended = false;
    platform::ResumeNext on([&](const platform::RuntimeError &e) { ended = ended || PrintoutEndsAt(printout.procedure, e); });
    auto step = [&](auto &&body) {
        on(body);
        if (!ended && (!alive || alive())) return true;
        P.KillDoc();
        return false;
    };

    const short charset = kvshared::state().Font_Kodna_Strana;
    double bodySize = 8.5;
    platform::Answer dialog;
    double pageWidth = 0;
    int perLine = 0;
    auto titleFont = [&](double size) {
        P.setFontName(QStringLiteral("Arial"));
        P.setFontSize(size);
        P.setFontBold(true);
        P.setFontCharset(charset);
    };
    auto bodyFont = [&] {
        P.setFontName(QStringLiteral("Courier New"));
        P.setFontSize(bodySize);
        P.setFontBold(false);
    };
    if (!step([&] { bodySize = PrintBodySize(); }) || !step([&] { dialog = platform::ShowPrinter(); }) ||
        !step([&] { P.SetDevice(dialog.printer); }) || !step([&] { P.setOrientation(dialog.orientation); }) ||
        !step([&] {
            P.setScaleMode(platform::vbMillimeters);
            pageWidth = platform::RoundHalfEven(P.ScaleWidth());
        }) ||
        !step([&] {
            bodyFont();
            perLine = CharactersPerLine([&](const QString &t) { return P.TextWidth(t); }, pageWidth);
        }))
        return;

    QStringList captions;
    for (const PrintedColumn &c : printout.columns) captions << Citaj_Poraka(c.caption);
    const PrintedHeader header = DirectoryHeader(captions, printout.share, perLine);
    const QString rule = QStringLiteral(" ") + QString(std::max(0, perLine), u'-');

    for (int copy = 1; copy <= dialog.copies; ++copy) {
        if (!step([&] {
                titleFont(14);
                P.Print(QStringLiteral("   ") + Citaj_Poraka(printout.title));
            }) ||
            !step([&] {
                titleFont(10);
                P.Print(Citaj_Poraka(410));
            }) ||
            !step([&] {
                bodyFont();
                P.Print(QStringLiteral(" ") + header.text);
                P.Print(rule);
            }))
            return;
        // An empty list fails its first move (3021, reported): no rows.
        bool last = !rs.isValid();
        if (!step([&] { rs.MoveFirst(); })) return;
        while (!last) {
            if (!step([&] { last = rs.Eof(); })) return;
            if (last) break;
            if (!step([&] {
                    QStringList values;
                    for (const PrintedColumn &c : printout.columns) {
                        const QVariant v = rs.Fields(c.field).Value();
                        values << (v.isNull() ? QString() : v.toString());
                    }
                    P.Print(QStringLiteral(" ") + DirectoryRow(values, header.widths));
                }))
                return;
            // A record that cannot be left ends the rows.
            last = true;
            if (!step([&] {
                    rs.MoveNext();
                    last = false;
                }))
                return;
        }
        if (!step([&] {
                P.Print(rule);
                P.Print(QStringLiteral(" "));
            }) ||
            !step([&] {
                titleFont(10);
                P.Print(Citaj_Poraka(411));
            }) ||
            !step([&] { P.EndDoc(); }))
            return;
    }
}

} // namespace kolvex
