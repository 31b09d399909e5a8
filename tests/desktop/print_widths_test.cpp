// Printouts never cut a figure and their columns are as wide as what they
// print: the call list, the interactive view and the directory printouts
// printed into PDF files at A4 with every column (and with eight) and read
// back word by word with their boxes (pdftotext -bbox); the total line ends
// at the page's edge whatever the currency text; a page too narrow for the
// figures gets a message and nothing is printed.
#include "calllist_fixture.h"

#include "desktop/callmodel/printlayout.h"
#include "desktop/directories/directoryprint.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "platform/format.h"
#include "platform/print.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/databases.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using kolvex::Form2;

struct Word {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    QString text;
};
struct Page {
    double width = 0, height = 0;
    QList<Word> words;
};

// The pages of a PDF file and the boxes of their words, in points.
QList<Page> readBoxes(const QString &pdf) {
    QProcess reader;
    reader.start("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_TRUE(reader.waitForFinished(60000));
    const QString html = QString::fromUtf8(reader.readAllStandardOutput());
    QList<Page> pages;
    static const QRegularExpression tag(
        R"re(<page width="([0-9.]+)" height="([0-9.]+)">|<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">([^<]*)</word>)re");
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(1)) {
            pages << Page{m.captured(1).toDouble(), m.captured(2).toDouble(), {}};
        } else if (!pages.isEmpty()) {
            QString text = m.captured(7);
            text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
            pages.last().words << Word{m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(),
                                       m.captured(6).toDouble(), text};
        }
    }
    return pages;
}

// Every word inside its page and apart from the other words of its line
// (words whose boxes share more than half their height); the words' texts.
QStringList expectInsideAndApart(const QList<Page> &pages) {
    QStringList texts;
    for (int p = 0; p < pages.size(); ++p) {
        const Page &page = pages[p];
        QList<Word> words = page.words;
        std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) { return a.x0 < b.x0; });
        for (int i = 0; i < words.size(); ++i) {
            const Word &w = words[i];
            texts << w.text;
            EXPECT_GE(w.x0, 0) << w.text.toStdString();
            EXPECT_LE(w.x1, page.width) << w.text.toStdString();
            EXPECT_GE(w.y0, 0) << w.text.toStdString();
            EXPECT_LE(w.y1, page.height) << w.text.toStdString();
            for (int j = i + 1; j < words.size(); ++j) {
                const Word &v = words[j];
                const double shared = std::min(w.y1, v.y1) - std::max(w.y0, v.y0);
                if (shared <= 0.5 * std::min(w.y1 - w.y0, v.y1 - v.y0)) continue;
                EXPECT_LE(w.x1, v.x0 + 0.01) << "page " << p + 1 << ": \"" << w.text.toStdString() << "\" runs into \""
                                             << v.text.toStdString() << '"';
            }
        }
    }
    return texts;
}

platform::Answer pdfDialog(const QString &pdf) {
    platform::Answer a;
    a.copies = 1;
    a.orientation = platform::vbPRORPortrait;
    a.printer = pdf;
    return a;
}

// The figures of the long call, each a word of its own when it is whole.
const QStringList kLongFigures = {"12/28/2000",      "11:02:30",        "LINE1234", "389212345678901",
                                  "123456789012345", "50000",           "13:53:20", "12345",
                                  "1,234,567.9"};

// The call list fixture and a call with the longest values of each figure,
// texts longer than their columns, and every column printed.
class PrintWidths : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database db = calls();
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Traenje_String, "
                   "Traenje_na_Zvonenje, Charge, Cena, Kod, Tip, Centrala) VALUES (7, '2000-12-28', '11:02:30', '101', "
                   "'LINE1234', '123456789012345', 50000, '13:53:20', 12345, 1, 1234567.89, '4711', "
                   "'Outgoing international call', 'The exchange of the head office, second floor')");
        db.Execute("INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj, Opis) VALUES ('LINE1234', "
                   "'389212345678901', 'Main line')");
        db.Execute("INSERT INTO Korisnici (Access_code, Ime) VALUES ('4711', 'Aleksandra Stojanovska-Petrovska')");
        db.Execute("UPDATE Lokali SET Kod = 'Reception desk, ground fl' WHERE Lokal = '101'");
        db.Close();
        dao::Database main = kvshared::OpenMainDatabase(false);
        main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('123456789012345', "
                     "'A partner abroad whose name is longer than its column')");
        main.Close();
        kvshared::Snimi("Print", "0", kvshared::state().Pateka_INI);
    }
    void TearDown() override {
        platform::ResetRegional();
        CallList::TearDown();
    }
    // Prints through View > Print into a PDF file; the prompts asked.
    QStringList printTo(const QString &pdf, int boxes = 0) {
        platform::ScriptedResponder ui;
        ui.then(pdfDialog(pdf));
        if (boxes) ui.thenOk(boxes);
        g->meniPregledPecati_Click();
        return ui.texts();
    }
    // The interactive view on the calls of extension 101, as a click on its
    // node shows them; false when it cannot be shown.
    bool viewOfExtension101() {
        g->meniPregledRazgovoriInteraktivno_Click();
        kolvex::Interaktiven_Pregled *v = kolvex::Interaktiven_Pregled::Opened();
        if (!v) return false;
        for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it) {
            if (kolvex::Nodes::KeyOf(*it) != "Lokali_101") continue;
            v->Drvo1_NodeClick(*it);
            return true;
        }
        return false;
    }
    static void expectFiguresWhole(const QStringList &words) {
        for (const QString &figure : kLongFigures) EXPECT_TRUE(words.contains(figure)) << figure.toStdString();
        // The texts too long for their columns end with the cut mark.
        EXPECT_FALSE(words.filter(QRegularExpression("~$")).isEmpty());
    }
};

TEST_F(PrintWidths, EveryFigureOfTheCallListAndTheInteractiveViewIsWholeInsideThePageAndApart) {
    QTemporaryDir dir;
    {
        SCOPED_TRACE("call list");
        const QPointer<Form2> f = all();
        ASSERT_TRUE(f);
        const QString pdf = dir.filePath("list.pdf");
        EXPECT_EQ(printTo(pdf).size(), 1);
        const QList<Page> pages = readBoxes(pdf);
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_LT(pages[0].width, pages[0].height); // portrait
        const QStringList words = expectInsideAndApart(pages);
        expectFiguresWhole(words);
        // The other calls' figures whole as well: durations, prices, times.
        for (const char *figure : {"3600", "95", "10.0", "1.5", "0038923", "12:00:00", "3/4/2026"})
            EXPECT_TRUE(words.contains(figure)) << figure;
        f->close();
    }
    {
        SCOPED_TRACE("interactive view");
        ASSERT_TRUE(viewOfExtension101());
        const QString pdf = dir.filePath("view.pdf");
        EXPECT_EQ(printTo(pdf).size(), 1);
        expectFiguresWhole(expectInsideAndApart(readBoxes(pdf)));
    }
}

// A currency text as long as the options take (255 characters) ends the
// total line at the page's edge with the cut mark, in the call list's
// printout and in the interactive view's.
TEST_F(PrintWidths, ALongCurrencyTextEndsTheTotalLineAtThePagesEdge) {
    QString currency;
    while (currency.size() + 7 <= 255) currency += QStringLiteral("denari ");
    kvshared::Snimi_Poraka(412, currency.trimmed());
    QTemporaryDir dir;
    auto totalCut = [](const QStringList &words) {
        return std::any_of(words.cbegin(), words.cend(), [](const QString &w) { return w.startsWith("den") && w.endsWith(u'~'); });
    };
    {
        SCOPED_TRACE("call list");
        ASSERT_TRUE(all());
        const QString pdf = dir.filePath("list.pdf");
        EXPECT_EQ(printTo(pdf).size(), 1);
        EXPECT_TRUE(totalCut(expectInsideAndApart(readBoxes(pdf))));
    }
    {
        SCOPED_TRACE("interactive view");
        ASSERT_TRUE(viewOfExtension101());
        const QString pdf = dir.filePath("view.pdf");
        EXPECT_EQ(printTo(pdf).size(), 1);
        EXPECT_TRUE(totalCut(expectInsideAndApart(readBoxes(pdf))));
    }
}

// Texts as long as the catalogue takes (255 characters) give way to their
// figures on paper: the labels of the statistics and of the total, the
// currency text, and the wording of the conditions (a search by period,
// duration and price), in the call list's printout and the interactive
// view's, in both languages. Every word with a digit that the printout with
// the delivered texts has (dates, times, durations, prices, the total) is
// in the one with the long texts, whole; the long texts end with the cut
// mark; every word stays inside its page.
TEST_F(PrintWidths, LongTextsGiveWayToTheirFiguresOnPaper) {
    QTemporaryDir dir;
    const auto withDigits = [](const QStringList &words) {
        QStringList out;
        for (const QString &w : words)
            if (std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isDigit(); })) out << w;
        return out;
    };
    for (const char *language : {"English", "Makedonski"}) {
        SCOPED_TRACE(language);
        kvshared::state().Tekoven_Jazik = language;
        const bool english = QLatin1String(language) == QLatin1String("English");
        QList<std::pair<long, QString>> delivered;
        for (long code : {122L, 123L, 124L, 125L, 412L, 564L, 565L, 567L, 569L}) delivered << std::pair(code, kvshared::Citaj_Poraka(code));
        struct Printout {
            const char *name;
            std::function<bool()> show;
        };
        const Printout printouts[] = {
            {"call list",
             [&] {
                 return bool(search([](kolvex::SearchState &s) {
                     s.days = true;
                     s.dataStart = QDate(2000, 1, 1);
                     s.duration = true;
                     s.traenje = {"00", "00", "00", "99", "00", "00"};
                     s.price = true;
                     s.Text4 = "0";
                     s.Text5 = "2000000";
                 }));
             }},
            {"interactive view", [&] { return viewOfExtension101(); }},
        };
        for (const Printout &p : printouts) {
            SCOPED_TRACE(p.name);
            QStringList words[2];
            for (int pass = 0; pass < 2; ++pass) {
                for (const auto &[code, text] : delivered) {
                    // As long as it may be, with the delivered text's closing
                    // blank (the total's label has one).
                    const QString piece = english ? QStringLiteral("Calls of every extension of the office ")
                                                  : QStringLiteral("Разговори на секој локал во канцеларијата ");
                    QString longText;
                    while (longText.size() + piece.size() <= 253) longText += piece;
                    longText = longText.trimmed() + ':';
                    if (text.endsWith(' ')) longText += ' ';
                    kvshared::Snimi_Poraka(code, pass == 0 ? text : longText);
                }
                ASSERT_TRUE(p.show());
                const QString pdf = dir.filePath(QStringLiteral("%1-%2-%3.pdf").arg(p.name, language).arg(pass));
                EXPECT_EQ(printTo(pdf).size(), 1);
                words[pass] = expectInsideAndApart(readBoxes(pdf));
                g->MdiArea->closeAllSubWindows();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            const QStringList figures = withDigits(words[0]);
            EXPECT_GT(figures.size(), 20);
            for (const QString &figure : figures) EXPECT_TRUE(words[1].contains(figure)) << figure.toStdString();
            // The long texts are cut: more words end with the mark.
            EXPECT_GT(words[1].filter(QRegularExpression("~$")).size(), words[0].filter(QRegularExpression("~$")).size());
        }
        for (const auto &[code, text] : delivered) kvshared::Snimi_Poraka(code, text);
    }
}

TEST_F(PrintWidths, DatesAreMeasuredOnTheWidestDatePrinted) {
    // Two-digit days and months and a month name: every date printed
    // fits, the widest one whole.
    platform::RegionalSettings r = platform::Regional();
    r.shortDate = "dd MMMM yyyy";
    platform::SetRegional(r);
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("dates.pdf");
    EXPECT_EQ(printTo(pdf).size(), 1);
    const QStringList words = expectInsideAndApart(readBoxes(pdf));
    for (const char *word : {"28", "December", "2000", "March", "2026"}) EXPECT_TRUE(words.contains(word)) << word;
    // The column is as wide as the widest date printed.
    const kolvex::PrintColumn date = kolvex::state().Koloni.Vidlivi_Koloni_Pecatenje.value(0);
    EXPECT_EQ(date.Pole, "Data");
    EXPECT_EQ(date.Widest, QString("28 December 2000").size());
}

TEST_F(PrintWidths, FiguresTooWideForThePageGiveTheMessageAndNoFile) {
    // A date form with a long literal: at 4 pt the dates printed and the
    // other figures need more than an A4 portrait line holds.
    platform::RegionalSettings r = platform::Regional();
    r.shortDate = "'" + QString(200, 'x') + "' M/d/yyyy";
    platform::SetRegional(r);
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("narrow.pdf");
    const QStringList texts = printTo(pdf, 1);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], kvshared::Citaj_Poraka(kolvex::kMsgFiguresDoNotFit));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Landscape holds them at a smaller size.
    platform::ScriptedResponder ui;
    platform::Answer a = pdfDialog(pdf);
    a.orientation = platform::vbPRORLandscape;
    ui.then(a);
    g->meniPregledPecati_Click();
    EXPECT_EQ(ui.prompts().size(), 1);
    ASSERT_TRUE(QFile::exists(pdf));
    expectFiguresWhole(QStringList() << expectInsideAndApart(readBoxes(pdf)) << kLongFigures.first());
}

TEST_F(PrintWidths, DirectoryPrintoutsKeepTheirNumbersWholeAndRefuseAPageTooNarrow) {
    dao::Database db = calls();
    db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis) VALUES ('12345678', 'A code longer than its column', "
               "'The extension of the long description that is cut')");
    dao::Database main = kvshared::OpenMainDatabase(false);
    main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('00389212345678901234567890123456', "
                 "'A name of fifty characters, the longest one stored')");
    QTemporaryDir dir;
    const struct {
        const char *name;
        kolvex::Printout printout;
        QString query;
        QStringList figures;
        dao::Database *db;
        double narrowMm; // a page whose line the numbers and texts do not fit at 4 pt
    } cases[] = {
        {"phone book", kolvex::PhoneBookPrintout(), "SELECT * FROM Telefonski_imenik",
         {"00389212345678901234567890123456", "123456789012345"}, &main, 40},
        {"extensions", kolvex::ExtensionsPrintout(), "SELECT * FROM Lokali", {"12345678", "101", "102"}, &db, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QString(c.name) + ".pdf");
        {
            platform::ScriptedResponder ui;
            ui.then(pdfDialog(pdf));
            kolvex::PrintDirectory(c.printout, c.db->OpenRecordset(c.query));
            EXPECT_EQ(ui.prompts().size(), 1);
        }
        const QStringList words = expectInsideAndApart(readBoxes(pdf));
        for (const QString &figure : c.figures) EXPECT_TRUE(words.contains(figure)) << figure.toStdString();

        platform::PrintRecorder recorder(QSizeF(c.narrowMm, 297));
        platform::ScriptedResponder ui;
        ui.then(pdfDialog(dir.filePath(QString(c.name) + "-narrow.pdf"))).thenOk();
        kolvex::PrintDirectory(c.printout, c.db->OpenRecordset(c.query));
        ASSERT_EQ(ui.texts().size(), 2);
        EXPECT_EQ(ui.texts()[1], kvshared::Citaj_Poraka(kolvex::kMsgFiguresDoNotFit));
        EXPECT_TRUE(recorder.documents().isEmpty());
    }
}

// Realistic calls: extensions and codes of three and four digits, numbers of
// 9 to 15 digits, the delivered types and exchanges in both languages,
// 20-character phone-book names and a price of 1,234,567.89.
class RealisticPrint : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database db = calls();
        db.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Traenje_String, "
                   "Traenje_na_Zvonenje, Charge, Cena, Kod, Tip, Centrala) VALUES "
                   "(7, '2026-03-12', '09:15:42', '201', '03', '071234567', 207, '00:03:27', 5, 1, 18, '4711', "
                   "'Outgoing', 'SMDR Fixed'), "
                   "(8, '2026-03-12', '09:21:05', '205', '01', '023117788', 48, '00:00:48', 14, 0, 0, '', "
                   "'Дојдовен', 'SMDR Fixed'), "
                   "(9, '2026-03-13', '10:02:37', '2045', '02', '0038111234567', 415, '00:06:55', 12, 1, 87.5, "
                   "'1001', 'Излезен', 'SMDR Tab'), "
                   "(10, '2026-12-28', '23:59:59', '2045', '02', '389212345678901', 86399, '23:59:59', 25, 1, "
                   "1234567.89, '1001', 'Incoming', 'SMDR Tab')");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis) VALUES ('201', '4711', 'Reception'), ('205', '205', 'Hall'), "
                   "('2045', '1001', 'Sales office')");
        db.Execute("INSERT INTO Korisnici (Access_code, Ime) VALUES ('4711', 'Ana Petrova'), ('1001', 'Goran Ilievski')");
        db.Execute("INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj, Opis) VALUES ('01', '023117788', "
                   "'City line'), ('02', '0038923117788', 'Mobile line'), ('03', '071234567', 'Mobile')");
        db.Close();
        dao::Database main = kvshared::OpenMainDatabase(false);
        main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('071234567', 'Makpetrol Skopje DOO'), "
                     "('389212345678901', 'Zlatko Trajkovski AD'), ('0038111234567', 'Hotel Aleksandar Pal')");
        main.Close();
    }
    void language(const QString &name) {
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(name), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
    }
    // The list printed through View > Print in an orientation: the body
    // size (from a recording) and the words of the PDF file.
    std::pair<double, QStringList> print(int orientation, const QString &pdf) {
        platform::Answer a = pdfDialog(pdf);
        a.orientation = orientation;
        double body = 0;
        {
            platform::PrintRecorder recorder;
            platform::ScriptedResponder ui;
            ui.then(a);
            g->meniPregledPecati_Click();
            EXPECT_EQ(recorder.documents().size(), 1);
            for (const platform::PrintedDocument &d : recorder.documents())
                for (const platform::PrintedText &t : d.texts)
                    if (t.fontName == "Courier New" && !t.text.trimmed().isEmpty()) body = t.fontSize;
        }
        platform::ScriptedResponder ui;
        ui.then(a);
        g->meniPregledPecati_Click();
        EXPECT_EQ(ui.prompts().size(), 1);
        return {body, expectInsideAndApart(readBoxes(pdf))};
    }
};

TEST_F(RealisticPrint, TheDeliveredColumnsAndEightColumnsPrintWholeAtReadableSizes) {
    // The figures of the printed columns, each a word when it is whole.
    const QStringList printed = {"12/28/2026", "11:59:59", "389212345678901", "0038111234567", "1,234,567.9", "86399"};
    const QStringList delivered = printed + QStringList{"0038923117788", "23:59:59"};
    // Date, time, extension, dialled number, phone-book name, duration, type
    // and price.
    const QString eight = QString::number(1 + 2 + 4 + 32 + 64 + 128 + 2048 + 16384);
    const struct {
        const char *name;
        QString mask;
        int orientation;
        double leastBody;
        bool noCut; // no cut mark anywhere
        QStringList figures;
    } cases[] = {
        {"delivered, landscape", "0", platform::vbPRORLandscape, 7.5, true, delivered},
        {"delivered, portrait", "0", platform::vbPRORPortrait, 7, false, delivered},
        {"eight columns, portrait", eight, platform::vbPRORPortrait, 8, true, printed},
    };
    QTemporaryDir dir;
    for (const QString lang : {"English", "Makedonski"}) {
        language(lang);
        for (const auto &c : cases) {
            SCOPED_TRACE((lang + ", " + c.name).toStdString());
            kvshared::Snimi("Print", c.mask, kvshared::state().Pateka_INI);
            const QPointer<Form2> f = all();
            ASSERT_TRUE(f);
            const auto [body, words] = print(c.orientation, dir.filePath(lang + '-' + c.name + ".pdf"));
            std::cout << "[ BODY     ] " << lang.toStdString() << ", " << c.name << ": " << body << " pt\n";
            EXPECT_GE(body, c.leastBody);
            if (c.noCut) {
                EXPECT_EQ(words.filter("~"), QStringList());
            }
            for (const QString &figure : c.figures) EXPECT_TRUE(words.contains(figure)) << figure.toStdString();
            f->close();
        }
    }
}

// A line break or tab stored in a call's field prints as a space: each call
// stays one printed row, its price under the price heading.
TEST_F(PrintWidths, AStoredLineBreakKeepsEachCallOnOneRowAndItsPriceUnderItsHeading) {
    dao::Database db = calls();
    db.Execute("UPDATE Razgovori SET Dialed = '070' || char(13, 10) || '55' || char(9) || '66' WHERE Indeks = 4");
    db.Close();
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("breaks.pdf");
    EXPECT_EQ(printTo(pdf).size(), 1);
    const QList<Page> pages = readBoxes(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QList<Word> &words = pages[0].words;
    auto find = [&](const QString &text) {
        for (const Word &w : words)
            if (w.text == text) return w;
        ADD_FAILURE() << text.toStdString();
        return Word{};
    };
    auto sameLine = [](const Word &a, const Word &b) {
        return std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0.5 * std::min(a.y1 - a.y0, b.y1 - b.y0);
    };
    // Call 4: 3/1/2026 at 8:00:00, price 3.0; its number's parts on its row.
    const Word time = find("8:00:00"), price = find("3.0");
    for (const char *part : {"070", "55", "66"}) EXPECT_TRUE(sameLine(find(part), time)) << part;
    EXPECT_TRUE(sameLine(price, time));
    // The price column is right-aligned under its heading.
    const Word heading = find(kolvex::state().Koloni.Vidlivi_Koloni_Pecatenje.last().Title);
    EXPECT_NEAR(price.x1, heading.x1, 1.0);
    // One row a call: as many rows with a time as there are calls.
    QList<double> rows;
    for (const Word &w : words)
        if (QRegularExpression("^\\d{1,2}:\\d\\d:\\d\\d$").match(w.text).hasMatch() &&
            std::none_of(rows.begin(), rows.end(), [&](double y) { return std::abs(y - w.y0) < 1; }))
            rows << w.y0;
    EXPECT_EQ(rows.size(), 7);
}

// Names that would reorder or move a line drawn as one text: a
// right-to-left override and isolates, Arabic, Hebrew, combining marks and
// emoji in phone-book and exchange names. Each cell is drawn on its own in
// its width of characters counted as drawn, so on A4 landscape and portrait
// every date, time, duration and price reads as the layout laid it out
// (the recorder's cells), digits in order, inside its own column.
TEST_F(PrintWidths, RightToLeftNamesMarksAndEmojiLeaveEveryFigureInOrderInItsColumn) {
    dao::Database db = calls();
    const struct {
        int call;
        const char *exchange;
    } exchanges[] = {{2, "SMDR \u202Eexchange 42"},
                     {3, "\u05DE\u05E8\u05DB\u05D6\u05D9\u05D9\u05D4 \u05E8\u05D0\u05E9\u05D9\u05EA 12"},
                     {4, "\u0645\u0642\u0633\u0645 \u0627\u0644\u0625\u062F\u0627\u0631\u0629 3"},
                     {6, "\U0001F600\U0001F600 PBX\u0301 \U0001F4DE"},
                     {1, "\u2067left\u2069 \u202Bembedded\u202C \u200F"}};
    for (const auto &e : exchanges)
        db.Execute(QStringLiteral("UPDATE Razgovori SET Centrala = '%1' WHERE Indeks = %2").arg(QString::fromUtf8(e.exchange)).arg(e.call));
    db.Close();
    dao::Database main = kvshared::OpenMainDatabase(false);
    const struct {
        const char *number, *name;
    } names[] = {{"0038923", "\u202EAhmed 77 \u200E"},
                 {"2123456", "\u0645\u062D\u0645\u062F \u0627\u0644\u0623\u062D\u0645\u062F 5"},
                 {"070123", "\u05E9\u05DC\u05D5\u05DD \u05DB\u05D4\u05DF"},
                 {"021234", "Zoe\u0301 Ame\u0301lie \U0001F600\U0001F600\U0001F600\U0001F600"}};
    for (const auto &n : names)
        main.Execute(QStringLiteral("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('%1', '%2')").arg(n.number, QString::fromUtf8(n.name)));
    main.Close();
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    int readRightToLeft = 0;
    for (const int orientation : {platform::vbPRORLandscape, platform::vbPRORPortrait}) {
        SCOPED_TRACE(orientation == platform::vbPRORLandscape ? "landscape" : "portrait");
        // The cells as laid out: each call line's cells in column order.
        QList<QStringList> laidOut;
        {
            platform::PrintRecorder recorder;
            platform::ScriptedResponder ui;
            platform::Answer a = pdfDialog(dir.filePath("recorded.pdf"));
            a.orientation = orientation;
            ui.then(a);
            g->meniPregledPecati_Click();
            ASSERT_EQ(recorder.documents().size(), 1);
            int line = -1;
            for (const platform::PrintedText &t : recorder.documents()[0].texts) {
                if (!t.cell) continue;
                if (t.line != line) laidOut << QStringList();
                line = t.line;
                laidOut.last() << t.text;
            }
        }
        const QVector<kolvex::PrintColumn> columns = kolvex::state().Koloni.Vidlivi_Koloni_Pecatenje;
        ASSERT_EQ(laidOut.size(), 7);
        const QString pdf = dir.filePath(QStringLiteral("names-%1.pdf").arg(orientation));
        platform::ScriptedResponder ui;
        platform::Answer a = pdfDialog(pdf);
        a.orientation = orientation;
        ui.then(a);
        g->meniPregledPecati_Click();
        EXPECT_EQ(ui.prompts().size(), 1) << ui.texts().join(" | ").toStdString();
        const QList<Page> pages = readBoxes(pdf);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].width > pages[0].height, orientation == platform::vbPRORLandscape);
        // The rules above and below the calls give the line's characters.
        QList<Word> rules;
        for (const Word &w : pages[0].words)
            if (QRegularExpression("^-+$").match(w.text).hasMatch()) rules << w;
        ASSERT_EQ(rules.size(), 2);
        const double character = (rules[0].x1 - rules[0].x0) / rules[0].text.size();
        // The call lines between them (words whose middles are within a
        // third of a line), each its words left to right.
        auto middle = [](const Word &w) { return (w.y0 + w.y1) / 2; };
        QList<Word> between;
        for (const Word &w : pages[0].words)
            if (middle(w) > middle(rules[0]) && middle(w) < middle(rules[1])) between << w;
        std::sort(between.begin(), between.end(), [&](const Word &x, const Word &y) { return middle(x) < middle(y); });
        const double pitch = (rules[1].y0 - rules[0].y0) / 8;
        QList<QList<Word>> lines;
        for (const Word &w : between) {
            if (lines.isEmpty() || middle(w) - middle(lines.last().first()) > pitch / 3) lines << QList<Word>();
            lines.last() << w;
        }
        ASSERT_EQ(lines.size(), 7);
        int row = 0;
        for (QList<Word> words : lines) {
            std::sort(words.begin(), words.end(), [](const Word &x, const Word &y) { return x.x0 < y.x0; });
            const QStringList &cells = laidOut[row++];
            ASSERT_EQ(cells.size(), columns.size());
            double start = rules[0].x0;
            for (int k = 0; k < columns.size(); ++k) {
                const double end = start + columns[k].WidthTwips * character;
                QStringList inside;
                for (const Word &w : words) {
                    // No word runs across the edge of a column.
                    if (w.x0 < end - 0.5 && w.x1 > start + 0.5) {
                        EXPECT_TRUE(w.x0 >= start - 0.5 && w.x1 <= end + 0.5)
                            << "\"" << w.text.toStdString() << "\" across column " << k << " of row " << row;
                    }
                    if (w.x0 >= start - 0.5 && w.x1 <= end + 0.5) inside << w.text;
                }
                if (columns[k].Figure) {
                    EXPECT_EQ(inside.join(' '), cells[k].simplified()) << "column " << k << " of row " << row;
                }
                start = end;
            }
            // The Hebrew exchange name, where its column shows it whole
            // enough, still reads right to left in its cell: its first
            // letters stand right of the ones after them.
            auto xOf = [&](const char *letter) {
                for (const Word &w : words)
                    if (w.text == QString::fromUtf8(letter)) return w.x0;
                return -1.0;
            };
            const double mem = xOf("\u05DE"), kaf = xOf("\u05DB"), zayin = xOf("\u05D6");
            if (zayin > 0) {
                ++readRightToLeft;
                EXPECT_GT(mem, kaf);
                EXPECT_GT(kaf, zayin);
            }
        }
    }
    EXPECT_GT(readRightToLeft, 0);
}

TEST_F(PrintWidths, TenThousandCallsPrintIntoAPdfWithinTenSeconds) {
    dao::Database db = calls();
    // 7 calls doubled eleven times, then cut to 10,000.
    for (int i = 0; i < 11; ++i)
        db.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Traenje_String, "
                   "Traenje_na_Zvonenje, Charge, Cena, Kod, Tip, Centrala) SELECT Data, Vreme, Izvor, Destinacija, "
                   "Dialed, Traenje, Traenje_String, Traenje_na_Zvonenje, Charge, Cena, Kod, Tip, Centrala FROM Razgovori");
    db.Execute("DELETE FROM Razgovori WHERE Indeks > 10000");
    db.Close();
    const QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("many.pdf");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(printTo(pdf).size(), 1);
    const qint64 ms = clock.elapsed();
    std::cout << "[ PRINT    ] 10,000 calls into a PDF in " << ms << " ms\n";
    EXPECT_LT(ms, 10000);
    ASSERT_TRUE(QFile::exists(pdf));
    const QList<Page> pages = readBoxes(pdf);
    ASSERT_GT(pages.size(), 40);
    expectFiguresWhole(expectInsideAndApart({pages.first(), pages.last()}));
}

} // namespace
