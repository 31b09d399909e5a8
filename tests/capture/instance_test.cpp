// One capture service per program folder: a second start is refused before
// it touches the folder's files, and a killed service leaves no lock behind.
#include "sentrel_fixture.h"
#include "capture/instance.h"
#include "platform/forms.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Another service holding the folder: the lock taken through a descriptor
// of its own.
TEST(FolderLock, ASecondServiceSaysSoOnceAndEndsBeforeTouchingTheFolder) {
    fixture::ProgramFolder pf;
    const int other = ::open(QFile::encodeName(pf.file(sentrel::LockFileName)).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const QString text = "Sentrel is already running in " + pf.path() + ".";
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        testing::internal::CaptureStderr();
        const int code = fixture::EndCode([] { sentrel::OnlyServiceInFolder(); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, platform::ExitFatal);
        EXPECT_EQ(err, text.toStdString() + "\n");
        EXPECT_EQ(ui.texts(), QStringList{text});
        EXPECT_EQ(ui.titles(), QStringList{platform::AppTitle()});
        EXPECT_EQ(QDir(pf.path()).entryList(QDir::Files | QDir::Hidden), QStringList{sentrel::LockFileName});
    }
    // The other one gone, the folder is taken.
    ::close(other);
    EXPECT_TRUE(sentrel::TakeFolderLock(pf.path()));
}

#ifdef SENTREL_EXE

using fixture::Pty;
using sentrel_fixture::Sentrel;

QByteArray record(int i) {
    return QString("2026-03-13\t11:%1:00\t2%2\t02\t07555%3\t%4\t\tO\t1.50\t3\r\n")
        .arg(i % 60, 2, 10, QChar('0'))
        .arg(i % 100, 2, 10, QChar('0'))
        .arg(i, 4, 10, QChar('0'))
        .arg(10 + i)
        .toLatin1();
}

class OneService : public Sentrel {
protected:
    Pty pty;
    int sent = 0;
    // One more record from the exchange, stored by the running service.
    bool stores() {
        const int before = count();
        pty.write(record(++sent));
        return QTest::qWaitFor([&] { return count() == before + 1; }, 20000);
    }
};

TEST_F(OneService, ASecondServiceInTheSameFolderIsRefusedWhileTheFirstStores) {
    ASSERT_GE(pty.master, 0);
    link(pty);
    start();
    ASSERT_TRUE(stores());
    const QByteArray queue = pf.readFile("QUEUE.TXT"), numbering = pf.readFile("QUEUE.NUM");
    const int rows = count(), recorded = periods();
    ASSERT_EQ(recorded, 1);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QDir::tempPath()); // the program folder is the executable's
    second.start(pf.file("sentrel"), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(err.split('\n').contains("Sentrel is already running in " + pf.path() + ".")) << err.toStdString();

    // Nothing of the folder was touched: no recording period, no queue
    // entry, no row.
    EXPECT_EQ(periods(), recorded);
    EXPECT_EQ(count(), rows);
    EXPECT_EQ(pf.readFile("QUEUE.TXT"), queue);
    EXPECT_EQ(pf.readFile("QUEUE.NUM"), numbering);
    // The first service runs on and stores.
    EXPECT_EQ(service.state(), QProcess::Running);
    EXPECT_TRUE(stores());
}

TEST_F(OneService, AStartAfterAKillTakesTheFolder) {
    ASSERT_GE(pty.master, 0);
    link(pty);
    start();
    ASSERT_TRUE(stores());
    killHard();
    // The lock file stays; its lock went with the process.
    EXPECT_TRUE(QFile::exists(pf.file(sentrel::LockFileName)));
    start();
    EXPECT_TRUE(stores());
    EXPECT_EQ(service.state(), QProcess::Running);
    EXPECT_EQ(periods(), 2);
}

#endif

} // namespace
