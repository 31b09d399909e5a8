#include "desktop/callmodel/wording.h"

#include "desktop/callmodel/printlayout.h"
#include "shared/catalogue.h"

namespace kolvex {

namespace {
QString M(long code) { return kvshared::Citaj_Poraka(code); }
} // namespace

QString Dodadi_String(const QString &String1, const QString &String2) {
    return String1.isEmpty() ? String2 : String1 + QChar(13) + String2;
}

platform::PaperLine ConditionsOnPaper(const CallConditions &conditions) {
    // The values as one line each: a line break in a stored name or number
    // starts no line of its own.
    CallConditions u = conditions;
    for (QString *v : {&u.UslovDataStart, &u.UslovVremeStart, &u.UslovDataEnd, &u.UslovVremeEnd, &u.UslovLokalBroj,
                       &u.UslovTraenjeOd, &u.UslovTraenjeDo, &u.UslovCenaOd, &u.UslovCenaDo, &u.UslovBrojKorisnickiBroj,
                       &u.UslovKorisnikIme})
        *v = OneLine(*v);
    platform::PaperLine s;
    // A line added as Dodadi_String adds it: a carriage return before it
    // when there is a line already.
    auto line = [&](const platform::PaperLine &pieces) {
        if (!s.isEmpty()) s << platform::PaperPiece{QString(QChar(13))};
        s << pieces;
    };
    const auto text = [](const QString &t) { return platform::PaperPiece{t}; };
    const auto figure = [](const QString &t) { return platform::PaperPiece{t, true}; };
    const platform::PaperPiece blank = text(QStringLiteral(" ")), comma = text(QStringLiteral(", "));
    // "from" + " " + M565 + " " + "to"
    auto span = [&](long opening, const platform::PaperLine &from, const platform::PaperLine &to) {
        line(platform::PaperLine{text(M(opening)), blank} << from << blank << text(M(565)) << blank << to);
    };
    if (!u.UslovDataStart.isEmpty())
        span(564, {figure(u.UslovDataStart), comma, figure(u.UslovVremeStart)},
             {figure(u.UslovDataEnd), comma, figure(u.UslovVremeEnd)});
    else if (!u.UslovVremeStart.isEmpty() || !u.UslovVremeEnd.isEmpty())
        span(566, {figure(u.UslovVremeStart)}, {figure(u.UslovVremeEnd)});
    // An extension's number, or the codes of a department's extensions:
    // a list that may be longer than a line.
    if (u.UslovLokal) line({text(M(568)), blank, text(u.UslovLokalBroj)});
    if (!u.UslovTraenjeOd.isEmpty() || !u.UslovTraenjeDo.isEmpty())
        span(567, {figure(u.UslovTraenjeOd)}, {figure(u.UslovTraenjeDo)});
    if (!u.UslovCenaOd.isEmpty() || !u.UslovCenaDo.isEmpty())
        span(569, {figure(u.UslovCenaOd.trimmed())}, {figure(u.UslovCenaDo.trimmed())});
    if (u.UslovBroj) {
        auto named = [&](long className) { line({text(M(className)), blank, text(M(561))}); };
        if (u.UslovBrojDojdoven) {
            named(575);
        } else if (u.UslovBrojKorisnicki) {
            line({text(M(574)), blank, figure(u.UslovBrojKorisnickiBroj)});
        } else {
            if (u.UslovBrojMegjunaroden) named(570);
            if (u.UslovBrojMegjumesen) named(571);
            if (u.UslovBrojMobilen) named(572);
            if (u.UslovBrojLokalen) named(573);
        }
    }
    if (u.UslovKorisnik) line({text(M(576)), blank, text(u.UslovKorisnikIme)});
    return s;
}

QString Vrati_Uslov_String(const CallConditions &conditions) {
    QString s;
    for (const platform::PaperPiece &piece : ConditionsOnPaper(conditions)) s += piece.text;
    return s;
}

} // namespace kolvex
