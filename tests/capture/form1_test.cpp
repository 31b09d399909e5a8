// The capture service's main window in the test process: its load, its
// timer, the recording switch and the authorised close.
#include "capture/form1.h"
#include "capture/globals.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "shared/tariffs.h"
#include "windows_fixture.h"

#include "burst.h"
#include "common/file_faults.h"
#include "common/other_program.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

using namespace sentrel;

namespace {

using windows_fixture::MainWindow;

TEST_F(MainWindow, LoadShowsTheCatalogueTextsAndStartsRecording) {
    platform::TrayIcon::SetAvailable(true); // a desktop with a notification area
    settings("0");
    load();
    platform::TrayIcon::SetAvailable(std::nullopt);
    EXPECT_EQ(form->Label31->text(), Citaj_Poraka(1));
    EXPECT_EQ(form->Label36->text(), Citaj_Poraka(69));
    EXPECT_EQ(form->mnuShow->text(), Citaj_Poraka(41));
    EXPECT_EQ(form->Label19->text(), "SMDR Fixed");
    EXPECT_EQ(form->windowTitle(), "Orvel Kolvex Sentrel - Active");
    EXPECT_EQ(form->Command1->text(), "&Deaktiviraj go snimaweto");
    EXPECT_TRUE(form->Comm1->PortOpen());
    EXPECT_TRUE(form->Frame4->isHidden()); // not in debug mode
    // The window ends under its last frame.
    EXPECT_EQ(form->height(), form->Frame3->geometry().bottom() + 1 + platform::twips(120));
    EXPECT_TRUE(form->lblNotice->isHidden());
    EXPECT_TRUE(form->mnuBar->isHidden()); // the icon's menu holds the commands
    EXPECT_TRUE(form->lblNotice->text().isEmpty());
    EXPECT_EQ(Minimalna_Dolzina, 3);
    // A pseudo-terminal has no modem lines: its open port counts as connected.
    EXPECT_EQ(form->lblPBXStatus->text(), Citaj_Poraka(67));
    EXPECT_EQ(form->Ikona_Podatoci->Tip(), "Orvel Kolvex Sentrel \n" + Citaj_Poraka(51));
    EXPECT_EQ(rows("Periodi_na_snimanje"), 1);
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
}

TEST_F(MainWindow, TicksStoreLinesHideTheWindowAndRefreshThePeriod) {
    platform::TrayIcon::SetAvailable(true); // a desktop with a notification area
    settings("1");
    load();
    EXPECT_FALSE(form->Frame4->isHidden());
    EXPECT_EQ(form->Label24->text(), "9600");
    ASSERT_TRUE(pty.write("12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n"
                          "12/03/26 09:21:05  205 01 023117788            00:00:48 I 0'14           \r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Comm1->InBufferCount() >= 150 || rows("Razgovori") == 2; }, 10000));
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_TRUE(form->isVisible()) << tick;
        form->Timer1_Timer();
    }
    EXPECT_FALSE(form->isVisible()); // hidden on the third tick
    platform::TrayIcon::SetAvailable(std::nullopt);
    EXPECT_EQ(rows("Razgovori"), 2);
    EXPECT_EQ(form->Label9->text(), "1");
    EXPECT_EQ(form->Label10->text(), "1");
    EXPECT_EQ(form->Label13->text(), "2");
    EXPECT_EQ(form->Label14->text(), "00:04'15\"");
    EXPECT_TRUE(form->Ikona_Podatoci->Tip().startsWith("Orvel Kolvex Sentrel\n<1 "));
    EXPECT_EQ(form->Label20->text(), "150"); // two lines of 73 characters and CR LF

    // The end of this run's period is written every sixty ticks.
    auto db = Otvori_Baza_na_Razgovori();
    auto before = db.OpenRecordset("select * from Periodi_na_snimanje", dao::dbOpenSnapshot);
    const QTime start = before.Value("Vreme_start").toTime();
    before.Close();
    db.Close();
    platform::AdvanceClock(1100);
    for (int tick = 4; tick <= 60; ++tick) form->Timer1_Timer();
    auto after = Otvori_Baza_na_Razgovori().OpenRecordset("select * from Periodi_na_snimanje", dao::dbOpenSnapshot);
    EXPECT_EQ(after.Value("Vreme_start").toTime(), start);
    EXPECT_GT(after.Value("Vreme_end").toTime(), start);
    // The log has the start banner.
    EXPECT_TRUE(QString::fromUtf8(pf.readFile("LOG.TXT")).contains("Orvel Sentrel was started on "));
}

// Without a notification area the window keeps the icon's commands in a
// menu of its own and stays within reach: open after the start (not
// minimised), and its close box asks for the authorised stop.
TEST_F(MainWindow, WithoutANotificationAreaTheWindowHoldsTheCommands) {
    platform::TrayIcon::SetAvailable(false);
    settings("0");
    load();
    ASSERT_FALSE(form->mnuBar->isHidden());
    QStringList commands;
    for (QAction *a : form->mnuBar->actions()) commands << a->text();
    EXPECT_EQ(commands, (QStringList{Citaj_Poraka(44), Citaj_Poraka(42), Citaj_Poraka(43)}));
    // The frames moved down by the menu, the window grew by it.
    EXPECT_EQ(form->height(), form->Frame3->geometry().bottom() + 1 + platform::twips(120));
    EXPECT_EQ(form->Frame3->y(), platform::twips(3420 + 330) + form->mnuBar->height());
    EXPECT_GE(form->Label19->y(), form->mnuBar->height());
    for (int tick = 1; tick <= 4; ++tick) form->Timer1_Timer();
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
    form->close();
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(form->stopWindow);
    EXPECT_TRUE(form->stopWindow->isVisible());
    EXPECT_EQ(form->stopWindow->windowTitle(), Citaj_Poraka(80));
    EXPECT_TRUE(form->Comm1->PortOpen()); // recording goes on until the stop is authorised
    form->stopWindow->close();
    settle();
    platform::TrayIcon::SetAvailable(std::nullopt);
}

TEST_F(MainWindow, CloseHidesUnlessAllowedAndTheAllowedCloseStoresWhatCame) {
    settings("0");
    load();
    platform::TrayIcon::SetAvailable(true);
    form->close();
    platform::TrayIcon::SetAvailable(std::nullopt);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Comm1->PortOpen()); // recording goes on
    // Lines received but not yet read when the stop is allowed are stored.
    ASSERT_TRUE(pty.write("12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Comm1->InBufferCount() > 0 || rows("Razgovori") == 1; }, 10000));
    Izlez_Dozvolen = true;
    EXPECT_FALSE(form->Zatvori());
    EXPECT_EQ(rows("Razgovori"), 1);
    EXPECT_FALSE(form->Comm1->PortOpen());
    EXPECT_FALSE(form->Ikona_Podatoci->Added());
    EXPECT_EQ(form->windowTitle(), "Orvel Kolvex Sentrel - Deactivated");
    form.reset();
}

// The settings are read at load: with KVL.INI gone while the service runs,
// storing, the period update and the reopening of a lost port go on without
// a box.
TEST_F(MainWindow, SettingsAreReadOnceAtLoad) {
    settings("0");
    load();
    ASSERT_TRUE(QFile::remove(pf.file("KVL.INI")));
    ASSERT_TRUE(pty.write("12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        form->Timer1_Timer();
        return rows("Razgovori") == 1;
    }, 10000));
    for (int tick = 0; tick < 60; ++tick) form->Timer1_Timer(); // the period update
    form->Comm1->setPortOpen(false);                             // as a lost device
    form->PortLost = true;
    for (int tick = 0; tick < 6; ++tick) form->Timer1_Timer();
    EXPECT_TRUE(form->Comm1->PortOpen());
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
    EXPECT_TRUE(form->lblNotice->text().isEmpty()) << qPrintable(form->lblNotice->text());
}

// Whether a widget shows red (an alarm), as drawn.
bool drawnInRed(QWidget *w) {
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 140 && c.green() < 90 && c.blue() < 90) return true;
        }
    return false;
}

const QByteArray kFixedLine = "12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n";

// A start while another program's lock refuses readers too: no box, the
// port opens, the window keeps its built-in texts and tells why in the
// notice line (below the log's start banner); a line that comes is kept,
// not stored. Once the lock is gone a tick reads the texts, the profile and
// the tariffs, writes the recording period and stores the line, priced.
TEST_F(MainWindow, AStartTheCallDatabaseRefusesWaitsForItWithoutABox) {
    settings("1");
    dao::SetBusyTimeout(100);
    other_program::Lock lock(pf.file("log.mdb"), other_program::Lock::ReadersToo);
    ASSERT_TRUE(lock.held());
    load();
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
    EXPECT_TRUE(form->Comm1->PortOpen());
    EXPECT_EQ(form->Label31->text(), "Активност на централата");
    EXPECT_EQ(form->lblPBXStatus->text(), "Централата е поврзана");
    EXPECT_EQ(form->lblNotice->text(), NoticeText(NoticeDatabaseRefused));
    EXPECT_TRUE(drawnInRed(form->lblNotice));
    const QString log = this->log();
    EXPECT_LT(log.indexOf("Orvel Sentrel was started on "), log.indexOf("Error number 3261")) << qPrintable(log);
    ASSERT_TRUE(pty.write(kFixedLine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Label20->text() == "75"; }, 10000));
    for (int tick = 0; tick < 3; ++tick) form->Timer1_Timer();
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
    lock.release();
    dao::SetBusyTimeout(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        form->Timer1_Timer();
        return rows("Razgovori") == 1;
    }, 10000));
    EXPECT_EQ(form->Label31->text(), Citaj_Poraka(1));
    EXPECT_EQ(form->lblPBXStatus->text(), Citaj_Poraka(67));
    EXPECT_EQ(form->Label9->text(), "1");
    EXPECT_TRUE(form->lblNotice->text().isEmpty()) << qPrintable(form->lblNotice->text());
    EXPECT_EQ(rows("Periodi_na_snimanje"), 1);
    EXPECT_EQ(rows("Razgovori where Cena = 18"), 1);
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
}

// The device lost in the middle of a line and back while the start waits
// for the call database: the record read after the port opened again is a
// line of its own once the database answers, one row; the cut line makes
// none (it is kept in REJECTED.TXT).
TEST_F(MainWindow, ADeviceLostWhileTheStartWaitsEndsTheLineItCut) {
    settings("1");
    auto device = std::make_unique<fixture::Pty>();
    QFile::remove(pf.file("COM1"));
    ASSERT_TRUE(QFile::link(device->slavePath, pf.file("COM1")));
    dao::SetBusyTimeout(100);
    other_program::Lock lock(pf.file("log.mdb"), other_program::Lock::ReadersToo);
    ASSERT_TRUE(lock.held());
    load();
    ASSERT_TRUE(device->write(kFixedLine.left(13)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Label20->text() == "13"; }, 10000));
    device->close(); // the cable pulled
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::processEvents();
        return !form->Comm1->PortOpen();
    }, 10000));
    ASSERT_TRUE(putBack(device));
    ASSERT_TRUE(device->write(kFixedLine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Label20->text() == QString::number(13 + kFixedLine.size()); }, 10000));
    lock.release();
    dao::SetBusyTimeout(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        form->Timer1_Timer();
        return rows("Razgovori") == 1;
    }, 10000)) << pf.readFile("QUEUE.TXT").toStdString();
    for (int tick = 0; tick < 2; ++tick) form->Timer1_Timer();
    EXPECT_EQ(rows("Razgovori"), 1);
    EXPECT_TRUE(pf.readFile("REJECTED.TXT").contains("\t" + kFixedLine.left(13) + "\n"));
}

// A full disk (the queue file's size limit) while another program's lock
// keeps the call database from taking lines: the notice line names both
// causes at once, the graver first (the full disk: on a line without flow
// control the data waits in memory, with it in the serial device), in the
// interface language, tick after tick. Each part gives way when what it
// tells is over: the queue's alone once there is room again, and the news
// that the queue is stored, not in the alarm's red, once the lock is gone;
// every line is one row.
TEST_F(MainWindow, TheNoticeLineShowsTheGraverStateAndTheNewsIsNoAlarm) {
    struct Case {
        const char *language;
        const char *handshaking;
        long disk; // the full disk's notice
    };
    const std::vector<Case> cases = {
        {"English", "0", NoticeHeld},
        {"English", "2", NoticeDeviceKeeps},
        {"Makedonski", "0", NoticeHeld},
        {"Makedonski", "2", NoticeDeviceKeeps},
    };
    auto line = [](int i) {
        return QStringLiteral("12/03/26 09:%1:%2  201 03 07123%3            00:03:27 O 0'05 4711      \r\n")
            .arg(i / 60 % 60, 2, 10, QChar('0'))
            .arg(i % 60, 2, 10, QChar('0'))
            .arg(i, 4, 10, QChar('0'))
            .toLatin1();
    };
    int next = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + ", handshaking " + c.handshaking);
        Tekoven_Jazik = c.language;
        Definiraj_Font();
        state().noticeHeadings.clear();
        state().lastNotice.clear(); // as at a start
        settings("0", "SMDR Fixed", "3", c.handshaking);
        load();
        dao::SetBusyTimeout(50);
        const QString database = msg(NoticeQueued), both = msg(c.disk) + " " + database;
        const int before = rows("Razgovori");
        auto send = [&](int n) {
            QByteArray lines;
            for (int i = 0; i < n; ++i) lines += line(next++);
            ASSERT_TRUE(pty.write(lines));
        };
        // Ticks until the notice line reads `text` (and `also` holds).
        auto until = [&](const QString &text, const std::function<bool()> &also = [] { return true; }) {
            return QTest::qWaitFor([&] {
                form->Timer1_Timer();
                return form->lblNotice->text() == text && also();
            }, 30000);
        };
        {
            other_program::Lock lock(pf.file("log.mdb"));
            ASSERT_TRUE(lock.held());
            ASSERT_NO_FATAL_FAILURE(send(3));
            ASSERT_TRUE(until(database, [&] { return QueuedRecords().size() == 3u; })) << qPrintable(form->lblNotice->text());
            {
                file_faults::FileLimit full(QFileInfo(pf.file("QUEUE.TXT")).size());
                ASSERT_NO_FATAL_FAILURE(send(60));
                ASSERT_TRUE(until(both)) << qPrintable(form->lblNotice->text());
                for (int tick = 0; tick < 3; ++tick) {
                    form->Timer1_Timer();
                    EXPECT_EQ(form->lblNotice->text(), both) << tick;
                }
                EXPECT_TRUE(drawnInRed(form->lblNotice));
            }
            // Room again: what waited is in the file, the lock still holds.
            ASSERT_TRUE(until(database, [&] { return QueuedRecords().size() == 63u; }))
                << qPrintable(form->lblNotice->text()) << " " << QueuedRecords().size();
        }
        ASSERT_TRUE(until(msg(NoticeQueueStored), [&] { return rows("Razgovori") == before + 63; }))
            << qPrintable(form->lblNotice->text()) << " " << rows("Razgovori") - before;
        EXPECT_FALSE(drawnInRed(form->lblNotice));
        EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
        dao::SetBusyTimeout(3000);
        Izlez_Dozvolen = true;
        form->Zatvori();
        form.reset();
        Izlez_Dozvolen = false;
    }
}

TEST_F(MainWindow, AnUnknownExchangeEndsTheService) {
    settings("0", "No such exchange");
    form = std::make_unique<Form1>();
    ui.thenOk();
    EXPECT_THROW(form->Form_Load(), platform::ProgramEnded);
    EXPECT_EQ(ui.texts().last(), Citaj_Poraka(17));
    EXPECT_FALSE(form->Ikona_Podatoci->Added());
    EXPECT_EQ(rows("Periodi_na_snimanje"), 1); // written before the profile was looked for
    form.reset();
}

// The setup tool lets a minimum length beyond 16 bits through: it is
// limited and told, and the service starts as usual.
TEST_F(MainWindow, AMinimumLengthOutOfRangeIsLimitedNotFatal) {
    struct Case { const char *setting; short used; bool told; } cases[] = {
        {"40000", 32767, true}, {"-99999", 0, true}, {"32767", 32767, false}, {"7", 7, false},
    };
    for (const Case &c : cases) {
        settings("0", "SMDR Fixed", c.setting);
        state().lastNotice.clear();
        Minimalna_Dolzina = -1;
        load();
        EXPECT_EQ(Minimalna_Dolzina, c.used) << c.setting;
        EXPECT_EQ(form->lblNotice->text().startsWith(msg(150)), c.told) << qPrintable(form->lblNotice->text());
        EXPECT_TRUE(form->Comm1->PortOpen());
        EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
        Izlez_Dozvolen = true;
        form->Zatvori();
        form.reset();
    }
}

TEST_F(MainWindow, APortThatCannotBeOpenedIsToldAndTriedAgain) {
    settings("0");
    QFile::remove(pf.file("COM1"));
    ASSERT_TRUE(QFile::link(pf.file("no-such-device"), pf.file("COM1"))); // an adapter not plugged in
    load();
    // Told in the notice line, not in a box that would hold the service up.
    EXPECT_TRUE(ui.texts().isEmpty()) << qPrintable(ui.texts().join(" | "));
    EXPECT_EQ(form->lblNotice->text(), msg(145)); // one sentence; the error goes to the debug log
    EXPECT_EQ(form->lblPBXStatus->text(), Citaj_Poraka(68));
    EXPECT_FALSE(form->Comm1->PortOpen());
    QFile::remove(pf.file("COM1"));
    ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
    for (int tick = 0; tick < 6; ++tick) form->Timer1_Timer();
    EXPECT_TRUE(form->Comm1->PortOpen());
    // What the notice told is over: it gives way.
    EXPECT_TRUE(form->lblNotice->isHidden());
    EXPECT_TRUE(form->lblNotice->text().isEmpty()) << qPrintable(form->lblNotice->text());
    ASSERT_TRUE(pty.write("12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        form->Timer1_Timer();
        return rows("Razgovori") == 1;
    }, 10000));
}

// The cable pulled and put back, twice, on a pseudo-terminal: the notice of
// the lost device shows while it is away and gives way once it is back and
// its calls are counted again; the window shrinks back under its last
// frame, and a second loss is told again.
TEST_F(MainWindow, TheLostDeviceNoticeGivesWayWhenTheDeviceIsBack) {
    settings("0");
    // A device of the test's own, which it can pull.
    auto device = std::make_unique<fixture::Pty>();
    QFile::remove(pf.file("COM1"));
    ASSERT_TRUE(QFile::link(device->slavePath, pf.file("COM1")));
    load();
    const int plainHeight = form->height();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(form->Comm1->PortOpen());
        device->close(); // the cable pulled
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->lblNotice->text() == msg(144); }, 10000))
            << qPrintable(form->lblNotice->text());
        EXPECT_FALSE(form->lblNotice->isHidden());
        EXPECT_GT(form->height(), plainHeight);
        EXPECT_EQ(form->lblPBXStatus->text(), msg(68));

        ASSERT_TRUE(putBack(device));
        const QString line = QStringLiteral("12/03/26 09:%1:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n")
                                 .arg(10 + round);
        ASSERT_TRUE(device->write(line.toLatin1()));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            form->Timer1_Timer();
            return form->Label13->text() == QString::number(round);
        }, 10000)) << qPrintable(form->Label13->text());
        EXPECT_EQ(form->lblPBXStatus->text(), msg(67));
        EXPECT_TRUE(form->lblNotice->isHidden());
        EXPECT_TRUE(form->lblNotice->text().isEmpty()) << qPrintable(form->lblNotice->text());
        EXPECT_EQ(form->height(), plainHeight);
    }
    EXPECT_TRUE(ui.texts().isEmpty()) << qPrintable(ui.texts().join(" | "));
}

// The port the user chose, or none: a COM1 entry of the program folder,
// once seen, stays the port while it is missing (no other device is
// opened and the exchange is not connected), and is opened again by the
// timer once it is back.
TEST_F(MainWindow, TheChosenPortStaysThePortWhileItsEntryIsMissing) {
    settings("0");
    load();
    ASSERT_TRUE(form->Comm1->PortOpen());
    ASSERT_EQ(form->lblPBXStatus->text(), msg(67));
    QFile::remove(pf.file("COM1"));
    form->Comm1->setPortOpen(false); // the device went with its entry
    for (int tick = 0; tick < 12; ++tick) form->Timer1_Timer();
    EXPECT_FALSE(form->Comm1->PortOpen());
    EXPECT_EQ(form->Comm1->Device(), pf.file("COM1"));
    form->Proveri_Komunikacionen_Status();
    EXPECT_EQ(form->lblPBXStatus->text(), msg(68));
    ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
    for (int tick = 0; tick < 6; ++tick) form->Timer1_Timer();
    EXPECT_TRUE(form->Comm1->PortOpen());
    EXPECT_EQ(form->lblPBXStatus->text(), msg(67));
}

// The window ends under its last frame and grows by the notice line while
// a notice shows.
TEST_F(MainWindow, TheWindowEndsUnderItsLastFrameAndGrowsByTheNotice) {
    for (const char *debug : {"0", "1"}) {
        SCOPED_TRACE(debug);
        settings(debug);
        load();
        const QGroupBox *last = form->Frame4->isHidden() ? form->Frame3 : form->Frame4;
        const int plain = last->geometry().bottom() + 1 + platform::twips(120);
        EXPECT_EQ(form->height(), plain);
        form->ShowNotice(msg(148));
        EXPECT_FALSE(form->lblNotice->isHidden());
        EXPECT_GE(form->lblNotice->y(), last->geometry().bottom());
        EXPECT_GE(form->lblNotice->height(), form->lblNotice->heightForWidth(form->lblNotice->width()));
        EXPECT_EQ(form->height(), form->lblNotice->geometry().bottom() + 1 + platform::twips(120));
        Izlez_Dozvolen = true;
        form->Zatvori();
        form.reset();
        Izlez_Dozvolen = false;
    }
}

} // namespace

namespace {

// Pictures of the main window in both languages, without a notification
// area (its own menu shown), for a person to look at: written only when
// SENTREL_SHOTS names a folder.
TEST_F(MainWindow, PicturesInBothLanguages) {
    const QString dir = qEnvironmentVariable("SENTREL_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "SENTREL_SHOTS is not set";
    QDir().mkpath(dir);
    platform::TrayIcon::SetAvailable(false);
    for (const char *language : {"Makedonski", "English"}) {
        Tekoven_Jazik = language;
        Definiraj_Font();
        for (const char *debug : {"0", "1"}) {
            settings(debug);
            load();
            EXPECT_TRUE(form->grab().save(dir + "/Form1-" + debug + "-" + language + ".png"));
            // Each notice: the alarms, and the news that all is stored.
            for (const long kind : {NoticeQueued, NoticeHeld, NoticeQueueStored, NoticeDatabaseRefused}) {
                form->ShowNotice(msg(kind), kind != NoticeQueueStored);
                EXPECT_TRUE(form->grab().save(dir + "/Form1-" + debug + "-" + language + "-notice" + QString::number(kind) + ".png"));
            }
            Izlez_Dozvolen = true;
            form->Zatvori();
            form.reset();
            Izlez_Dozvolen = false;
        }
        // A start while another program's lock refuses readers: the built-in
        // texts and the notice of why.
        {
            other_program::Lock lock(pf.file("log.mdb"), other_program::Lock::ReadersToo);
            dao::SetBusyTimeout(100);
            state().noticeHeadings.clear(); // as at a start: the catalogue not read yet
            state().lastNotice.clear();
            settings("0");
            load();
            EXPECT_TRUE(form->grab().save(dir + "/Form1-waiting-" + language + ".png"));
            Izlez_Dozvolen = true;
            form->Zatvori();
            form.reset();
            Izlez_Dozvolen = false;
            dao::SetBusyTimeout(3000);
        }
    }
    platform::TrayIcon::SetAvailable(std::nullopt);
}

} // namespace
