// A program folder for the capture service's small windows: a call database
// with two program users, KVL.INI, a master login of the test's own, the
// English catalogue and the current folder (where LOG.TXT goes).
#pragma once

#include "capture/config.h"
#include "capture/form1.h"
#include "capture/globals.h"
#include "capture/link.h"
#include "capture/notice.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/credentials.h"
#include "shared/tariffs.h"
#include "shared/scramble.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QEvent>
#include <gtest/gtest.h>
#include <memory>

namespace windows_fixture {

// The master login of these tests, not the delivered one.
inline const QString kMasterName = "Chief";
inline const QString kMasterPassword = "Boss-Key";

class CaptureWindows : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QString oldCwd;

    void SetUp() override {
        pf.makeCallsDb();
        pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}});
        pf.writeMaster(kMasterName, kMasterPassword);
        oldCwd = QDir::currentPath();
        QDir::setCurrent(pf.path());
        sentrel::Definiraj_INI_Pateka();
        sentrel::Update_Lokacija_na_Razgovori();
        sentrel::Tekoven_Jazik = "English";
        sentrel::Debug_Mod.clear();
        sentrel::Izlez_Dozvolen = false;
        sentrel::Tekst_za_Terminal.clear();
        sentrel::Font_Ime.clear();
        sentrel::Font_Golemina = 10;
        sentrel::Font_Bold = true;
        sentrel::ForgetQueue();
        sentrel::Bafer_Primeni.clear();
        addUser("admin", "Secret5", 5);
        addUser("clerk", "Secret4", 4);
    }
    void TearDown() override {
        QDir::setCurrent(oldCwd);
        sentrel::Izlez_Dozvolen = false;
        dao::ReleaseConnections();
    }
    void addUser(const QString &login, const QString &password, int level) {
        auto db = sentrel::Otvori_Baza_na_Razgovori();
        auto rs = db.OpenRecordset("SELECT * FROM Programski_Korisnici");
        rs.AddNew();
        rs.Fields("Login") = kvshared::encode(login);
        rs.Fields("Password") = kvshared::PasswordHash(password);
        rs.Fields("Nivo") = level;
        rs.Update();
        db.Close();
    }
    static QString msg(long code) {
        platform::ScriptedResponder quiet;
        return sentrel::Citaj_Poraka(code);
    }
    QString log() const { return QString::fromUtf8(pf.readFile("LOG.TXT")); }
    // Lets windows that closed themselves be deleted.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// The main window over a pseudo-terminal at COM1, with the tariffs.
class MainWindow : public windows_fixture::CaptureWindows {
protected:
    fixture::Pty pty;
    platform::ScriptedResponder ui;
    std::unique_ptr<sentrel::Form1> form;

    void SetUp() override {
        CaptureWindows::SetUp();
        ASSERT_FALSE(pty.slavePath.isEmpty());
        ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
        sentrel::ForgetQueue();
        auto db = sentrel::Otvori_Baza_na_Razgovori();
        kvshared::Napolni_Tarifi(db);
    }
    void TearDown() override {
        if (form) {
            sentrel::Izlez_Dozvolen = true;
            form->Zatvori();
            form.reset();
        }
        CaptureWindows::TearDown();
    }
    // Handshaking "0" is a line without flow control, "2" RTS/CTS.
    void settings(const QString &debug, const QString &pbx = "SMDR Fixed", const QString &minimum = "3",
                  const QString &handshaking = "0") {
        auto s = [](const QString &v) { return kvshared::encode(v); };
        pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}, {"Debug", s(debug)},
                                {"PBX", s(pbx)}, {"system", s("1")}, {"system1", s("9600")}, {"system2", s("N")},
                                {"system3", s("8")}, {"system4", s("1")}, {"system5", s(handshaking)}, {"System12", s(minimum)}});
    }
    void load() {
        form = std::make_unique<sentrel::Form1>();
        form->Form_Load();
        form->Timer1->stop(); // the test gives the ticks
        form->show();
    }
    // The device at COM1 put back after it was pulled: a new one linked
    // there, and the port opened again by the timer.
    bool putBack(std::unique_ptr<fixture::Pty> &device) {
        device = std::make_unique<fixture::Pty>();
        QFile::remove(pf.file("COM1"));
        return QFile::link(device->slavePath, pf.file("COM1")) && QTest::qWaitFor([&] {
            form->Timer1_Timer();
            return form->Comm1->PortOpen();
        }, 10000);
    }
    int rows(const QString &table) {
        auto db = sentrel::Otvori_Baza_na_Razgovori();
        return db.OpenRecordset("select count(*) as n from " + table, dao::dbOpenSnapshot).Value("n").toInt();
    }
};

} // namespace windows_fixture
