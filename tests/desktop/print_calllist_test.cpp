// The printout of a call list: the character layout (characters per line,
// the width distribution, header and row cells) and Form2::Pecati through
// the recording printer and into a PDF file read back with pdftotext.
#include "desktop/callmodel/printlayout.h"
#include "desktop/state.h"
#include "calllist_fixture.h"
#include "platform/currency.h"
#include "platform/print.h"
#include "shared/tariffs.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kolvex::Form2;
using kolvex::PrintColumn;

PrintColumn column(int weight, int min, int max, const QString &caption = {}, const QString &field = {},
                   const QString &format = {}, const char *alignment = "1") {
    PrintColumn k;
    k.Pole = field;
    k.Visible = 1;
    k.Title = caption;
    k.Weight = weight;
    k.Format = format;
    k.AlignCode = alignment;
    k.MinWidth = min;
    k.MaxWidth = max;
    return k;
}

TEST(PrintLayout, ColumnsGetTheirWidestValueAndTextsShareTheRest) {
    struct Case {
        const char *name;
        QVector<int> weights, mins, maxs, widest;
        QVector<bool> figures;
        int perLine;
        bool giveWay, fits;
        QVector<int> widths;
    };
    const Case cases[] = {
        // Naturals 6, 6, 11 of 60: the texts share the rest within their
        // maxima (12, 12); the last text takes what is left.
        {"spare handed out", {13, 10, 20}, {9, 9, 2}, {12, 12, 36}, {5, 5, 10}, {false, false, false}, 60, false, true,
         {12, 12, 36}},
        // A figure takes its widest value and a space whatever its weight.
        {"figure first", {13, 10, 20}, {2, 2, 2}, {2, 30, 30}, {10, 3, 3}, {true, false, false}, 40, false, true,
         {11, 11, 18}},
        // Figures alone: the last one takes the rest of the line.
        {"figures alone", {1, 1}, {1, 1}, {1, 1}, {4, 6}, {true, true}, 20, false, true, {5, 15}},
        // Naturals 11 + 21 + 21 do not fit 30: without giving way nothing;
        // giving way the texts share 19 from 3 up.
        {"texts do not fit", {1, 1, 1}, {1, 1, 1}, {9, 9, 9}, {10, 20, 20}, {true, false, false}, 30, false, false, {}},
        {"texts give way", {1, 1, 1}, {1, 1, 1}, {9, 9, 9}, {10, 20, 20}, {true, false, false}, 30, true, true,
         {11, 10, 9}},
        {"no room", {1, 1, 1}, {1, 1, 1}, {9, 9, 9}, {10, 20, 20}, {true, false, false}, 16, true, false, {}},
        {"just room", {1, 1, 1}, {1, 1, 1}, {9, 9, 9}, {10, 20, 20}, {true, false, false}, 17, true, true, {11, 3, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<PrintColumn> columns;
        for (int i = 0; i < c.weights.size(); ++i) {
            columns << column(c.weights[i], c.mins[i], c.maxs[i]);
            columns.last().Widest = c.widest[i];
            columns.last().Figure = c.figures[i];
        }
        ASSERT_EQ(kolvex::Rasporedi_Sirini_na_Koloni(columns, c.perLine, c.giveWay), c.fits);
        if (!c.fits) continue;
        QVector<int> widths;
        int sum = 0;
        for (const PrintColumn &k : columns) {
            widths << k.WidthTwips;
            sum += k.WidthTwips;
        }
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(sum, c.perLine);
    }
    // A caption wider than the figures takes two lines (broken between
    // words) before it widens the column: "Duration (s)" needs 8.
    QVector<PrintColumn> captioned = {column(1, 1, 1, "Duration (s)"), column(1, 1, 40)};
    captioned[0].Figure = true;
    captioned[0].Widest = 5;
    ASSERT_TRUE(kolvex::Rasporedi_Sirini_na_Koloni(captioned, 30));
    EXPECT_EQ(captioned[0].WidthTwips, 9);
    EXPECT_EQ(kolvex::PrintHeaderLines(captioned), QStringList({"Duration " + QString(21, ' '), "(s)      " + QString(21, ' ')}));
}

TEST(PrintLayout, CharactersPerLineIsOneLessThanTheSpacesThatFit) {
    // Two units a space.
    auto width = [](const QString &t) { return 2.0 * t.size(); };
    EXPECT_EQ(kolvex::CharactersPerLine(width, 160), 79);   // 80 spaces fit, 81 do not
    EXPECT_EQ(kolvex::CharactersPerLine(width, 161.9), 79);
    EXPECT_EQ(kolvex::CharactersPerLine(width, 1000), 499); // all 500 fit
    EXPECT_EQ(kolvex::CharactersPerLine(width, 5000), 499);
}

TEST(PrintLayout, HeaderAndRowCellsFitTheirWidths) {
    // Captions: shorter ones padded (the price column's on the left), longer
    // ones cut with the mark to width - 1 and a space, a width of 1 nothing.
    QVector<PrintColumn> header = {column(1, 1, 9, "Duration9", "Traenje"), column(1, 1, 9, "Price", "Cena"),
                                   column(1, 1, 9, "Number", "Dialed"), column(1, 1, 9, "Type", "Tip"),
                                   column(1, 1, 9, "Gone", "Centrala")};
    const int widths[] = {6, 8, 8, 1, 0};
    for (int i = 0; i < header.size(); ++i) header[i].WidthTwips = widths[i];
    EXPECT_EQ(kolvex::PrintHeaderLines(header), QStringList({"Dura~    PriceNumber  "}));

    const QString price = "###,###,###,##0.0";
    struct Case {
        PrintColumn column;
        int width;
        QVariant value;
        QString cell;
    } cases[] = {
        {column(1, 1, 9, {}, "Cena", price, "4"), 8, QVariant::fromValue(platform::Currency::FromUnits(125000)),
         "    12.5"},
        {column(1, 1, 9, {}, "Cena", price, "4"), 8, QVariant(), "        "},
        {column(1, 1, 9, {}, "Cena", price, "4"), 8, QVariant::fromValue(platform::Currency::FromUnits(12345678900000)),
         "1,234,~ "},
        {column(1, 1, 9, {}, "Dialed"), 5, QString("0038923"), "003~ "},
        {column(1, 1, 9, {}, "Dialed"), 9, QString("0038923"), "0038923  "},
        {column(1, 1, 9, {}, "Dialed"), 1, QString("0038923"), ""},
        {column(1, 1, 9, {}, "Dialed"), 0, QVariant(), ""},
        {column(1, 1, 9, {}, "Charge"), 6, QVariant(true), "True  "},
        {column(1, 1, 9, {}, "Data", "Short Date"), 10, QDate(2026, 3, 1), "3/1/2026  "},
        {column(1, 1, 9, {}, "Traenje"), 4, 95, "95  "},
        // Widths count what is drawn: a combining mark nothing, an emoji
        // the characters it covers; a direction mark prints as nothing.
        {column(1, 1, 9, {}, "Opis"), 8, QString::fromUtf8("Ame\u0301lie"), QString::fromUtf8("Ame\u0301lie  ")},
        {column(1, 1, 9, {}, "Opis"), 6, QString::fromUtf8("Ame\u0301lie"), QString::fromUtf8("Ame\u0301l~ ")},
        {column(1, 1, 9, {}, "Opis"), 5, QString::fromUtf8("a\U0001F600\U0001F600b"), QString::fromUtf8("a\U0001F600~ ")},
        {column(1, 1, 9, {}, "Centrala"), 6, QString::fromUtf8("\u202E1234\u202C"), "1234  "},
        {column(1, 1, 9, {}, "Centrala"), 7, QString::fromUtf8("\u2067ab\u2069\u200F\tc"), "ab c   "},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        c.column.WidthTwips = c.width;
        EXPECT_EQ(kolvex::PrintCell(c.column, c.value), c.cell);
    }
}

// ---------------------------------------------------------------------------
// Pecati over the call list fixture

QString msg(long code) { return kvshared::Citaj_Poraka(code); }

using shell_fixture::PrintDialog;

// The total line of a document: message 125, the amount, a blank, message 412.
platform::Currency totalOf(const QString &line) {
    const QRegularExpression re("^" + QRegularExpression::escape(msg(125)) + "([0-9,.]+) " +
                                QRegularExpression::escape(msg(412)) + "$");
    const QRegularExpressionMatch m = re.match(line);
    EXPECT_TRUE(m.hasMatch()) << line.toStdString();
    return platform::Currency::FromText(m.captured(1).remove(',')).value_or(platform::Currency());
}

platform::Currency screenTotal(const Form2 &f) { return platform::Currency::FromText(QString(f.Label15->text()).remove(',')).value(); }

class PrintCallList : public calllist_fixture::CallList {
protected:
    // The price the tariffs give call 6, the one charged call without a
    // stored price (021234, 120 s at 07:00 on 2 March 2026).
    platform::Currency computedPriceOfCallSix() {
        dao::Database db = calls();
        kvshared::Napolni_Tarifi(db);
        const kvshared::PriceResult p = kvshared::PulsesOfCall(u"021234", 120, QTime(7, 0), QDate(2026, 3, 2));
        return dao::ToCurrency(kvshared::PricePerPulse() * p.pulses);
    }
    // Prints the active list through View > Print with the dialog answered.
    void print(const platform::Answer &dialog) {
        platform::ScriptedResponder ui;
        ui.then(dialog);
        ASSERT_TRUE(g->meniPregledPecati->isEnabled());
        g->meniPregledPecati_Click();
        EXPECT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(ui.prompts().value(0).kind, platform::Prompt::Print);
    }
    static QString priceOfLine(const QString &line, int width) { return line.right(width).trimmed(); }
};

TEST_F(PrintCallList, TheReportOfAListLineByLine) {
    // The date span and a duration span: two conditions, two lines.
    const QPointer<Form2> f = search([](kolvex::SearchState &s) {
        s.days = s.duration = true;
        s.traenje = {"0", "0", "0", "10", "0", "0"};
    });
    ASSERT_TRUE(f);
    platform::PrintRecorder recorder;
    print(PrintDialog());
    ASSERT_EQ(recorder.documents().size(), 1);
    const platform::PrintedDocument &d = recorder.documents()[0];
    EXPECT_TRUE(d.ended);
    const QStringList lines = d.lines();

    // A4 from the delivered body size (message 533 = "10") down to the size
    // at which every column shows what it prints whole (its header on one
    // line or two), the columns filling the line.
    const QVector<PrintColumn> &columns = kolvex::state().Koloni.Vidlivi_Koloni_Pecatenje;
    ASSERT_EQ(columns.size(), 15);
    int perLine = 0;
    for (const PrintColumn &k : columns) perLine += k.WidthTwips;
    QStringList header = kolvex::PrintHeaderLines(columns);
    ASSERT_GE(header.size(), 1);
    ASSERT_LE(header.size(), 2);
    const int h = int(header.size()) - 1; // the lines below move down by a second header line
    for (QString &l : header) l.prepend(' ');

    const QStringList conditions = f->Vrati_Uslov_String().split(QChar(13));
    ASSERT_EQ(conditions.size(), 2);
    EXPECT_TRUE(conditions[0].startsWith(msg(564) + " 1/1/2026, ")) << conditions[0].toStdString();
    EXPECT_TRUE(conditions[1].startsWith(msg(567) + " 0:00:00 ")) << conditions[1].toStdString();
    const QString rule = " " + QString(perLine, '-');
    const QStringList expected =
        QStringList{msg(120) + "   ", msg(410), msg(563), conditions[0], conditions[1], ""} + header + QStringList{rule};
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(lines.value(i), expected[i]) << "line " << i;
    EXPECT_TRUE(lines.value(6).startsWith(" " + msg(61))) << lines.value(6).toStdString();
    EXPECT_EQ(lines.value(6).size(), perLine + 1);
    // Nothing cut: every value and caption whole.
    EXPECT_FALSE(lines.join('\n').contains('~'));

    // One line a call in the list's order (4, 2, 6, 1, 3, 5), each as wide
    // as the rule; the price column right-aligned, blank without a price.
    const int priceWidth = columns.last().WidthTwips;
    const char *const dialled[] = {"070123", "0038923", "021234", "", "2123456", ""};
    const char *const prices[] = {"3.0", "10.0", "", "", "1.5", ""};
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        const QString line = lines.value(8 + h + r);
        EXPECT_EQ(line.size(), perLine + 1);
        if (*dialled[r]) {
            EXPECT_TRUE(line.contains(" " + QString(dialled[r]) + " ")) << line.toStdString();
        }
        EXPECT_EQ(priceOfLine(line, priceWidth), prices[r]) << line.toStdString();
    }
    EXPECT_EQ(lines.value(14 + h), rule);
    EXPECT_EQ(lines.value(15 + h), " ");
    EXPECT_EQ(lines.value(16 + h), msg(122) + ' ' + f->Label10->text() + '\t' + msg(123) + ' ' + f->Label11->text() + '\t' +
                                       msg(124) + ' ' + f->Label12->text());
    EXPECT_EQ(lines.value(17 + h), " ");
    // The stored prices (14.50) and the computed price of call 6; calls 1
    // and 5 are not charged and add nothing.
    const platform::Currency six = computedPriceOfCallSix();
    EXPECT_GT(six, platform::Currency());
    EXPECT_EQ(screenTotal(*f), platform::Currency::FromUnits(145000));
    EXPECT_EQ(totalOf(lines.value(18 + h)), screenTotal(*f) + six);
    EXPECT_EQ(lines.value(19 + h), msg(411));
    EXPECT_EQ(lines.size(), 20 + h);

    // Fonts: titles Arial bold, body Courier New at the body size (at least
    // 7 pt), statistics Arial bold at the body size, the total Arial bold 14.
    auto fontOf = [&](int line) {
        for (const platform::PrintedText &t : d.texts)
            if (t.line == line && !t.text.isEmpty()) return t;
        return platform::PrintedText{};
    };
    const double body = fontOf(6).fontSize;
    EXPECT_GE(body, 7);
    const struct {
        int line;
        const char *font;
        double size;
        bool bold;
    } fonts[] = {{0, "Arial", 14, true},  {1, "Arial", 10, true},       {2, "Courier New", body, false},
                 {6, "Courier New", body, false}, {9 + h, "Courier New", body, false}, {16 + h, "Arial", body, true},
                 {18 + h, "Arial", 14, true}, {19 + h, "Arial", 10, true}};
    for (const auto &e : fonts) {
        const platform::PrintedText t = fontOf(e.line);
        EXPECT_EQ(t.fontName, e.font) << e.line;
        EXPECT_EQ(t.fontSize, e.size) << e.line;
        EXPECT_EQ(t.fontBold, e.bold) << e.line;
    }
    // The statistics start at tab columns 2, 37 and 69, the total at 2.
    QList<double> xs;
    for (const platform::PrintedText &t : d.texts)
        if (t.line == 16 + h) xs << t.x;
    ASSERT_EQ(xs.size(), 3);
    EXPECT_GT(xs[0], 0);
    EXPECT_NEAR(xs[1] / xs[0], 36.0, 1e-6);
    EXPECT_NEAR(xs[2] / xs[0], 68.0, 1e-6);
}

TEST_F(PrintCallList, WidthsAndCharactersPerLineFollowThePageAndTheBodySize) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    // Date, dialled number and price fit every page below at its size;
    // every column needs a smaller size, down by half points.
    const char *const few = "16417", *const every = "0";
    const struct {
        const char *name;
        QSizeF page;
        int orientation;
        const char *size533;
        const char *mask;
        double bodySize;
        int perLine;
    } cases[] = {
        {"A4 at 10 pt", {210, 297}, platform::vbPRORPortrait, "10", few, 10, 92},
        {"A4 at 8.5 pt", {210, 297}, platform::vbPRORPortrait, "8.5", few, 8.5, 108},
        {"A4 landscape at 10 pt", {210, 297}, platform::vbPRORLandscape, "10", few, 10, 133},
        {"A4 landscape at 8,5 pt", {210, 297}, platform::vbPRORLandscape, "8,5", few, 8.5, 156},
        {"80 spaces fit", {182.7, 297}, platform::vbPRORPortrait, "10", few, 10, 79},
        {"A3 landscape at 8.5 pt", {420, 297}, platform::vbPRORPortrait, "8.5", few, 8.5, 225},
        // Outside 4 to 12, or no number: 8.5.
        {"size 14", {210, 297}, platform::vbPRORPortrait, "14", few, 8.5, 108},
        {"size 3", {210, 297}, platform::vbPRORPortrait, "3", few, 8.5, 108},
        {"no number", {210, 297}, platform::vbPRORPortrait, "large", few, 8.5, 108},
        {"size 4", {210, 297}, platform::vbPRORPortrait, "4", few, 4, 231},
        {"size 9", {210, 297}, platform::vbPRORPortrait, "9", few, 9, 102},
        // Every column, each as wide as what it prints: A4 portrait steps
        // down to 7 pt, where they fit; landscape keeps 10 pt; a narrower
        // page gets 7 pt with the texts giving way, a narrower one still
        // steps down below 7 pt for the figures.
        {"every column on A4 at 10 pt", {210, 297}, platform::vbPRORPortrait, "10", every, 7, 131},
        {"every column on A4 at 9 pt", {210, 297}, platform::vbPRORPortrait, "9", every, 7, 131},
        {"every column on A4 landscape", {210, 297}, platform::vbPRORLandscape, "10", every, 10, 133},
        {"every column on a narrow page", {182.7, 297}, platform::vbPRORPortrait, "10", every, 7, 113},
        {"every column on a narrower page", {140, 297}, platform::vbPRORPortrait, "10", every, 6, 98},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kvshared::Snimi("Print", c.mask, kvshared::state().Pateka_INI);
        kvshared::Snimi_Poraka(533, c.size533);
        platform::PrintRecorder recorder(c.page);
        print(PrintDialog("calls.pdf", 1, c.orientation));
        ASSERT_EQ(recorder.documents().size(), 1);
        const platform::PrintedDocument &d = recorder.documents()[0];
        EXPECT_EQ(d.orientation, c.orientation);
        const QStringList lines = d.lines();
        // Header, rule and the six calls are all as wide as the line.
        const int header = int(lines.indexOf(QRegularExpression("^ -+$"))) - 1;
        ASSERT_GT(header, 0);
        EXPECT_EQ(lines[header + 1], " " + QString(c.perLine, '-'));
        for (int i = header; i < header + 8; ++i) EXPECT_EQ(lines[i].size(), c.perLine + 1) << lines[i].toStdString();
        int sum = 0;
        for (const PrintColumn &k : kolvex::state().Koloni.Vidlivi_Koloni_Pecatenje) {
            EXPECT_TRUE(k.WidthTwips == 0 || k.WidthTwips >= 1);
            sum += k.WidthTwips;
        }
        EXPECT_EQ(sum, c.perLine);
        for (const platform::PrintedText &t : d.texts) {
            if (t.line == header + 1) {
                EXPECT_EQ(t.fontSize, c.bodySize);
            }
        }
    }
}

TEST_F(PrintCallList, PrintMaskChoosesTheColumnsAndOneWithoutAPrintableColumnPrintsThemAll) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    const QString ini = kvshared::state().Pateka_INI;
    const struct {
        const char *mask;
        int columns;
        int perLine; // every column steps down to 7 pt
    } cases[] = {{"16417", 3, 92}, {"16384", 1, 92}, {"32768", 15, 131}, {"-3", 15, 131}, {"0", 15, 131}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        kvshared::Snimi("Print", c.mask, ini);
        platform::PrintRecorder recorder;
        print(PrintDialog()); // no error box: the script would fail
        ASSERT_EQ(recorder.documents().size(), 1);
        EXPECT_EQ(kolvex::state().Koloni.Vidlivi_Koloni_Pecatenje.size(), c.columns);
        EXPECT_TRUE(recorder.documents()[0].lines().contains(" " + QString(c.perLine, '-')));
    }
    // Date, dialled number and price: the price of call 2 at the line's end.
    kvshared::Snimi("Print", "16417", ini);
    platform::PrintRecorder recorder;
    print(PrintDialog());
    const QStringList lines = recorder.documents()[0].lines();
    const int row = int(lines.indexOf(QRegularExpression("^ 3/1/2026 +0038923 +10\\.0$")));
    EXPECT_GT(row, 0) << lines.join('\n').toStdString();
}

TEST_F(PrintCallList, CopiesAreDocumentsOfTheirOwnAndTheSwitchLeavesOutTheRows) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    const platform::Currency total = screenTotal(*f) + computedPriceOfCallSix();
    const QString ini = kvshared::state().Pateka_INI;
    const struct {
        const char *value; // nullptr: no key
        bool rows;
        int copies;
    } cases[] = {{nullptr, true, 3}, {"0", false, 2}, {"1", true, 1}, {"", true, 1}, {"00", true, 1}, {"0", false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "no key");
        if (c.value) kvshared::Snimi("PrintCallsList", c.value, ini);
        platform::PrintRecorder recorder;
        print(PrintDialog("calls.pdf", c.copies));
        ASSERT_EQ(recorder.documents().size(), c.copies);
        for (const platform::PrintedDocument &d : recorder.documents()) {
            EXPECT_TRUE(d.ended);
            EXPECT_EQ(d.copies, 1); // the copy loop makes the copies
            EXPECT_EQ(d.lines(), recorder.documents()[0].lines());
            const QStringList lines = d.lines();
            // Titles, conditions (none: all calls), then rows or none.
            EXPECT_EQ(lines.mid(0, 4), QStringList({msg(120) + "   ", msg(410), msg(581), ""}));
            // The header of every column takes two lines.
            EXPECT_EQ(lines.size(), c.rows ? 4 + 3 + 6 + 2 + 4 : 4 + 4);
            EXPECT_EQ(lines.filter(QRegularExpression("^ -+$")).size(), c.rows ? 2 : 0);
            // Every call counts in the total, printed or not.
            EXPECT_EQ(totalOf(lines.value(lines.size() - 2)), total);
        }
    }
}

TEST_F(PrintCallList, CancelPrintsNothingAndASecondPrintIsRefusedWhileOneRuns) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    {
        platform::PrintRecorder recorder;
        platform::ScriptedResponder ui;
        ui.thenCancel();
        f->Pecati();
        EXPECT_EQ(ui.prompts().size(), 1);
        EXPECT_TRUE(recorder.documents().isEmpty());
    }
    // Print pressed again while the print dialog is up: a message, and the
    // first print goes on alone.
    platform::PrintRecorder recorder;
    QList<platform::Prompt> prompts;
    platform::SetResponder([&](const platform::Prompt &p) {
        prompts << p;
        if (p.kind != platform::Prompt::Print) return platform::Answer::Button(platform::vbOK);
        if (prompts.size() == 1) f->Pecati();
        return PrintDialog();
    });
    f->Pecati();
    platform::SetResponder({});
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].kind, platform::Prompt::MessageBox);
    EXPECT_EQ(prompts[1].text, msg(190));
    EXPECT_EQ(recorder.documents().size(), 1);
    // Done: the window prints again.
    print(PrintDialog());
    EXPECT_EQ(recorder.documents().size(), 2);
}

TEST_F(PrintCallList, PrinterAndTariffErrorsAreReportedAsTheProcedureDoes) {
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    // An unknown printer: no information (484, silent), then the printer
    // error ends the printout with its critical message and no document.
    {
        platform::ScriptedResponder ui;
        ui.then(PrintDialog("No printer by this name")).thenOk();
        f->Pecati();
        ASSERT_EQ(ui.prompts().size(), 2);
        EXPECT_TRUE(ui.texts()[1].startsWith("Pregled.Pecati. Critical Error number 482. ")) << ui.texts()[1].toStdString();
        EXPECT_EQ(ui.titles()[1], platform::AppTitle());
    }
    // Tariffs without the pulse price: error 9 once a copy, and the calls
    // without a stored price count nothing.
    calls().Execute("DELETE FROM Tarifi WHERE Broj = '-'");
    platform::PrintRecorder recorder;
    platform::ScriptedResponder ui;
    ui.then(PrintDialog("calls.pdf", 2)).thenOk(2);
    f->Pecati();
    ASSERT_EQ(ui.prompts().size(), 3);
    for (int i : {1, 2}) EXPECT_EQ(ui.texts()[i], "Pregled.Pecati. Error number 9. Subscript out of range");
    ASSERT_EQ(recorder.documents().size(), 2);
    for (const platform::PrintedDocument &d : recorder.documents())
        EXPECT_EQ(totalOf(d.lines().value(d.lines().size() - 2)), screenTotal(*f));
}

TEST_F(PrintCallList, ReadsTheCallsOfItsOwnDatabase) {
    // The list keeps the file it first read: File > Open choosing another
    // changes nothing of its printout.
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    const QString other = pf.makeCallsDb("other.mdb");
    kvshared::Snimi("baza", other, kvshared::state().Pateka_INI);
    platform::PrintRecorder recorder;
    print(PrintDialog());
    ASSERT_EQ(recorder.documents().size(), 1);
    EXPECT_EQ(recorder.documents()[0].lines().filter(QRegularExpression("^ -+$")).size(), 2);
    EXPECT_EQ(recorder.documents()[0].lines().size(), 4 + 3 + 6 + 2 + 4); // a header of two lines
}

QString run(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(PrintCallList, APdfReadsBackWithTheScreensRowsStatisticsAndTotal) {
    QTemporaryDir dir;
    struct Case {
        const char *name;
        std::function<void(kolvex::SearchState &)> conditions;
        int calls;
        bool withComputed; // a charged call without a stored price is listed
    } cases[] = {
        {"1 March: every charged call has its price",
         [](auto &s) {
             s.days = true;
             s.dataStart = s.dataEnd = QDate(2026, 3, 1);
         },
         2, false},
        {"every call: call 6 is priced on the fly", {}, 6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointer<Form2> f = search(c.conditions);
        ASSERT_TRUE(f);
        const QString pdf = dir.filePath(QString("list-%1.pdf").arg(c.calls));
        print(PrintDialog(pdf));
        ASSERT_TRUE(QFile::exists(pdf));
        QStringList lines = run("pdftotext", {"-layout", pdf, "-"}).split('\n');
        for (QString &l : lines) l = l.simplified();
        lines.removeAll(QString());
        const QString text = lines.join('\n');

        // The header (one line or two), with the grid's captions.
        const QVector<kolvex::PrintColumn> &columns = kolvex::state().Koloni.Vidlivi_Koloni_Pecatenje;
        const QStringList headerLines = kolvex::PrintHeaderLines(columns);
        const QString header = headerLines.last().simplified();
        EXPECT_TRUE(lines.contains(header)) << text.toStdString();
        int perLine = 0;
        for (const kolvex::PrintColumn &k : columns) perLine += k.WidthTwips;
        // The rows: in the grid's order, each with the grid's date, time,
        // dialled number and price.
        platform::BoundModel *m = f->DBGrid1->boundModel();
        m->fetchAll();
        ASSERT_EQ(m->rowCount(), c.calls);
        ASSERT_EQ(lines.value(int(lines.indexOf(header)) + 1), QString(perLine, QChar(u'-')));
        const int first = int(lines.indexOf(header)) + 2;
        for (int r = 0; r < c.calls; ++r) {
            const QString line = lines.value(first + r);
            for (int col : {0, 1, 5, 14}) {
                f->DBGrid1->setCurrentIndex(m->index(r, col));
                const QString cell = f->DBGrid1->Columns(col).Text();
                EXPECT_TRUE(line.contains(cell)) << "row " << r << " column " << col << ": " << cell.toStdString()
                                                 << " in " << line.toStdString();
            }
        }
        // The statistics as the panels show them.
        EXPECT_TRUE(text.contains(msg(122) + ' ' + f->Label10->text())) << text.toStdString();
        EXPECT_TRUE(text.contains(msg(123) + ' ' + f->Label11->text()));
        EXPECT_TRUE(text.contains(msg(124) + ' ' + f->Label12->text()));
        // The total: the screen's, and larger by exactly the computed price
        // of a charged call without a stored price.
        const QStringList totals = lines.filter(msg(125).trimmed());
        ASSERT_EQ(totals.size(), 1);
        const QRegularExpressionMatch amount = QRegularExpression("([0-9,]+\\.[0-9]{2}) " + msg(412)).match(totals[0]);
        ASSERT_TRUE(amount.hasMatch()) << totals[0].toStdString();
        const platform::Currency printed = platform::Currency::FromText(amount.captured(1).remove(',')).value();
        EXPECT_EQ(printed, screenTotal(*f) + (c.withComputed ? computedPriceOfCallSix() : platform::Currency()));
        EXPECT_TRUE(text.endsWith(msg(411)));
        f->Form_Unload();
    }
}

} // namespace
