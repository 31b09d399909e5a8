/*
 * Loads the named exchange profile from the call database into the shared profile variables, then
 * builds the call-type table for its sifra, sorted so that longer codes are tried first when a
 * record's field H is matched. Each database step runs under a ResumeNext handler, so a failing
 * field is reported and the load goes on to the next field. Only an unopened database or a missing
 * profile row stops the load. Order matters: Centrala fills sifra before
 * Napolni_Tipovi_na_Razgovor selects by it, and that function then sorts, which
 * Najdi_Tip_na_Razgovor relies on.
 */
#include "capture/profile.h"

#include "capture/config.h"
#include "capture/debuglog.h"
#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"

namespace sentrel {

namespace {

// The handler of the load procedures: the ERROR entry, then the box with the
// procedure's name; the caller goes on with its next step. A refusal that
// time mends is told without a box (the load is done again later).
platform::ResumeNext::Handler Report(const QString &procedure) {
    return [procedure](const platform::RuntimeError &e) {
        // A refusal that RefusedForNow recognises goes to TellRefusal with no ERROR entry and no
        // box; any other error is logged and boxed, then the procedure goes on.
        if (RefusedForNow(e.Number)) return TellRefusal(procedure, e);
        Zapisi_Greska(procedure, e.Number, e.Description);
        platform::MsgBox(platform::ErrorReport(procedure, e), platform::vbOKOnly);
    };
}

bool IsNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// A text value as a literal of a query condition.
QString Literal(const QString &text) {
    QString t = text;
    // Quotes are doubled so that the name stays one literal: A'B becomes 'A''B'.
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

short Integer(const dao::Recordset &rs, const QString &name) {
    const QVariant v = rs.Value(name);
    return IsNull(v) ? short(0) : platform::CInt(v.toDouble());
}
bool Character(const dao::Recordset &rs, const QString &name) {
    const QVariant v = rs.Value(name);
    return IsNull(v) ? false : v.toBool();
}
QString Text(const dao::Recordset &rs, const QString &name) {
    const QVariant v = rs.Value(name);
    return IsNull(v) ? QString() : v.toString();
}
// The value as text the way the run time writes it: a flag as True/False.
QString AsText(const QVariant &v) {
    // Send_ENQ_String is a text variable, so a flag column lands as the word True or False, and a
    // Null lands as False.
    if (IsNull(v)) return QStringLiteral("False");
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

void ClearProfile() {
    sifra = 0;
    for (short *p : {&A1, &A2, &B1, &B2, &C1, &C2, &D1, &D2, &E1, &E2, &F1, &F2, &G1, &G2, &H1, &H2, &I1, &I2, &J1, &J2})
        *p = 0;
    Tab_Delimited = Cena_od_Centrala = Cena_od_Centrala_vo_Impulsi = false;
    for (QString *s : {&Time_Format, &Date_Format, &Duration_Format, &Ring_Time_Format, &Init_String, &ENQ_String,
                       &Send_ENQ_String, &ACK_String, &BOL, &EOL})
        s->clear();
    Send_Init_String = Send_ACK_String = Use_Line_Limits = false;
}

int DolzinaNaKod(const Tip_na_Razgovor &row) { return IsNull(row.Kod) ? 0 : int(row.Kod.toString().size()); }

} // namespace

void Centrala(const QString &name) {
    const QString procedure = QStringLiteral("Centrala");
    platform::ResumeNext on(Report(procedure));
    // Clearing first means that a failed load leaves no value from a profile loaded before.
    ClearProfile();

    dao::Database db;
    dao::Recordset rs;
    bool found = false;
    // The opener reports a database it cannot open; the steps after it would
    // only repeat that failure, so the load stops there.
    if (!on([&] { db = Otvori_Baza_na_Razgovori(); }) || !db.isValid()) {
        Centrala_ne_Postoi = true;
        return;
    }
    // A step whose calls raised gives false, so a failed open or search counts as a profile not
    // found.
    const bool searched = on([&] {
        rs = db.OpenRecordset(QStringLiteral("select * from Telefonski_centrali"));
        // Both sides are upper-cased, so the name abc finds a row whose Tip is ABC.
        rs.FindFirst(QStringLiteral("UCase(Tip) = UCase(%1)").arg(Literal(name)));
        found = !rs.NoMatch();
    });
    if (!searched || !found) {
        Centrala_ne_Postoi = true;
        return;
    }

    struct Par { short *first, *second; const char *name1, *name2; };
    on([&] {
        const QVariant v = rs.Value("sifra");
        sifra = IsNull(v) ? 0 : platform::CLng(v.toDouble());
    });
    const Par pairs[] = {{&A1, &A2, "A1", "A2"}, {&B1, &B2, "B1", "B2"}, {&C1, &C2, "C1", "C2"},
                         {&D1, &D2, "D1", "D2"}, {&E1, &E2, "E1", "E2"}, {&F1, &F2, "F1", "F2"},
                         {&G1, &G2, "G1", "G2"}, {&H1, &H2, "H1", "H2"}, {&I1, &I2, "I1", "I2"},
                         {&J1, &J2, "J1", "J2"}};
    // Each column is its own step: a bad column is reported and leaves only its variable at the
    // cleared value.
    for (const Par &p : pairs) {
        on([&] { *p.first = Integer(rs, p.name1); });
        on([&] { *p.second = Integer(rs, p.name2); });
    }
    on([&] { Tab_Delimited = Character(rs, "Tab_Delimited"); });
    on([&] { Cena_od_Centrala = Character(rs, "Cena_od_Centrala"); });
    on([&] { Cena_od_Centrala_vo_Impulsi = Character(rs, "Cena_od_Centrala_vo_Impulsi"); });
    on([&] { Time_Format = Text(rs, "Time_Format"); });
    on([&] { Date_Format = Text(rs, "Date_Format"); });
    on([&] { Duration_Format = Text(rs, "Duration_Format"); });
    on([&] { Ring_Time_Format = Text(rs, "Ring_Time_Format"); });
    on([&] { Init_String = Text(rs, "Init_String"); });
    on([&] { Send_Init_String = Character(rs, "Send_Init_String"); });
    on([&] { ENQ_String = Text(rs, "ENQ_String"); });
    on([&] { Send_ENQ_String = AsText(rs.Value("Send_ENQ_String")); });
    on([&] { ACK_String = Text(rs, "ACK_String"); });
    on([&] { Send_ACK_String = Character(rs, "Send_ACK_String"); });
    on([&] { BOL = Text(rs, "BOL"); });
    on([&] { EOL = Text(rs, "EOL"); });
    on([&] { Use_Line_Limits = Character(rs, "Use_Line_Limits"); });

    // Both are released before the call types are read, and that read opens the call database
    // again for itself.
    rs = dao::Recordset();
    db = dao::Database();
    Napolni_Tipovi_na_Razgovor();
    // Set only after the whole load, so the profile counts as present even when single fields
    // failed.
    Centrala_ne_Postoi = false;
}

void Napolni_Tipovi_na_Razgovor() {
    platform::ResumeNext on(Report(QStringLiteral("Napolni_Tipovi_na_Razgovor")));

    dao::Database db;
    dao::Recordset rs;
    QString jazik;  // the language column as the table spells it; empty when there is none
    // The recordset is opened only on an opened database, and its query selects by the sifra that
    // Centrala loaded.
    const bool open = on([&] { db = Otvori_Baza_na_Razgovori(); }) && db.isValid() && on([&] {
        rs = db.OpenRecordset(QStringLiteral("select * from Tip_na_Razgovor where Centrala=") + QString::number(sifra));
    });

    long n = 0;
    if (open) {
        try {
            // Moving to the last row first means RecordCount is taken with every row reached. An
            // empty result raises here, and that is caught.
            rs.MoveLast();
        } catch (const std::exception &) {
            // an empty result has no last row
        }
        on([&] { n = rs.RecordCount(); });
        on([&] {
            for (const QString &column : db.ColumnNames(QStringLiteral("Tip_na_Razgovor")))
                if (!Tekoven_Jazik.isEmpty() && column.compare(Tekoven_Jazik, Qt::CaseInsensitive) == 0) jazik = column;
        });
    }

    // One slot for each counted row, plus the built-in row in front.
    Niza_Tipovi.assign(size_t(n) + 1, Tip_na_Razgovor{});
    Niza_Tipovi[0] = {QVariant(QStringLiteral("")), QVariant(true), QVariant(QStringLiteral("")), QVariant(true)};
    on([&] { Niza_Tipovi[0].Ime = Citaj_Poraka(110); });

    if (open) {
        try {
            rs.MoveFirst();
        } catch (const std::exception &) {
            // nothing to read
        }
        size_t i = 1;
        bool more = true;
        on([&] { more = !rs.Eof(); });
        while (more) {
            // More rows than counted: error 9 is reported through the handler and the remaining
            // rows are left out.
            if (i >= Niza_Tipovi.size()) {
                on([] { platform::Raise(9); });
                break;
            }
            Tip_na_Razgovor &row = Niza_Tipovi[i];
            on([&] { row.Kod = rs.Value("Kod"); });
            on([&] { row.Charge = rs.Value("Charge"); });
            if (!jazik.isEmpty()) on([&] { row.Ime = rs.Value(jazik); });
            on([&] { row.Log = rs.Value("Log"); });
            ++i;
            // A failing move ends the loop instead of reading the same row again.
            if (!on([&] { rs.MoveNext(); more = !rs.Eof(); })) break;
        }
        rs.Close();
        db.Close();
    }
    // Sorted even when nothing was read.
    Sortiraj_Tipovi_na_Razgovor();
}

void Sortiraj_Tipovi_na_Razgovor() {
    platform::ResumeNext on(Report(QStringLiteral("Sortiraj_Tipovi_na_Razgovor")));
    on([] {
        if (Niza_Tipovi.empty()) platform::Raise(9);
        const short n = short(Niza_Tipovi.size());
        // Indices are 1-based. With code lengths 0, 2, 3 (the built-in row first), gap 1 swaps 0
        // and 2, then carries 3 forward twice, giving 3, 2, 0: the empty built-in code ends last.
        for (short gap = n / 2; gap >= 1; gap /= 2) {
            for (short i = gap + 1; i <= n; ++i) {
                for (short j = i - gap; j > 0; j -= gap) {
                    const short k = j + gap;
                    // The walk back stops at the first earlier code that is at least as long, so
                    // two codes of equal length never swap with each other.
                    if (DolzinaNaKod(Niza_Tipovi[j - 1]) >= DolzinaNaKod(Niza_Tipovi[k - 1])) break;
                    Zameni_Tipovi(j, k);
                }
            }
        }
    });
}

void Zameni_Tipovi(short a, short b) {
    const short n = short(Niza_Tipovi.size());
    // Raised outside any handler, so error 9 reaches the caller's handler, the sort's.
    if (a < 1 || a > n || b < 1 || b > n) platform::Raise(9);
    std::swap(Niza_Tipovi[a - 1], Niza_Tipovi[b - 1]);
}

short Najdi_Tip_na_Razgovor(const std::vector<Tip_na_Razgovor> &table, const QString &text, bool &exact) {
    if (table.empty()) {
        Zapisi_Greska(QStringLiteral("Najdi_Tip_na_Razgovor"), 9, platform::ErrorText(9));
        return 0;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const QVariant &codeText = table[i].Kod;
        if (IsNull(codeText)) continue;
        const QString code = codeText.toString();
        // Thanks to the sort, a longer code is met first: with codes 00 and 0, the text 0049 gets
        // the row of 00. An empty code is contained in any text that is not empty.
        const bool match = exact ? code == text : !text.isEmpty() && text.contains(code, Qt::CaseSensitive);
        if (match) return short(i + 1);
    }
    // No match gives the last row, which after the sort holds a shortest code.
    return short(table.size());
}

} // namespace sentrel
