#include "desktop/common/printout.h"

#include "desktop/callmodel/printlayout.h"
#include "desktop/common/callgrid.h"
#include "platform/format.h"
#include "shared/catalogue.h"
#include "shared/state.h"

#include <QTextBoundaryFinder>

namespace kolvex {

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

QString PrintJob::WithinPage(const QString &text) const {
    const double room = P.ScaleWidth();
    if (room <= 0) return text;
    // Each line of the text (a CR or LF starts one) as a cell of the page's
    // width: whole when it fits, else its first grapheme clusters that fit
    // with the cut mark.
    auto within = [&](const QString &line) -> QString {
        if (P.TextWidth(line) <= room) return line;
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, line);
        QVector<qsizetype> ends;
        for (qsizetype b = clusters.toNextBoundary(); b > 0; b = clusters.toNextBoundary()) ends << b;
        qsizetype fit = 0;
        for (int lo = 0, hi = int(ends.size()) - 1; lo <= hi;) {
            const int mid = (lo + hi) / 2;
            if (P.TextWidth(line.left(ends[mid]) + kCutMark) <= room) {
                fit = ends[mid];
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return line.left(fit) + kCutMark;
    };
    QString out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        out += within(text.mid(start, i - start));
        if (i < text.size()) out += text[i];
        start = i + 1;
    }
    return out;
}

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
