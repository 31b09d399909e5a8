/*
 * Prints a call list through a PrintJob whose stages each go through Step, chained with && so that
 * the first stage returning false skips the rest. Errors reported to on_ are sorted by
 * PrintoutEndsAt, and once one ends the printout, ended_ stays set. WithinPage keeps texts within
 * the page's width and splits them at CR and LF.
 */
#include "desktop/common/printout.h"

#include "desktop/callmodel/printlayout.h"
#include "desktop/common/callgrid.h"
#include "platform/format.h"
#include "shared/catalogue.h"
#include "shared/state.h"

#include <limits>

namespace kolvex {

// Cancel ends the printout quietly and a printer error is shown as a critical message and ends it.
// Every other error but errPrinterInfo is reported: disk, permission and path errors end the
// printout, and the rest let it go on.
bool PrintoutEndsAt(const QString &procedure, const platform::RuntimeError &e) {
    if (e.Number == platform::errCancel) return true;
    if (e.Number == platform::errPrinter) {
        platform::MsgBox(procedure + QStringLiteral(". Critical Error number ") + QString::number(e.Number) +
                         QStringLiteral(". ") + e.Description);
        return true;
    }
    if (e.Number != platform::errPrinterInfo) platform::ReportError(procedure, e);
    switch (e.Number) {
    case platform::errDiskFull: case platform::errPermissionDenied: case platform::errPathFileAccess:
    case platform::errPathNotFound: return true;
    default: return false;
    }
}

PrintJob::PrintJob(const QString &procedure, std::function<bool()> alive)
    : P(platform::Printer()), alive_(std::move(alive)),
      on_([this, procedure](const platform::RuntimeError &e) { ended_ = ended_ || PrintoutEndsAt(procedure, e); }) {}

bool PrintJob::Begin() {
    // Order matters: the printer chosen in the dialog is set before its orientation, and the
    // millimetre scale before PageWidth is read, so PageWidth is the page width in millimetres,
    // rounded half to even.
    return Step([&] { BodySize = PrintBodySize(); }) && Step([&] { Dialog = platform::ShowPrinter(); }) &&
           Step([&] { P.SetDevice(Dialog.printer); }) && Step([&] { P.setOrientation(Dialog.orientation); }) &&
           Step([&] {
               P.setScaleMode(platform::vbMillimeters);
               PageWidth = platform::RoundHalfEven(P.ScaleWidth());
           });
}

bool PrintJob::FitBody(const std::function<bool(int perLine, bool textsGiveWay)> &fits) {
    if (!Step([&] {
            P.setFontName(kBodyFont);
            P.setFontBold(false);
            BodySize = FittingBodySize(BodySize, [&](double size) {
                P.setFontSize(size);
                PerLine = CharactersPerLine([&](const QString &t) { return P.TextWidth(t); }, PageWidth);
                // A device that gave no page is left to fail at its first line.
                return fits(PerLine, size <= kSmallestTextSize) || PageWidth <= 0;
            });
            if (BodySize <= 0) platform::MsgBox(kvshared::Citaj_Poraka(kMsgFiguresDoNotFit));
        }))
        return false;
    // False both when a stage failed and when no size fit (BodySize 0 or less, already told).
    return BodySize > 0;
}

void PrintJob::TitleFont(double size) {
    P.setFontName(QStringLiteral("Arial"));
    P.setFontSize(size);
    P.setFontBold(true);
    P.setFontCharset(kvshared::state().Font_Kodna_Strana);
}

void PrintJob::BodyFont() {
    P.setFontName(kBodyFont);
    P.setFontBold(false);
    P.setFontSize(BodySize);
}

bool PrintJob::Titles(long message, bool spacesBefore) {
    return Step([&] {
               TitleFont(14);
               const QString spaces = QStringLiteral("   ");
               P.Print(WithinPage(spacesBefore ? spaces + kvshared::Citaj_Poraka(message) : kvshared::Citaj_Poraka(message) + spaces));
           }) &&
           Step([&] {
               TitleFont(10);
               P.Print(WithinPage(kvshared::Citaj_Poraka(410)));
           });
}

QString PrintJob::WithinPage(const QString &text) const { return WithinPage(platform::PaperLine{{text}}); }

QString PrintJob::WithinPage(const platform::PaperLine &text) const {
    const double width = P.ScaleWidth();
    auto measure = [&](const QString &t) { return P.TextWidth(t); };
    // Each line of the text (a CR or LF starts one) kept at the page's right
    // edge: the first from where the next text goes, the others from the
    // left margin.
    QString out;
    platform::PaperLine line;
    bool first = true;
    auto endLine = [&] {
        // A width of 0 or less means no limit. With width 190 and CurrentX 40, the first line gets
        // 150 and later lines get 190.
        const double room = width <= 0 ? std::numeric_limits<double>::max() : first ? width - P.CurrentX() : width;
        out += platform::FiguresWhole(line, room, measure);
        line.clear();
        first = false;
    };
    for (const platform::PaperPiece &piece : text) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < piece.text.size(); ++i) {
            if (piece.text[i] != u'\r' && piece.text[i] != u'\n') continue;
            // The split parts keep their piece's figure flag.
            line << platform::PaperPiece{piece.text.mid(start, i - start), piece.figure};
            endLine();
            // The break character itself stays in the output.
            out += piece.text[i];
            start = i + 1;
        }
        line << platform::PaperPiece{piece.text.mid(start), piece.figure};
    }
    endLine();
    return out;
}

void PrintJob::PrintWithinPage(const QList<AtColumn> &items) {
    // Item by item, so that each text is kept from where it starts.
    for (qsizetype i = 0; i < items.size(); ++i) {
        P.Print({platform::Tab(items[i].tab)}, platform::PrintEnd::Continue);
        QString figures;
        for (const platform::PaperPiece &piece : items[i].text)
            if (piece.figure) figures += piece.text;
        // Breaks the line first when the item's figures would run past the right edge from a
        // position other than the line's start: with width 190, CurrentX 170 and figures 30 wide,
        // printing starts on a new line.
        if (P.CurrentX() > 0 && P.ScaleWidth() > 0 && P.CurrentX() + P.TextWidth(figures) > P.ScaleWidth()) P.Print();
        P.Print(WithinPage(items[i].text), i + 1 < items.size() ? platform::PrintEnd::Continue : platform::PrintEnd::NewLine);
    }
}

// A space and PerLine dashes; a negative PerLine leaves only the space.
QString PrintJob::Rule() const { return QStringLiteral(" ") + QString(std::max(0, PerLine), u'-'); }

bool PrintJob::EndRows() {
    return Step([&] {
        P.Print(Rule());
        P.Print(QStringLiteral(" "));
    });
}

bool PrintJob::Footer() {
    return Step([&] {
               TitleFont(10);
               P.Print(WithinPage(kvshared::Citaj_Poraka(411)));
           }) &&
           Step([&] { P.EndDoc(); });
}

} // namespace kolvex
