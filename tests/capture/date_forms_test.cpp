// The capture service's dates: its main window keeps the day-first form of
// its design whatever the regional settings; its log writes the regional
// short date and long time; the recording period is stored as a date.
#include "capture/form1.h"
#include "capture/globals.h"
#include "common/regional_dates.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "windows_fixture.h"

#include <QFile>
#include <memory>

using namespace sentrel;

namespace {

class SentrelDateForms : public windows_fixture::CaptureWindows {
protected:
    platform::ScriptedResponder ui;
};

TEST_F(SentrelDateForms, TheWindowKeepsItsFormAndTheLogFollowsTheRegionalOne) {
    struct Case {
        const char *shortDate, *longTime, *banner;
    };
    const Case cases[] = {
        {"M/d/yyyy", "h:mm:ss tt", "Orvel Sentrel was started on 12/4/2026, 9:05:07 PM"},
        {"d.M.yyyy", "HH:mm:ss", "Orvel Sentrel was started on 4.12.2026, 21:05:07"},
    };
    auto s = [](const QString &v) { return kvshared::encode(v); };
    pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}, {"Debug", s("1")},
                            {"PBX", s("SMDR Fixed")}, {"system", s("1")}});
    // No port behind COM1: told in the window's notice line, nothing waits.
    ASSERT_TRUE(QFile::link(pf.file("no-such-device"), pf.file("COM1")));
    platform::SetClock(QDateTime(QDate(2026, 12, 4), QTime(21, 5, 7)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortDate);
        const fixture::RegionalDates regional(c.shortDate, c.longTime);
        auto form = std::make_unique<Form1>();
        form->Form_Load();
        form->Timer1->stop();
        form->Timer1_Timer();
        EXPECT_EQ(form->Label15->text(), "04/12/2026");
        EXPECT_EQ(form->Label16->text(), "04/12/2026");
        EXPECT_TRUE(log().contains(c.banner)) << qPrintable(log());
        Izlez_Dozvolen = true;
        form->Zatvori();
    }
    auto db = Otvori_Baza_na_Razgovori();
    auto rs = db.OpenRecordset("select Data_start from Periodi_na_snimanje", dao::dbOpenSnapshot);
    for (; !rs.Eof(); rs.MoveNext()) EXPECT_EQ(rs.Value("Data_start").toDate(), QDate(2026, 12, 4));
}

} // namespace
