// The line assembler: chunks cut into lines at LF (else CR), each line
// handed to the record procedure exactly once, whatever the chunking.
#include "capture/config.h"
#include "capture/globals.h"
#include "capture/link.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "common/fixture.h"
#include "platform/forms.h"
#include "shared/scramble.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace sentrel;

namespace {

class Assembler : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QString oldCwd;
    platform::ScriptedResponder ui;
    void SetUp() override {
        pf.makeCallsDb();
        pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}});
        oldCwd = QDir::currentPath();
        QDir::setCurrent(pf.path());
        Definiraj_INI_Pateka();
        Update_Lokacija_na_Razgovori();
        Zaboravi_Redica();
        // A layout whose date mask no line fits: every line is dumped and dropped.
        Tab_Delimited = false;
        A1 = 1, A2 = 2;
        Date_Format = "YY";
        Time_Format.clear();
        Niza_Tipovi.clear();
        Debug_Mod = "1";
        Bafer_Primeni.clear();
        Obrabotka_Aktivna = false;
        Tekst_za_Terminal.clear();
    }
    void TearDown() override {
        Debug_Mod.clear();
        QDir::setCurrent(oldCwd);
    }
    // A chunk as the port's receive event hands it on: made durable, then stored.
    void feed(const QString &chunk) {
        ASSERT_TRUE(Obraboti_Bafer(chunk));
        StoreQueued();
    }
    // The lines the record procedure received, from its input dumps.
    QStringList lines() {
        const QString log = QString::fromUtf8(pf.readFile("LOG.TXT"));
        QStringList out;
        static const QRegularExpression re("  Raw PBX Input : (.*?)\r\n      Time type : ",
                                           QRegularExpression::DotMatchesEverythingOption);
        for (auto it = re.globalMatch(log); it.hasNext();) out << it.next().captured(1);
        return out;
    }
};

TEST_F(Assembler, CutsLinesAsTheyArrive) {
    struct Case {
        QStringList chunks;
        QStringList lines;
        QString left;
    } cases[] = {
        // Records ended by CR LF in three chunks.
        {{"A1\r", "\nB2\r\nC", "3\r\n"}, {"A1\r", "\n", "B2\r\n", "C3\r\n"}, ""},
        {{"A1\r\nB2\r\n"}, {"A1\r\n", "B2\r\n"}, ""},
        // LF CR endings: the CR starts the next line, or is a line of its own
        // when nothing follows it yet.
        {{"A1\n\rB2\n\r"}, {"A1\n", "\rB2\n", "\r"}, ""},
        // A CR-ended record followed by an LF-ended one is cut at the LF.
        {{"A1\rB2\n"}, {"A1\rB2\n"}, ""},
        // No line end yet: the text waits.
        {{"A1", "B2"}, {}, "A1B2"},
    };
    for (const Case &c : cases) {
        QFile::remove(pf.file("LOG.TXT"));
        Bafer_Primeni.clear();
        for (const QString &chunk : c.chunks) feed(chunk);
        EXPECT_EQ(lines(), c.lines) << qPrintable(c.chunks.join("|"));
        EXPECT_EQ(Bafer_Primeni, c.left);
        EXPECT_FALSE(Obrabotka_Aktivna);
    }
}

TEST_F(Assembler, RawLinesGoToTheLogAndBuffersStayBounded) {
    feed("x1\r\n");
    EXPECT_TRUE(QString::fromUtf8(pf.readFile("LOG.TXT")).startsWith("x1\r\n\r\n")); // the raw line, then CR LF
    // A flood without line ends is handed on as one line, not kept for ever.
    feed(QString(Bafer_Granica + 10, 'z'));
    EXPECT_TRUE(Bafer_Primeni.isEmpty());
    EXPECT_EQ(lines().last().size(), Bafer_Granica + 10);
    // The terminal keeps the newest characters only.
    Dodadi_za_Terminal(QString(Terminal_Granica, 'a'));
    Dodadi_za_Terminal("bc");
    EXPECT_EQ(Tekst_za_Terminal.size(), Terminal_Granica);
    EXPECT_TRUE(Tekst_za_Terminal.endsWith("abc"));
}

} // namespace
