// A program folder for the capture service's small windows: a call database
// with two program users, KVL.INI, a master login of the test's own, the
// English catalogue and the current folder (where LOG.TXT goes).
#pragma once

#include "capture/config.h"
#include "capture/globals.h"
#include "capture/link.h"
#include "capture/notice.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/credentials.h"
#include "shared/scramble.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <gtest/gtest.h>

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
        sentrel::Zaboravi_Redica();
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
        rs.Fields("Password") = kvshared::Hash_na_Lozinka(password);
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

} // namespace windows_fixture
