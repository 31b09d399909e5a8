#include "capture/record.h"

#include "capture/config.h"
#include "capture/debuglog.h"
#include "capture/fields.h"
#include "capture/globals.h"
#include "capture/profile.h"
#include "capture/queue.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <QSet>

namespace sentrel {

namespace {

// Counter increments of stored rows, applied once the rows are durable.
struct Prirast {
    long naplatlivi = 0, nenaplatlivi = 0, vkupno = 0;
    double traenjeNaplatlivi = 0, traenjeNenaplatlivi = 0;
    std::vector<double> sekundi; // per stored row, for the rounded total
    bool empty() const { return vkupno == 0; }
};

enum class Ishod { Zacuvan, Otfrlen, Neuspeh };

// An open batch: the database with its transaction and the lines stored in
// it so far.
struct Serija {
    int dlabocina = 0;
    dao::Database db;
    bool transakcija = false;
    std::vector<std::pair<QString, QDateTime>> linii;
    Prirast prirast;
};
Serija gSerija;

// Queue entries whose failure has been reported once: later attempts are quiet.
QSet<qint64> gPrijaveni;

QString label(const char *name) { return QString::fromLatin1(name).rightJustified(15) + " : "; }

void prijavi(const platform::RuntimeError &e, bool tiho) {
    if (!tiho)
        platform::MsgBox("Vnesi_nov_Zapis. Error number " + QString::number(e.Number) + QChar(10) + e.Description);
    Zapisi_Greska(QStringLiteral("Vnesi_nov_Zapis"), e.Number, e.Description);
}

// The first n characters, then spaces removed at both ends (spaces only).
QString cutTrim(const QString &s, int n) {
    QString r = s.left(n);
    int b = 0, e = r.size();
    while (b < e && r[b] == ' ') ++b;
    while (e > b && r[e - 1] == ' ') --e;
    return r.mid(b, e - b);
}

QString trimRight(QString s) {
    while (!s.isEmpty() && s.back() == ' ') s.chop(1);
    return s;
}

QString trimSpaces(const QString &s) { return cutTrim(s, s.size()); }

// A yes/no cell of the call-type table; Null counts as yes, so that nothing
// is dropped or left unpriced on a guess.
bool yes(const QVariant &v) { return !v.isValid() || v.isNull() || v.toBool(); }

QString asText(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: return platform::FormatShortDate(v.toDate());
    case QMetaType::QTime: return platform::FormatLongTime(v.toTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return platform::CStr(v.toDouble());
    default: return v.toString();
    }
}

void inputDump(const QString &line, const Polinja &p) {
    const QStringList lines = {
        QStringLiteral("- Input from PBX -"), label("Raw PBX Input") + line, label("Time type") + Vreme_od_PC,
        label("Date") + p.A, label("Time") + p.B, label("Source") + p.C, label("Destination") + p.D,
        label("Type of call") + p.H, label("Dialed") + p.E, label("Duration") + p.F, label("Ring time") + p.J,
        label("Accounting Code") + p.G, label("PBX Price") + p.I,
    };
    Zapisi_Tekst(lines.join("\r\n") + "\r\n\r\n");
}

void storedDump(dao::Recordset &rs) {
    auto v = [&](const char *f) { return asText(rs.Value(QString::fromLatin1(f))); };
    const QStringList lines = {
        QStringLiteral("- Stored Database Record Information: -"), label("Date") + v("Data"), label("Time") + v("Vreme"),
        label("Source") + v("Izvor"), label("Destination") + v("Destinacija"), label("Type of call") + v("Tip"),
        label("Charge") + v("Charge"), label("Dialed") + v("Dialed"), label("Duration") + v("Traenje"),
        label("Duration String") + v("Traenje_String"), label("Ring time") + v("Traenje_na_Zvonenje"),
        label("Accounting Code") + v("Kod"), label("Price") + v("Cena"), label("Call Index") + v("Indeks"),
        label("PBX Type") + v("Centrala"),
    };
    Zapisi_Tekst(lines.join("\r\n") + "\r\n\r\n");
}

void filterNotice(const QString &notice) {
    Zapisi_Tekst("- Stored Database Record Information: -\r\n" + notice + "\r\n\r\n\r\n");
}

// Everything but the storing: the fields and the decisions about the line.
struct Odluka {
    Polinja p;
    bool naplatliv = true;
    QString ime;
    QString kodNaTip;
};

// Steps 1 to 6: cut, check, classify and filter. False when the line is dropped.
bool odluci(const QString &line, Odluka &o, bool tiho) {
    o.p = Iseci_Polinja(line);
    for (const Greska_na_Pole &g : o.p.Greski)
        prijavi(platform::RuntimeError(g.Broj, platform::ErrorText(g.Broj)), tiho);
    const bool datumOk = Proveri_Datum(o.p.A, Date_Format);
    const bool vremeOk = Proveri_Vreme(o.p.B, Time_Format);
    if (Debug_Vklucen()) inputDump(line, o.p);
    if (!datumOk || !vremeOk) return false;

    bool exact = false;
    const short row = Najdi_Tip_na_Razgovor(Niza_Tipovi, o.p.H, exact);
    bool stored = true;
    if (row >= 1 && row <= short(Niza_Tipovi.size())) {
        const Tip_na_Razgovor &t = Niza_Tipovi[row - 1];
        o.naplatliv = yes(t.Charge);
        stored = yes(t.Log);
        o.ime = t.Ime.toString();
        o.kodNaTip = t.Kod.toString();
    }
    const bool debug = Debug_Vklucen();
    if (!stored) {
        if (debug) filterNotice("* Record not logged because software is set not to log this type of call: <" + o.ime + ">*");
        return false;
    }
    if (o.naplatliv && trimSpaces(o.p.E).size() < Minimalna_Dolzina) {
        if (debug)
            filterNotice("* Record not logged because software is set not to log calls with number shorter than " +
                         QString::number(Minimalna_Dolzina) + " digits *");
        return false;
    }
    if (!o.naplatliv && Ignoriraj_Nenaplatlivi) {
        if (debug) filterNotice(QStringLiteral("* Record not logged because software is set not to log NOT CHARGED calls *"));
        return false;
    }
    if (o.naplatliv && Ignoriraj_Naplatlivi) {
        if (debug) filterNotice(QStringLiteral("* Record not logged because software is set not to log CHARGED calls *"));
        return false;
    }
    return true;
}

QString dialed(const Odluka &o) {
    QString e = o.p.E;
    if (!o.naplatliv && o.p.H == o.p.E) {
        const int p = e.indexOf(o.kodNaTip); // 0-based; the old 1-based position is p + 1
        const int n = e.size() - (p + 1 + o.kodNaTip.size());
        if (n <= 0) return QString();
        e = e.right(n);
    }
    return trimRight(e.left(32));
}

// Steps 7 to 10 on an open database: one new row. Raises what opening the
// row set, adding or saving fails with; a failing column is reported and
// left empty, as is a price that cannot be worked out.
double store(dao::Database &db, const Odluka &o, const QDateTime &primen, bool tiho) {
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Razgovori"));
    rs.AddNew();
    platform::ResumeNext on([tiho](const platform::RuntimeError &e) {
        if (e.Number == dao::errTableLocked) throw e; // the record is given up
        prijavi(e, tiho);
    });
    const bool odPC = Vreme_od_PC == QLatin1String("1");
    on([&] { rs.Fields("Data") = odPC ? QVariant(primen.date()) : QVariant(Datum_od_Pole(o.p.A, Date_Format)); });
    on([&] { rs.Fields("Vreme") = odPC ? QVariant(primen.time()) : QVariant(Vreme_od_Pole(o.p.B, Time_Format)); });
    on([&] { rs.Fields("Izvor") = cutTrim(o.p.C, 8); });
    on([&] { rs.Fields("Destinacija") = cutTrim(o.p.D, 8); });
    on([&] { rs.Fields("Traenje_na_Zvonenje") = qlonglong(Sekundi_od_Pole(o.p.J, Ring_Time_Format)); });
    const long sekundi = Sekundi_od_Pole(o.p.F, Duration_Format);
    on([&] { rs.Fields("Traenje") = qlonglong(sekundi); });
    on([&] { rs.Fields("Traenje_String") = Format_Traenje(sekundi).left(9); });
    on([&] { rs.Fields("Tip") = o.ime.left(25); });
    on([&] { rs.Fields("Charge") = o.naplatliv; });
    on([&] { rs.Fields("Dialed") = dialed(o); });
    on([&] {
        const bool needsTariffs = Cena_od_Centrala ? Cena_od_Centrala_vo_Impulsi : o.naplatliv;
        if (needsTariffs && Tarifi_Nedostapni) return; // no price now; re-pricing fills it
        if (Cena_od_Centrala) {
            const double cena = Cena_od_Centrala_vo_Impulsi ? platform::Val(o.p.I) * kvshared::Cena_na_Impuls()
                                                            : platform::CDbl(o.p.I);
            rs.Fields("Cena") = double(float(cena));
        } else if (!o.naplatliv) {
            rs.Fields("Cena") = 0.0;
        } else {
            const double impulsi = [&] {
                bool greska = false;
                const double r = kvshared::Presmetaj(rs.Value("Dialed"), rs.Value("Traenje"), rs.Value("Vreme"),
                                                     rs.Value("Data"), &greska);
                // A call that could not be priced is stored without a price,
                // to be re-priced later.
                if (greska) platform::Raise(platform::errInvalidCall, QStringLiteral("The call could not be priced."));
                return r;
            }();
            rs.Fields("Cena") = impulsi * kvshared::Cena_na_Impuls();
        }
    });
    on([&] { rs.Fields("Kod") = cutTrim(o.p.G, 15); });
    on([&] { rs.Fields("Centrala") = Tip_Centrala; });
    if (Debug_Vklucen()) on([&] { storedDump(rs); });
    rs.Update();
    rs.Close();
    return double(sekundi);
}

void count(Prirast &d, bool naplatliv, double sekundi) {
    if (naplatliv) {
        ++d.naplatlivi;
        d.traenjeNaplatlivi += sekundi;
    } else {
        ++d.nenaplatlivi;
        d.traenjeNenaplatlivi += sekundi;
    }
    ++d.vkupno;
    d.sekundi.push_back(sekundi);
}

// Steps 11 to 13 for rows that are now durable.
void apply(Prirast &d) {
    if (d.empty()) return;
    Broj_Naplatlivi += d.naplatlivi;
    Traenje_Naplatlivi += d.traenjeNaplatlivi;
    Broj_Nenaplatlivi += d.nenaplatlivi;
    Traenje_Nenaplatlivi += d.traenjeNenaplatlivi;
    Vkupno_Razgovori += d.vkupno;
    for (double s : d.sekundi) Vkupno_Traenje = long(platform::RoundHalfEvenLL(double(Vkupno_Traenje) + s));
    d = Prirast();
    if (Kuka_Osvezi_Status) Kuka_Osvezi_Status();
    if (Kuka_Postavi_Tip) Kuka_Postavi_Tip(Tekst_na_Tip());
}

// One line on an open database (in a transaction, or committing itself).
Ishod obraboti(dao::Database &db, const QString &line, const QDateTime &primen, bool tiho, Prirast &d) {
    Odluka o;
    try {
        if (!odluci(line, o, tiho)) return Ishod::Otfrlen;
    } catch (const platform::RuntimeError &e) {
        prijavi(e, tiho);
        return Ishod::Otfrlen;
    }
    try {
        const double sekundi = store(db, o, primen, tiho);
        count(d, o.naplatliv, sekundi);
        return Ishod::Zacuvan;
    } catch (const platform::RuntimeError &e) {
        // A table locked by the desktop application is no news to report.
        if (e.Number != dao::errTableLocked) prijavi(e, tiho);
        else Zapisi_Greska(QStringLiteral("Vnesi_nov_Zapis"), e.Number, e.Description);
        return Ishod::Neuspeh;
    }
}

void enqueue(const std::vector<std::pair<QString, QDateTime>> &lines) {
    try {
        Dodadi_vo_Redica(lines);
    } catch (const platform::RuntimeError &e) {
        // Neither stored nor queued: say so loudly.
        platform::MsgBox("Vnesi_nov_Zapis. Error number " + QString::number(e.Number) + QChar(10) + e.Description +
                         QChar(10) + QString::number(lines.size()) + " record(s) could not be stored or kept.");
        Zapisi_Greska(QStringLiteral("Vnesi_nov_Zapis"), e.Number, e.Description);
    }
}

// Quietly opens the call database for the queue: a missing or locked file is
// tried again at the next tick without a message every second; a damaged one
// goes the repair's way.
dao::Database openQuietly() {
    try {
        const QString connect = ";PWD=" + kvshared::Decode(Citaj_INI(QStringLiteral("option1"), Pateka_INI));
        return dao::OpenDatabase(Pateka_Baza_na_Razgovori, false, false, connect);
    } catch (const platform::RuntimeError &e) {
        Zapisi_Greska(QStringLiteral("Obraboti_Redica"), e.Number, e.Description);
        if (e.Number == dao::errUnrecognizedFormat) {
            try {
                return Otvori_Baza_na_Razgovori();
            } catch (const platform::RuntimeError &) {
            }
        }
    }
    return dao::Database();
}

// Ends the batch's transaction: the rows become durable, or, when that
// fails, their lines go to the queue.
void commitBatch() {
    if (!gSerija.transakcija) return;
    gSerija.transakcija = false;
    try {
        gSerija.db.CommitTrans();
        apply(gSerija.prirast);
    } catch (const platform::RuntimeError &e) {
        try {
            gSerija.db.Rollback();
        } catch (const platform::RuntimeError &) {
        }
        if (e.Number != dao::errTableLocked) prijavi(e, false);
        gSerija.prirast = Prirast();
        enqueue(gSerija.linii);
    }
    gSerija.linii.clear();
    gSerija.db.Close();
    gSerija.db = dao::Database();
}

} // namespace

void Vnesi_nov_Zapis(const QString &linija) {
    const QDateTime primen = QDateTime::currentDateTime();
    // Behind lines that wait in the queue, a line waits too.
    if (!Redica_Prazna()) {
        enqueue({{linija, primen}});
        if (!gSerija.transakcija) Obraboti_Redica();
        return;
    }
    if (gSerija.transakcija) {
        const Ishod r = obraboti(gSerija.db, linija, primen, false, gSerija.prirast);
        if (r == Ishod::Zacuvan) gSerija.linii.push_back({linija, primen});
        if (r == Ishod::Neuspeh) {
            // What was stored before it is made durable first, so the
            // queue keeps the arrival order.
            commitBatch();
            enqueue({{linija, primen}});
        }
        return;
    }
    dao::Database db = Otvori_Baza_na_Razgovori();
    Prirast d;
    Ishod r = Ishod::Neuspeh;
    if (db.isValid()) {
        r = obraboti(db, linija, primen, false, d);
        db.Close();
    } else {
        // The opener reported why; the line is still decided on, so that a
        // line that would be dropped does not wait in the queue.
        Odluka o;
        try {
            if (!odluci(linija, o, true)) r = Ishod::Otfrlen;
        } catch (const platform::RuntimeError &) {
        }
    }
    if (r == Ishod::Zacuvan) apply(d);
    if (r == Ishod::Neuspeh) enqueue({{linija, primen}});
}

void Obraboti_Redica() {
    if (Redica_Prazna() || gSerija.transakcija) return;
    dao::Database db = openQuietly();
    if (!db.isValid()) return;
    try {
        // Lines stored before a restart that had no time to leave the file.
        dao::Recordset m = db.OpenRecordset(QStringLiteral("select Posleden from Redica_na_Zapisi"));
        if (!m.Eof()) Otstrani_do(m.Value(QStringLiteral("Posleden")).toLongLong());
        m.Close();
        if (Redica_Prazna()) return;
        db.BeginTrans();
    } catch (const platform::RuntimeError &e) {
        Zapisi_Greska(QStringLiteral("Obraboti_Redica"), e.Number, e.Description);
        return;
    }
    Prirast d;
    qint64 posleden = 0;
    for (const Zapis_vo_Redica &z : std::vector<Zapis_vo_Redica>(Redica())) {
        const bool tiho = gPrijaveni.contains(z.broj);
        const Ishod r = obraboti(db, z.linija, z.primen, tiho, d);
        gPrijaveni.insert(z.broj);
        if (r == Ishod::Neuspeh) break;
        posleden = z.broj;
    }
    try {
        if (posleden > 0) db.Execute(QStringLiteral("update Redica_na_Zapisi set Posleden = %1").arg(posleden));
        db.CommitTrans();
    } catch (const platform::RuntimeError &e) {
        Zapisi_Greska(QStringLiteral("Obraboti_Redica"), e.Number, e.Description);
        try {
            db.Rollback();
        } catch (const platform::RuntimeError &) {
        }
        return;
    }
    db.Close();
    apply(d);
    if (posleden > 0) {
        try {
            Otstrani_do(posleden);
        } catch (const platform::RuntimeError &e) {
            // The stored number in the database keeps them from being stored again.
            Zapisi_Greska(QStringLiteral("Obraboti_Redica"), e.Number, e.Description);
        }
        for (auto it = gPrijaveni.begin(); it != gPrijaveni.end();)
            it = *it <= posleden ? gPrijaveni.erase(it) : std::next(it);
    }
}

void Pocni_Serija() {
    if (gSerija.dlabocina++ > 0) return;
    if (!Redica_Prazna()) return;
    try {
        gSerija.db = Otvori_Baza_na_Razgovori();
        if (!gSerija.db.isValid()) return;
        gSerija.db.BeginTrans();
        gSerija.transakcija = true;
    } catch (const platform::RuntimeError &e) {
        // Without a transaction every line goes its own way.
        Zapisi_Greska(QStringLiteral("Vnesi_nov_Zapis"), e.Number, e.Description);
        gSerija.db = dao::Database();
    }
}

void Zavrsi_Serija() {
    if (gSerija.dlabocina == 0 || --gSerija.dlabocina > 0) return;
    commitBatch();
    Obraboti_Redica();
}

QString Tekst_na_Tip() {
    const QString tip = "Orvel Kolvex Sentrel" + QString(QChar(10)) + "<" + QString::number(Broj_Naplatlivi) + " " +
                        Citaj_Poraka(52) + ", " + QString::number(Broj_Nenaplatlivi) + " " + Citaj_Poraka(53) + " " +
                        Citaj_Poraka(54) + ">";
    return tip.left(63);
}

} // namespace sentrel
