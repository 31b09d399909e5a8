// The wording of a search's conditions, line by line, in the interface
// language's messages.
#include "common/calls_fixture.h"
#include "desktop/callmodel/wording.h"
#include "shared/catalogue.h"

#include <gtest/gtest.h>

namespace {

using kolvex::CallConditions;

class Wording : public calls_fixture::CallDatabase {};

// Each case fills a fresh CallConditions; Vrati_Uslov_String must then give the case's lines
// joined by carriage returns (QChar(13)), so a case with no lines expects an empty string.
TEST_F(Wording, EachConditionSetGivesItsLinesInOrder) {
    // The message texts come from the catalogue at run time, so every expected line follows the
    // interface language in use.
    const QString M561 = msg(561), M564 = msg(564), M565 = msg(565), M566 = msg(566), M567 = msg(567), M568 = msg(568),
                  M569 = msg(569), M570 = msg(570), M572 = msg(572), M574 = msg(574), M575 = msg(575), M576 = msg(576);
    // Checked first, so that each expected line holds a real message text and not a bare value.
    for (const QString &m : {M561, M564, M565, M566, M567, M568, M569, M570, M572, M574, M575, M576}) ASSERT_FALSE(m.isEmpty());
    struct Case {
        const char *what;
        std::function<void(CallConditions &)> set;
        QStringList lines;
    };
    const Case cases[] = {
        {"nothing", [](CallConditions &) {}, {}},
        {"date and time",
         [](CallConditions &u) {
             // The comma operator sets both fields in one statement.
             u.UslovDataStart = "3/1/2026", u.UslovDataEnd = "3/31/2026";
             u.UslovVremeStart = "8:00:00 AM", u.UslovVremeEnd = "5:00:00 PM";
         },
         {M564 + " 3/1/2026, 8:00:00 AM " + M565 + " 3/31/2026, 5:00:00 PM"}},
        {"date alone keeps each date's comma",
         [](CallConditions &u) { u.UslovDataStart = "3/1/2026", u.UslovDataEnd = "3/31/2026"; },
         {M564 + " 3/1/2026,  " + M565 + " 3/31/2026, "}},
        {"time alone", [](CallConditions &u) { u.UslovVremeStart = "8:00:00 AM", u.UslovVremeEnd = "5:00:00 PM"; },
         {M566 + " 8:00:00 AM " + M565 + " 5:00:00 PM"}},
        {"price without its blanks", [](CallConditions &u) { u.UslovCenaOd = " 12.5", u.UslovCenaDo = " 0"; },
         {M569 + " 12.5 " + M565 + " 0"}},
        {"incoming alone of the classes",
         [](CallConditions &u) { u.UslovBroj = u.UslovBrojDojdoven = u.UslovBrojMegjunaroden = true; }, {M575 + " " + M561}},
        {"international and mobile",
         [](CallConditions &u) { u.UslovBroj = u.UslovBrojMegjunaroden = u.UslovBrojMobilen = true; },
         {M570 + " " + M561, M572 + " " + M561}},
        {"a prefix hides the other classes",
         [](CallConditions &u) {
             // International is set as well, yet the expected result is the prefix line alone: a
             // custom prefix leaves out the class lines.
             u.UslovBroj = u.UslovBrojMegjunaroden = u.UslovBrojKorisnicki = true;
             u.UslovBrojKorisnickiBroj = "0038";
         },
         {M574 + " 0038"}},
        {"the class box with no class", [](CallConditions &u) { u.UslovBroj = true; }, {}},
        {"extension, duration and user",
         [](CallConditions &u) {
             u.UslovLokal = true, u.UslovLokalBroj = "R1";
             u.UslovTraenjeOd = "0:00:00", u.UslovTraenjeDo = "1:02:03";
             u.UslovKorisnik = true, u.UslovKorisnikIme = "Ана";
         },
         {M568 + " R1", M567 + " 0:00:00 " + M565 + " 1:02:03", M576 + " Ана"}},
        {"stored line breaks and tabs are spaces: a condition is one line",
         [](CallConditions &u) {
             // Each of the carriage return and the line feed becomes its own space, which gives
             // the two spaces in "R1  R2".
             u.UslovLokal = true, u.UslovLokalBroj = "R1\r\nR2";
             u.UslovKorisnik = true, u.UslovKorisnikIme = "Ана\tPetrova\rM.";
         },
         {M568 + " R1  R2", M576 + " Ана Petrova M."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CallConditions u;
        c.set(u);
        // A new scripted responder for each case, in place while the wording is built.
        platform::ScriptedResponder quiet;
        EXPECT_EQ(kolvex::Vrati_Uslov_String(u), c.lines.join(QChar(13)));
    }
    // Two empty parts join to an empty string, with no separator.
    EXPECT_EQ(kolvex::Dodadi_String("", ""), "");
    // A non-empty first part still gets the carriage return when the second part is empty.
    EXPECT_EQ(kolvex::Dodadi_String("a", ""), QString("a") + QChar(13));
}

// The argument is a number of seconds: 3723 is 1 h 2 min 3 s, giving "1:02:03", and 90000 gives
// "25:00:00" because hours do not wrap at 24.
TEST_F(Wording, DurationsReadAsHoursMinutesSecondsNotTimesOfDay) {
    EXPECT_EQ(kolvex::ConditionDurationText(0), "0:00:00");
    EXPECT_EQ(kolvex::ConditionDurationText(3723), "1:02:03");
    EXPECT_EQ(kolvex::ConditionDurationText(90000), "25:00:00");
}

} // namespace
