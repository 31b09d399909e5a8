#include "shared/databases.h"

#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "platform/wholefile.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"

#include <QFile>
#include <QFileInfo>

namespace kvshared {

namespace {

bool fileThere(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// Copies a file, raising the run-time error of a failed copy.
void copyFile(const QString &from, const QString &to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) platform::Raise(platform::errPathFileAccess);
}

// Gives a copy the owner, group and mode of the file it is to replace.
void keepIdentity(const QString &copy, const QString &replaced) {
    QFile f(copy);
    if (!f.open(QIODevice::ReadOnly)) platform::Raise(platform::errPathFileAccess);
    platform::TakeIdentity(f.handle(), replaced);
}

void removeFile(const QString &path) {
    if (QFileInfo::exists(path) && !QFile::remove(path)) platform::Raise(platform::errPermissionDenied);
}

QString phoneBookConnect() { return ";DATABASE=" + state().Pateka_Glavna_Baza + MainDatabaseConnect(); }

// Every connection of this program to a call database reads the phone book
// of its own main database, whatever file the call database's link names
// (another desk at another path wrote its own there) and whether it names
// one at all. While the main database cannot be read the link reads as an
// empty phone book of its columns: the lists show the dialled numbers
// without names.
void readOwnPhoneBook(const QString &callDatabase) {
    if (state().Pateka_Glavna_Baza.isEmpty()) return;
    dao::TableDef def(LinkName);
    def.Connect = phoneBookConnect();
    def.SourceTableName = QStringLiteral("Telefonski_imenik");
    dao::SetOwnLink(callDatabase, def, {QStringLiteral("Broj TEXT(32)"), QStringLiteral("Opis TEXT(50) COLLATE JET")});
}

// Why the phone book could not be read in a call database, in the form of
// the procedure that makes the link: told once while the main database
// refuses (RefusalToBeTold).
void tellUnreadablePhoneBook(const QString &callDatabase) {
    const std::optional<dao::Error> failure = dao::OwnLinkFailure(callDatabase, LinkName);
    if (!failure) {
        UseRead(MainDatabaseUse::PhoneBook);
        return;
    }
    if (RefusalToBeTold(MainDatabaseUse::PhoneBook))
        platform::ReportError(QStringLiteral("Definiraj_Linkovi_kon_Tabeli"), *failure, platform::ReportForm::ErrorNumber);
}

} // namespace

QString CallDatabaseConnect() {
    return ";PWD=" + Decode(Citaj_INI(QStringLiteral("option1"), state().Pateka_INI, KeyForm::Scrambled));
}

dao::Database RepairCallDatabase(const QString &filePath, const QString &connection, short &repairCount) {
    if (repairCount >= 2) {
        platform::MsgBox(QStringLiteral("Database repair unsuccessful! Contact Orvel for technical support."));
        repairCount = 0;
        platform::EndProgram(platform::ExitFatal);
    }
    ++repairCount;
    const QString backup = platform::JoinPath(platform::AppPath(), QStringLiteral("log_backup.mdb"));
    const QString rep = platform::JoinPath(platform::AppPath(), QStringLiteral("log_rep.mdb"));
    // No other connection may use the file while it is replaced: a writer
    // would go on storing into the old, unlinked file.
    std::optional<dao::FileLock> lock;
    if (fileThere(filePath)) lock.emplace(filePath);
    // The backup is the file as it was before any repair touched it: a
    // backup of which the file differs only in the header an unfinished
    // repair mended is that original, and is kept.
    if (!fileThere(filePath) || !fileThere(backup) || !dao::DiffersOnlyInMendedHeader(backup, filePath)) {
        // The backup is the file together with its log: calls committed
        // into the log and not yet written back are in the backup too.
        removeFile(backup);
        removeFile(backup + "-wal");
        removeFile(backup + "-shm");
        if (fileThere(filePath)) {
            copyFile(filePath, backup);
            if (QFileInfo::exists(filePath + "-wal")) copyFile(filePath + "-wal", backup + "-wal");
        }
    }
    if (fileThere(filePath)) dao::RepairDatabase(filePath);
    removeFile(rep);
    if (fileThere(filePath)) dao::CompactDatabase(filePath, rep, connection);
    // The compacted copy replaces the file by a rename beside it; nothing is
    // deleted before the copy is in place.
    if (fileThere(rep)) {
        const QString temp = filePath + ".repaired";
        copyFile(rep, temp);
        // The repaired file stays the one the users had: a database shared
        // with a group stays shared.
        keepIdentity(temp, filePath);
        // The old log belongs to the damaged file; its content is in the copy.
        removeFile(filePath + "-wal");
        removeFile(filePath + "-shm");
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(filePath).constData()) != 0) {
            QFile::remove(temp);
            platform::Raise(platform::errPathFileAccess);
        }
    }
    removeFile(rep);
    lock.reset();
    dao::Database db = dao::OpenDatabase(filePath, false, false, connection);
    repairCount = 0;
    return db;
}

dao::Database Otvori_Baza_na_Razgovori() {
    Update_Lokacija_na_Razgovori();
    return OpenCallDatabaseAt(state().Pateka_Baza_na_Razgovori, CallDatabaseConnect());
}

const QList<QPair<QString, QString>> &NameColumns() {
    static const QList<QPair<QString, QString>> columns{
        {QStringLiteral("Razgovori"), QStringLiteral("Tip")},
        {QStringLiteral("Razgovori"), QStringLiteral("Centrala")},
        {QStringLiteral("Izlezni_linii"), QStringLiteral("Opis")},
        {QStringLiteral("Korisnici"), QStringLiteral("Ime")},
        {QStringLiteral("Sektori"), QStringLiteral("Opis")},
        {QStringLiteral("Lokali"), QStringLiteral("Kod")},
        {QStringLiteral("Lokali"), QStringLiteral("Opis")},
        {QStringLiteral("Tarifi"), QStringLiteral("Opis")},
        {QStringLiteral("Programski_Korisnici"), QStringLiteral("Opis")},
        {QStringLiteral("Telefonski_centrali"), QStringLiteral("Tip")},
        {QStringLiteral("Telefonski_imenik"), QStringLiteral("Opis")},
    };
    return columns;
}

void UseJetTextOrder(dao::Database &db) {
    try {
        dao::UseJetTextOrder(db, NameColumns());
    } catch (const platform::RuntimeError &) {
        // Left in byte order until an opening that can change the file.
    }
}

void UseCurrencySpending(dao::Database &db) {
    try {
        dao::ChangeColumnType(db, QStringLiteral("Limit"), QStringLiteral("Tekovna_suma"), QStringLiteral("CURRENCY"));
    } catch (const platform::RuntimeError &) {
        // Kept as it is until an opening that can change the file.
    }
}

dao::Database KeptCallDatabase::Get() {
    if (db_.isValid()) return db_;
    if (path_.isEmpty()) {
        dao::Database db = Otvori_Baza_na_Razgovori();
        if (!db.isValid()) return db; // the opening has shown its message
        path_ = db.Name();
        connect_ = CallDatabaseConnect();
        db_ = db;
    } else {
        db_ = OpenCallDatabaseAt(path_, connect_);
    }
    return db_;
}

dao::Database OpenCallDatabaseAt(const QString &filePath, const QString &connection) {
    try {
        readOwnPhoneBook(filePath);
        dao::Database db = dao::OpenDatabase(filePath, false, false, connection);
        UseJetTextOrder(db);
        UseCurrencySpending(db);
        db.Optimize();
        tellUnreadablePhoneBook(filePath);
        return db;
    } catch (const dao::Error &e) {
        if (e.Number == dao::errUnrecognizedFormat) return RepairCallDatabase(filePath, connection, state().Broj_Popravki);
        platform::ReportError(QStringLiteral("Otvori_Baza_na_Razgovori"), e);
    } catch (const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Otvori_Baza_na_Razgovori"), e);
    }
    return dao::Database();
}

dao::Database OpenCallDatabaseOrRaise() {
    dao::Database db = Otvori_Baza_na_Razgovori();
    if (!db.isValid()) platform::Raise(platform::errObjectNotSet);
    return db;
}

void Update_Lokacija_na_Razgovori() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == platform::errBadFileName || e.Number == platform::errObjectUnloaded) return;
        platform::ReportError(QStringLiteral("Update_Lokacija_na_Razgovori"), e);
    });
    on([] { state().Pateka_Baza_na_Razgovori = Citaj_INI(QStringLiteral("baza"), state().Pateka_INI); });
    if (state().Pateka_Baza_na_Razgovori.isEmpty()) {
        on([] { platform::MsgBox(Citaj_Poraka(510)); });
        on([] { Prasaj_za_Nova_Baza(); });
    } else if (!fileThere(state().Pateka_Baza_na_Razgovori)) {
        on([] { platform::MsgBox(Citaj_Poraka(511)); });
        on([] { Prasaj_za_Nova_Baza(); });
    }
}

void Prasaj_za_Nova_Baza() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == platform::errBadFileName) return;
        platform::ReportError(QStringLiteral("Prasaj_za_Nova_Baza"), e);
    });
    // The program's chooser, when it installed one; it stores its choice
    // under `baza`. A chosen file that is no call database was refused with
    // the chooser's message and the chooser comes again, until a file is
    // stored or nothing is chosen.
    CallDatabaseChoice choice = CallDatabaseChoice::Cancelled;
    do {
        choice = CallDatabaseChoice::Cancelled;
        on([&] {
            if (state().AskForCallDatabase) choice = state().AskForCallDatabase();
        });
        on([] { state().Pateka_Baza_na_Razgovori = Citaj_INI(QStringLiteral("baza"), state().Pateka_INI); });
    } while (choice == CallDatabaseChoice::Refused && !fileThere(state().Pateka_Baza_na_Razgovori));
    if (!fileThere(state().Pateka_Baza_na_Razgovori)) {
        on([] {
            platform::MsgBox(Citaj_Poraka(180) + '\r' + Citaj_Poraka(181), platform::vbOKOnly, Citaj_Poraka(95));
        });
        platform::EndProgram(platform::ExitFatal);
    }
}

bool WhileLocked(const LockedTableQuestion &tryAgain, const std::function<void()> &step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const platform::RuntimeError &e) {
            if (e.Number != dao::errTableLocked || !tryAgain) throw;
            if (!tryAgain(e)) return false;
        }
    }
}

void Definiraj_Linkovi_kon_Tabeli(const LockedTableQuestion &tryAgain) {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errObjectExists && e.Description == "Object '" + LinkName + "' already exists.") return;
        platform::ReportError(QStringLiteral("Definiraj_Linkovi_kon_Tabeli"), e, platform::ReportForm::ErrorNumber);
    });
    dao::Database db;
    bool deleted = true;
    // The link keeps the main database's path; its password is given here,
    // at every attaching, and never stored with the link.
    auto link = [&] { Kreiraj_Link_kon_Tabela(db, LinkName, phoneBookConnect(), QStringLiteral("Telefonski_imenik")); };
    on([&] { db = Otvori_Baza_na_Razgovori(); });
    // A file this user cannot write (an archive) keeps the link it has; this
    // program reads its own phone book there all the same.
    if (db.isValid() && !db.Updatable()) return;
    // The phone book sorts its names as the call database does.
    try {
        dao::Database mainWindow = OpenMainDatabase(false);
        UseJetTextOrder(mainWindow);
        mainWindow.Close();
    } catch (const platform::RuntimeError &) {
        // The main database's own openings report what keeps it closed.
    }
    on([&] { deleted = Izbrisi_Tabela_od_Baza(db, LinkName, tryAgain); });
    on([&] { db.Close(); });
    // Given up while another program held the file: the link it defines
    // stays.
    if (!deleted) return;
    on([&] { db = Otvori_Baza_na_Razgovori(); });
    // A main database that cannot be read (told once) is named nowhere.
    if (!db.isValid() || !dao::OwnLinkFailure(db.Name(), LinkName)) on([&] { WhileLocked(tryAgain, link); });
    on([&] { db.Close(); });
}

void RemovePhoneBookLink(const QString &procedure) {
    platform::ResumeNext on([&](const platform::RuntimeError &e) {
        platform::ReportError(procedure, e, platform::ReportForm::ErrorNumber);
    });
    dao::Database db;
    on([&] { db = Otvori_Baza_na_Razgovori(); });
    on([&] { Izbrisi_Tabela_od_Baza(db, LinkName); });
    on([&] {
        if (db.isValid()) db.Close();
    });
}

void Kreiraj_Link_kon_Tabela(dao::Database &db, const QString &nameText, const QString &connection, const QString &source) {
    if (!db.isValid()) platform::Raise(platform::errObjectNotSet);
    dao::TableDef td = db.CreateTableDef(nameText);
    td.Connect = connection;
    td.SourceTableName = source;
    db.TableDefs_().Append(td);
}

bool Izbrisi_Tabela_od_Baza(dao::Database &db, const QString &nameText, const LockedTableQuestion &tryAgain) {
    try {
        if (!db.isValid()) platform::Raise(platform::errObjectNotSet);
        return WhileLocked(tryAgain, [&] { db.TableDefs_().Delete(nameText); });
    } catch (const platform::RuntimeError &e) {
        if (e.Number != dao::errItemNotFound) platform::ReportError(QStringLiteral("Izbrisi_Tabela_od_Baza"), e);
    }
    return true;
}

} // namespace kvshared
