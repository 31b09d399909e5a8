// The query builder of the search form: the state of the form's condition
// controls in, the 24 search conditions of a call list window and the call
// view query out. It is a pure function over values, so the form and the
// tests call it alike; the only outside knowledge it needs, a department's
// extensions, comes through DepartmentLookup.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <functional>

namespace kolvex {

// The search conditions a call list window carries, in their order.
struct CallConditions {
    bool UslovData = false;
    QString UslovDataStart, UslovDataEnd;
    bool UslovVreme = false;
    QString UslovVremeStart, UslovVremeEnd;
    bool UslovTraenje = false;
    QString UslovTraenjeOd, UslovTraenjeDo;
    bool UslovLokal = false;
    QString UslovLokalBroj;
    bool UslovCena = false;
    QString UslovCenaOd, UslovCenaDo;
    bool UslovBroj = false;
    bool UslovBrojMegjunaroden = false;
    bool UslovBrojMegjumesen = false;
    bool UslovBrojMobilen = false;
    bool UslovBrojLokalen = false;
    bool UslovBrojKorisnicki = false;
    QString UslovBrojKorisnickiBroj;
    bool UslovBrojDojdoven = false;
    bool UslovKorisnik = false;
    QString UslovKorisnikIme;
};

// The join of the call view: every call row, with its line, code holder,
// extension and phone-book entry where they exist.
inline const QString kCallViewJoin = QStringLiteral(
    " FROM ((Korisnici RIGHT JOIN (Izlezni_linii RIGHT JOIN Razgovori ON Izlezni_linii.Izlezna_linija = "
    "Razgovori.Destinacija) ON Korisnici.Access_code = Razgovori.Kod) LEFT JOIN Lokali ON Razgovori.Izvor = "
    "Lokali.Lokal) LEFT JOIN Telefonski_imenik_linked ON Razgovori.Dialed = Telefonski_imenik_linked.Broj");

// A call view query kept as its parts and rendered to text once, so that no
// caller ever cuts a text at "WHERE" or "ORDER BY" (a typed prefix or a
// stored name may hold those words).
struct CallQuery {
    QString Koloni;    // the SELECT list
    QString Condition; // the condition, "" for every call
    QString Order;     // the sort expression, "" for none
    QString Text() const;
    // No query at all (an empty hand-over).
    bool Empty() const { return Koloni.isEmpty(); }
    // The same condition and sort over other columns and sources.
    QString Text(const QString &columns, const QString &sources) const;
};

// The sort a heading click asks for: the heading's sort text, its first key
// descending when the view is sorted by that text already.
QString NextSortOrder(const QString &current, const QString &clicked);

// The choice of the extension or department list, with its key: nothing is
// ever found again by its display text.
struct ChosenExtension {
    enum Kind { Nothing, Sektor, Lokal };
    Kind kind = Nothing;
    long departmentId = 0;   // Sektori.Sifra
    QString extensionNumber; // Lokali.Lokal
    QString textValue;       // the entry as listed ("@ Sales", "* 201", "12")
};

// A department's extensions: the condition over a field (extension terms
// joined by " OR ", "" when none) and their display codes joined by ", ".
struct DepartmentLookup {
    std::function<QString(const QString &fieldText, long departmentId)> Lokali;
    std::function<QString(long departmentId)> Codes;
};

// The condition controls of the search form, as values.
struct SearchState {
    // The conditions ticked (the form's check boxes in brackets).
    bool extension = false;          // Check1: the extension or department of DBCombo2
    bool price = false;              // Check2: Text4 to Text5
    bool dialled = false;            // Check3: the dialled-number classes below
    bool international = false;      // Check4
    bool mobile = false;             // Check5
    bool longDistance = false;       // Check6
    bool localAndOthers = false;     // Check7
    bool userPrefix = false;         // Check8: numbers beginning with Text2
    bool incoming = false;           // Check9
    bool user = false;               // Check10: the code holder of Data1
    bool days = false;               // Check11: Data_Start1 to Data_End1
    bool timeOfDay = false;          // Check12: the vreme fields
    bool duration = false;           // Check13: the traenje fields
    ChosenExtension extensionNumber; // DBCombo2
    QString Text2;                   // the typed prefix
    bool hasUser = false;            // Data1 has a current row
    QString accessCode, nameText;    // its Access_code and Ime
    QDate dataStart, dataEnd;        // Data_Start1, Data_End1
    std::array<QString, 6> vreme{QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"),
                                 QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00")}; // H1 M1 S1 H2 M2 S2
    std::array<QString, 6> traenje = vreme;                                                           // H1 M1 S1 H2 M2 S2
    QString Text4, Text5;            // lowest and highest price
};

// What a build leaves: the query and the period to propose next, or the
// message of the failure (then no window may be made and nothing runs).
struct BuildResult {
    bool success = false;
    QString message;
    CallQuery query;
    QDate periodFrom, periodTo;
};

// Builds the search. columns is the SELECT list of the displayed columns.
// The conditions are set on conditions as far as the build got.
BuildResult Izgradi_SQL(const SearchState &s, CallConditions &conditions, const QString &columns,
                        const DepartmentLookup &departments);

// Pieces of a call condition that the search form and the interactive
// view's filter pages write alike.

// A day as a query literal: #month/day/year#, whatever the locale.
QString DateLiteral(const QDate &d);

// A duration or price range over a field, the numbers with a point: both
// bounds above 0 give "<field> Between lo and hi", only the upper one
// "<field> <= hi", no upper one "<field> >= lo".
QString RangeTerm(const QString &field, double lo, double hi);

// The period from the time t1 on the day S to the time t2 on the day E, for
// two different days (E may lie before S: the days are taken as given). t1
// and t2 are time literals as the caller writes them ("#8:0:0#"). With a
// day between them: "(([Data] = S and [Vreme] >= t1) or ([Data] between
// S+1 and E-1) or ([Data] = E and [Vreme] <= t2))", else the first and the
// last term alone.
QString SpanOfDays(const QDate &S, const QDate &E, const QString &t1, const QString &t2);

// The dialled-number classes chosen, and the user prefix as typed.
struct DialledClasses {
    bool international = false, longDistance = false, mobile = false;
    bool localAndOthers = false, prefix = false, incoming = false;
    QString prefixText;
};
// The class and charge terms of the chosen classes, each beginning with
// " and " ("" when nothing is chosen). Local and others excludes the
// classes not chosen (the prefix is then not used); otherwise the chosen
// patterns are joined with " or ". Incoming asks for calls that are not
// charged, any other class for charged ones.
QString ClassTerms(const DialledClasses &c);

// The texts of the conditions: a day as month/day/year, a time of day on
// the 12-hour clock, a duration as h:mm:ss (0 s is 0:00:00, not a time of
// day), a price with a blank or a minus in front.
QString DayText(const QDate &d);
QString ConditionTimeText(long secondCount);
QString ConditionDurationText(long secondCount);
QString ConditionPriceText(double cena);

} // namespace kolvex
