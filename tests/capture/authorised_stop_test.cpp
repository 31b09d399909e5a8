// The authorised Exit on a full disk (the program folder on a disk of its
// own), with the service's main window reading a line without flow
// control: what memory holds goes straight into the database when it is
// elsewhere; when it is on the full disk too, the Exit is refused with a
// message that says how many lines wait, and goes once space returns.
// Every line read is then a row exactly once.
#include "burst.h"
#include "capture/izlez.h"
#include "common/full_disk.h"
#include "windows_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sentrel;

namespace {

class AuthorisedExit : public windows_fixture::MainWindow {
protected:
    full_disk::Disk disk;
    QTemporaryDir elsewhere;
    QString calls;

    void SetUp() override {
        std::string why;
        if (!disk.mount(pf.path(), &why)) GTEST_SKIP() << why;
        windows_fixture::MainWindow::SetUp();
        calls = Pateka_Baza_na_Razgovori;
    }
    void start(bool databaseOnTheDisk) {
        if (!databaseOnTheDisk) {
            dao::ReleaseConnections();
            const QString moved = elsewhere.path() + "/log.mdb";
            ASSERT_TRUE(QFile::copy(calls, moved));
            QFile::remove(calls);
            calls = moved;
        }
        pf.writeIni("KVL.INI", burst_drill::quietKeys(fixture::CallsPassword(), "SMDR Tab", "0",
                                                     {{"baza", databaseOnTheDisk ? QString() : calls}}));
        Update_Lokacija_na_Razgovori();
        load();
    }
    // Writes records from..from+n-1 and lets the window read them all.
    void send(int from, int n) {
        const QByteArray bytes = burst_drill::burst(n, from);
        ASSERT_EQ(burst_drill::writeFast(pty.master, bytes, 0, 10000), bytes.size());
        EXPECT_TRUE(QTest::qWaitFor([&] { return burst_drill::unread(pty.slave) == 0; }, 10000));
        QTest::qWait(200);
    }
    // The authorised Exit by a level-5 user (the boxes answered by the
    // caller's script): the exit code, or -1 when the service went on.
    int exitByLevelFive() {
        Izlez *w = new Izlez;
        w->Text16->setText("admin");
        w->Text1->setText("Secret5");
        try {
            w->OKButton_Click();
        } catch (const platform::ProgramEnded &e) {
            delete w;
            return e.code;
        }
        delete w;
        return -1;
    }
    // After a start: every line from 0 to n - 1 a row, once.
    void expectRowsAfterAStart(int n) {
        form.reset();
        dao::ReleaseConnections();
        ForgetQueue();
        state().waiting = false;
        Obraboti_Redica();
        auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
        auto rs = db.OpenRecordset("select Dialed from Razgovori order by Indeks", dao::dbOpenSnapshot);
        QStringList dialed;
        for (; !rs.Eof(); rs.MoveNext()) dialed << rs.Value("Dialed").toString();
        ASSERT_EQ(dialed.size(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(dialed[i], burst_drill::dialedOf(i)) << "at " << i;
    }
};

TEST_F(AuthorisedExit, TheDatabaseElsewhereTakesWhatMemoryHeld) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    send(0, 200);
    ASSERT_TRUE(disk.fill(0));
    send(200, 1000);
    ASSERT_GT(HeldCount(), 0u) << "the disk was not full";
    platform::ScriptedResponder answers; // no box
    EXPECT_EQ(exitByLevelFive(), 0);
    EXPECT_EQ(HeldCount(), 0u);
    disk.free();
    expectRowsAfterAStart(1200);
}

TEST_F(AuthorisedExit, IsRefusedWhileNothingTakesWhatMemoryHoldsAndGoesOnceSpaceReturns) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    send(0, 200);
    ASSERT_TRUE(full_disk::EmptyTheDatabaseLog(calls));
    ASSERT_TRUE(disk.fill(0));
    send(200, 1000);
    const size_t held = HeldCount();
    ASSERT_GT(held, 0u) << "the disk was not full";
    {
        platform::ScriptedResponder answers;
        answers.thenOk();
        EXPECT_EQ(exitByLevelFive(), -1);
        ASSERT_EQ(answers.texts().size(), 1);
        // How many lines wait, and one sentence in the interface language,
        // from the catalogue.
        EXPECT_EQ(answers.texts()[0], QString::number(HeldCount()) + " " + Citaj_Poraka(154));
        EXPECT_GT(HeldCount(), 0u);
        EXPECT_FALSE(Izlez_Dozvolen);
        EXPECT_TRUE(form->RecordingActive());
    }
    // The service reads on meanwhile.
    send(1200, 100);
    disk.free();
    platform::ScriptedResponder answers; // no box
    EXPECT_EQ(exitByLevelFive(), 0);
    expectRowsAfterAStart(1300);
}

} // namespace
