/*
 * Reads and writes message texts in the Poraki table of the main database, in the column named by
 * the current language. It also reads that language's font from Poraki_Font into the shared state,
 * and the font helpers then put that font on widgets. Definiraj_Jazik sets the language and then
 * the font, so the message reads and font helpers use what it leaves in the state. Citaj_Poraka
 * falls back to the built-in texts when the database cannot be opened. Field values pass through
 * helpers that raise run-time errors on Null or wrong types, so a bad cell fails like a failed
 * read.
 */
#include "shared/catalogue.h"

#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/builtintexts.h"
#include "shared/config.h"
#include "shared/maindb.h"
#include "shared/scramble.h"

#include <QWidget>
#include <optional>

namespace kvshared {

namespace {

const QString PorakiTable = QStringLiteral("Poraki");

// The current language as a text column of Poraki; a name that is not one
// is treated as the missing item it is.
QString languageColumn(const dao::Database &db) {
    // Sifra is a column but holds numbers, so it is refused by name. A configured language such as
    // Deutsch with no such column raises the same item-not-found error.
    if (state().Tekoven_Jazik.compare(QStringLiteral("Sifra"), Qt::CaseInsensitive) == 0 ||
        !db.ColumnNames(PorakiTable).contains(state().Tekoven_Jazik))
        throw dao::Error(dao::errItemNotFound, QStringLiteral("Item not found in this collection."));
    return state().Tekoven_Jazik;
}

// The table Poraki positioned on a message, if it exists.
dao::Recordset seekMessage(dao::Database &db, long sifra) {
    // The Sifra index lets Seek find the row; callers check NoMatch before reading fields.
    dao::Recordset rs = db.OpenRecordset(PorakiTable, dao::dbOpenTable);
    rs.setIndex(QStringLiteral("Sifra"));
    rs.Seek(QStringLiteral("="), QVariant::fromValue<qlonglong>(sifra));
    return rs;
}

// The title of the catalogue's own boxes: message 95, except for the box
// about message 95 itself, which bears the program's title.
std::optional<QString> boxTitle(long sifra) {
    // Without this, the box for a missing message 95 would read message 95 for its title and
    // recurse endlessly.
    if (sifra == 95) return std::nullopt;
    return Citaj_Poraka(95);
}

void notFound(long sifra) {
    const std::optional<QString> title = boxTitle(sifra);
    platform::MsgBox("Porakata " + QString::number(sifra) + " ne e najdena", platform::vbOKOnly, title);
}

// A Null value cannot go into a text or a number (run-time error 94).
QVariant notNull(const dao::Field &field) {
    const QVariant v = field.Value();
    // Both an invalid and a null QVariant count as Null.
    if (!v.isValid() || v.isNull()) platform::Raise(platform::errInvalidUseOfNull);
    return v;
}

short wholeNumber(const dao::Field &field) {
    const QVariant v = notNull(field);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) platform::Raise(platform::errTypeMismatch);
    // A number or numeric text goes through CInt, so 10.0 gives 10; anything else is a type
    // mismatch.
    return platform::CInt(d);
}

bool yesNo(const dao::Field &field) {
    const QVariant v = notNull(field);
    // A text cell accepts True or False in any case, else a number where nonzero means true: "-1"
    // is true, "0" false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
        return platform::CDbl(s) != 0;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) platform::Raise(platform::errTypeMismatch);
    return d != 0;
}

} // namespace

void Definiraj_Jazik() {
    state().Tekoven_Jazik = Decode(Citaj_INI(QStringLiteral("language"), state().Pateka_INI, KeyForm::Scrambled));
    state().Pismo = platform::CInt(platform::Val(Decode(Citaj_INI(QStringLiteral("font"), state().Pateka_INI, KeyForm::Scrambled))));
    // An absent or empty language key falls back to Makedonski before the font is read for it.
    if (state().Tekoven_Jazik.isEmpty()) state().Tekoven_Jazik = QStringLiteral("Makedonski");
    Definiraj_Font();
}

void Definiraj_Font() {
    // Defaults come first, so a language without a font row, or a database that will not open,
    // leaves an empty family, code page 0, size 10 and bold.
    state().Font_Ime.clear();
    state().Font_Kodna_Strana = 0;
    state().Font_Golemina = 10;
    state().Font_Bold = true;

    // A failing step wrapped by on is reported here and the next step still runs; a missing record
    // gets its own box.
    const auto report = [](const platform::RuntimeError &e) {
        if (e.Number == dao::errItemNotFound)
            platform::MsgBox(QStringLiteral("Definiraj_Font. Specified record was not found in the database."));
        else
            platform::ReportError(QStringLiteral("Definiraj_Font. Error reading specified string"), e,
                                  platform::ReportForm::NewLine);
    };
    platform::ResumeNext on(report);
    dao::Database db;
    // Steps on a database that did not open would only repeat its failure,
    // so they are left out; the refusal is told once (RefusalToBeTold).
    try {
        db = OpenMainDatabase(false);
    } catch (const platform::RuntimeError &e) {
        if (RefusalToBeTold(MainDatabaseUse::Texts)) report(e);
        return;
    }
    UseRead(MainDatabaseUse::Texts);
    ReadFont(db, state().Tekoven_Jazik, on, state().Font_Ime, state().Font_Kodna_Strana, state().Font_Golemina, state().Font_Bold);
    on([&] { db.Close(); });
}

void ReadFont(dao::Database &db, const QString &jazik, platform::ResumeNext &on, QString &nameText, short &codePage,
              short &fontSize, bool &bold) {
    dao::Recordset rs;
    if (!on([&] { rs = db.OpenRecordset(QStringLiteral("Poraki_Font"), dao::dbOpenTable); })) return;
    bool found = false;
    const bool sought = on([&] {
        rs.setIndex(QStringLiteral("Jazik"));
        rs.Seek(QStringLiteral("="), jazik);
        found = !rs.NoMatch();
    });
    // A seek that failed was already reported, so only a seek that ran without a match gets the
    // box.
    if (sought && !found) {
        platform::MsgBox("Fontot za " + jazik + " ne e najden", platform::vbOKOnly, QStringLiteral("Greska"));
    } else if (found) {
        on([&] { nameText = notNull(rs.Fields(QStringLiteral("Font"))).toString(); });
        on([&] { codePage = wholeNumber(rs.Fields(QStringLiteral("Kodna_Strana"))); });
        on([&] { fontSize = wholeNumber(rs.Fields(QStringLiteral("Golemina"))); });
        on([&] { bold = yesNo(rs.Fields(QStringLiteral("Bold"))); });
    }
    on([&] { rs.Close(); });
}

QString Citaj_Poraka(long sifra) {
    QString result;
    platform::ReportAndReturn(
        [&] {
            dao::Database db;
            try {
                db = OpenMainDatabase(true);
            } catch (const platform::RuntimeError &e) {
                // A main database that cannot be opened: told once
                // (RefusalToBeTold), the built-in text meanwhile.
                if (RefusalToBeTold(MainDatabaseUse::Texts)) platform::ReportError(QStringLiteral("Citaj_Poraka"), e);
                // When the catalogue has no text for this message and language, the result is
                // empty.
                result = BuiltInText(sifra, state().Tekoven_Jazik);
                return;
            }
            UseRead(MainDatabaseUse::Texts);
            dao::Recordset rs = seekMessage(db, sifra);
            if (rs.NoMatch()) {
                notFound(sifra);
            } else {
                // A language name that is no text column raises here, so the handler below reports
                // it and the result stays empty.
                const dao::Field field = rs.Fields(languageColumn(db));
                if (field.IsNull()) {
                    const std::optional<QString> title = boxTitle(sifra);
                    platform::MsgBox("Porakata " + QString::number(sifra) + " ne e definirana za ovoj jazik",
                                     platform::vbOKOnly, title);
                    result = QStringLiteral(" ");
                } else {
                    result = field.toString();
                }
            }
            rs.Close();
            db.Close();
        },
        [&](const platform::RuntimeError &e) {
            platform::ReportError(QStringLiteral("Citaj_Poraka"), e);
        });
    // Only a closing ellipsis character is widened: "Loading…" becomes "Loading...".
    if (result.endsWith(QChar(0x2026))) result = result.chopped(1) + QStringLiteral("...");
    return result;
}

void Snimi_Poraka(long sifra, const QString &textValue) {
    // Unlike Citaj_Poraka, an unopenable database is not caught here and goes to the caller.
    dao::Database db = OpenMainDatabase(false);
    dao::Recordset rs = seekMessage(db, sifra);
    if (rs.NoMatch()) {
        notFound(sifra);
    } else {
        const QString column = languageColumn(db);
        rs.Edit();
        // Edit then Update writes only this language's column; the row's other languages stay.
        rs.Fields(column).setValue(textValue.left(255));
        rs.Update();
    }
    rs.Close();
    db.Close();
}

QFont LanguageFont(const QFont &base) {
    QFont f = base;
    // An empty family or a size of 0 or less keeps the base's; bold is always set, so the default
    // state gives bold text.
    if (!state().Font_Ime.isEmpty()) f.setFamily(state().Font_Ime);
    if (state().Font_Golemina > 0) f.setPointSize(state().Font_Golemina);
    f.setBold(state().Font_Bold);
    return f;
}

void ApplyFont(QWidget *widget) {
    if (!widget) return;
    widget->setFont(LanguageFont(widget->font()));
    // findChildren searches recursively, so nested widgets are covered, each keeping its own base
    // font.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->setFont(LanguageFont(child->font()));
}

void SetLanguageFont(const QList<QWidget *> &controlList, bool fontSize) {
    for (QWidget *w : controlList) {
        QFont f = w->font();
        if (!state().Font_Ime.isEmpty()) f.setFamily(state().Font_Ime);
        if (fontSize && state().Font_Golemina > 0) f.setPointSize(state().Font_Golemina);
        w->setFont(f);
    }
}

namespace {

// Only the weight changes; family and size stay as each widget had them.
void setBold(const QList<QWidget *> &controls, bool bold) {
    for (QWidget *w : controls) {
        QFont f = w->font();
        f.setBold(bold);
        w->setFont(f);
    }
}

} // namespace

void SetLanguageBold(const QList<QWidget *> &controlList) { setBold(controlList, state().Font_Bold); }

void SetRegularWeight(const QList<QWidget *> &controls) { setBold(controls, false); }

} // namespace kvshared
