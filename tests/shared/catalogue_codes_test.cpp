// The two message catalogues of data/: every message number that the desktop
// application and the capture service look up has a text in each interface
// language, and the texts that the programs join, compare or read as numbers
// have the form that code needs. The catalogues are read as the SQL text that
// builds them, so these checks do not depend on the data-access layer.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

struct Texts {
    QString mk; // Makedonski
    QString en; // English
};

struct Catalogue {
    QMap<long, Texts> rows;
    QList<long> repeated;  // codes that have more than one row
    QStringList malformed; // statements that are not a well-formed row
};

// A cursor over the script text.
struct Cursor {
    const QString &s;
    qsizetype i = 0;

    void skipSpace() {
        while (i < s.size() && s[i].isSpace()) ++i;
    }
    bool take(const QString &word) {
        skipSpace();
        if (!s.mid(i, word.size()).startsWith(word)) return false;
        i += word.size();
        return true;
    }
    bool number(long &out) {
        skipSpace();
        const qsizetype start = i;
        while (i < s.size() && s[i].isDigit()) ++i;
        bool ok = false;
        out = s.mid(start, i - start).toLong(&ok);
        return ok;
    }
    // A single-quoted literal in which a doubled quote stands for one quote.
    bool literal(QString &out) {
        skipSpace();
        if (i >= s.size() || s[i] != '\'') return false;
        out.clear();
        for (++i; i < s.size(); ++i) {
            if (s[i] != '\'') {
                out += s[i];
            } else if (i + 1 < s.size() && s[i + 1] == '\'') {
                out += '\'';
                ++i;
            } else {
                ++i;
                return true;
            }
        }
        return false;
    }
};

Catalogue Load(const QString &name) {
    Catalogue cat;
    QFile f(QStringLiteral(DATA_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly)) {
        cat.malformed << "cannot read " + f.fileName();
        return cat;
    }
    const QString text = QString::fromUtf8(f.readAll());
    const QString head = QStringLiteral("INSERT INTO Poraki");
    for (qsizetype at = text.indexOf(head); at >= 0; at = text.indexOf(head, at + 1)) {
        Cursor c{text, at + head.size()};
        long code = 0;
        Texts t;
        const bool ok = c.take("(") && c.take("Sifra") && c.take(",") && c.take("Makedonski") && c.take(",") &&
                        c.take("English") && c.take(")") && c.take("VALUES") && c.take("(") && c.number(code) &&
                        c.take(",") && c.literal(t.mk) && c.take(",") && c.literal(t.en) && c.take(")") &&
                        c.take(";");
        if (!ok) {
            cat.malformed << text.mid(at, text.indexOf('\n', at) - at);
            continue;
        }
        if (cat.rows.contains(code)) cat.repeated << code;
        cat.rows.insert(code, t);
    }
    return cat;
}

const Catalogue &MainCatalogue() {
    static const Catalogue cat = Load(QStringLiteral("main-poraki.sql"));
    return cat;
}

const Catalogue &CallsCatalogue() {
    static const Catalogue cat = Load(QStringLiteral("calls-poraki.sql"));
    return cat;
}

std::vector<long> Codes(std::initializer_list<std::pair<long, long>> spans) {
    std::vector<long> codes;
    for (const auto &[from, to] : spans)
        for (long n = from; n <= to; ++n) codes.push_back(n);
    return codes;
}

// Every message number the desktop application looks up in the main database.
const std::vector<long> kDesktopCodes = Codes({
    {1, 7},     {10, 12},   {20, 25},   {30, 32},   {40, 47},   {50, 52},   {60, 84},   {90, 96},
    {100, 117}, {120, 120}, {122, 125}, {130, 137}, {139, 139}, {140, 140}, {142, 147}, {150, 160}, {180, 181},
    {190, 191}, {200, 200}, {202, 205}, {210, 217}, {220, 228}, {230, 233}, {240, 243}, {250, 254},
    {260, 263}, {270, 272}, {280, 316}, {320, 325}, {330, 332}, {340, 347}, {350, 355}, {360, 360},
    {410, 412}, {420, 422}, {430, 434}, {436, 436}, {440, 440}, {442, 445}, {450, 455}, {457, 464},
    {470, 471}, {480, 504}, {510, 511}, {520, 524}, {531, 533}, {540, 544}, {550, 554}, {556, 559},
    {561, 561}, {563, 576}, {580, 581}, {590, 590}, {600, 603}, {611, 612},
});

// Every message number the capture service looks up in the call database.
const std::vector<long> kCaptureCodes = Codes({
    {1, 9}, {17, 18}, {31, 37}, {41, 44}, {51, 54}, {59, 69}, {80, 89}, {110, 110}, {120, 121}, {130, 131}, {140, 156},
});

// Latin names that stay as they are in every language.
const QStringList kNames = {"Orvel", "Kolvex", "Sentrel", "Merudion", "Excel", "administrator"};

// Letters of a Makedonski text that are not letters of the Macedonian alphabet.
QString ForeignLetters(QString mk) {
    static const QString alphabet = QStringLiteral("абвгдѓежзѕијклљмнњопрстќуфхцчџшѐѝ");
    for (const QString &name : kNames) mk.remove(name);
    QString foreign;
    for (const QChar c : mk)
        if (c.isLetter() && !alphabet.contains(c.toLower())) foreign += c;
    return foreign;
}

bool HasCyrillic(const QString &s) {
    for (const QChar c : s)
        if (c.script() == QChar::Script_Cyrillic) return true;
    return false;
}

// Number of keyboard accelerators in a caption ("&&" is a literal ampersand).
int Accelerators(const QString &caption) {
    int n = 0;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (i + 1 < caption.size() && caption[i + 1] == '&') {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

// Literal message numbers passed to Citaj_Poraka in the sources under the
// given folders, each with the places where it occurs.
QMap<long, QStringList> AskedFor(const QStringList &folders) {
    static const QRegularExpression call(QStringLiteral(R"(\bCitaj_Poraka\s*\(\s*(\d+)\s*\))"));
    QMap<long, QStringList> asked;
    for (const QString &folder : folders) {
        QDirIterator it(QStringLiteral(SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch hit = m.next();
                const int line = text.left(hit.capturedStart()).count('\n') + 1;
                asked[hit.captured(1).toLong()] << f.fileName() + ":" + QString::number(line);
            }
        }
    }
    return asked;
}

struct Case {
    const char *file;
    const Catalogue &(*catalogue)();
    const std::vector<long> &codes;
    QStringList folders;
};

const std::vector<Case> &Cases() {
    static const std::vector<Case> cases = {
        {"main-poraki.sql", MainCatalogue, kDesktopCodes, {"shared", "desktop"}},
        {"calls-poraki.sql", CallsCatalogue, kCaptureCodes, {"capture"}},
    };
    return cases;
}

TEST(MessageCatalogues, EachFileHoldsWellFormedRowsWithoutRepeatedCodes) {
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.file);
        const Catalogue &cat = c.catalogue();
        EXPECT_TRUE(cat.malformed.isEmpty()) << cat.malformed.join('\n').toStdString();
        EXPECT_TRUE(cat.repeated.isEmpty()) << "repeated code " << cat.repeated.value(0);
        EXPECT_FALSE(cat.rows.isEmpty());
    }
}

TEST(MessageCatalogues, EveryCodeOfTheProgramsHasATextInEachLanguage) {
    for (const Case &c : Cases()) {
        const Catalogue &cat = c.catalogue();
        for (const long code : c.codes) {
            SCOPED_TRACE(std::string(c.file) + " message " + std::to_string(code));
            if (!cat.rows.contains(code)) {
                ADD_FAILURE() << "no row";
                continue;
            }
            const Texts t = cat.rows.value(code);
            EXPECT_FALSE(t.mk.trimmed().isEmpty());
            EXPECT_FALSE(t.en.trimmed().isEmpty());
            EXPECT_LE(t.mk.size(), 255);
            EXPECT_LE(t.en.size(), 255);
            EXPECT_EQ(ForeignLetters(t.mk).toStdString(), "") << t.mk.toStdString();
            EXPECT_FALSE(HasCyrillic(t.en)) << t.en.toStdString();
        }
    }
}

TEST(MessageCatalogues, EveryNumberTheSourcesLookUpIsInTheirCatalogue) {
    for (const Case &c : Cases()) {
        const Catalogue &cat = c.catalogue();
        const QMap<long, QStringList> asked = AskedFor(c.folders);
        for (auto it = asked.cbegin(); it != asked.cend(); ++it)
            EXPECT_TRUE(cat.rows.contains(it.key()))
                << "message " << it.key() << " is not in " << c.file << ", asked for at "
                << it.value().join(", ").toStdString();
    }
}

TEST(MessageCatalogues, TextsThatTheProgramsJoinCompareOrReadHaveTheirForm) {
    const Catalogue &main = MainCatalogue();
    const Catalogue &calls = CallsCatalogue();
    for (const bool mk : {true, false}) {
        SCOPED_TRACE(mk ? "Makedonski" : "English");
        auto text = [mk](const Catalogue &cat, long code) {
            const Texts t = cat.rows.value(code);
            return mk ? t.mk : t.en;
        };
        auto m = [&](long code) { return text(main, code); };

        // The print font size is read as a number of points from 4 to 12.
        bool isNumber = false;
        const double size = m(533).toDouble(&isNumber);
        EXPECT_TRUE(isNumber && size >= 4 && size <= 12) << m(533).toStdString();

        // The total of a printout follows the total label directly.
        EXPECT_TRUE(m(125).endsWith(' ')) << m(125).toStdString();

        // A call list is recognised by the beginning of its caption; the
        // interactive view must not pass for one.
        EXPECT_FALSE(m(451).startsWith(m(60))) << m(451).toStdString();

        // A column is found again by its caption, so the sixteen differ.
        QStringList captions;
        for (const long code : {61, 62, 63, 64, 65, 66, 77, 67, 79, 81, 68, 69, 82, 83, 78, 84}) {
            EXPECT_FALSE(captions.contains(m(code))) << "column caption " << code << " repeats";
            captions << m(code);
        }

        // Buttons whose caption is their state need different texts per state.
        for (const auto &[a, b] : std::vector<std::pair<long, long>>{{135, 136}, {157, 159}, {312, 313}, {315, 316}})
            EXPECT_NE(m(a).toStdString(), m(b).toStdString()) << a << " and " << b;
        EXPECT_NE(m(135).toStdString(), "&Presmetaj 0");
        EXPECT_NE(m(136).toStdString(), "&Presmetaj 0");

        // Each captioned menu item has one keyboard accelerator.
        for (const long code : {10, 11, 12, 20, 21, 450, 22, 462, 23, 24, 550, 25, 30, 31, 32, 40,
                                41, 42, 270, 271, 272, 430, 43, 44, 45, 46, 480, 47, 50, 51, 52})
            EXPECT_EQ(Accelerators(m(code)), 1) << "menu caption " << code << ": " << m(code).toStdString();

        // A limit's comment (at most 60 characters) is the period text, the
        // start date and the start time.
        for (long kind = 1; kind <= 7; ++kind)
            EXPECT_LE(m(340 + kind).size() + QStringLiteral(" 12/31/2099 12:59:59 PM").size(), 60) << 340 + kind;

        // The capture service's icon tip holds at most 63 characters; it must
        // take its title line and counters of four digits.
        const QString tip = "Orvel Kolvex Sentrel\n<9999 " + text(calls, 52) + ", 9999 " + text(calls, 53) + " " +
                            text(calls, 54) + ">";
        EXPECT_LE(tip.size(), 63) << tip.toStdString();
    }
}

} // namespace
