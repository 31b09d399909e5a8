// Record lines through Vnesi_nov_Zapis into a real call database: the rows
// stored column by column, the lines dropped, the debug log, and the queue
// that keeps lines the database could not take.
#include "capture/config.h"
#include "capture/debuglog.h"
#include "capture/globals.h"
#include "capture/notice.h"
#include "capture/profile.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "common/fixture.h"
#include "common/other_program.h"
#include "service_folder.h"
#include "platform/dao.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace sentrel;

namespace {

using Row = std::map<QString, QVariant>;

class Capture : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QString calls;
    QString oldCwd;
    platform::ScriptedResponder ui; // every box answered OK, every text kept

    void SetUp() override {
        calls = pf.makeCallsDb();
        oldCwd = service_folder::Enter(pf);
        Debug_Mod.clear();
        Vreme_od_PC.clear();
        Ignoriraj_Naplatlivi = Ignoriraj_Nenaplatlivi = false;
        Minimalna_Dolzina = 0;
        Broj_Naplatlivi = Broj_Nenaplatlivi = Vkupno_Razgovori = Vkupno_Traenje = 0;
        Traenje_Naplatlivi = Traenje_Nenaplatlivi = 0;
        ForgetQueue();
        state().RefreshStatusHook = nullptr;
        state().SetTypeHook = nullptr;
        kvshared::ErrorLog = sentrel::Zapisi_Greska;
        load("SMDR Fixed");
        auto db = Otvori_Baza_na_Razgovori();
        kvshared::Napolni_Tarifi(db);
    }
    void TearDown() override {
        QDir::setCurrent(oldCwd);
        dao::SetBusyTimeout(3000);
        dao::ReleaseConnections();
    }
    void load(const QString &profile) {
        Tip_Centrala = profile;
        Centrala(profile);
        ASSERT_FALSE(Centrala_ne_Postoi);
    }
    std::vector<Row> rows() {
        std::vector<Row> out;
        auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
        auto rs = db.OpenRecordset("select * from Razgovori order by Indeks", dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            Row r;
            for (const QString &f : rs.FieldNames()) r[f] = rs.Value(f);
            out.push_back(r);
        }
        return out;
    }
    QString log() { return QString::fromUtf8(pf.readFile("LOG.TXT")); }
};

// The profile of the worked fixed-column example, built by hand.
void fixedExampleProfile() {
    Tab_Delimited = false;
    A1 = 1, A2 = 8, B1 = 10, B2 = 8, C1 = 19, C2 = 4, D1 = 24, D2 = 2, E1 = 27, E2 = 20, F1 = 48, F2 = 8, H1 = 57, H2 = 1;
    G1 = G2 = I1 = I2 = J1 = J2 = 0;
    Date_Format = "DD/MM/YY", Time_Format = "HH:MM:SS", Duration_Format = "HH:MM:SS", Ring_Time_Format.clear();
    Cena_od_Centrala = Cena_od_Centrala_vo_Impulsi = false;
    Niza_Tipovi = {{QString(), true, "Unknown type", true}, {"O", true, "Outgoing", true}, {"I", false, "Incoming", true}};
    Sortiraj_Tipovi_na_Razgovor();
}

void separatedExampleProfile() {
    fixedExampleProfile();
    Tab_Delimited = true;
    A1 = 1, B1 = 2, C1 = 3, D1 = 4, E1 = 5, F1 = 6, G1 = 7, H1 = 8, I1 = 9, J1 = 10;
    Date_Format = "YYYY-MM-DD", Time_Format = "HH:MM", Duration_Format = "SSSSS", Ring_Time_Format = "SS";
    Cena_od_Centrala = true;
}

TEST_F(Capture, DeliveredFixedProfileStoresItsSampleLines) {
    Vnesi_nov_Zapis("12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n");
    Vnesi_nov_Zapis("12/03/26 09:21:05  205 01 023117788            00:00:48 I 0'14           \r\n");
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    const Row &a = r[0];
    EXPECT_EQ(a.at("Data").toDate(), QDate(2026, 3, 12));
    EXPECT_EQ(a.at("Vreme").toTime(), QTime(9, 15, 42));
    EXPECT_EQ(a.at("Izvor").toString(), "201");
    EXPECT_EQ(a.at("Destinacija").toString(), "03");
    EXPECT_EQ(a.at("Traenje_na_Zvonenje").toInt(), 5);
    EXPECT_EQ(a.at("Traenje").toInt(), 207);
    EXPECT_EQ(a.at("Traenje_String").toString(), "00:03'27\"");
    EXPECT_EQ(a.at("Tip").toString(), "Outgoing");
    EXPECT_EQ(a.at("Charge").toBool(), true);
    EXPECT_EQ(a.at("Dialed").toString(), "071234567");
    EXPECT_DOUBLE_EQ(a.at("Cena").toDouble(), 18.0);
    EXPECT_EQ(a.at("Kod").toString(), "4711");
    EXPECT_EQ(a.at("Centrala").toString(), "SMDR Fixed");
    const Row &b = r[1];
    EXPECT_EQ(b.at("Charge").toBool(), false);
    EXPECT_EQ(b.at("Tip").toString(), "Incoming");
    EXPECT_DOUBLE_EQ(b.at("Cena").toDouble(), 0.0);
    EXPECT_EQ(b.at("Kod").toString(), "");
    EXPECT_EQ(b.at("Traenje_na_Zvonenje").toInt(), 14);
    EXPECT_EQ(Broj_Naplatlivi, 1);
    EXPECT_EQ(Broj_Nenaplatlivi, 1);
    EXPECT_EQ(Vkupno_Razgovori, 2);
    EXPECT_EQ(Vkupno_Traenje, 255);
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
}

TEST_F(Capture, DeliveredTabProfileTakesTheExchangePrice) {
    load("SMDR Tab");
    Vnesi_nov_Zapis("2026-03-13\t10:02:37\t204\t02\t0038111234567\t415\t1001\tO\t87.50\t12\r\n");
    Vnesi_nov_Zapis("2026-03-13\t10:05:10\t210\t01\t075123456\t62\t\tI\t0\t25\r\n");
    Vnesi_nov_Zapis("2026-03-13\t10:06:00\t210\t01\t\t5\t\tIT\t0\t1\r\n"); // internal: not stored
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("Vreme").toTime(), QTime(10, 2, 37));
    EXPECT_EQ(r[0].at("Dialed").toString(), "0038111234567");
    EXPECT_EQ(r[0].at("Traenje_String").toString(), "00:06'55\"");
    EXPECT_EQ(r[0].at("Traenje_na_Zvonenje").toInt(), 12);
    EXPECT_EQ(r[0].at("Kod").toString(), "1001");
    EXPECT_DOUBLE_EQ(r[0].at("Cena").toDouble(), 87.5);
    EXPECT_EQ(r[1].at("Charge").toBool(), false);
    EXPECT_DOUBLE_EQ(r[1].at("Cena").toDouble(), 0.0);
    EXPECT_EQ(r[1].at("Centrala").toString(), "SMDR Tab");

    // A price in single precision is stored as money: 5.31 is 5.31, and a
    // search for it finds it.
    Vnesi_nov_Zapis("2026-03-13\t10:07:00\t205\t02\t071111\t60\t\tO\t5.31\t1\r\n");
    EXPECT_EQ(rows().back().at("Cena").toDouble(), 5.31);
    auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
    auto found = db.OpenRecordset("select count(*) as n from Razgovori where Cena between 5.31 and 5.31", dao::dbOpenSnapshot);
    EXPECT_EQ(found.Value("n").toInt(), 1);
}

// Prices stored before money was rounded are rounded once when the service
// opens the call database to store.
TEST_F(Capture, StoredPricesAreRoundedOnceWhenTheServiceOpensTheDatabase) {
    {
        sqlite3 *db = nullptr;
        sqlite3_open(calls.toUtf8().constData(), &db);
        sqlite3_exec(db, "INSERT INTO Razgovori (Izvor, Charge, Cena) VALUES ('999', 1, 5.309999942779541)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    dao::ReleaseConnections();
    fixedExampleProfile();
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           00:02:15 O\n");
    EXPECT_EQ(rows().front().at("Cena").toDouble(), 5.31);
}

TEST_F(Capture, WorkedExamples) {
    fixedExampleProfile();
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           00:02:15 O\n");
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           00:02:15 I\n");
    separatedExampleProfile();
    Vnesi_nov_Zapis("2005-03-12 14:07 203 01 0123456789 135 42 O 45 08\n");
    Vnesi_nov_Zapis("2005-03-12 14:07 203 01 0123456789 135 42 O  08\n"); // no price
    const auto r = rows();
    ASSERT_EQ(r.size(), 4u);
    // 0123456789 on the delivered tariffs: zone "0", 60 s + 1 start pulse, full rate (Saturday is not).
    bool greska = false;
    const double pulses = kvshared::Presmetaj(QString("0123456789"), 135.0, QTime(14, 7, 33), QDate(2005, 3, 12), &greska);
    EXPECT_FALSE(greska);
    EXPECT_DOUBLE_EQ(r[0].at("Cena").toDouble(), pulses * kvshared::PricePerPulse());
    EXPECT_EQ(r[0].at("Data").toDate(), QDate(2005, 3, 12));
    EXPECT_EQ(r[0].at("Izvor").toString(), "203");
    EXPECT_EQ(r[0].at("Dialed").toString(), "0123456789");
    EXPECT_EQ(r[0].at("Traenje").toInt(), 135);
    EXPECT_EQ(r[0].at("Traenje_na_Zvonenje").toInt(), 0);
    EXPECT_EQ(r[1].at("Charge").toBool(), false);
    EXPECT_DOUBLE_EQ(r[1].at("Cena").toDouble(), 0.0);
    EXPECT_EQ(r[2].at("Vreme").toTime(), QTime(14, 7, 0));
    EXPECT_EQ(r[2].at("Traenje_na_Zvonenje").toInt(), 8);
    EXPECT_EQ(r[2].at("Kod").toString(), "42");
    EXPECT_DOUBLE_EQ(r[2].at("Cena").toDouble(), 45.0);
    EXPECT_TRUE(r[3].at("Cena").isNull()); // stored without a price, after the notice
    // The exchange's price in pulses, for every call, charged or not.
    Cena_od_Centrala_vo_Impulsi = true;
    Vnesi_nov_Zapis("2005-03-12 14:07 203 01 0123456789 135 42 O 12 08\n");
    Vnesi_nov_Zapis("2005-03-12 14:07 203 01 0123456789 135 42 I 3x 08\n");
    const auto p = rows();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_DOUBLE_EQ(p[4].at("Cena").toDouble(), 12 * kvshared::PricePerPulse());
    EXPECT_DOUBLE_EQ(p[5].at("Cena").toDouble(), 3 * kvshared::PricePerPulse()); // the leading number
    EXPECT_TRUE(ui.texts().isEmpty()); // told as a notice, never a box
    EXPECT_EQ(NoticesShown(), 1);
    // One sentence; the procedure and the error go to the debug log.
    EXPECT_EQ(LastNotice(), "A call was stored with one or more fields left empty.");
}

TEST_F(Capture, FieldCuttingRulesAndTheDialledNumberOfTypedCalls) {
    fixedExampleProfile();
    // An extension field of nine characters, and one with leading spaces.
    C1 = 19, C2 = 10;
    Vnesi_nov_Zapis("12/03/05 14:07:33 123456789 0123456789           00:02:15 O\n");
    Vnesi_nov_Zapis("12/03/05 14:07:33    1234567123456789           00:02:15 O\n");
    // Type code and number in one field: the code and the character after it go.
    fixedExampleProfile();
    Niza_Tipovi = {{QString(), true, "Unknown type", true}, {"IN", false, "Incoming", true}};
    Sortiraj_Tipovi_na_Razgovor();
    H1 = E1, H2 = E2;
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 IN 0123456789        00:02:15  \n");
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 IN                   00:02:15  \n");
    // Type names are cut to 25 characters, durations text to 9.
    fixedExampleProfile();
    Niza_Tipovi = {{"O", true, "A very long name of a call type", true}};
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           99:59:59 O\n");
    const auto r = rows();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].at("Izvor").toString(), "12345678");
    EXPECT_EQ(r[1].at("Izvor").toString(), "12345");
    EXPECT_EQ(r[2].at("Dialed").toString(), "0123456789");
    EXPECT_EQ(r[3].at("Dialed").toString(), "");
    EXPECT_EQ(r[4].at("Tip").toString(), "A very long name of a cal");
    EXPECT_EQ(r[4].at("Traenje_String").toString(), "99:59'59\"");
}

TEST_F(Capture, LinesDroppedByMasksAndFilters) {
    fixedExampleProfile();
    Niza_Tipovi = {{QString(), true, "Unknown type", true}, {"O", true, "Outgoing", true},
                   {"I", false, "Incoming", true}, {"N", false, "Internal", false}};
    Sortiraj_Tipovi_na_Razgovor();
    auto line = [](const char *dialed, char type) {
        return QString("12/03/05 14:07:33  203 01 %1 00:02:15 %2\n").arg(QString(dialed).leftJustified(20)).arg(type);
    };
    struct Case {
        QString line;
        short minimum;
        bool ignoreCharged, ignoreNotCharged;
        bool stored;
    } cases[] = {
        {"12/03/0x 14:07:33  203 01 0123456789           00:02:15 O\n", 0, false, false, false}, // date mask
        {"12-03-05 14:07:33  203 01 0123456789           00:02:15 O\n", 0, false, false, false},
        {"1a/03/05 14:07:33  203 01 0123456789           00:02:15 O\n", 0, false, false, false},
        {"12/03/05 14.07.33  203 01 0123456789           00:02:15 O\n", 0, false, false, false}, // time mask
        {"\n", 0, false, false, false},                                                          // a bare line end
        {line("0123456789", 'N'), 0, false, false, false},                                       // type not logged
        {line("1234", 'O'), 5, false, false, false},
        {line("12345", 'O'), 5, false, false, true},
        {line("1", 'I'), 5, false, false, true},
        {line("", 'O'), 0, false, false, true},
        {line("0123456789", 'I'), 0, false, true, false},
        {line("0123456789", 'O'), 0, false, true, true},
        {line("0123456789", 'O'), 0, true, false, false},
        {line("0123456789", 'I'), 0, true, false, true},
    };
    size_t expected = 0;
    for (const Case &c : cases) {
        Minimalna_Dolzina = c.minimum;
        Ignoriraj_Naplatlivi = c.ignoreCharged;
        Ignoriraj_Nenaplatlivi = c.ignoreNotCharged;
        Vnesi_nov_Zapis(c.line);
        if (c.stored) ++expected;
        EXPECT_EQ(rows().size(), expected) << qPrintable(c.line);
    }
    EXPECT_EQ(Vkupno_Razgovori, long(expected));
    // The PC clock's date and time do not let a line with a bad date through.
    Ignoriraj_Naplatlivi = Ignoriraj_Nenaplatlivi = false;
    Vreme_od_PC = "1";
    Vnesi_nov_Zapis("1x/03/05 14:07:33  203 01 0123456789           00:02:15 O\n");
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           00:02:15 O\n");
    const auto r = rows();
    ASSERT_EQ(r.size(), expected + 1);
    EXPECT_EQ(r.back().at("Data").toDate(), QDate::currentDate());
    EXPECT_TRUE(ui.prompts().isEmpty());
    // A line that does not fit the masks is no call: dropped without a word.
    EXPECT_FALSE(QFile::exists(pf.file("REJECTED.TXT")));
}

// A line of the delivered fixed profile (columns as in its description).
QString fixedLine(const QString &extension, const QString &date, const QString &time, const QString &duration,
                  const QString &ring) {
    return date.leftJustified(8, ' ', true) + ' ' + time.leftJustified(8, ' ', true) + ' ' + extension.rightJustified(4) +
           " 03 " + QString("071234567").leftJustified(20) + ' ' + duration.leftJustified(8, ' ', true) + " O " +
           ring.leftJustified(4, ' ', true) + " 4711      \r\n";
}

// A line of the delivered separated profile (the exchange's price 1.50).
QString tabLine(const QString &extension, const QString &date, const QString &time, const QString &duration,
                const QString &ring) {
    return date + '\t' + time + '\t' + extension + "\t02\t0711\t" + duration + "\t\tO\t1.50\t" + ring + "\r\n";
}

// Durations and ring times are read from their fields, never made up: one
// that does not fit its field's mask leaves its column empty, and a call
// priced from its duration then has no price. A line whose date or time
// fits the masks but names no day or time of day is written to
// REJECTED.TXT and not stored, whatever the time source.
TEST_F(Capture, ValuesOutOfTheirLayoutThroughBothDeliveredProfiles) {
    const QVariant empty;
    struct Case {
        QString profile, line, source;
        QVariant traenje, ringing, cena;   // an invalid QVariant: the column is empty
    } cases[] = {
        {"SMDR Fixed", fixedLine("401", "12/03/26", "09:15:42", "00:03:27", "0'05"), "401", 207, 5, 18.0},
        {"SMDR Fixed", fixedLine("402", "12/03/26", "09:15:42", "9E99", "0'05"), "402", empty, 5, empty},
        {"SMDR Fixed", fixedLine("403", "12/03/26", "09:15:42", "1e10", "0'05"), "403", empty, 5, empty},
        {"SMDR Fixed", fixedLine("404", "12/03/26", "09:15:42", "NaN", "0'05"), "404", empty, 5, empty},
        {"SMDR Fixed", fixedLine("405", "12/03/26", "09:15:42", "inf", "0'05"), "405", empty, 5, empty},
        {"SMDR Fixed", fixedLine("406", "12/03/26", "09:15:42", "00:61:00", "0'05"), "406", empty, 5, empty},
        {"SMDR Fixed", fixedLine("407", "12/03/26", "09:15:42", "0:3:27", "0'05"), "407", empty, 5, empty},
        {"SMDR Fixed", fixedLine("408", "12/03/26", "09:15:42", "00:03:27", "NaN"), "408", 207, empty, 18.0},
        {"SMDR Fixed", fixedLine("409", "12/03/26", "09:15:42", "00:03:27", "9E99"), "409", 207, empty, 18.0},
        {"SMDR Fixed", fixedLine("410", "12/03/26", "09:15:42", "00:03:27", "0'60"), "410", 207, empty, 18.0},
        {"SMDR Fixed", fixedLine("411", "12/03/26", "09:15:42", "00:03:27", ""), "411", 207, 0, 18.0},  // none written
        // The exchange's price does not depend on the duration: it stays.
        {"SMDR Tab", tabLine("421", "2026-03-13", "10:00:01", "415", "12"), "421", 415, 12, 1.5},
        {"SMDR Tab", tabLine("422", "2026-03-13", "10:00:01", "9E99", "12"), "422", empty, 12, 1.5},
        {"SMDR Tab", tabLine("423", "2026-03-13", "10:00:01", "1e10", "inf"), "423", empty, empty, 1.5},
        {"SMDR Tab", tabLine("424", "2026-03-13", "10:00:01", "NaN", "NaN"), "424", empty, empty, 1.5},
        {"SMDR Tab", tabLine("425", "2026-03-13", "10:00:01", "12a", "1e3"), "425", empty, empty, 1.5},
        {"SMDR Tab", tabLine("426", "2026-03-13", "10:00:01", "123456", "1234"), "426", empty, empty, 1.5},
        {"SMDR Tab", tabLine("427", "2026-03-13", "10:00:01", "99999", ""), "427", 99999, 0, 1.5},
    };
    struct Rejected { QString profile, line; } rejected[] = {
        {"SMDR Fixed", fixedLine("431", "32/13/26", "09:15:42", "00:03:27", "0'05")},
        {"SMDR Fixed", fixedLine("432", "30/02/26", "09:15:42", "00:03:27", "0'05")},
        {"SMDR Fixed", fixedLine("433", "00/03/26", "09:15:42", "00:03:27", "0'05")},
        {"SMDR Fixed", fixedLine("434", "12/03/26", "24:00:00", "00:03:27", "0'05")},
        {"SMDR Fixed", fixedLine("435", "12/03/26", "09:60:42", "00:03:27", "0'05")},
        {"SMDR Tab", tabLine("441", "2026-02-30", "10:00:01", "415", "12")},
        {"SMDR Tab", tabLine("442", "2026-13-01", "10:00:01", "415", "12")},
        {"SMDR Tab", tabLine("443", "2026-03-13", "24:00:00", "415", "12")},
        {"SMDR Tab", tabLine("444", "2026-03-13", "10:00:60", "415", "12")},
    };
    Debug_Mod = "1";
    for (const Case &c : cases) {
        load(c.profile);
        Vnesi_nov_Zapis(c.line);
    }
    for (const char *timeSource : {"", "1"}) {
        Vreme_od_PC = timeSource;
        for (const Rejected &c : rejected) {
            load(c.profile);
            Vnesi_nov_Zapis(c.line);
        }
    }
    EXPECT_TRUE(QueueEmpty());

    const auto r = rows();
    ASSERT_EQ(r.size(), std::size(cases));
    auto same = [](const QVariant &got, const QVariant &want) {
        return want.isValid() ? !got.isNull() && got.toDouble() == want.toDouble() : got.isNull();
    };
    for (size_t i = 0; i < r.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(r[i].at("Izvor").toString(), c.source);
        EXPECT_TRUE(same(r[i].at("Traenje"), c.traenje)) << r[i].at("Traenje").toString().toStdString();
        EXPECT_EQ(r[i].at("Traenje_String").isNull(), !c.traenje.isValid());
        EXPECT_TRUE(same(r[i].at("Traenje_na_Zvonenje"), c.ringing)) << r[i].at("Traenje_na_Zvonenje").toString().toStdString();
        EXPECT_TRUE(same(r[i].at("Cena"), c.cena)) << r[i].at("Cena").toString().toStdString();
    }
    EXPECT_EQ(Vkupno_Razgovori, long(std::size(cases)));

    // Each impossible date or time once for each time source, in order: when,
    // the error, its description, the line escaped.
    const QStringList entries = QString::fromUtf8(pf.readFile("REJECTED.TXT")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 2 * qsizetype(std::size(rejected)));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Rejected &c = rejected[i % qsizetype(std::size(rejected))];
        SCOPED_TRACE(c.line.toStdString());
        const QStringList parts = entries[i].split('\t');
        ASSERT_EQ(parts.size(), 4);
        EXPECT_EQ(parts[1], "5");
        EXPECT_TRUE(parts[2].startsWith("The date of the record") || parts[2].startsWith("The time of the record")) << qPrintable(parts[2]);
        EXPECT_EQ(parts[3], EscapeLine(c.line));
    }
    EXPECT_TRUE(LastNotice().startsWith("A record line could not be stored; it was written to REJECTED.TXT.")) << qPrintable(LastNotice());
    // The debug log still shows what was received.
    EXPECT_TRUE(log().contains("  Raw PBX Input : " + rejected[0].line)) << qPrintable(log());
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
}

TEST_F(Capture, DebugLogShowsInputStoredRowAndFilterNotices) {
    fixedExampleProfile();
    Niza_Tipovi.push_back({"N", false, "Internal", false});
    Sortiraj_Tipovi_na_Razgovor();
    Debug_Mod = "1";
    Minimalna_Dolzina = 3;
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           00:02:15 O\r\n");
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 12                   00:02:15 O\n");
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 12                   00:02:15 N\n");
    const QString text = log();
    const QString input =
        "- Input from PBX -\r\n"
        "  Raw PBX Input : 12/03/05 14:07:33  203 01 0123456789           00:02:15 O\r\n\r\n"
        "      Time type : \r\n"
        "           Date : 12/03/05\r\n"
        "           Time : 14:07:33\r\n"
        "         Source :  203\r\n"
        "    Destination : 01\r\n"
        "   Type of call : O\r\n"
        "         Dialed : 0123456789          \r\n"
        "       Duration : 00:02:15\r\n"
        "      Ring time : \r\n"
        "Accounting Code : \r\n"
        "      PBX Price : \r\n\r\n";
    EXPECT_TRUE(text.contains(input)) << qPrintable(text);
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    const QString stored =
        "- Stored Database Record Information: -\r\n"
        "           Date : 3/12/2005\r\n"
        "           Time : 2:07:33 PM\r\n"
        "         Source : 203\r\n"
        "    Destination : 01\r\n"
        "   Type of call : Outgoing\r\n"
        "         Charge : True\r\n"
        "         Dialed : 0123456789\r\n"
        "       Duration : 135\r\n"
        "Duration String : 00:02'15\"\r\n"
        "      Ring time : 0\r\n"
        "Accounting Code : \r\n"
        "          Price : " + platform::CStr(r[0].at("Cena").toDouble()) + "\r\n"
        "     Call Index : " + r[0].at("Indeks").toString() + "\r\n"
        "       PBX Type : SMDR Fixed\r\n\r\n";
    EXPECT_TRUE(text.contains(stored)) << qPrintable(text);
    EXPECT_TRUE(text.contains("- Stored Database Record Information: -\r\n* Record not logged because software is set not "
                              "to log calls with number shorter than 3 digits *\r\n\r\n\r\n"));
    EXPECT_TRUE(text.contains("* Record not logged because software is set not to log this type of call: <Internal>*"));
    // Outside debug mode nothing is written.
    QFile::remove(pf.file("LOG.TXT"));
    Debug_Mod = "01";
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           00:02:15 O\n");
    EXPECT_FALSE(QFile::exists(pf.file("LOG.TXT")));
}

TEST_F(Capture, APricingErrorStoresTheCallWithoutAPrice) {
    fixedExampleProfile();
    Debug_Mod = "1";
    // A tariff table without a default row: a number no prefix matches cannot be priced.
    kvshared::Niza_Tarifi = {{"-", 1.5, QVariant(), QVariant(), QVariant()}, {"07", 20, 1, QVariant(), QVariant()}};
    kvshared::Sortiraj_Tarifi();
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           00:02:15 O\n");
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 071234567            00:02:15 O\n");
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].at("Cena").isNull());
    EXPECT_DOUBLE_EQ(r[1].at("Cena").toDouble(), 8 * 1.5);
    EXPECT_TRUE(log().contains(". Presmetaj. Error number ")) << qPrintable(log());
    EXPECT_EQ(Vkupno_Razgovori, 2);
    // The service prices without boxes: a notice tells it once.
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
    EXPECT_TRUE(LastNotice().startsWith("A call could not be priced")) << qPrintable(LastNotice());
}

// Holds the call database's write lock from another connection, as the
// desktop application does while it writes.
using WriteLock = other_program::Lock;

TEST_F(Capture, LockedTableKeepsLinesInTheQueueAcrossARestart) {
    fixedExampleProfile();
    dao::SetBusyTimeout(100);
    int refreshed = 0;
    state().RefreshStatusHook = [&] { ++refreshed; };
    auto line = [](int i) {
        return QString("12/03/05 14:%1:00  2%2 01 0123456789           00:00:%3 O\n").arg(i, 2, 10, QChar('0')).arg(i, 2, 10, QChar('0')).arg(i, 2, 10, QChar('0'));
    };
    Vnesi_nov_Zapis(line(1));
    {
        WriteLock lock(calls);
        Vnesi_nov_Zapis(line(2));
        Vnesi_nov_Zapis(line(3));
        Obraboti_Redica(); // a tick while still locked
        EXPECT_EQ(rows().size(), 1u);
        EXPECT_EQ(QueuedRecords().size(), 2u);
        EXPECT_EQ(Vkupno_Razgovori, 1); // only a saved row counts
        EXPECT_TRUE(ui.prompts().isEmpty()); // a lock is no news
    }
    // The service stops here and starts again: the queue file holds the lines.
    const QByteArray queueFile = pf.readFile("QUEUE.TXT");
    ForgetQueue();
    Vkupno_Razgovori = 0;
    Obraboti_Redica();
    EXPECT_TRUE(QueueEmpty());
    Vnesi_nov_Zapis(line(4));
    auto r = rows();
    ASSERT_EQ(r.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i].at("Izvor").toString(), QString("2%1").arg(i + 1, 2, 10, QChar('0')));
    EXPECT_EQ(Vkupno_Razgovori, 3);
    EXPECT_GT(refreshed, 0);

    // A stop right after the rows were stored but before the file was
    // rewritten: the stored lines are recognised and not stored again.
    pf.writeFile("QUEUE.TXT", queueFile);
    ForgetQueue();
    Obraboti_Redica();
    EXPECT_TRUE(QueueEmpty());
    EXPECT_EQ(rows().size(), 4u);
}

TEST_F(Capture, AFailingDatabaseKeepsTheLineAndReportsOnce) {
    fixedExampleProfile();
    dao::ReleaseConnections();
    QFile::rename(calls, calls + ".away");
    Vnesi_nov_Zapis("12/03/05 14:07:33  203 01 0123456789           00:02:15 O\n");
    EXPECT_EQ(QueuedRecords().size(), 1u);
    const int notices = NoticesShown();
    EXPECT_GE(notices, 1);
    EXPECT_EQ(LastNotice(), "Calls are waiting in the queue: the call database cannot take them now.");
    Obraboti_Redica();
    Obraboti_Redica(); // ticks while the file is away: told once
    EXPECT_EQ(NoticesShown(), notices);
    EXPECT_TRUE(ui.prompts().isEmpty());
    QFile::rename(calls + ".away", calls);
    Obraboti_Redica();
    EXPECT_TRUE(QueueEmpty());
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(Vkupno_Razgovori, 1);
}

TEST_F(Capture, AChunkIsDurableFirstAndStoredInBoundedBatches) {
    fixedExampleProfile();
    auto line = [](int i) { return QString("12/03/05 14:07:33 %1 01 0123456789           00:00:10 O\n").arg(i, 4); };
    std::vector<std::pair<QString, QDateTime>> chunk;
    for (int i = 0; i < 1000; ++i) chunk.emplace_back(line(1000 + i), QDateTime::currentDateTime());
    const QString tail = "12/03/05 14:0";
    ASSERT_TRUE(TakeLines(chunk, &tail));
    // Durable before anything is stored: the file holds every line and the
    // unfinished one.
    ForgetQueue();
    ASSERT_EQ(QueuedRecords().size(), 1000u);
    EXPECT_EQ(SavedTail(), tail);
    EXPECT_EQ(rows().size(), 0u);
    // Stored in several transactions, the window getting its turn between them.
    // Whenever the window has its turn, no transaction is open: another
    // program can write at once, and a stop then loses nothing.
    int turns = 0, blocked = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++turns;
        sqlite3 *other = nullptr;
        sqlite3_open(calls.toUtf8().constData(), &other);
        if (sqlite3_exec(other, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) ++blocked;
        sqlite3_close(other);
    });
    ticker.start(0);
    StoreQueued();
    ticker.stop();
    EXPECT_GT(turns, 0);
    EXPECT_EQ(blocked, 0);
    EXPECT_TRUE(QueueEmpty());
    const auto r = rows();
    ASSERT_EQ(r.size(), 1000u);
    EXPECT_EQ(r.front().at("Izvor").toString(), "1000");
    EXPECT_EQ(r.back().at("Izvor").toString(), "1999");
    EXPECT_EQ(Vkupno_Razgovori, 1000);
    EXPECT_EQ(Vkupno_Traenje, 10000);

    // Under a lock the lines only join the queue, without waiting on it:
    // the timer's tick tries again.
    dao::SetBusyTimeout(100);
    {
        WriteLock lock(calls);
        Vnesi_nov_Zapis(line(1));
        EXPECT_TRUE(QueueWaiting());
        QElapsedTimer t;
        t.start();
        for (int i = 2; i <= 50; ++i) Vnesi_nov_Zapis(line(i));
        EXPECT_LT(t.elapsed(), 3000); // no busy wait per line (it was half a second each)
        EXPECT_EQ(QueuedRecords().size(), 50u);
        EXPECT_EQ(LastNotice(), "Calls are waiting in the queue: the call database cannot take them now.");
    }
    Obraboti_Redica();
    EXPECT_FALSE(QueueWaiting());
    EXPECT_TRUE(QueueEmpty());
    const auto all = rows();
    ASSERT_EQ(all.size(), 1050u);
    for (int i = 1; i <= 50; ++i) EXPECT_EQ(all[999 + i].at("Izvor").toString(), QString::number(i));
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// The cases where the queue must not lose or repeat a line: a database
// without the queue's table, the queue file and its number file lost, a
// poison line in the middle, a repair refused, write permission restored.
TEST_F(Capture, TheQueueSurvivesMissingTablesFilesPoisonLinesAndRefusals) {
    fixedExampleProfile();
    auto line = [](int i) { return QString("12/03/05 14:07:33 %1 01 0123456789           00:00:10 O\n").arg(i, 4); };
    auto sources = [&] {
        QStringList out;
        for (const Row &r : rows()) out << r.at("Izvor").toString();
        return out;
    };
    auto exec = [&](const char *sql) {
        sqlite3 *db = nullptr;
        sqlite3_open(calls.toUtf8().constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    };
    // A stop and a start: what lives in memory is gone, the files stay.
    auto restart = [&] {
        dao::ReleaseConnections();
        ForgetQueue();
        state().waiting = false;
        state().prepared.clear();
    };

    // A call database made without the queue's table: it is made.
    exec("DROP TABLE Redica_na_Zapisi");
    restart();
    Vnesi_nov_Zapis(line(1));
    Vnesi_nov_Zapis(line(2));
    EXPECT_TRUE(QueueEmpty());
    EXPECT_EQ(sources(), QStringList({"1", "2"}));

    // The queue file lost between runs (with the number file, or without):
    // numbering goes on after what the database has stored.
    for (const char *lost : {"QUEUE.TXT", "QUEUE.NUM"}) {
        QFile::remove(pf.file(lost));
        restart();
        {
            WriteLock lock(calls);
            dao::SetBusyTimeout(50);
            Vnesi_nov_Zapis(line(3));
        }
        Obraboti_Redica();
        EXPECT_TRUE(QueueEmpty()) << lost;
    }
    EXPECT_EQ(sources(), QStringList({"1", "2", "3", "3"}));

    // A poison line between two good ones: its failing field stays empty,
    // the others are stored, and nothing waits behind it.
    separatedExampleProfile();
    Vnesi_nov_Zapis("2005-03-12 14:07 41 01 0123456789 135 42 O 45 08\n");
    Vnesi_nov_Zapis("2005-03-12 14:07 42 01 0123456789 9E99 42 O 45 08\n");
    Vnesi_nov_Zapis("2005-03-12 14:07 43 01 0123456789 -7 42 O 45 -5\n");
    Vnesi_nov_Zapis("2005-03-12 14:07 44 01 0123456789 135 42 O 45 08\n");
    EXPECT_TRUE(QueueEmpty());
    auto r = rows();
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[5].at("Izvor").toString(), "42");
    EXPECT_TRUE(r[5].at("Traenje").isNull());
    EXPECT_TRUE(r[5].at("Traenje_String").isNull());
    EXPECT_EQ(r[5].at("Traenje_na_Zvonenje").toInt(), 8);
    EXPECT_DOUBLE_EQ(r[5].at("Cena").toDouble(), 45.0);
    EXPECT_TRUE(r[6].at("Traenje").isNull()); // negative
    EXPECT_TRUE(r[6].at("Traenje_na_Zvonenje").isNull()); // negative too
    EXPECT_EQ(r[7].at("Izvor").toString(), "44");
    EXPECT_TRUE(LastNotice().startsWith("A call was stored with one or more fields left empty.")) << qPrintable(LastNotice());

    // A damaged file: the storing path repairs it without a box and the
    // line is stored once.
    fixedExampleProfile();
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    restart();
    const qsizetype before = rows().size();
    dao::ReleaseConnections();
    {
        QFile f(calls);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(21);
        f.write(QByteArray(3, 'x')); // the header's payload fractions
    }
    Vnesi_nov_Zapis(line(5));
    EXPECT_TRUE(QueueEmpty());
    EXPECT_EQ(rows().size(), size_t(before + 1));
    EXPECT_EQ(sources().last(), "5");

    // A read-only spell: the line waits; once writing is allowed again the
    // next tick stores it, without a restart. (Made immutable, since the
    // owner's permission bits do not hold root back.)
    dao::ReleaseConnections();
    auto readOnly = [&](bool on) {
        const int fd = ::open(calls.toUtf8().constData(), O_RDONLY);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok && on) QFile::setPermissions(calls, QFile::ReadOwner);
        if (!on) QFile::setPermissions(calls, QFile::ReadOwner | QFile::WriteOwner);
        return ::access(calls.toUtf8().constData(), W_OK) != 0 || ok;
    };
    if (!readOnly(true)) GTEST_SKIP() << "the file cannot be made read-only here";
    Vnesi_nov_Zapis(line(6));
    EXPECT_TRUE(QueueWaiting());
    readOnly(false);
    Obraboti_Redica();
    EXPECT_TRUE(QueueEmpty());
    EXPECT_EQ(sources().last(), "6");
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
}

TEST_F(Capture, TipNamesTheCounters) {
    Broj_Naplatlivi = 12;
    Broj_Nenaplatlivi = 3;
    const QString tip = TipText();
    EXPECT_TRUE(tip.startsWith("Orvel Kolvex Sentrel\n<12 ")) << qPrintable(tip);
    EXPECT_LE(tip.size(), 63);
}

} // namespace

namespace {

// Every notice is one sentence of the catalogue in the interface language;
// the procedure and the error go to the debug log only.
TEST_F(Capture, NoticesAreOneSentenceInTheInterfaceLanguage) {
    Debug_Mod = "1";
    for (const char *language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language);
        Tekoven_Jazik = language;
        state().noticeHeadings.clear();
        state().lastNotice.clear();
        LoadNoticeTexts();
        Report(NoticeDeviceLost, QStringLiteral("Comm1_OnComm"),
               platform::RuntimeError(8020, QStringLiteral("The serial device /dev/pts/3 was lost.")));
        EXPECT_EQ(LastNotice(), Citaj_Poraka(144));
        for (long kind = NoticeQueued; kind <= NoticeLast; ++kind)
            EXPECT_EQ(NoticeText(NoticeKind(kind)), Citaj_Poraka(kind)) << kind;
        const QString log = QString::fromUtf8(pf.readFile("LOG.TXT"));
        EXPECT_TRUE(log.contains("Comm1_OnComm") && log.contains("8020")) << qPrintable(log.right(300));
    }
    // The built-in texts, shown while the catalogue cannot be read, are its
    // English ones.
    state().noticeHeadings.clear();
    for (long kind = NoticeQueued; kind <= NoticeLast; ++kind)
        EXPECT_EQ(NoticeText(NoticeKind(kind)), Citaj_Poraka(kind)) << kind;
}

} // namespace
