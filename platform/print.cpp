// The printer object on QPrinter and QPainter, and the recorder of tests.
#include "platform/print.h"

#include "platform/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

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
    return **it;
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

} // namespace

// The chosen device: a QPrinter (a printer, or a PDF file) and, while a
// document is open, the painter on it, in twips.
struct PrinterObject::Device {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    QString pdfPath;  // the name chosen, for a PDF file
    QString file;     // the file of the open document
    QString drawnFont; // the painter's font, name|bold|twips
};

PrinterObject::PrinterObject() = default;

PrinterObject::~PrinterObject() {
    if (out_ && out_->painter) {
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
    KillDoc();
    device_ = device;
    documents_ = 0;
    out_.reset();
    if (activeRecorder())
        return;
    auto d = std::make_unique<Device>();
    if (isPdfName(device)) {
        d->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        d->printer->setOutputFormat(QPrinter::PdfFormat);
        d->printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(PdfMarginMm, PdfMarginMm, PdfMarginMm, PdfMarginMm),
                                              QPageLayout::Millimeter));
        d->pdfPath = device;
    } else {
        const QPrinterInfo info = device.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(device);
        if (info.isNull())
            Raise(errPrinterInfo);
        d->printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    d->printer->setFullPage(false);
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
    QPageLayout layout = out_->printer->pageLayout();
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
        if (!d.pdfPath.isEmpty()) {
            const QFileInfo chosen(d.pdfPath);
            d.file = documents_ == 0 ? d.pdfPath
                                     : chosen.path() + QLatin1Char('/') + chosen.completeBaseName() +
                                           QStringLiteral("-%1.").arg(documents_ + 1) + chosen.suffix();
            d.printer->setOutputFileName(d.file);
        }
        d.printer->setCopyCount(copies_);
        d.printer->setPageOrientation(qtOrientation(orientation_));
        d.printer->setDocName(QCoreApplication::applicationName());
        d.drawnFont.clear();
        d.painter = std::make_unique<QPainter>();
        if (!d.painter->begin(d.printer.get())) {
            d.painter.reset();
            Raise(errPrinter);
        }
        const double perTwip = d.printer->resolution() / 1440.0;
        d.painter->scale(perTwip, perTwip);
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

void PrinterObject::text(const QString &segment) {
    checkRoom();
    const double width = TextWidth(segment) * TwipsPerUnit(scaleMode_);
    if (recording_) {
        PrintedDocument &doc = recording_->documents_.last();
        doc.texts.push_back(PrintedText{page_, line_, x_, y_, segment, fontName_, fontSize_, fontBold_});
    } else if (!segment.isEmpty()) {
        Device &d = *out_;
        const int twips = qMax(1, qRound(fontSize_ * TwipsPerPoint));
        const QString key = fontName_ + QLatin1Char('|') + QString::number(fontBold_) + QLatin1Char('|') +
                            QString::number(twips);
        if (key != d.drawnFont) {
            QFont font(fontName_);
            font.setBold(fontBold_);
            font.setPixelSize(twips);
            font.setHintingPreference(QFont::PreferNoHinting);
            d.painter->setFont(font);
            d.drawnFont = key;
        }
        const double ascent = measureMetrics(fontName_, fontBold_).ascent() * twipsPerPixel(fontSize_);
        d.painter->drawText(QPointF(x_, y_ + ascent), segment);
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
        out_->printer->setPageOrientation(qtOrientation(orientation_));
        if (!out_->printer->newPage())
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
    if (!send)
        d.printer->abort();
    const bool sent = d.painter->end() && d.printer->printerState() != QPrinter::Error;
    d.painter.reset();
    if (!send) {
        if (!d.pdfPath.isEmpty())
            QFile::remove(d.file);
        return;
    }
    ++documents_;
    if (!sent)
        Raise(errPrinter);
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
            out.last() += QLatin1Char('\t') + t.text;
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
