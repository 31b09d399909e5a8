/*
 * Finds KVL.INI and the call database, opens the database, and reads the language font and message
 * texts from it. Failures are sorted into refusals that time mends and other errors. A refusal is
 * counted in `state()` and told in the notice line without a box. Any other error is logged and
 * then either shown in a box or, for an unrecognised format, passed to the repair.
 * `Definiraj_INI_Pateka` must run before anything reads the INI, and
 * `Update_Lokacija_na_Razgovori` must run before the database is opened. `state()` also caches the
 * connect text and holds the notice headings.
 */
#include "capture/config.h"

#include "capture/debuglog.h"
#include "capture/globals.h"
#include "capture/notice.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/databases.h"
#include "shared/scramble.h"

namespace sentrel {

namespace {

QString errorText(const QString &procedure, const platform::RuntimeError &e) {
    return platform::ErrorReport(procedure, e);
}

// A Null value cannot go into a text or a number (run-time error 94).
QVariant notNull(const QVariant &v) {
    // Both an invalid and a null variant raise 94.
    if (!v.isValid() || v.isNull()) platform::Raise(94);
    return v;
}

} // namespace

// Sets the INI path that `Citaj_INI` callers pass in and `CallsConnect` reads.
void Definiraj_INI_Pateka() { Pateka_INI = platform::JoinPath(platform::AppPath(), QStringLiteral("KVL.INI")); }

QString Citaj_INI(const QString &keyName, const QString &filePath) {
    try {
        // The file is read again at every call.
        return kvshared::ValueFromINI(kvshared::ReadINIFile(filePath), keyName);
    } catch (const platform::RuntimeError &e) {
        Zapisi_Greska(QStringLiteral("Citaj_INI"), e.Number, e.Description);
        // A missing file or folder is fatal after its box. Any other error is shown, and the
        // function returns an empty text.
        if (e.Number == platform::errFileNotFound || e.Number == platform::errPathNotFound) {
            platform::MsgBox("Citaj_INI. INI file does not exist: " + filePath + "\n\nPlease run prelin", platform::vbOKOnly,
                             QStringLiteral("Critical error"));
            platform::EndProgram(platform::ExitFatal);
        }
        platform::MsgBox("Citaj_INI. Run-time error " + QString::number(e.Number) + ": " + e.Description);
    }
    return QString();
}

void Update_Lokacija_na_Razgovori() {
    try {
        // A plain value: a folder may be named in Cyrillic (Windows-1251 in the file).
        Pateka_Baza_na_Razgovori = kvshared::PlainValue(Citaj_INI(QStringLiteral("baza"), Pateka_INI));
        // An empty value, including the one `Citaj_INI` returns after an error, falls back to
        // log.mdb in the application folder.
        if (Pateka_Baza_na_Razgovori.isEmpty())
            Pateka_Baza_na_Razgovori = platform::JoinPath(platform::AppPath(), QStringLiteral("log.mdb"));
    } catch (const platform::RuntimeError &e) {
        platform::MsgBox(errorText(QStringLiteral("Update_Lokacija_na_Razgovori"), e));
    }
}

QString CallsConnect() {
    // The result is cached in `state()`, so KVL.INI is decoded only once per run.
    if (!state().callsConnect) state().callsConnect = ";PWD=" + kvshared::Decode(Citaj_INI(QStringLiteral("option1"), Pateka_INI));
    return *state().callsConnect;
}

bool RefusedForNow(long number) {
    switch (number) {
    case dao::errTableLocked:
    case dao::errFileInUse:
    case dao::errDiskFull:
    case dao::errDiskIO:
        return true;
    default:
        return false;
    }
}

void TellRefusal(const QString &procedure, const platform::RuntimeError &e) {
    // The count goes up before the report, so a caller comparing counts sees the refusal.
    ++state().refusalsTold;
    Report(NoticeDatabaseRefused, procedure, e);
}

long CallDatabaseRefusals() { return state().refusalsTold; }

dao::Database Otvori_Baza_na_Razgovori() {
    const QString connect = CallsConnect();
    try {
        return dao::OpenDatabase(Pateka_Baza_na_Razgovori, false, false, connect);
    } catch (const platform::RuntimeError &e) {
        // What time mends is told in the notice line, never in a box that
        // would hold the service up (at its start, before the port is open).
        if (RefusedForNow(e.Number)) {
            TellRefusal(QStringLiteral("Otvori_Baza_na_Razgovori"), e);
            // Callers test `isValid()` on this invalid object instead of getting an error.
            return dao::Database();
        }
        Zapisi_Greska(QStringLiteral("Otvori_Baza_na_Razgovori"), e.Number, e.Description);
        // Only this error number leads to the repair, whose database is returned in place of the
        // failed open.
        if (e.Number == dao::errUnrecognizedFormat)
            return kvshared::RepairCallDatabase(Pateka_Baza_na_Razgovori, connect, Broj_Popravki);
        platform::MsgBox(errorText(QStringLiteral("Otvori_Baza_na_Razgovori"), e));
    }
    return dao::Database();
}

void Definiraj_Font() {
    // These defaults are set first, so each value a failed read leaves untouched keeps them: no
    // name, code page 0, size 10, bold.
    Font_Ime.clear();
    Font_Kodna_Strana = 0;
    Font_Golemina = 10;
    Font_Bold = true;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        // A refusal is told and nothing more. A missing record gets its own box, and any other
        // error gets the general report.
        if (RefusedForNow(e.Number)) return TellRefusal(QStringLiteral("Definiraj_Font"), e);
        Zapisi_Greska(QStringLiteral("Definiraj_Font"), e.Number, e.Description);
        if (e.Number == dao::errItemNotFound)
            platform::MsgBox(QStringLiteral("Definiraj_Font. Specified record was not found in the database."));
        else
            platform::MsgBox(platform::ErrorReport(QStringLiteral("Definiraj_Font. Error reading specified string"), e,
                                                  platform::ReportForm::NewLine));
    });
    dao::Database db;
    // Steps on a database that did not open would only repeat its failure,
    // so they are left out.
    if (!on([&] { db = Otvori_Baza_na_Razgovori(); }) || !db.isValid()) return;
    // `ReadFont` gets the handler, so each of its reads can fail and be reported while the rest
    // still run.
    kvshared::ReadFont(db, Tekoven_Jazik, on, Font_Ime, Font_Kodna_Strana, Font_Golemina, Font_Bold);
    on([&] { db.Close(); });
}

bool IsLanguageColumn(dao::Database &db) {
    // Sifra is the key column, not a language, so it is excluded. Both comparisons ignore case.
    return Tekoven_Jazik.compare(QLatin1String("Sifra"), Qt::CaseInsensitive) != 0 &&
           db.ColumnNames(QStringLiteral("Poraki")).contains(Tekoven_Jazik, Qt::CaseInsensitive);
}

QString Citaj_Poraka(long sifra) {
    QString result;
    // `step` names the failing step in the report. For example, a failed seek of message 12 is
    // reported as "Citaj_Poraka, Poraka: 12 Linija: 4.".
    int step = 1;
    platform::ResumeNext on([&](const platform::RuntimeError &e) {
        const QString procedure = "Citaj_Poraka, Poraka: " + QString::number(sifra) + " Linija: " + QString::number(step) + ".";
        if (RefusedForNow(e.Number)) return TellRefusal(procedure, e);
        Zapisi_Greska(procedure, e.Number, e.Description);
        if (e.Number == dao::errItemNotFound)
            platform::MsgBox(QStringLiteral("Citaj_Poraka. Specified message was not found in the database."));
        else
            platform::MsgBox(platform::ErrorReport(QStringLiteral("Citaj_Poraka. Error reading specified message"), e,
                                                  platform::ReportForm::NewLine));
    });
    dao::Database db;
    dao::Recordset rs;
    // These checks raise error 91 through the handler, so no step acts on an object that did not
    // open.
    auto needDb = [&] {
        if (!db.isValid()) platform::Raise(91);
    };
    auto needRs = [&] {
        if (!rs.isValid()) platform::Raise(91);
    };
    const long refusals = CallDatabaseRefusals();
    on([&] { db = Otvori_Baza_na_Razgovori(); });
    // A database that refused for now was told: no text, and no box for the
    // steps it leaves undone.
    if (CallDatabaseRefusals() != refusals) return result;
    on(needDb);
    step = 2;
    on([&] { needDb(); rs = db.OpenRecordset(QStringLiteral("Poraki"), dao::dbOpenTable); });
    step = 3;
    on([&] { needRs(); rs.setIndex(QStringLiteral("Sifra")); });
    step = 4;
    // The seek uses the Sifra index set at step 3, with the number as a 64-bit key.
    on([&] { needRs(); rs.Seek(QStringLiteral("="), QVariant::fromValue<qlonglong>(sifra)); });
    step = 5;
    on([&] {
        needRs();
        // With no match, the box names the number and the text stays empty; steps 6 and 7 still
        // close both objects.
        if (rs.NoMatch()) {
            platform::MsgBox("Porakata " + QString::number(sifra) + " ne e najdena", platform::vbOKOnly, QStringLiteral("Greska"));
            return;
        }
        // The language names a text column; only a real one is read.
        if (!IsLanguageColumn(db))
            throw dao::Error(dao::errItemNotFound, QStringLiteral("Item not found in this collection."));
        // A null text raises 94, which is reported as step 5, and the result stays empty.
        result = notNull(rs.Value(Tekoven_Jazik)).toString();
    });
    step = 6;
    on([&] { needRs(); rs.Close(); });
    step = 7;
    on([&] { needDb(); db.Close(); });
    return result;
}

void LoadNoticeTexts() {
    // Read quietly: a catalogue that cannot be read leaves the English texts.
    try {
        dao::Database db = dao::OpenDatabase(Pateka_Baza_na_Razgovori, false, true, CallsConnect());
        // The column is checked first, so only an existing column name is put into the query.
        if (!IsLanguageColumn(db)) return;
        // The range is inclusive, from NoticeQueued to NoticeLast, and the language column is
        // renamed Wording.
        dao::Recordset rs = db.OpenRecordset(
            QStringLiteral("select Sifra, [%1] as Wording from Poraki where Sifra >= %2 and Sifra <= %3")
                .arg(Tekoven_Jazik)
                .arg(long(NoticeQueued))
                .arg(long(NoticeLast)),
            dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant text = rs.Value(QStringLiteral("Wording"));
            // A null text is skipped, so that heading keeps its English default.
            if (!text.isNull()) state().noticeHeadings.insert(rs.Value(QStringLiteral("Sifra")).toLongLong(), text.toString());
        }
        rs.Close();
        db.Close();
    } catch (const platform::RuntimeError &e) {
        // Outside a refusal, an error here is only logged, never shown in a box.
        if (RefusedForNow(e.Number)) return TellRefusal(QStringLiteral("LoadNoticeTexts"), e);
        Zapisi_Greska(QStringLiteral("LoadNoticeTexts"), e.Number, e.Description);
    }
}

} // namespace sentrel
