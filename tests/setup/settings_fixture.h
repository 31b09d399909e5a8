// A program folder for the settings window: the call database with its
// delivered password, PRELIN.INI with the delivered passwords, and the
// configuration files a case writes (values scrambled as the tool keeps them).
#pragma once

#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "setup/form1.h"
#include "shared/scramble.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace settings_fixture {

using Keys = std::vector<std::pair<QString, QString>>;

class SettingsWindow : public ::testing::Test {
public: // the cases of a table reach the fixture too
    fixture::ProgramFolder pf;
    platform::ScriptedResponder ui;
    std::unique_ptr<prelin::Form1> f;

    void SetUp() override {
        pf.makeCallsDb();
        writePrelin(fixture::CallsPassword());
    }
    void TearDown() override {
        f.reset();
        dao::ReleaseConnections();
    }
    void writePrelin(const QString &callsPassword) {
        pf.writeFile("PRELIN.INI", ("CallsPassword=" + callsPassword + "\r\nMainPassword=" + fixture::MainPassword() +
                                    "\r\n").toLatin1());
    }
    // A configuration file whose values are given plain and stored scrambled.
    void writeScrambled(const QString &name, const Keys &plain) {
        Keys keys;
        for (const auto &[k, v] : plain) keys.emplace_back(k, kvshared::encode(v));
        pf.writeIni(name, keys);
    }
    // A new window, loaded.
    prelin::Form1 &load() {
        f.reset();
        f = std::make_unique<prelin::Form1>();
        f->Form_Load();
        return *f;
    }
    dao::Database calls() {
        return dao::OpenDatabase(pf.file("log.mdb"), false, false, ";PWD=" + fixture::CallsPassword());
    }
    void execute(const QString &sql) {
        dao::Database db = calls();
        db.Execute(sql);
        db.Close();
    }
    // Log of the call type of a profile by its English name.
    bool logOf(int exchange, const QString &english) {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT Log FROM Tip_na_Razgovor WHERE Centrala=" + QString::number(exchange) +
                                             " AND English = '" + QString(english).replace("'", "''") + "'");
        EXPECT_FALSE(rs.Eof()) << english.toStdString();
        const bool log = !rs.Eof() && rs.Value("Log").toBool();
        db.Close();
        return log;
    }
    // The list's items as "name:1" / "name:0".
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < f->TypeOfCallList->count(); ++i) {
            const QListWidgetItem *it = f->TypeOfCallList->item(i);
            out << it->text() + (it->checkState() == Qt::Checked ? ":1" : ":0");
        }
        return out;
    }
    void choose(QComboBox *combo, const QString &text) {
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
    }
};

} // namespace settings_fixture
