// A program folder of the desktop application: both databases with their
// delivered passwords and KVX.INI pointing at the call database, with the
// start-up checks run and the language set.
#pragma once

#include "common/fixture.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"
#include "shared/state.h"

#include <gtest/gtest.h>

namespace calls_fixture {

class CallDatabase : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QString calls;

    void SetUp() override {
        pf.makeMainDb();
        calls = pf.makeCallsDb();
        writeIni(calls);
        kvshared::Proveri_INI_Datoteka();
        kvshared::Proveri_Glavna_Baza();
        kvshared::state().Tekoven_Jazik = "English";
    }
    // KVX.INI with the database passwords and `baza` (a plain value, which
    // may hold any character of the code page).
    void writeIni(const QString &baza) {
        pf.writeIni("KVX.INI", {{"option", kvshared::encode(fixture::MainPassword())},
                                {"option1", kvshared::encode(fixture::CallsPassword())}});
        if (!baza.isEmpty()) kvshared::Snimi("baza", baza, pf.file("KVX.INI"));
        else pf.writeFile("KVX.INI", pf.readFile("KVX.INI") + "baza=\r\n");
    }
    QString baza() { return kvshared::Citaj_INI("baza", kvshared::state().Pateka_INI); }
    static QString msg(long code) {
        platform::ScriptedResponder quiet;
        return kvshared::Citaj_Poraka(code);
    }
};

} // namespace calls_fixture
