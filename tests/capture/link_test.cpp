// The line assembler: chunks cut into lines at LF (else CR), each line
// handed to the record procedure exactly once, whatever the chunking.
#include "capture/config.h"
#include "capture/globals.h"
#include "capture/state.h"
#include "capture/link.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "capture/seam.h"
#include "common/fixture.h"
#include "platform/forms.h"
#include "shared/scramble.h"

#include <QDir>
#include <QRegularExpression>
#include <cstring>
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
        ForgetQueue();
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
    feed(QString(BufferBoundary + 10, 'z'));
    EXPECT_TRUE(Bafer_Primeni.isEmpty());
    EXPECT_EQ(lines().last().size(), BufferBoundary + 10);
    // The terminal keeps the newest characters only.
    AddForTerminal(QString(TerminalBoundary, 'a'));
    AddForTerminal("bc");
    EXPECT_EQ(Tekst_za_Terminal.size(), TerminalBoundary);
    EXPECT_TRUE(Tekst_za_Terminal.endsWith("abc"));
}

// Bytes read after the port was opened again, while a line cut by the
// device's loss waits: a new record ends the cut line, the rest of the same
// line joins it, whatever the chunks; also when the port opened again while
// the start waited for the call database, and when the service was killed
// then, before the profile was read.
TEST_F(Assembler, ALineCutByTheDevicesLossEndsWhereANewRecordBegins) {
    A1 = 1, A2 = 8;
    Date_Format = "DD/MM/YY";
    struct Case {
        QStringList after; // chunks read after the opening
        QStringList lines;
        QString left;
    } cases[] = {
        {{"13/03/26 10:00:00 next\r\n"}, {"12/03/26 09:1", "13/03/26 10:00:00 next\r\n"}, ""},
        {{"13/0", "3/26 10:00", ":00 next\r\nx"}, {"12/03/26 09:1", "13/03/26 10:00:00 next\r\n"}, "x"},
        // The bytes go on where they stopped.
        {{"5:42 rest\r\n"}, {"12/03/26 09:15:42 rest\r\n"}, ""},
        {{"\r\n13/03/26 10:00:00\r\n"}, {"12/03/26 09:1\r\n", "13/03/26 10:00:00\r\n"}, ""},
        // A day that is no date does not begin a record.
        {{"32/03/26 10:00:00\r\n"}, {"12/03/26 09:132/03/26 10:00:00\r\n"}, ""},
    };
    enum class Start { Ran, Waited, WaitedAndKilled };
    for (const Start s : {Start::Ran, Start::Waited, Start::WaitedAndKilled})
    for (const Case &c : cases) {
        SCOPED_TRACE(int(s));
        QFile::remove(QueuePath());
        QFile::remove(NumberFilePath());
        ForgetQueue();
        state().seam = State::Seam();
        state().startWaitsForDatabase = s != Start::Ran;
        Bafer_Primeni.clear();
        ASSERT_TRUE(Obraboti_Bafer("12/03/26 09:1"));
        PortOpenedForLines(); // the port opened again
        for (const QString &chunk : c.after) ASSERT_TRUE(Obraboti_Bafer(chunk));
        if (s == Start::WaitedAndKilled) {
            ForgetQueue();
            state().seam = State::Seam();
            BeginAfterStart();
        }
        // The profile is read.
        state().startWaitsForDatabase = false;
        ASSERT_TRUE(Obraboti_Bafer(QString()));
        QStringList got;
        for (const QueuedRecord &z : QueuedRecords()) got << z.lineText;
        EXPECT_EQ(got, c.lines) << qPrintable(c.after.join("|"));
        EXPECT_EQ(Bafer_Primeni, c.left);
        // Only a start's seam, where the next bytes begin, is left.
        for (const SeamMark &m : seam::Seams()) EXPECT_TRUE(m.start && m.at == Bafer_Primeni.size());
        // After a restart the queue file gives the same lines and rest.
        ForgetQueue();
        QStringList again;
        for (const QueuedRecord &z : QueuedRecords()) again << z.lineText;
        EXPECT_EQ(again, c.lines);
        EXPECT_EQ(SavedTail(), c.left);
    }
}

// A stop in the middle of the reading, simulated: the read function
// "dies" before or after it has put its bytes in place.
struct Stopped {};

// The port's bytes are read straight into the queue file before they are
// cut: a stop at any point of the read loses none that left the device, and
// takes none that did not.
TEST_F(Assembler, BytesReadIntoTheQueueFileComeBackAfterAStop) {
    auto device = [](QByteArray bytes, bool stopAfter = false) {
        return [bytes, stopAfter](char *into, qint64 most) -> qint64 {
            if (bytes.isNull()) throw Stopped{}; // stopped before anything was taken
            const qint64 n = std::min<qint64>(most, bytes.size());
            std::memcpy(into, bytes.constData(), size_t(n));
            if (stopAfter) throw Stopped{};
            return n;
        };
    };
    QByteArray got;
    ASSERT_TRUE(JournalRead(11, device("first\r\nsec"), &got));
    ASSERT_TRUE(Obraboti_Bafer(QString::fromLatin1(got)));
    // Stopped after the bytes were read, before their lines were written.
    EXPECT_THROW(JournalRead(9, device("ond\r\nthi", true), &got), Stopped);
    ForgetQueue();
    QStringList lines;
    for (const QueuedRecord &z : QueuedRecords()) lines << z.lineText;
    EXPECT_EQ(lines, QStringList{"first\r\n"});
    EXPECT_EQ(SavedTail(), "second\r\nthi"); // cut into lines at the next chunk
    // Stopped before the read took anything: the entry counts for nothing.
    EXPECT_THROW(JournalRead(40, device(QByteArray()), &got), Stopped);
    ForgetQueue();
    EXPECT_EQ(SavedTail(), "second\r\nthi");
    // Fewer bytes than waited, and raw bytes of every 7-bit value.
    Bafer_Primeni = SavedTail();
    QByteArray raw("rd\t\\\0\x7f\r\nfour", 12);
    ASSERT_TRUE(JournalRead(100, device(raw), &got));
    EXPECT_EQ(got, raw);
    ASSERT_TRUE(Obraboti_Bafer(QString::fromLatin1(got)));
    ForgetQueue();
    lines.clear();
    for (const QueuedRecord &z : QueuedRecords()) lines << z.lineText;
    EXPECT_EQ(lines, (QStringList{"first\r\n", "second\r\n", QString::fromLatin1("third\t\\\0\x7f\r\n", 11)}));
    EXPECT_EQ(SavedTail(), "four");
    // An entry cut short by a stop counts for nothing, and what the next
    // run writes after it is read.
    QFile f(QueuePath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("C\t10\tfive");
    f.close();
    ForgetQueue();
    EXPECT_EQ(QueuedRecords().size(), 3u);
    EXPECT_EQ(SavedTail(), "four");
    Bafer_Primeni = SavedTail();
    ASSERT_TRUE(JournalRead(5, device("\r\nsix"), &got));
    ASSERT_TRUE(Obraboti_Bafer(QString::fromLatin1(got)));
    ForgetQueue();
    ASSERT_EQ(QueuedRecords().size(), 4u);
    EXPECT_EQ(QueuedRecords().back().lineText, "four\r\n");
    EXPECT_EQ(SavedTail(), "six");
}

} // namespace
