// The printer object: a page in a chosen scale, the current position, a font
// (name, size, bold), text measurement, Print statements with tab columns,
// new pages, the end of a document and its abandonment; drawn on a printer
// of the system or into a PDF file, or kept by a PrintRecorder for tests.
//
// A printout reads like this:
//
//     const platform::Answer a = platform::ShowPrinter();     // 32755 when cancelled
//     platform::PrinterObject &P = platform::Printer();
//     P.SetDevice(a.printer);                                 // 484 for an unknown printer
//     P.setOrientation(a.orientation);
//     P.setScaleMode(platform::vbMillimeters);
//     const double width = P.ScaleWidth();                    // the printable width in mm
//     P.setFontName("Courier New"); P.setFontSize(10); P.setFontBold(false);
//     P.TextWidth(QString(80, ' '));                          // in mm
//     for (int copy = 1; copy <= a.copies; ++copy) {          // one document a copy
//         P.Print(" Header");
//         P.Print({platform::Tab(2), "Outgoing", platform::Tab(37), "Incoming"});
//         P.EndDoc();                                         // 482 when the device fails
//     }
//
// Positions are measured from the top left corner of the printable area.
// The document starts with its first Print (or NewPage); a line that does
// not fit below the current position starts a new page first. Text is
// measured on the font's outlines (no hinting), the same for every device,
// so a layout recorded in a test is the layout of the PDF and the printer.
// "Courier New", "Arial" and "Tahoma" are the Liberation fonts
// (platform::MapWindowFonts), metric-compatible: characters per line come
// out as on the original fonts.
//
// All member functions are to be called from the main UI thread only.
#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>

namespace platform {

class PrintRecorder;

// Units of ScaleMode.
enum ScaleModeConstants : int {
    vbTwips = 1, vbPoints = 2, vbPixels = 3, vbInches = 5, vbMillimeters = 6, vbCentimeters = 7,
};

// Page orientations, as the print dialog answers them.
enum PrinterOrientationConstants : int { vbPRORPortrait = 1, vbPRORLandscape = 2 };

// The page of a PDF file (and of the recorder unless it is told another):
// A4, with a quarter inch all round that a printer cannot print on, as the
// printable area of a usual office printer.
constexpr double PdfPageWidthMm = 210.0;
constexpr double PdfPageHeightMm = 297.0;
constexpr double PdfMarginMm = 6.35;

// One item of a Print statement: a text, a cell, or a move to a tab column.
struct PrintItem {
    PrintItem(const QString &t) : text(t) {}
    PrintItem(const char *t) : text(QString::fromUtf8(t)) {}
    QString text;
    int tab = 0;   // a column, 1 at the left margin, when above 0 (and no text)
    int cell = -1; // a cell of this many characters when 0 or more (Cell)
};
// Tab(n): the n-th column in the average character width of the current
// font. When the current position is already past it, the next line's.
inline PrintItem Tab(int column) {
    PrintItem item{QString()};
    item.tab = column < 1 ? 1 : column;
    return item;
}
// Cell(text, n): text drawn on its own at the current position, left to
// right (a right-to-left run in it still reads right to left), after which
// the position moves on by n characters of the current font (the width of n
// spaces) whatever the text drew: no cell's text can move or reorder
// another's. The text is one line: a line break in it starts none.
inline PrintItem Cell(const QString &text, int characters) {
    PrintItem item{text};
    item.cell = characters < 0 ? 0 : characters;
    return item;
}

// Text laid out in the characters of a fixed-pitch font (the body of the
// printouts): the characters a text takes when drawn, its drawn advance in
// widths of a space rounded up, so a letter with its combining marks takes
// one and a symbol drawn wider from another font takes as many as it
// covers; and the longest start of a text, ending between grapheme
// clusters, that takes at most characters. Texts of the letters the font
// draws one to a character (Latin, Cyrillic) are counted without drawing.
int TextCharacters(const QString &fontName, const QString &text);
QString TextCharactersLeft(const QString &fontName, const QString &text, int characters);

// The mark that ends a cut text; the printer's fonts all have it.
inline constexpr char16_t CutMark = u'~';
// The rule every printed text is cut by: a text whose width (as width
// measures it, in any unit; a longer start never measures less) is at most
// room stays whole; else its longest start ending between grapheme clusters
// that fits with the cut mark after it, and the mark; nothing where not
// even the mark fits.
QString CutToWidth(const QString &text, double room, const std::function<double(const QString &)> &width);
// A piece of a printed line: a text, or a figure (a date, a time, a
// duration, an amount, a count, a number).
struct PaperPiece {
    QString text;
    bool figure = false;
};
using PaperLine = QList<PaperPiece>;
// The texts of a line give way to its figures: the line whole when it
// measures at most room; else every figure whole and each text cut by the
// cut rule (CutToWidth) to at most one width, the largest at which the line
// fits, so that the longest texts give way first and short ones (a space,
// a comma) stay; the figures alone where not even they fit.
QString FiguresWhole(const PaperLine &line, double room, const std::function<double(const QString &)> &width);
// Where a Print statement leaves the position: at the start of the next line
// (the usual), or after its last item on the same line (a trailing ";").
enum class PrintEnd { NewLine, Continue };

class PrinterObject {
public:
    PrinterObject();
    ~PrinterObject();
    PrinterObject(const PrinterObject &) = delete;
    PrinterObject &operator=(const PrinterObject &) = delete;

    // The device of the next document: a path ending in ".pdf" is a PDF file
    // (the second and later documents until the next SetDevice go to
    // "<name>-2.pdf", "<name>-3.pdf", ... (PdfDocumentFile), so that copies
    // do not overwrite one another); any other text names a printer of the system, "" the
    // system's default printer. A printer the system does not know raises
    // 484 and leaves no device: reading the page then raises 484 and printing
    // 482. A document still open is abandoned first (KillDoc). While a
    // PrintRecorder is alive the name is only noted.
    void SetDevice(const QString &device);
    QString DeviceName() const { return device_; }

    // The unit of every position and size below (vbTwips when not set);
    // other values raise 380.
    int ScaleMode() const { return scaleMode_; }
    void setScaleMode(int mode);
    // The printable area of the page in the scale: 484 when there is no device.
    double ScaleWidth() const;
    double ScaleHeight() const;

    // vbPRORPortrait or vbPRORLandscape (380 otherwise); a change applies
    // from the next page.
    int Orientation() const { return orientation_; }
    void setOrientation(int orientation);
    // The copies the device makes of each document (1 unless set; a PDF
    // file is written once). Printouts that print each copy as a document
    // of its own leave it at 1.
    int Copies() const { return copies_; }
    void setCopies(int copies);

    // The font of the next text. FontCharset is kept for the programs that
    // set it; text is Unicode, so it selects no glyphs.
    QString FontName() const { return fontName_; }
    void setFontName(const QString &name);
    double FontSize() const { return fontSize_; }
    void setFontSize(double points); // 380 unless above 0 and at most 2048
    bool FontBold() const { return fontBold_; }
    void setFontBold(bool bold);
    int FontCharset() const { return fontCharset_; }
    void setFontCharset(int charset) { fontCharset_ = charset; }

    // The width of a text in the current font, and the height of a line of
    // it (the font's line spacing), in the scale.
    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text = QStringLiteral("X")) const;

    // The current position in the scale: where the next text's top left
    // corner goes.
    double CurrentX() const;
    double CurrentY() const;
    void setCurrentX(double x);
    void setCurrentY(double y);

    // A Print statement: its items at the current position one after the
    // other, then the next line unless PrintEnd::Continue. A CR, LF or CR LF
    // in a text starts a new line. 482 when the device cannot start the
    // document.
    void Print(const QString &text = QString(), PrintEnd end = PrintEnd::NewLine);
    void Print(std::initializer_list<PrintItem> items, PrintEnd end = PrintEnd::NewLine);
    void Print(const QList<PrintItem> &items, PrintEnd end = PrintEnd::NewLine);

    // Ends the page and starts the next one, at the top left.
    void NewPage();
    // The page being printed, 1 for a document's first.
    int Page() const { return page_; }
    // Ends the document and sends it to the device (482 when that fails);
    // nothing happens when nothing was printed. The next Print starts a new
    // document on the same device.
    void EndDoc();
    // Abandons the document: nothing of it reaches the device (a PDF file
    // begun is removed).
    void KillDoc();

    // Twips per unit of a scale mode.
    static double TwipsPerUnit(int scaleMode);

    // Back to the first state: no device, no document, the defaults above.
    void Reset();

    struct Device;
private:
    friend class PrintRecorder;
    double toScale(double twips) const { return twips / TwipsPerUnit(scaleMode_); }
    double fromScale(double value) const { return value * TwipsPerUnit(scaleMode_); }
    QSizeF pageTwips() const;      // the printable area, in twips
    void beginDocument();          // at the first text of a document
    void finishDocument(bool send); // EndDoc, or KillDoc when not sent
    void newLine();
    void text(const QString &segment, int cell = -1); // cell: its characters, when a Cell
    void tabTo(int column);
    void checkRoom();              // a new page when the next line does not fit

    QString device_;
    std::unique_ptr<Device> out_;  // the open device while one is chosen
    bool open_ = false;            // a document has begun
    int documents_ = 0;            // documents ended since SetDevice
    int scaleMode_ = vbTwips;
    int orientation_ = vbPRORPortrait;
    int copies_ = 1;
    QString fontName_ = QStringLiteral("Arial");
    double fontSize_ = 10.0;
    bool fontBold_ = false;
    int fontCharset_ = 0;
    double x_ = 0, y_ = 0;         // twips
    int page_ = 1;
    int line_ = 0;                 // lines begun in the document (for the recorder)
    double pageHeight_ = 0;        // twips, of the page being printed
    PrintRecorder *recording_ = nullptr; // the recorder of the open document
};

// The program's printer.
PrinterObject &Printer();

// The file of the n-th document (from 1) printed to the PDF file pdf:
// pdf itself, then "<name>-2.pdf", "<name>-3.pdf", ... beside the file pdf
// reaches (a link's target, see ResolvedTarget) and named after it; raises
// as ResolvedTarget for a name that reaches no file that may be written.
QString PdfDocumentFile(const QString &pdf, int n);

// What a PrintRecorder keeps of each text a document draws.
struct PrintedText {
    int page = 1;         // 1 for the document's first page
    int line = 0;         // 0 for the document's first line; a tab to the next line counts
    double x = 0, y = 0;  // twips from the printable area's top left; y is the line's top
    QString text;         // an empty Print is kept as ""
    QString fontName;
    double fontSize = 0;
    bool fontBold = false;
    bool cell = false;    // drawn as a Cell
};
struct PrintedDocument {
    QString device;       // as SetDevice named it
    int orientation = vbPRORPortrait;
    int copies = 1;
    int pages = 1;
    bool ended = false;   // EndDoc sent it; false when it was killed or is still open
    QList<PrintedText> texts;
    // The text of each line, its items joined by "\t" (a cell to what is
    // before it directly, as the cells of a line stand side by side).
    QStringList lines() const;
};

// While one is alive every document of Printer() is recorded here instead of
// reaching its device; the page is A4 (or the one given) with the PDF file's
// margins, turned for the landscape orientation. Like ScriptedResponder,
// one object a test; the previous recorder (or none) comes back when it goes.
class PrintRecorder {
public:
    explicit PrintRecorder(QSizeF pageMm = QSizeF(PdfPageWidthMm, PdfPageHeightMm), double marginMm = PdfMarginMm);
    ~PrintRecorder();
    PrintRecorder(const PrintRecorder &) = delete;
    PrintRecorder &operator=(const PrintRecorder &) = delete;
    const QList<PrintedDocument> &documents() const { return documents_; }
    QSizeF pageMm() const { return pageMm_; }
    double marginMm() const { return marginMm_; }
private:
    friend class PrinterObject;
    QSizeF pageMm_;
    double marginMm_;
    QList<PrintedDocument> documents_;
    PrintRecorder *previous_;
};

} // namespace platform
