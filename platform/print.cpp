// The printer object on QPrinter and QPainter, and the recorder of tests.
#include "platform/print.h"

#include "platform/errors.h"
#include "platform/wholefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace platform {
namespace {

constexpr double TwipsPerPoint = 20.0;
constexpr double TwipsPerMm = 1440.0 / 25.4;

// Text is measured on a font of this many pixels without hinting, where the
// advances are the outlines' own (in font units for the usual 2048 units
// to the em), and scaled to the size asked for.
constexpr int MeasurePixels = 2048;

// The metrics of a font name and weight at MeasurePixels; they are few, so
// they are kept.
const QFontMetricsF &measureMetrics(const QString &name, bool bold) {
    // The last one asked for, as a line asks for the same again and again.
    static QString lastName;
    static bool lastBold = false;
    static const QFontMetricsF *last = nullptr;
    if (last && bold == lastBold && name == lastName)
        return *last;
    static QHash<QString, QFontMetricsF *> cache;
    const QString key = name + (bold ? QStringLiteral("|b") : QStringLiteral("|n"));
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFont font(name);
        font.setBold(bold);
        font.setPixelSize(MeasurePixels);
        font.setHintingPreference(QFont::PreferNoHinting);
        it = cache.insert(key, new QFontMetricsF(font));
    }
    lastName = name;
    lastBold = bold;
    last = *it;
    return **it;
}

// Whether a font draws every character at one advance; kept per name.
bool fixedPitch(const QString &name) {
    static QString lastName;
    static bool last = false;
    if (!lastName.isEmpty() && name == lastName)
        return last;
    static QHash<QString, bool> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const QFontMetricsF &m = measureMetrics(name, false);
        const double space = m.horizontalAdvance(QLatin1Char(' '));
        it = cache.insert(name, m.horizontalAdvance(QLatin1Char('i')) == space && m.horizontalAdvance(QLatin1Char('W')) == space);
    }
    lastName = name;
    last = *it;
    return *it;
}

// Characters a fixed-pitch font of the printouts draws one to a character
// from its own glyphs: Latin and Cyrillic letters, figures and signs
// (without combining marks and the soft hyphen).
bool oneCharacter(char16_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x17F && c != 0xAD) || (c >= 0x400 && c <= 0x482) ||
           (c >= 0x48A && c <= 0x4FF);
}
bool oneCharacterEach(const QString &text) {
    for (const QChar c : text)
        if (!oneCharacter(c.unicode()))
            return false;
    return true;
}

// The characters a drawn text covers: its advance in widths of a space,
// rounded up past a sliver (a glyph that overhangs by a hair takes no
// character more).
int drawnCharacters(const QString &fontName, const QString &text) {
    const QFontMetricsF &m = measureMetrics(fontName, false);
    const double space = m.horizontalAdvance(QLatin1Char(' '));
    return space > 0 ? int(std::ceil(m.horizontalAdvance(text) / space - 0.05)) : int(text.size());
}

// Twips of a measured pixel at a font size.
double twipsPerPixel(double points) { return points * TwipsPerPoint / MeasurePixels; }

PrintRecorder *&activeRecorder() {
    static PrintRecorder *recorder = nullptr;
    return recorder;
}

bool isPdfName(const QString &device) { return device.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); }

QPageLayout::Orientation qtOrientation(int orientation) {
    return orientation == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The temporary name of a PDF file being written, beside its target.
const QString PdfTempPrefix = QStringLiteral(".kolvex-print-");
const QString PdfTempSuffix = QStringLiteral(".pdf");

// The PDF writer's output: the open temporary file, written in large
// pieces; the first failure's errno is kept, and nothing more is written.
class FileSink : public QIODevice {
public:
    explicit FileSink(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~FileSink() override { flush(); }
    // Writes out what is held; the errno of the first failure, or 0.
    int flush() {
        const char *p = buffer_.constData();
        qint64 left = buffer_.size();
        while (error_ == 0 && left > 0) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error_ = errno;
                break;
            }
            p += n;
            left -= n;
        }
        buffer_.clear();
        return error_;
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        if (error_ != 0)
            return -1;
        buffer_.append(data, size);
        if (buffer_.size() >= Piece && flush() != 0)
            return -1;
        return size;
    }

private:
    static constexpr qsizetype Piece = 1 << 16;
    int fd_;
    int error_ = 0;
    QByteArray buffer_;
};

} // namespace

// The chosen device: a QPrinter (a printer, or a PDF file) and, while a
// document is open, the painter on it, in twips.
struct PrinterObject::Device {
    std::unique_ptr<QPrinter> printer; // a printer of the system
    QPageLayout pdfLayout;             // a PDF file's page
    std::unique_ptr<WholeFile> pdfFile; // the open document's file, under its temporary name
    std::unique_ptr<FileSink> sink;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<QPainter> painter;
    QPagedPaintDevice *paged() const { return pdf ? static_cast<QPagedPaintDevice *>(pdf.get()) : printer.get(); }
    QString pdfPath;  // the name chosen, for a PDF file
    QString file;     // the file of the open document
    QString drawnFont; // the painter's font: name, bold, size in twips
    bool drawnBold = false;
    int drawnTwips = 0;
};

PrinterObject::PrinterObject() = default;

PrinterObject::~PrinterObject() {
    if (out_ && out_->painter) {
        if (out_->printer)
            out_->printer->abort();
        out_->painter->end();
    }
}

void PrinterObject::Reset() {
    KillDoc();
    device_.clear();
    out_.reset();
    documents_ = 0;
    scaleMode_ = vbTwips;
    orientation_ = vbPRORPortrait;
    copies_ = 1;
    fontName_ = QStringLiteral("Arial");
    fontSize_ = 10.0;
    fontBold_ = false;
    fontCharset_ = 0;
    x_ = y_ = 0;
    page_ = 1;
    line_ = 0;
}

double PrinterObject::TwipsPerUnit(int scaleMode) {
    switch (scaleMode) {
    case vbPoints: return TwipsPerPoint;
    case vbPixels: return 15.0;
    case vbInches: return 1440.0;
    case vbMillimeters: return TwipsPerMm;
    case vbCentimeters: return TwipsPerMm * 10.0;
    default: return 1.0;
    }
}

void PrinterObject::SetDevice(const QString &device) {
    // A file's name (a printer's never holds a separator) that names a
    // folder: nothing is written.
    if (device.contains(QLatin1Char('/'))) RefuseFolderName(device);
    KillDoc();
    device_ = device;
    documents_ = 0;
    out_.reset();
    if (activeRecorder())
        return;
    auto d = std::make_unique<Device>();
    if (isPdfName(device)) {
        d->pdfLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(PdfMarginMm, PdfMarginMm, PdfMarginMm, PdfMarginMm), QPageLayout::Millimeter);
        d->pdfPath = device;
    } else {
        const QPrinterInfo info = device.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(device);
        if (info.isNull())
            Raise(errPrinterInfo);
        d->printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        d->printer->setFullPage(false);
    }
    out_ = std::move(d);
}

void PrinterObject::setScaleMode(int mode) {
    switch (mode) {
    case vbTwips: case vbPoints: case vbPixels: case vbInches: case vbMillimeters: case vbCentimeters:
        scaleMode_ = mode;
        return;
    default: Raise(errInvalidPropertyValue);
    }
}

QSizeF PrinterObject::pageTwips() const {
    if (const PrintRecorder *r = recording_ ? recording_ : activeRecorder()) {
        QSizeF page = r->pageMm_;
        if (orientation_ == vbPRORLandscape)
            page.transpose();
        return QSizeF(page.width() - 2 * r->marginMm_, page.height() - 2 * r->marginMm_) * TwipsPerMm;
    }
    if (!out_)
        Raise(errPrinterInfo);
    QPageLayout layout = out_->printer ? out_->printer->pageLayout() : out_->pdfLayout;
    layout.setOrientation(qtOrientation(orientation_));
    return layout.paintRect(QPageLayout::Point).size() * TwipsPerPoint;
}

double PrinterObject::ScaleWidth() const { return toScale(pageTwips().width()); }
double PrinterObject::ScaleHeight() const { return toScale(pageTwips().height()); }

void PrinterObject::setOrientation(int orientation) {
    if (orientation != vbPRORPortrait && orientation != vbPRORLandscape)
        Raise(errInvalidPropertyValue);
    orientation_ = orientation;
}

void PrinterObject::setCopies(int copies) {
    if (copies < 1)
        Raise(errInvalidPropertyValue);
    copies_ = copies;
}

void PrinterObject::setFontName(const QString &name) { fontName_ = name; }

void PrinterObject::setFontSize(double points) {
    if (!(points > 0 && points <= 2048))
        Raise(errInvalidPropertyValue);
    fontSize_ = points;
}

void PrinterObject::setFontBold(bool bold) { fontBold_ = bold; }

double PrinterObject::TextWidth(const QString &text) const {
    return toScale(measureMetrics(fontName_, fontBold_).horizontalAdvance(text) * twipsPerPixel(fontSize_));
}

double PrinterObject::TextHeight(const QString &text) const {
    const int lines = int(text.count(QLatin1Char('\n')) + 1);
    return toScale(measureMetrics(fontName_, fontBold_).lineSpacing() * twipsPerPixel(fontSize_) * lines);
}

double PrinterObject::CurrentX() const { return toScale(x_); }
double PrinterObject::CurrentY() const { return toScale(y_); }
void PrinterObject::setCurrentX(double x) { x_ = fromScale(x); }
void PrinterObject::setCurrentY(double y) { y_ = fromScale(y); }

void PrinterObject::beginDocument() {
    if (PrintRecorder *r = activeRecorder()) {
        PrintedDocument doc;
        doc.device = device_;
        doc.orientation = orientation_;
        doc.copies = copies_;
        r->documents_.push_back(doc);
        recording_ = r;
    } else {
        if (!out_)
            Raise(errPrinter);
        Device &d = *out_;
        d.drawnFont.clear();
        d.drawnTwips = 0;
        d.painter.reset();
        double resolution = 0;
        if (!d.pdfPath.isEmpty()) {
            // The document is written beside its file (the one the name
            // reaches) under a temporary name and takes the file's place
            // when it ends whole.
            d.file = PdfDocumentFile(d.pdfPath, documents_ + 1);
            d.pdfFile = std::make_unique<WholeFile>(QFileInfo(ResolvedTarget(d.file)).absolutePath(), PdfTempPrefix,
                                                    PdfTempSuffix, d.file);
            d.painter = std::make_unique<QPainter>();
            d.sink = std::make_unique<FileSink>(d.pdfFile->fd());
            d.pdf = std::make_unique<QPdfWriter>(d.sink.get());
            d.pdf->setResolution(1200);
            d.pdf->setPageLayout(d.pdfLayout);
            d.pdf->setPageOrientation(qtOrientation(orientation_));
            d.pdf->setTitle(QCoreApplication::applicationName());
            d.pdf->setCreator(QCoreApplication::applicationName());
            if (!d.painter->begin(d.pdf.get())) {
                d.painter.reset();
                d.pdf.reset();
                d.sink.reset();
                d.pdfFile.reset();
                Raise(errPrinter);
            }
            resolution = d.pdf->resolution();
        } else {
            d.painter = std::make_unique<QPainter>();
            d.printer->setCopyCount(copies_);
            d.printer->setPageOrientation(qtOrientation(orientation_));
            d.printer->setDocName(QCoreApplication::applicationName());
            if (!d.painter->begin(d.printer.get())) {
                d.painter.reset();
                Raise(errPrinter);
            }
            resolution = d.printer->resolution();
        }
        const double perTwip = resolution / 1440.0;
        d.painter->scale(perTwip, perTwip);
        // Every text is laid out left to right, whatever it begins with.
        d.painter->setLayoutDirection(Qt::LeftToRight);
    }
    open_ = true;
    page_ = 1;
    line_ = 0;
    pageHeight_ = pageTwips().height();
}

void PrinterObject::checkRoom() {
    if (!open_)
        beginDocument();
    const double height = TextHeight() * TwipsPerUnit(scaleMode_);
    // A small tolerance: positions summed line by line must not lose the last line.
    if (y_ > 0 && y_ + height > pageHeight_ + 0.01)
        NewPage();
}

void PrinterObject::newLine() {
    x_ = 0;
    y_ += TextHeight() * TwipsPerUnit(scaleMode_);
    ++line_;
}

void PrinterObject::text(const QString &segment, int cell) {
    checkRoom();
    const double width =
        cell >= 0 ? cell * measureMetrics(fontName_, fontBold_).horizontalAdvance(QLatin1Char(' ')) * twipsPerPixel(fontSize_)
                  : TextWidth(segment) * TwipsPerUnit(scaleMode_);
    if (recording_) {
        PrintedDocument &doc = recording_->documents_.last();
        doc.texts.push_back(PrintedText{page_, line_, x_, y_, segment, fontName_, fontSize_, fontBold_, cell >= 0});
    } else {
        // Spaces at either end draw nothing: only what lies between is drawn,
        // at its place.
        qsizetype from = 0, to = segment.size();
        while (from < to && segment[from] == QLatin1Char(' ')) ++from;
        while (to > from && segment[to - 1] == QLatin1Char(' ')) --to;
        if (from < to) {
            Device &d = *out_;
            const int twips = qMax(1, qRound(fontSize_ * TwipsPerPoint));
            if (fontName_ != d.drawnFont || fontBold_ != d.drawnBold || twips != d.drawnTwips) {
                QFont font(fontName_);
                font.setBold(fontBold_);
                font.setPixelSize(twips);
                font.setHintingPreference(QFont::PreferNoHinting);
                d.painter->setFont(font);
                d.drawnFont = fontName_;
                d.drawnBold = fontBold_;
                d.drawnTwips = twips;
            }
            const QFontMetricsF &m = measureMetrics(fontName_, fontBold_);
            const double lead = from * m.horizontalAdvance(QLatin1Char(' ')) * twipsPerPixel(fontSize_);
            d.painter->drawText(QPointF(x_ + lead, y_ + m.ascent() * twipsPerPixel(fontSize_)), segment.mid(from, to - from));
        }
    }
    x_ += width;
}

void PrinterObject::tabTo(int column) {
    if (!open_)
        beginDocument();
    const double x = (column - 1) * measureMetrics(fontName_, fontBold_).averageCharWidth() * twipsPerPixel(fontSize_);
    if (x_ > x + 0.01)
        newLine();
    x_ = x;
}

void PrinterObject::Print(const QString &text, PrintEnd end) { Print(QList<PrintItem>{PrintItem(text)}, end); }

void PrinterObject::Print(std::initializer_list<PrintItem> items, PrintEnd end) { Print(QList<PrintItem>(items), end); }

void PrinterObject::Print(const QList<PrintItem> &items, PrintEnd end) {
    for (const PrintItem &item : items) {
        if (item.tab > 0) {
            tabTo(item.tab);
            continue;
        }
        if (item.cell >= 0) {
            text(item.text, item.cell);
            continue;
        }
        // CR LF, CR and LF each end a line.
        qsizetype start = 0;
        const QString &t = item.text;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] != QLatin1Char('\r') && t[i] != QLatin1Char('\n'))
                continue;
            text(t.mid(start, i - start));
            newLine();
            if (t[i] == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        text(t.mid(start));
    }
    if (end == PrintEnd::NewLine)
        newLine();
}

void PrinterObject::NewPage() {
    if (!open_)
        beginDocument();
    if (recording_) {
        recording_->documents_.last().pages = page_ + 1;
    } else {
        out_->paged()->setPageOrientation(qtOrientation(orientation_));
        if (!out_->paged()->newPage())
            Raise(errPrinter);
    }
    ++page_;
    pageHeight_ = pageTwips().height();
    x_ = y_ = 0;
}

void PrinterObject::EndDoc() { finishDocument(true); }

void PrinterObject::KillDoc() { finishDocument(false); }

void PrinterObject::finishDocument(bool send) {
    x_ = y_ = 0;
    if (!open_)
        return;
    open_ = false;
    page_ = 1;
    line_ = 0;
    if (recording_) {
        recording_->documents_.last().ended = send;
        recording_ = nullptr;
        return;
    }
    Device &d = *out_;
    if (!send && d.printer)
        d.printer->abort();
    bool sent = d.painter->end();
    d.painter.reset();
    if (d.printer) {
        sent = sent && d.printer->printerState() != QPrinter::Error;
        if (!send)
            return;
        ++documents_;
        if (!sent)
            Raise(errPrinter);
        return;
    }
    // A PDF file: the temporary file in place of the chosen one when it
    // was written whole; else it goes, and the file stays as it was.
    d.pdf.reset();
    const int err = d.sink->flush();
    d.sink.reset();
    const std::unique_ptr<WholeFile> file = std::move(d.pdfFile);
    if (!send)
        return;
    ++documents_;
    if (err != 0)
        file->Fail(err);
    if (!sent)
        Raise(errPrinter);
    file->Commit(d.file, true);
}

QString PdfDocumentFile(const QString &pdf, int n) {
    if (n <= 1)
        return pdf;
    // Beside the file the chosen name reaches, named after it.
    const QFileInfo first(ResolvedTarget(pdf));
    const QString suffix = first.suffix().isEmpty() ? QString() : QLatin1Char('.') + first.suffix();
    return first.path() + QLatin1Char('/') + first.completeBaseName() + QStringLiteral("-%1").arg(n) + suffix;
}

int TextCharacters(const QString &fontName, const QString &text) {
    if (oneCharacterEach(text) && fixedPitch(fontName))
        return int(text.size());
    return drawnCharacters(fontName, text);
}

namespace {

// The longest start of a text that ends between grapheme clusters and
// fits, found by halving (a longer start never fits where a shorter does
// not); "" when none does.
QString longestStart(const QString &text, const std::function<bool(const QString &)> &fits) {
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends << at;
    qsizetype low = 0, high = ends.size(); // ends[low - 1] fits, ends[high] does not
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(text.left(ends[mid - 1])))
            low = mid;
        else
            high = mid - 1;
    }
    return low == 0 ? QString() : text.left(ends[low - 1]);
}

} // namespace

QString TextCharactersLeft(const QString &fontName, const QString &text, int characters) {
    if (characters <= 0)
        return QString();
    if (oneCharacterEach(text) && fixedPitch(fontName))
        return text.left(characters);
    return longestStart(text, [&](const QString &start) { return drawnCharacters(fontName, start) <= characters; });
}

QString CutToWidth(const QString &text, double room, const std::function<double(const QString &)> &width) {
    if (width(text) <= room)
        return text;
    const QString mark(CutMark);
    if (width(mark) > room)
        return QString();
    return longestStart(text, [&](const QString &start) { return width(start + mark) <= room; }) + mark;
}

QString FiguresWhole(const PaperLine &line, double room, const std::function<double(const QString &)> &width) {
    // The line with its texts cut to at most cap.
    auto atMost = [&](double cap) {
        QString out;
        for (const PaperPiece &p : line)
            out += p.figure ? p.text : CutToWidth(p.text, cap, width);
        return out;
    };
    QString whole;
    double widest = 0;
    for (const PaperPiece &p : line) {
        whole += p.text;
        if (!p.figure)
            widest = std::max(widest, width(p.text));
    }
    if (width(whole) <= room)
        return whole;
    // The largest cap at which the line fits, by halving between one at
    // which it fits and one at which it does not (the widest text's: the
    // line whole); a larger cap never makes the line shorter. A line of one
    // text comes out as the cut rule cuts it in room.
    double fits = std::max(0.0, room);
    if (width(atMost(fits)) > room) {
        fits = 0;
        if (width(atMost(fits)) > room)
            return atMost(fits);
    }
    double over = widest;
    for (int i = 0; i < 40 && over - fits > std::max(1.0, widest) * 1e-6; ++i) {
        const double cap = (fits + over) / 2;
        if (width(atMost(cap)) <= room)
            fits = cap;
        else
            over = cap;
    }
    return atMost(fits);
}

PrinterObject &Printer() {
    static PrinterObject printer;
    // The device goes with the application, before the print support it uses.
    static const bool released = (qAddPostRoutine([] { Printer().Reset(); }), true);
    Q_UNUSED(released);
    return printer;
}

QStringList PrintedDocument::lines() const {
    QStringList out;
    int line = -1;
    for (const PrintedText &t : texts) {
        if (t.line != line) {
            out.push_back(t.text);
            line = t.line;
        } else {
            out.last() += t.cell ? t.text : QLatin1Char('\t') + t.text;
        }
    }
    return out;
}

PrintRecorder::PrintRecorder(QSizeF pageMm, double marginMm)
    : pageMm_(pageMm), marginMm_(marginMm), previous_(activeRecorder()) {
    activeRecorder() = this;
}

PrintRecorder::~PrintRecorder() {
    PrinterObject &printer = Printer();
    if (printer.recording_ == this)
        printer.KillDoc();
    activeRecorder() = previous_;
}

} // namespace platform
