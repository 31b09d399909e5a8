// What the printed lists share: the child windows that print (the main
// window's Print command reaches them through Printable), and the skeleton
// of a printout (PrintJob): the print dialog, the page set-up, the body
// size that fits, the fonts, the title lines, the walk over the rows, the
// footer, one document a copy, and the handling of errors. The call lists'
// printout (desktop/calls/printcalls.h) and the directories'
// (desktop/directories/directoryprint.h) are built on it.
#pragma once

#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/print.h"

#include <QString>
#include <QtPlugin>
#include <functional>
#include <utility>

namespace kolvex {

// A child window of the main window that prints what it shows (View >
// Print and its tool button).
class Printable {
public:
    virtual ~Printable() = default;
    virtual void Print() = 0;
};

// A printout's answer to an error in one of its steps: true when the
// printout ends there. A cancelled dialog ends it silently, a printer that
// gives no information lets it go on, a printer error ends it after a
// "Critical Error" box; a file that cannot be written (a full disk, no
// permission, no folder) ends it after the procedure's report of its cause;
// any other error is reported as the procedure's and the printout goes on
// with its next step.
bool PrintoutEndsAt(const QString &procedure, const platform::RuntimeError &e);

// One printout on the program's printer. Each step runs under the
// printout's handler (PrintoutEndsAt under the procedure's name); a step
// answers false when the printout ends there (the step ended it, or the
// window went while a box was up): a document begun is then abandoned, so
// nothing of it reaches the printer.
class PrintJob {
public:
    // alive, when given, tells after each step whether the window still
    // stands.
    PrintJob(const QString &procedure, std::function<bool()> alive);
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // A step under the printout's handler, without the check that ends it.
    template <class F> bool Run(F &&body) { return on_(std::forward<F>(body)); }
    template <class F> bool Step(F &&body) {
        on_(std::forward<F>(body));
        if (!ended_ && (!alive_ || alive_())) return true;
        P.KillDoc();
        return false;
    }

    // The body size of the printed lists, the print dialog, its printer and
    // orientation, millimetres, and the page's width.
    bool Begin();
    // The body font (Courier New, regular) at the largest size from the
    // body size down by half points at which fits(characters per line,
    // textsGiveWay) holds (a device that gave no page fits, left to fail at
    // its first line); textsGiveWay is true from 7 points down, where text
    // columns may be cut for the figures; when none does, the message that
    // the figures do not fit and false.
    bool FitBody(const std::function<bool(int perLine, bool textsGiveWay)> &fits);
    void TitleFont(double size); // Arial, bold, the language's character set
    void BodyFont();             // Courier New at the body size, regular
    // The first title line (the message, three spaces before or after it) in
    // 14 points, then the report header in 10.
    bool Titles(long message, bool spacesBefore);
    // The rows of rs from where it stands to its end, one row(rs) a step; a
    // record that cannot be left ends them. False when the printout ended.
    template <class Row> bool Rows(dao::Recordset &rs, Row &&row) {
        for (bool last = !rs.isValid(); !last;) {
            if (!Step([&] { last = rs.Eof(); })) return false;
            if (last) break;
            if (!Step([&] { row(); })) return false;
            last = true;
            if (!Step([&] {
                    rs.MoveNext();
                    last = false;
                }))
                return false;
        }
        return true;
    }
    // A text within the page in the current font: each of its lines (a CR
    // or LF starts one) whole when it fits between where it starts (the
    // first where the next text goes, the others at the left margin) and
    // the page's right edge, else cut as a cell is
    // (platform::CutToWidth), its first grapheme clusters that fit with the
    // cut mark "~".
    QString WithinPage(const QString &text) const;
    // The same for a text of texts and figures (a label and its figure, the
    // wording of conditions): on each line the texts give way and the
    // figures stay whole (platform::FiguresWhole).
    QString WithinPage(const platform::PaperLine &text) const;
    // A Print statement of texts at tab columns, each kept within the page
    // from its column with its figures whole (WithinPage); one whose
    // figures do not fit from its column begins the next line, at the left
    // margin.
    struct AtColumn {
        int tab;
        platform::PaperLine text;
    };
    void PrintWithinPage(const QList<AtColumn> &items);
    // A dash rule as wide as the line, after a space.
    QString Rule() const;
    // The rule under the rows and an empty line.
    bool EndRows();
    // The report footer in 10 points, and the end of the copy's document.
    bool Footer();

    platform::PrinterObject &P;
    double BodySize = 8.5;
    platform::Answer Dialog;
    double PageWidth = 0;
    int PerLine = 0;

private:
    bool ended_ = false;
    std::function<bool()> alive_;
    platform::ResumeNext on_;
};

} // namespace kolvex

Q_DECLARE_INTERFACE(kolvex::Printable, "kolvex.Printable")
