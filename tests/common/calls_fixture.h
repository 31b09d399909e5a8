// A program folder of the desktop application: both databases with their
// delivered passwords and KVX.INI pointing at the call database, with the
// start-up checks run and the language set.
#pragma once

#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"
#include "shared/state.h"

#include <QStringList>
#include <cstddef>
#include <gtest/gtest.h>
#include <utility>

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
    // Inserts calls into Razgovori: each row gives the values of columns in
    // their order as text, "~" for Null; the numbers (Indeks, Traenje,
    // Charge, Cena) go in as written, the rest quoted. same gives fields
    // every call has alike.
    template <std::size_t Rows, std::size_t Columns>
    static void insertCalls(dao::Database &db, const QStringList &columns, const char *const (&rows)[Rows][Columns],
                            const QList<std::pair<QString, QString>> &same = {}) {
        static const QStringList numbers{"Indeks", "Traenje", "Charge", "Cena"};
        QStringList names = columns;
        for (const auto &[name, value] : same) names << name;
        for (const auto &row : rows) {
            QStringList values;
            for (std::size_t c = 0; c < Columns; ++c) {
                const QString v = QString::fromUtf8(row[c]);
                values << (v == "~" ? QStringLiteral("Null")
                                    : numbers.contains(columns.value(qsizetype(c))) ? v
                                                                                   : quotedText(v));
            }
            for (const auto &[name, value] : same) values << quotedText(value);
            db.Execute("INSERT INTO Razgovori (" + names.join(", ") + ") VALUES (" + values.join(", ") + ")");
        }
    }
    static QString quotedText(const QString &s) { return '\'' + QString(s).replace('\'', "''") + '\''; }
    static QString msg(long code) {
        platform::ScriptedResponder quiet;
        return kvshared::Citaj_Poraka(code);
    }
};

} // namespace calls_fixture
