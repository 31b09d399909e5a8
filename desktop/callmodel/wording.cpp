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

QString Vrati_Uslov_String(const CallConditions &conditions) {
    // The values as one line each: a line break in a stored name or number
    // starts no line of its own.
    CallConditions u = conditions;
    for (QString *v : {&u.UslovDataStart, &u.UslovVremeStart, &u.UslovDataEnd, &u.UslovVremeEnd, &u.UslovLokalBroj,
                       &u.UslovTraenjeOd, &u.UslovTraenjeDo, &u.UslovCenaOd, &u.UslovCenaDo, &u.UslovBrojKorisnickiBroj,
                       &u.UslovKorisnikIme})
        *v = OneLine(*v);
    QString s;
    const QString fromText = QStringLiteral(" ") + M(565) + QStringLiteral(" ");
    if (!u.UslovDataStart.isEmpty())
        s = Dodadi_String(s, M(564) + " " + u.UslovDataStart + ", " + u.UslovVremeStart + fromText + u.UslovDataEnd + ", " +
                                 u.UslovVremeEnd);
    else if (!u.UslovVremeStart.isEmpty() || !u.UslovVremeEnd.isEmpty())
        s = Dodadi_String(s, M(566) + " " + u.UslovVremeStart + fromText + u.UslovVremeEnd);
    if (u.UslovLokal) s = Dodadi_String(s, M(568) + " " + u.UslovLokalBroj);
    if (!u.UslovTraenjeOd.isEmpty() || !u.UslovTraenjeDo.isEmpty())
        s = Dodadi_String(s, M(567) + " " + u.UslovTraenjeOd + fromText + u.UslovTraenjeDo);
    if (!u.UslovCenaOd.isEmpty() || !u.UslovCenaDo.isEmpty())
        s = Dodadi_String(s, M(569) + " " + u.UslovCenaOd.trimmed() + fromText + u.UslovCenaDo.trimmed());
    if (u.UslovBroj) {
        const QString className = QStringLiteral(" ") + M(561);
        if (u.UslovBrojDojdoven) {
            s = Dodadi_String(s, M(575) + className);
        } else if (u.UslovBrojKorisnicki) {
            s = Dodadi_String(s, M(574) + " " + u.UslovBrojKorisnickiBroj);
        } else {
            if (u.UslovBrojMegjunaroden) s = Dodadi_String(s, M(570) + className);
            if (u.UslovBrojMegjumesen) s = Dodadi_String(s, M(571) + className);
            if (u.UslovBrojMobilen) s = Dodadi_String(s, M(572) + className);
            if (u.UslovBrojLokalen) s = Dodadi_String(s, M(573) + className);
        }
    }
    if (u.UslovKorisnik) s = Dodadi_String(s, M(576) + " " + u.UslovKorisnikIme);
    return s;
}

} // namespace kolvex
