// The printer object: text measurement on the Liberation fonts, the lines a
// page holds at a few page widths, positions, tab columns and pages as the
// recorder keeps them, a PDF file read back with pdftotext, the print dialog
// answered by a script, and the printer errors 482 and 484.
#include "platform/print.h"

#include "platform/errors.h"
#include "platform/forms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Advance widths of the fonts, in units of 2048 to the em (the same in the
// Liberation fonts as in the fonts they stand in for).
constexpr double MonoAdvance = 1229.0 / 2048.0;

long errorOf(const std::function<void()> &step) {
    try {
        step();
    } catch (const RuntimeError &e) {
        return e.Number;
    }
    return 0;
}

// Characters per line as the call-list printouts find them: the printable
// width in mm rounded to the even neighbour, then the first count of spaces
// up to 500 wider than it, less 2.
int charactersPerLine(PrinterObject &p, double points) {
    p.setScaleMode(vbMillimeters);
    const double width = std::nearbyint(p.ScaleWidth());
    p.setFontName("Courier New");
    p.setFontSize(points);
    p.setFontBold(false);
    int n = 1;
    while (n <= 500 && p.TextWidth(QString(n, ' ')) <= width) ++n;
    return n - 2;
}

QString run(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString &pdf) {
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST(Print, CourierNewAndArialAreTheMetricCompatibleLiberationFonts) {
    EXPECT_EQ(QFontInfo(QFont("Courier New")).family(), "Liberation Mono");
    EXPECT_EQ(QFontInfo(QFont("Arial")).family(), "Liberation Sans");

    PrinterObject p;
    p.setScaleMode(vbPoints);
    const struct {
        const char *font;
        double size;
        bool bold;
        const char *text;
        double points;
    } cases[] = {
        {"Courier New", 10, false, "X", 10 * MonoAdvance},
        {"Courier New", 10, true, "X", 10 * MonoAdvance}, // bold keeps the pitch
        {"Courier New", 8.5, false, "0123456789", 85 * MonoAdvance},
        {"Courier New", 12, false, "   ", 36 * MonoAdvance},
        // Arial's advances: H 1479, e 1139, l 455, o 1139.
        {"Arial", 10, false, "Hello", 10 * (1479 + 1139 + 455 + 455 + 1139) / 2048.0},
        {"Arial", 14, true, "", 0},
    };
    for (const auto &c : cases) {
        p.setFontName(c.font);
        p.setFontSize(c.size);
        p.setFontBold(c.bold);
        EXPECT_NEAR(p.TextWidth(c.text), c.points, 1e-6) << c.font << " " << c.size << " \"" << c.text << '"';
    }
    // Widths follow the scale: 1 pt = 20 twips = 25.4 / 72 mm.
    p.setFontName("Courier New");
    p.setFontSize(10);
    p.setScaleMode(vbTwips);
    EXPECT_NEAR(p.TextWidth("X"), 200 * MonoAdvance, 1e-6);
    p.setScaleMode(vbMillimeters);
    EXPECT_NEAR(p.TextWidth("X"), 10 * MonoAdvance * 25.4 / 72, 1e-9);
    // A line of the font is its line spacing; Liberation Mono has no line gap.
    p.setScaleMode(vbPoints);
    EXPECT_NEAR(p.TextHeight(), 10 * (1705 + 615) / 2048.0, 1e-6);
}

TEST(Print, CharactersPerLineAtAFewPageWidths) {
    const struct {
        QSizeF page;
        int orientation;
        double points;
        int width, characters;
    } cases[] = {
        {{210, 297}, vbPRORPortrait, 10, 197, 92},    // A4: 197.3 mm printable
        {{210, 297}, vbPRORLandscape, 10, 284, 133},  // 284.3 mm
        {{215.9, 279.4}, vbPRORPortrait, 10, 203, 94}, // Letter: 203.2 mm
        {{210, 297}, vbPRORPortrait, 8.5, 197, 108},
        {{420, 297}, vbPRORPortrait, 8.5, 407, 225},  // A3 landscape
        {{182.7, 297}, vbPRORPortrait, 10, 170, 79},  // 80 spaces fit, 81 do not
        {{1200, 297}, vbPRORPortrait, 10, 1187, 499}, // even 500 spaces fit
    };
    for (const auto &c : cases) {
        PrintRecorder recorder(c.page);
        Printer().setOrientation(c.orientation);
        Printer().setScaleMode(vbMillimeters);
        EXPECT_EQ(std::nearbyint(Printer().ScaleWidth()), c.width) << c.page.width() << " mm";
        EXPECT_EQ(charactersPerLine(Printer(), c.points), c.characters) << c.page.width() << " mm " << c.points;
    }
}

TEST(Print, RecordsEachTextWithItsPositionFontAndLine) {
    PrintRecorder recorder;
    PrinterObject &p = Printer();
    p.SetDevice("Office laser");
    p.setScaleMode(vbMillimeters);
    p.setFontName("Arial");
    p.setFontSize(14);
    p.setFontBold(true);
    p.Print("   Calls");
    const double titleHeight = p.TextHeight();
    p.setFontName("Courier New");
    p.setFontSize(9);
    p.setFontBold(false);
    p.Print("Conditions:\rFrom 1/1/2001\r\nTo 2/1/2001\nLast");
    p.Print();
    p.Print("Total ", PrintEnd::Continue);
    p.Print("12.50");
    EXPECT_EQ(p.CurrentX(), 0);
    p.EndDoc();

    ASSERT_EQ(recorder.documents().size(), 1);
    const PrintedDocument &doc = recorder.documents()[0];
    EXPECT_TRUE(doc.ended);
    EXPECT_EQ(doc.device, "Office laser");
    EXPECT_EQ(doc.pages, 1);
    EXPECT_EQ(doc.lines(), QStringList({"   Calls", "Conditions:", "From 1/1/2001", "To 2/1/2001", "Last", "",
                                        "Total \t12.50"}));
    const QList<PrintedText> &t = doc.texts;
    EXPECT_EQ(t[0].fontName, "Arial");
    EXPECT_EQ(t[0].fontSize, 14);
    EXPECT_TRUE(t[0].fontBold);
    EXPECT_EQ(t[1].fontName, "Courier New");
    EXPECT_EQ(t[1].fontSize, 9);
    EXPECT_FALSE(t[1].fontBold);
    // Each line starts one line of its font below the last.
    const double mm = PrinterObject::TwipsPerUnit(vbMillimeters);
    const double bodyLine = 9 * 20 * (1705 + 615) / 2048.0;
    EXPECT_NEAR(t[1].y, titleHeight * mm, 1e-6);
    for (int i = 2; i < 6; ++i) EXPECT_NEAR(t[i].y - t[i - 1].y, bodyLine, 1e-6) << i;
    // A continued Print leaves the next text behind it on the same line.
    EXPECT_EQ(t[7].line, t[6].line);
    EXPECT_NEAR(t[7].x, 6 * 9 * 20 * MonoAdvance, 1e-6);
    EXPECT_EQ(t[7].y, t[6].y);
}

// Widths in characters of the body font count what is drawn: a letter
// with its combining marks one, a symbol drawn wider from another font as
// many as it covers; a cut never splits a grapheme cluster. Every
// character counted without drawing is drawn one character wide.
TEST(Print, TextCharactersCountWhatIsDrawn) {
    const QString mono = QStringLiteral("Courier New");
    const QString emoji = QString::fromUtf8("\U0001F600");
    const QString hebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD");
    const struct {
        QString text;
        int characters;
    } cases[] = {
        {"0038923", 7},
        {QString::fromUtf8("Љубљана Ѓорѓе"), 13},
        {QString::fromUtf8("Ame\u0301lie"), 6},
        {QString::fromUtf8("x\u0308\u0323y"), 2},
        {hebrew, 4},
        {emoji, 2},
        {emoji + emoji, 4},
        {QString(), 0},
    };
    for (const auto &c : cases) EXPECT_EQ(TextCharacters(mono, c.text), c.characters) << c.text.toStdString();
    const struct {
        QString text;
        int characters;
        QString left;
    } cuts[] = {
        {QString::fromUtf8("Ame\u0301lie"), 3, QString::fromUtf8("Ame\u0301")},
        {"a" + emoji + "b", 2, "a"},
        {"a" + emoji + "b", 3, "a" + emoji},
        {hebrew, 2, hebrew.left(2)},
        {"0038923", 3, "003"},
        {"0038923", 0, ""},
    };
    for (const auto &c : cuts) EXPECT_EQ(TextCharactersLeft(mono, c.text, c.characters), c.left) << c.text.toStdString();

    PrinterObject &p = Printer();
    p.Reset();
    p.setFontName(mono);
    p.setFontSize(10);
    const double one = p.TextWidth(QStringLiteral(" "));
    for (const auto &[from, to] : {std::pair{0x20, 0x7E}, {0xA0, 0x17F}, {0x400, 0x4FF}}) {
        for (char16_t c = char16_t(from); c <= char16_t(to); ++c) {
            const QString text(QChar{c});
            if (TextCharacters(mono, text) != 1) continue; // drawn and counted
            EXPECT_NEAR(p.TextWidth(text), one, 1e-9) << "U+" << std::hex << int(c);
        }
    }
    p.Reset();
}

// A cell is drawn on its own at the current position, which then moves on
// by its width in characters whatever its text drew; the recorder's line
// joins the cells of a line as they stand.
// The one cut rule of the printouts: whole when it fits, else the longest
// start ending between grapheme clusters that fits with the cut mark, and
// nothing where not even the mark fits.
TEST(Print, TheCutRuleEndsBetweenGraphemeClustersWithTheMark) {
    const QString mono = QStringLiteral("Courier New");
    const QString emoji = QString::fromUtf8("\U0001F600");
    auto characters = [&](const QString &t) { return double(TextCharacters(mono, t)); };
    const struct {
        QString text;
        double room;
        QString cut;
    } cases[] = {
        {"0038923", 7, "0038923"},
        {"0038923", 6, "00389~"},
        {"0038923", 1, "~"},
        {"0038923", 0.5, ""},
        {QString(), 0, QString()},
        {QString::fromUtf8("Ame\u0301lie"), 5, QString::fromUtf8("Ame\u0301l~")},
        {QString::fromUtf8("Ame\u0301lie"), 4, QString::fromUtf8("Ame\u0301~")},
        {"a" + emoji + "b", 3, "a~"},
        {"a" + emoji + "b", 4, "a" + emoji + "b"},
        {"a" + emoji + "bc", 4, "a" + emoji + "~"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CutToWidth(c.text, c.room, characters), c.cut) << c.text.toStdString() << " in " << c.room;
}

// Texts give way to figures: a line whole when it fits; else every figure
// whole and the texts cut by the cut rule to one width, the longest first,
// short ones (a blank, a comma) kept; the figures alone when not even they
// fit; a line of one text cut as the cut rule cuts it.
TEST(Print, TheTextsOfALineGiveWayToItsFigures) {
    const QString mono = QStringLiteral("Courier New");
    auto characters = [&](const QString &t) { return double(TextCharacters(mono, t)); };
    const PaperPiece blank{" "}, comma{", "};
    const struct {
        PaperLine line;
        double room;
        QString kept;
    } cases[] = {
        {{{"Total: "}, {"1,234.50", true}}, 15, "Total: 1,234.50"},
        {{{"Total charges of the office: "}, {"1,234.50", true}}, 15, "Total ~1,234.50"},
        {{{"Period"}, blank, {"3/1/2026", true}, comma, {"8:00:00 AM", true}}, 24, "Pe~ 3/1/2026, 8:00:00 AM"},
        {{{"Outgoing calls"}, blank, {"0:04:05", true}, blank, {"MKD denari of the office"}}, 20, "Outg~ 0:04:05 MKD ~"},
        {{{"Outgoing calls"}, blank, {"0:04:05", true}, blank, {"MKD"}}, 18, "Outgo~ 0:04:05 MKD"},
        {{{"Total: "}, {"1,234,567.89", true}}, 10, "1,234,567.89"},
        {{{"0038923"}}, 6, "00389~"},
        {{}, 0, ""},
    };
    for (const auto &c : cases) {
        QString whole;
        for (const PaperPiece &p : c.line) whole += p.text;
        EXPECT_EQ(FiguresWhole(c.line, c.room, characters), c.kept) << whole.toStdString() << " in " << c.room;
    }
}

// A file named in the print dialog is a PDF file under the name it will be
// written as: ".pdf" added where it lacks it, and a name that is a
// folder's, or names one once completed, refused (75) before any question.
TEST(Print, ThePrintDialogsFileIsNamedAsItWillBeWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("rep.pdf"));
    const struct {
        QString typed;
        QString written; // "" for refused
    } cases[] = {
        {dir.filePath("calls"), dir.filePath("calls.pdf")},
        {dir.filePath("calls.PDF"), dir.filePath("calls.PDF")},
        {dir.filePath("sub") + "/", ""},
        {dir.filePath("sub"), ""},
        {dir.filePath("rep"), ""},
    };
    for (const auto &c : cases) {
        ScriptedResponder script;
        Answer a;
        a.printer = a.text = c.typed;
        script.then(a);
        Answer got;
        const long error = errorOf([&] { got = ShowPrinter(); });
        EXPECT_EQ(error, c.written.isEmpty() ? 75 : 0) << c.typed.toStdString();
        if (!c.written.isEmpty()) {
            EXPECT_EQ(got.printer, c.written);
        }
        EXPECT_EQ(script.prompts().size(), 1) << c.typed.toStdString();
    }
}

TEST(Print, ACellMovesOnByItsWidthWhateverItsTextDraws) {
    PrintRecorder recorder;
    PrinterObject &p = Printer();
    p.setFontName(QStringLiteral("Courier New"));
    p.setFontSize(10);
    const QString arabic = QString::fromUtf8("\u0645\u062D\u0645\u062F");
    const QString emoji = QString::fromUtf8("\U0001F600\U0001F600");
    p.Print({" ", Cell(emoji, 6), Cell(arabic + "  ", 7), Cell("", 2), Cell("12.5", 5)});
    p.EndDoc();
    ASSERT_EQ(recorder.documents().size(), 1);
    const PrintedDocument &d = recorder.documents()[0];
    ASSERT_EQ(d.texts.size(), 5);
    const double character = 10 * 20 * MonoAdvance; // twips
    const int starts[] = {0, 1, 7, 14, 16};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(d.texts[i].x, starts[i] * character, 1e-6) << i;
        EXPECT_EQ(d.texts[i].cell, i > 0) << i;
    }
    EXPECT_EQ(d.lines(), QStringList{" " + emoji + arabic + "  12.5"});
    p.Reset();
}

TEST(Print, TabColumnsCountTheAverageCharacterWidth) {
    PrintRecorder recorder;
    PrinterObject &p = Printer();
    p.setFontName("Arial");
    p.setFontSize(8.5);
    p.setFontBold(true);
    p.setScaleMode(vbTwips);
    const double column = QFontMetricsF([] {
                              QFont f("Arial");
                              f.setBold(true);
                              f.setPixelSize(2048);
                              return f;
                          }())
                              .averageCharWidth() *
                          8.5 * 20 / 2048;
    ASSERT_GT(column, 0);
    p.Print({Tab(2), "Outgoing 1:02:03", Tab(37), "Incoming 0:00:10", Tab(69), "All 1:02:13"});
    // Past the column already: the text goes to that column of the next line.
    p.Print({"A text longer than three columns", Tab(3), "next"});
    p.EndDoc();
    const QList<PrintedText> &t = recorder.documents()[0].texts;
    ASSERT_EQ(t.size(), 5);
    EXPECT_NEAR(t[0].x, 1 * column, 1e-6);
    EXPECT_NEAR(t[1].x, 36 * column, 1e-6);
    EXPECT_NEAR(t[2].x, 68 * column, 1e-6);
    EXPECT_EQ(t[0].line, t[2].line);
    EXPECT_EQ(t[4].line, t[3].line + 1);
    EXPECT_NEAR(t[4].x, 2 * column, 1e-6);
    EXPECT_GT(t[4].y, t[3].y);
}

TEST(Print, ALineThatDoesNotFitStartsANewPageAndDocumentsStartAfresh) {
    PrintRecorder recorder;
    PrinterObject &p = Printer();
    p.setScaleMode(vbPoints);
    p.setFontName("Courier New");
    p.setFontSize(10);
    const int perPage = int(p.ScaleHeight() / p.TextHeight());
    ASSERT_GT(perPage, 50);
    for (int i = 1; i <= 2 * perPage + 1; ++i) p.Print(QString::number(i));
    EXPECT_EQ(p.Page(), 3);
    p.EndDoc();
    EXPECT_EQ(p.Page(), 1);
    p.Print("second");
    p.NewPage();
    p.Print("second, page 2");
    p.KillDoc();

    ASSERT_EQ(recorder.documents().size(), 2);
    const PrintedDocument &first = recorder.documents()[0];
    EXPECT_EQ(first.pages, 3);
    const PrintedText &lastOnPage1 = first.texts[perPage - 1], &firstOnPage2 = first.texts[perPage];
    EXPECT_EQ(lastOnPage1.page, 1);
    EXPECT_LE(lastOnPage1.y / 20 + p.TextHeight(), p.ScaleHeight() + 1e-6);
    EXPECT_EQ(firstOnPage2.text, QString::number(perPage + 1));
    EXPECT_EQ(firstOnPage2.page, 2);
    EXPECT_EQ(firstOnPage2.y, 0);
    EXPECT_EQ(first.texts.last().page, 3);
    EXPECT_TRUE(first.ended);
    // A new document starts on its first page; a killed one is not sent.
    const PrintedDocument &second = recorder.documents()[1];
    EXPECT_EQ(second.texts[0].page, 1);
    EXPECT_EQ(second.texts[0].y, 0);
    EXPECT_EQ(second.texts[1].page, 2);
    EXPECT_FALSE(second.ended);
}

TEST(Print, PropertiesRefuseValuesOutsideTheirRange) {
    PrinterObject p;
    EXPECT_EQ(errorOf([&] { p.setScaleMode(4); }), errInvalidPropertyValue);
    EXPECT_EQ(errorOf([&] { p.setOrientation(3); }), errInvalidPropertyValue);
    EXPECT_EQ(errorOf([&] { p.setFontSize(0); }), errInvalidPropertyValue);
    EXPECT_EQ(errorOf([&] { p.setCopies(0); }), errInvalidPropertyValue);
    EXPECT_EQ(p.ScaleMode(), vbTwips);
    EXPECT_EQ(p.Orientation(), vbPRORPortrait);
}

TEST(Print, ThePrintDialogChoosesDeviceOrientationAndCopiesAndCancelRaises32755) {
    QTemporaryDir dir;
    ScriptedResponder script;
    Answer chosen;
    chosen.printer = dir.filePath("calls.pdf");
    chosen.orientation = vbPRORLandscape;
    chosen.copies = 2;
    script.thenCancel().then(chosen);
    PrintRecorder recorder;

    EXPECT_EQ(errorOf([] { ShowPrinter(); }), errCancel);
    const Answer a = ShowPrinter();
    PrinterObject &p = Printer();
    p.SetDevice(a.printer);
    p.setOrientation(a.orientation);
    p.setScaleMode(vbMillimeters);
    EXPECT_NEAR(p.ScaleWidth(), 297 - 2 * PdfMarginMm, 1e-6);
    for (int copy = 1; copy <= a.copies; ++copy) {
        p.Print(QStringLiteral("copy %1").arg(copy));
        p.EndDoc();
    }
    ASSERT_EQ(recorder.documents().size(), 2);
    EXPECT_EQ(recorder.documents()[1].lines(), QStringList({"copy 2"}));
    EXPECT_EQ(recorder.documents()[1].orientation, vbPRORLandscape);
    EXPECT_EQ(recorder.documents()[1].device, dir.filePath("calls.pdf"));
    EXPECT_FALSE(QFile::exists(dir.filePath("calls.pdf"))); // recorded, not written
}

TEST(Print, APdfFileReadsBackInOrderWithItsPagesAndEachCopyInAFileOfItsOwn) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("calls.pdf");
    PrinterObject &p = Printer();
    p.SetDevice(pdf);
    p.setScaleMode(vbMillimeters);
    const int characters = charactersPerLine(p, 10);
    EXPECT_EQ(characters, 92);
    const QString rule = " " + QString(characters, '-');
    p.setFontName("Arial");
    p.setFontSize(14);
    p.setFontBold(true);
    p.Print("   Call list");
    p.setFontName("Courier New");
    p.setFontSize(10);
    p.setFontBold(false);
    p.Print(rule);
    for (int i = 1; i <= 150; ++i) p.Print(QStringLiteral(" %1 call to 0038970%2").arg(i, 4).arg(i, 6, 10, QChar('0')));
    p.Print(rule);
    p.setFontName("Arial");
    p.setFontBold(true);
    p.Print({Tab(2), "Outgoing: 1:00:00", Tab(37), "Incoming: 0:10:00"});
    const int pages = p.Page();
    EXPECT_EQ(pages, 3);
    p.EndDoc();
    p.Print("the second copy");
    p.EndDoc();

    EXPECT_EQ(pdfPages(pdf), pages);
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    QStringList expected = {"Call list", rule.trimmed()};
    for (int i = 1; i <= 150; ++i) expected << QStringLiteral("%1 call to 0038970%2").arg(i).arg(i, 6, 10, QChar('0'));
    expected << rule.trimmed();
    qsizetype at = 0;
    for (const QString &line : expected) {
        const qsizetype found = text.indexOf(line, at);
        ASSERT_GE(found, 0) << "missing in order: " << line.toStdString() << "\n" << text.toStdString();
        at = found + line.size();
    }
    EXPECT_TRUE(QRegularExpression("Outgoing: 1:00:00 +Incoming: 0:10:00").match(text).hasMatch()) << text.toStdString();

    // The dash rule of the measured characters per line fits within the printable width.
    const QString boxes = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    const QRegularExpressionMatch word =
        QRegularExpression("xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">-{" +
                           QString::number(characters) + "}<")
            .match(boxes);
    ASSERT_TRUE(word.hasMatch()) << boxes.left(2000).toStdString();
    const double pointsPerMm = 72 / 25.4;
    EXPECT_GT(word.captured(1).toDouble(), PdfMarginMm * pointsPerMm);
    EXPECT_LE(word.captured(2).toDouble(), (210 - PdfMarginMm) * pointsPerMm);

    // The second document of one choice goes to a file of its own.
    const QString second = dir.filePath("calls-2.pdf");
    EXPECT_EQ(pdfPages(second), 1);
    EXPECT_TRUE(run("pdftotext", {second, "-"}).contains("the second copy"));
}

TEST(Print, PrinterErrorsAriseWhereTheirCauseLies) {
    QTemporaryDir dir;
    PrinterObject &p = Printer();
    // An unknown printer: no information (484), and printing fails (482).
    EXPECT_EQ(errorOf([&] { p.SetDevice("No printer by this name"); }), errPrinterInfo);
    EXPECT_EQ(errorOf([&] { p.ScaleWidth(); }), errPrinterInfo);
    EXPECT_EQ(errorOf([&] { p.Print("x"); }), errPrinter);
    // A PDF file in a folder that is not there: 76 at the first text.
    p.SetDevice(dir.filePath("no such folder/calls.pdf"));
    EXPECT_GT(p.ScaleWidth(), 0);
    EXPECT_EQ(errorOf([&] { p.Print("x"); }), errPathNotFound);
    // A document abandoned leaves no file; one chosen anew starts again.
    const QString pdf = dir.filePath("killed.pdf");
    p.SetDevice(pdf);
    p.Print("never sent");
    p.KillDoc();
    EXPECT_FALSE(QFile::exists(pdf));
    p.Print("sent");
    p.EndDoc();
    EXPECT_TRUE(run("pdftotext", {pdf, "-"}).contains("sent"));
    EXPECT_EQ(ErrorText(484), "Problem getting printer information from the system. Make sure the printer is set up correctly");
}

} // namespace
