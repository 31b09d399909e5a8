// Connections: the pool kept between openings, the password check, linked
// tables, and the closing of every connection when the program ends.
#include "platform/dao.h"
#include "platform/crypto.h"
#include "platform/dao_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace dao {

// ---------------------------------------------------------------------------
// Connections

namespace {

std::atomic<int> gBusyTimeout{3000};

std::mutex gMutex;
// Idle connections kept for the next opening of the same file.
std::vector<std::shared_ptr<Conn>> gIdle;
// Passwords this process has given for files, so that links to them can be
// attached again at a later opening without keeping any password in a file.
QHash<QString, QString> gKnownPasswords;
// (canonical path, password hash) pairs already verified in this process,
// and the password last refused for each: a hash gives the same answer for
// the same password, so a refused one costs no second derivation.
QHash<QString, QString> gVerified;
QHash<QString, QString> gRefused;
// A link as a file keeps it in dao_links (its name, the linked file's path
// and the table there), or one of this process's own (SetOwnLink), with the
// columns of the empty table that stands in for it while its file cannot be
// read.
struct Link {
    QString name, path, source;
    bool own = false;
    QStringList standIn;
};
// This process's own links, by the canonical path of the file they are read
// in, kept nowhere else and gone when the process ends; and why one of them
// could not be read at its last attempt (canonical path, "\n", lower-case
// name).
QHash<QString, std::vector<Link>> gOwnLinks;
QHash<QString, Error> gOwnLinkFailures;

QString failureKey(const QString &file, const QString &name) { return file + '\n' + name.toLower(); }

constexpr int kMaxIdle = 8;

// Whether this process may write a file or folder: the system's answer,
// and for the superuser, whom the system lets write anything, also the
// file's own mode (a file that nobody may write is read-only for it too).
bool mayWrite(const QByteArray &path) {
    if (::access(path.constData(), W_OK) != 0) return false;
    if (::geteuid() != 0) return true;
    struct stat sb;
    return ::stat(path.constData(), &sb) == 0 && (sb.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Whether this process may write a file and make its log and
// shared-memory files beside it.
bool writable(const QString &path) {
    return mayWrite(QFile::encodeName(path)) && mayWrite(QFile::encodeName(QFileInfo(path).absolutePath()));
}

// Canonical paths, remembered: resolving one reads every link on the way.
QString canonical(const QString &path) {
    static std::mutex mutex;
    static QHash<QString, QString> known;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = known.constFind(path);
        if (it != known.constEnd()) return it.value();
    }
    const QString c = QFileInfo(path).canonicalFilePath();
    if (c.isEmpty()) return QFileInfo(path).absoluteFilePath(); // not there yet: not remembered
    std::lock_guard<std::mutex> lock(mutex);
    if (known.size() > 256) known.clear();
    known.insert(path, c);
    return c;
}

void checkPassword(Conn &c, const QString &password) {
    // The stored hash is read at every opening: a password changed since
    // this connection accepted one (here or by another program) holds.
    bool hasMeta = false;
    const QString stored = MetaValue(c.db(), QStringLiteral("password"), &hasMeta);
    if (c.passwordChecked && c.password == password && c.passwordHash == stored) return;
    const auto accepted = [&] {
        c.passwordChecked = true;
        c.password = password;
        c.passwordHash = stored;
    };
    if (stored.isEmpty()) return accepted(); // no password set
    const QString key = c.path + '\n' + stored;
    const auto refused = [] { return Error(errNotValidPassword, QStringLiteral("Not a valid password.")); };
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gVerified.find(key);
        if (it != gVerified.end() && it.value() == password) return accepted();
        auto no = gRefused.find(key);
        if (no != gRefused.end() && no.value() == password) throw refused();
    }
    if (!platform::VerifySecret(stored, password)) {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gRefused.size() > 64) gRefused.clear();
        gRefused.insert(key, password);
        throw refused();
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gVerified.insert(key, password);
    accepted();
}

// Bumped whenever this process appends or deletes a link: connections then
// look at the file's links again.
std::atomic<quint64> gLinksGeneration{1};

// Whether the file defines a name itself as a table or a view.
bool fileDefines(Conn &c, const QString &name) {
    sqlite3_stmt *st = nullptr;
    const int prepared = sqlite3_prepare_v2(
        c.db(), "SELECT 1 FROM main.sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE", -1, &st,
        nullptr);
    const StatementHandle owner(st);
    if (prepared != SQLITE_OK) return false;
    BindValue(st, 1, name);
    return sqlite3_step(st) == SQLITE_ROW;
}

// An empty table of the columns given under a link's name, in a database in
// memory: queries that join the link run and find nothing in it.
void attachStandIn(Conn &c, const Link &l) {
    const QString key = l.name.toLower();
    const QString schema = QStringLiteral("lnkx_") + QString::number(qHash(key), 16);
    try {
        Exec(c.db(), QStringLiteral("ATTACH DATABASE ':memory:' AS %1").arg(QuoteIdentifier(schema)));
    } catch (const Error &) {
        return;
    }
    try {
        Exec(c.db(), QStringLiteral("CREATE TABLE %1.%2 (%3)")
                       .arg(QuoteIdentifier(schema), QuoteIdentifier(l.source), l.standIn.join(QStringLiteral(", "))));
        Exec(c.db(), QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%3")
                       .arg(QuoteIdentifier(l.name), QuoteIdentifier(schema), QuoteIdentifier(l.source)));
    } catch (const Error &) {
        sqlite3_exec(c.db(), QStringLiteral("DETACH DATABASE %1").arg(QuoteIdentifier(schema)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        return;
    }
    c.attached.insert(key, schema);
    c.attachedFrom.insert(key, QString());
    ForgetSchema(c);
}

// Re-attaches the linked tables the file keeps, and this process's own in
// place of the file's of their names, as temporary views.
void attachLinks(Conn &c) {
    const quint64 generation = gLinksGeneration.load();
    if (c.linksGeneration == generation) return;
    c.linksGeneration = generation;
    std::vector<Link> links;
    sqlite3_stmt *st = nullptr;
    const int prepared = sqlite3_prepare_v2(c.db(), "SELECT name, dbpath, source FROM dao_links", -1, &st, nullptr);
    const StatementHandle owner(st);
    if (prepared != SQLITE_OK) {
        // A file without links; anything else (a lock) is looked at again
        // at the next opening.
        if (!QString::fromUtf8(sqlite3_errmsg(c.db())).startsWith(QLatin1String("no such table"))) {
            c.linksGeneration = 0;
            return;
        }
    } else {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            links.push_back({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))), false, {}});
        }
        if (rc != SQLITE_DONE) {
            c.linksGeneration = 0;
            return;
        }
    }
    // This process's own links, in place of the file's of their names, or
    // where it defines none; a table of the file's own keeps its name.
    std::vector<Link> own;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        own = gOwnLinks.value(c.path);
    }
    for (const Link &o : own) {
        if (fileDefines(c, o.name)) continue;
        std::erase_if(links, [&](const Link &l) { return l.name.compare(o.name, Qt::CaseInsensitive) == 0; });
        links.push_back(o);
    }
    // Links dropped through another connection, or read from another file
    // now, go away here too; an own link's stand-in stays until its file
    // reads.
    for (const QString &name : c.attached.keys()) {
        const auto it = std::find_if(links.begin(), links.end(), [&](const Link &l) { return l.name.toLower() == name; });
        const QString from = c.attachedFrom.value(name);
        if (it == links.end() || (from.isEmpty() ? !it->own : from != it->path)) DetachLink(c, name);
    }
    for (const Link &l : links) {
        const QString key = l.name.toLower();
        // A file read with a password this process no longer gives (the
        // file now has another one) is read again with the one it gives, as
        // a new connection would: every connection reads the same.
        const QString password = KnownPassword(l.path);
        if (c.attached.contains(key) && c.attachedFrom.value(key) == l.path && c.attachedWith.value(key) == password)
            continue;
        try {
            AttachLink(c, l.name, l.path, l.source, password);
            if (l.own) {
                std::lock_guard<std::mutex> lock(gMutex);
                gOwnLinkFailures.remove(failureKey(c.path, l.name));
            }
        } catch (const Error &e) {
            // The linked file is missing, locked, unreadable or its password
            // unknown here: the link stays defined, and queries that use it
            // fail as Jet's would; an own link reads as its empty stand-in.
            // The connection tries again at its next opening; a refused
            // password only once the process learns another one
            // (RememberPassword), so a program that was never given it does
            // not pay the password check at every opening.
            if (l.own) {
                {
                    std::lock_guard<std::mutex> lock(gMutex);
                    gOwnLinkFailures.insert(failureKey(c.path, l.name), e);
                }
                // What this connection read before goes too.
                if (!c.attachedFrom.value(key).isEmpty()) DetachLink(c, l.name);
                if (!c.attached.contains(key) && !l.standIn.isEmpty()) attachStandIn(c, l);
            }
            if (e.Number != errNotValidPassword) c.linksGeneration = 0;
        }
    }
}

} // namespace

QString MetaValue(sqlite3 *db, const QString &key, bool *hasMeta) {
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT value FROM dao_meta WHERE key = ?", -1, &raw, nullptr);
    const StatementHandle st(raw);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        if (msg.startsWith(QLatin1String("no such table"))) {
            if (hasMeta) *hasMeta = false;
            return QString();
        }
        ThrowSqlite(db, rc, QStringLiteral("dao_meta"));
    }
    if (hasMeta) *hasMeta = true;
    BindValue(raw, 1, key);
    QString v;
    rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 0)));
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowSqlite(db, rc, QStringLiteral("dao_meta"));
    return v;
}

// Writes one value of the layer's table dao_meta (made when missing).
void SetMetaValue(sqlite3 *db, const QString &key, const QString &value) {
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS dao_meta (key TEXT PRIMARY KEY, value TEXT)"));
    Stmt st(db, QStringLiteral("INSERT OR REPLACE INTO dao_meta (key, value) VALUES (?, ?)"));
    st.bind(1, key);
    st.bind(2, value);
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_DONE) ThrowSqlite(db, rc, QStringLiteral("dao_meta"));
}

// A link appended or deleted through a connection: the others look at the
// file's links again; this one knows them, unless it still has a link to
// try again.
void LinksChangedHere(Conn &c) {
    const bool current = c.linksGeneration == gLinksGeneration.load();
    const quint64 generation = ++gLinksGeneration;
    if (current) c.linksGeneration = generation;
}

void ReadLinksAgain(Conn &c) {
    c.linksGeneration = 0;
    attachLinks(c);
}

bool HasOwnLink(const QString &file, const QString &name) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const Link &l : gOwnLinks.value(file))
        if (l.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void SetOwnLink(const QString &file, const TableDef &def, const QStringList &columnsWhenUnreadable) {
    const QString path = DatabaseFromConnect(def.Connect);
    if (def.Name.isEmpty() || path.isEmpty() || def.SourceTableName.isEmpty())
        throw Error(3264, QStringLiteral("No field defined--cannot append TableDef or Index."));
    RememberPassword(path, PasswordFromConnect(def.Connect));
    const QString key = canonical(file);
    const Link link{def.Name, path, def.SourceTableName, true, columnsWhenUnreadable};
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<Link> &links = gOwnLinks[key];
    for (Link &l : links) {
        if (l.name.compare(def.Name, Qt::CaseInsensitive) != 0) continue;
        if (l.path == link.path && l.source == link.source && l.standIn == link.standIn) return;
        l = link;
        ++gLinksGeneration;
        return;
    }
    links.push_back(link);
    ++gLinksGeneration;
}

std::optional<Error> OwnLinkFailure(const QString &file, const QString &name) {
    const QString key = failureKey(canonical(file), name);
    std::lock_guard<std::mutex> lock(gMutex);
    const auto it = gOwnLinkFailures.constFind(key);
    if (it == gOwnLinkFailures.constEnd()) return std::nullopt;
    return it.value();
}

QString KnownPassword(const QString &path) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gKnownPasswords.value(canonical(path));
}

void RememberPassword(const QString &path, const QString &password) {
    std::lock_guard<std::mutex> lock(gMutex);
    const QString key = canonical(path);
    auto it = gKnownPasswords.find(key);
    if (it != gKnownPasswords.end() && it.value() == password) return;
    gKnownPasswords.insert(key, password);
    // Links to the file that a connection could not attach without it are
    // tried again.
    ++gLinksGeneration;
}

void CheckLinkedFile(const QString &path, const QString &password) {
    if (!QFileInfo::exists(path))
        throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    // The linked file's own password guards it as an opening would.
    Database probe = OpenDatabase(path, false, true, QStringLiteral(";PWD=") + password);
    probe.Close();
}

void AttachLink(Conn &c, const QString &name, const QString &path, const QString &source, const QString &password) {
    CheckLinkedFile(path, password);
    const QString key = name.toLower();
    const QString schema = QStringLiteral("lnk_") + QString::number(qHash(key), 16);
    // A link read from a file gives its schema up first; a stand-in keeps
    // the name until the file has been read.
    if (c.attached.value(key) == schema) DetachLink(c, name);
    // Failures name the linked file.
    const auto run = [&](const QString &sql) {
        const int rc = sqlite3_exec(c.db(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) ThrowSqlite(c.db(), rc, path);
    };
    run(QStringLiteral("ATTACH DATABASE %1 AS %2").arg(QuoteLiteral(path), QuoteIdentifier(schema)));
    try {
        // The table is read here: a file SQLite cannot read (on read-only
        // media, without the shared memory it needs) fails now, not in a
        // query that joins it.
        run(QStringLiteral("SELECT * FROM %1.%2 LIMIT 0").arg(QuoteIdentifier(schema), QuoteIdentifier(source)));
        if (c.attached.contains(key)) DetachLink(c, name);
        Exec(c.db(), QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%3")
                       .arg(QuoteIdentifier(name), QuoteIdentifier(schema), QuoteIdentifier(source)));
    } catch (...) {
        sqlite3_exec(c.db(), QStringLiteral("DETACH DATABASE %1").arg(QuoteIdentifier(schema)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        throw;
    }
    c.attached.insert(key, schema);
    c.attachedFrom.insert(key, path);
    c.attachedWith.insert(key, password);
    ForgetSchema(c);
}

void DetachLink(Conn &c, const QString &name) {
    auto it = c.attached.find(name.toLower());
    if (it == c.attached.end()) return;
    const QString schema = it.value();
    c.attached.erase(it);
    c.attachedFrom.remove(name.toLower());
    c.attachedWith.remove(name.toLower());
    sqlite3_exec(c.db(), QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(QuoteIdentifier(name)).toUtf8().constData(),
                 nullptr, nullptr, nullptr);
    sqlite3_exec(c.db(), QStringLiteral("DETACH DATABASE %1").arg(QuoteIdentifier(schema)).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    ForgetSchema(c);
}

DatabaseImpl::~DatabaseImpl() {
    {
        std::lock_guard<std::mutex> lock(cancel->mutex);
        cancel->db = nullptr;
    }
    if (conn && progress && conn->db()) sqlite3_progress_handler(conn->db(), 0, nullptr, nullptr);
    ReturnConnection(std::move(conn));
}

void ReturnConnection(std::shared_ptr<Conn> conn) {
    if (!conn || !conn->db()) return; // closed at the program's end
    // A file read as it stood on a full disk is opened anew next time.
    if (ReadsAsItStoodOnAFullDisk(conn->db())) return;
    // An unfinished transaction is rolled back, as Jet does when a
    // workspace closes; then the connection waits for the next opening.
    if (!sqlite3_get_autocommit(conn->db())) sqlite3_exec(conn->db(), "ROLLBACK", nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(gMutex);
    if (static_cast<int>(gIdle.size()) < kMaxIdle) gIdle.push_back(std::move(conn));
}

sqlite3 *DatabaseImpl::db() const {
    if (closed || !conn || !conn->db()) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    return conn->db();
}

void SetBusyTimeout(int ms) { gBusyTimeout = ms; }
int BusyTimeout() { return gBusyTimeout; }

void ReleaseConnections(const QString &path) {
    std::vector<std::shared_ptr<Conn>> drop;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const QString c = path.isEmpty() ? QString() : canonical(path);
        for (auto it = gIdle.begin(); it != gIdle.end();) {
            if (c.isEmpty() || (*it)->path == c) {
                drop.push_back(*it);
                it = gIdle.erase(it);
            } else ++it;
        }
    }
    // Closing happens outside the lock.
}

// ---------------------------------------------------------------------------
// The end of the program

namespace {

// Every connection that exists, pooled or in use.
std::mutex gOpenMutex;
std::unordered_set<Conn *> gOpen;

// Statements CloseEveryConnection finalized while an owner still held them:
// the owner's own finalize passes them over. Forgotten when a connection
// opens again (the owners have gone by then).
std::atomic<bool> gHasOrphans{false};
std::mutex gOrphanMutex;
std::unordered_set<sqlite3_stmt *> gOrphans;

void forgetOrphans() {
    if (!gHasOrphans.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(gOrphanMutex);
    gOrphans.clear();
    gHasOrphans = false;
}

// A connection gives up everything it holds of its file: the canceller
// stops reaching it, its statements are finalized (the cached ones and any
// an owner still holds, as a list stopped in the middle by the end) and an
// open transaction is rolled back.
void quieten(Conn &c) {
    sqlite3 *db = c.db();
    if (!db) return;
    if (const auto target = c.cancel.lock()) {
        std::lock_guard<std::mutex> lock(target->mutex);
        target->db = nullptr;
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    c.statements.clear();
    while (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr)) {
        {
            std::lock_guard<std::mutex> lock(gOrphanMutex);
            gOrphans.insert(st);
            gHasOrphans = true;
        }
        sqlite3_finalize(st);
    }
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace

namespace {

// Handles that read where writing was asked (see ReadsInsteadOfWriting):
// true when for a full disk.
std::mutex gReadingMutex;
std::unordered_map<sqlite3 *, bool> gReadingInstead;

// Process-wide: how many FullDiskReading are held.
std::atomic<int> gFullDiskReading{0};

} // namespace

FullDiskReading::FullDiskReading() { ++gFullDiskReading; }
FullDiskReading::~FullDiskReading() { --gFullDiskReading; }

void ReadsInsteadOfWriting(sqlite3 *db, bool fullDisk) {
    std::lock_guard<std::mutex> lock(gReadingMutex);
    gReadingInstead[db] = fullDisk;
}

bool ReadsAsItStoodOnAFullDisk(sqlite3 *db) {
    std::lock_guard<std::mutex> lock(gReadingMutex);
    const auto it = gReadingInstead.find(db);
    return it != gReadingInstead.end() && it->second;
}

void CloseHandle(sqlite3 *db) {
    if (!db) return;
    bool askedToWrite = false;
    {
        std::lock_guard<std::mutex> lock(gReadingMutex);
        askedToWrite = gReadingInstead.erase(db) > 0;
    }
    QByteArray file;
    if (sqlite3_db_readonly(db, "main") == 1) {
        const char *name = sqlite3_db_filename(db, "main");
        if (name && *name) file = name;
    }
    sqlite3_close_v2(db);
    if (file.isEmpty()) return;
    // A reading leaves the file as it was: only a log without changes goes,
    // unless writing was asked.
    struct stat wal;
    if (::stat((file + "-wal").constData(), &wal) != 0 || (wal.st_size > 0 && !askedToWrite) || !writable(QFile::decodeName(file))) return;
    sqlite3 *writer = nullptr;
    if (sqlite3_open_v2(file.constData(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        RegisterJetCollation(writer);
        // The first read opens the log; the close then writes it back and
        // removes it when no one else holds the file.
        sqlite3_exec(writer, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(writer);
}

ConnectionHandle OpenHandle(const QString &path, int flags, const QString &context) {
    forgetOrphans();
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    ConnectionHandle h(raw);
    if (rc != SQLITE_OK) ThrowSqlite(nullptr, rc, context);
    RegisterJetCollation(raw);
    return h;
}

Conn::Conn() {
    std::lock_guard<std::mutex> lock(gOpenMutex);
    gOpen.insert(this);
}

Conn::~Conn() {
    std::lock_guard<std::mutex> lock(gOpenMutex);
    gOpen.erase(this);
}

void FinalizeOwned(sqlite3_stmt *st) {
    if (gHasOrphans.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(gOrphanMutex);
        if (gOrphans.erase(st)) return;
    }
    sqlite3_finalize(st);
}

void CloseEveryConnection() {
    EndKeysReadings();
    std::vector<std::shared_ptr<Conn>> idle;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        idle.swap(gIdle);
    }
    std::vector<Conn *> open;
    {
        std::lock_guard<std::mutex> lock(gOpenMutex);
        open.assign(gOpen.begin(), gOpen.end());
    }
    // First no connection of this process holds a snapshot or a lock that
    // would stop another one's checkpoint.
    for (Conn *c : open) quieten(*c);
    // The log of each file is written back once, by a connection that may
    // write it; closing the last connection to a file removes the log.
    QSet<QString> written;
    for (Conn *c : open) {
        sqlite3 *db = c->db();
        if (!db) continue;
        if (!written.contains(c->path) && sqlite3_db_readonly(db, "main") == 0) {
            written.insert(c->path);
            sqlite3_busy_timeout(db, EndCheckpointWaitMs);
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        c->handle.reset();
    }
    idle.clear();
}

namespace {

// The log and shared-memory files beside a database take its rights. SQLite
// makes them with the database file's permission bits whatever the umask,
// but in the group of the process that makes them (or of a set-group-ID
// folder): those of this process's user get the database file's group
// where the user may give it, and at least its read and write bits, so
// that every user of a database shared with a group can open them. Nothing
// is taken away: an opening never narrows a file's mode. A file the
// programs make is their user's only by the umask they start with.
void shareSideFiles(const QByteArray &database) {
    struct stat db;
    if (::stat(database.constData(), &db) != 0 || !S_ISREG(db.st_mode)) return;
    const mode_t bits = db.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    for (const char *suffix : {"-wal", "-shm"}) {
        const QByteArray side = database + suffix;
        struct stat sb;
        if (::lstat(side.constData(), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_uid != ::geteuid()) continue;
        if (sb.st_gid != db.st_gid && ::chown(side.constData(), uid_t(-1), db.st_gid) != 0) {
            // A group the user is no member of: the file stays in its own.
        }
        if ((sb.st_mode & bits) != bits) ::chmod(side.constData(), (sb.st_mode & 07777) | bits);
    }
}

// A connection that reads only. SQLite reads a file in WAL mode only where
// its shared-memory file exists or can be made; a file on read-only media
// (or in another user's folder, without one) is opened as immutable: nobody
// can be writing it there.
ConnectionHandle openImmutable(const QString &canon, const QString &path);

ConnectionHandle openReadOnly(const QString &canon, const QString &path) {
    ConnectionHandle h = OpenHandle(canon, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, path);
    const int rc = sqlite3_exec(h.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if ((rc & 0xff) != SQLITE_CANTOPEN && (rc & 0xff) != SQLITE_READONLY) return h;
    h.reset();
    return openImmutable(canon, path);
}

ConnectionHandle openImmutable(const QString &canon, const QString &path) {
    const QByteArray uri = "file:" + QUrl::fromLocalFile(canon).toEncoded(QUrl::FullyEncoded).mid(7) + "?immutable=1";
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    ConnectionHandle immutable(raw);
    if (opened != SQLITE_OK) ThrowSqlite(nullptr, opened, path);
    RegisterJetCollation(raw);
    return immutable;
}

// Whether a first read failed because the shared-memory file could not be
// made or grown for want of room on its disk.
bool noRoomForSharedMemory(int rc, const QString &canon) {
    if ((rc & 0xff) == SQLITE_FULL || rc == SQLITE_IOERR_SHMSIZE) return true;
    if (rc != SQLITE_IOERR_SHMOPEN && rc != SQLITE_IOERR_SHMMAP) return false;
    struct statvfs v;
    return ::statvfs(QFile::encodeName(QFileInfo(canon).absolutePath()).constData(), &v) == 0 &&
           qint64(v.f_bavail) * qint64(v.f_frsize) < 64 * 1024;
}

// Whether the file's log is empty: the file then holds every committed
// change, and nobody has it open (an open connection would have made the
// shared-memory file), so it may be read as it stands.
bool logEmpty(const QString &canon) {
    struct stat sb;
    const QByteArray wal = QFile::encodeName(canon) + "-wal";
    return ::stat(wal.constData(), &sb) != 0 || sb.st_size == 0;
}

} // namespace

std::shared_ptr<Conn> OpenConnection(const QString &path, bool readOnly) {
    // One look at the file; the reasons of a failure are sought only then.
    struct stat sb;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &sb) != 0 || S_ISDIR(sb.st_mode)) {
        const QFileInfo fi(path);
        if (path.isEmpty() || !fi.dir().exists())
            throw Error(errInvalidPath, QStringLiteral("'%1' isn't a valid path.  Make sure that the path name is spelled "
                                                       "correctly and that you are connected to the server on which the "
                                                       "file resides.").arg(path));
        throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    }
    const QString canon = canonical(path);
    const dev_t dev = sb.st_dev;
    const ino_t ino = sb.st_ino;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (auto it = gIdle.begin(); it != gIdle.end(); ++it) {
            if ((*it)->path == canon && (*it)->readOnly == readOnly && (*it)->dev == dev && (*it)->ino == ino) {
                auto c = *it;
                gIdle.erase(it);
                // A file that was read-only when this connection opened it
                // may be writable now: such a connection is not reused.
                if (!readOnly && sqlite3_db_readonly(c->db(), "main") == 1 && writable(canon)) break;
                sqlite3_busy_timeout(c->db(), gBusyTimeout);
                return c;
            }
        }
        // Connections to a replaced file are stale.
        for (auto it = gIdle.begin(); it != gIdle.end();) {
            if ((*it)->path == canon && ((*it)->dev != dev || (*it)->ino != ino)) it = gIdle.erase(it);
            else ++it;
        }
    }
    auto c = std::make_shared<Conn>();
    c->path = canon;
    c->dev = dev;
    c->ino = ino;
    c->readOnly = readOnly;
    bool reading = readOnly || !writable(canon);
    c->handle = reading ? openReadOnly(canon, path) : OpenHandle(canon, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, path);
    if (reading && !readOnly) ReadsInsteadOfWriting(c->db(), false);
    // A file that is refused keeps its bytes, and makes no logs.
    CheckDatabaseFile(c->db(), path);
    int rc;
    sqlite3_extended_result_codes(c->db(), 1);
    sqlite3_busy_timeout(c->db(), gBusyTimeout);
    // The first read finds a file that is no database, or a damaged one.
    rc = sqlite3_exec(c->db(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && noRoomForSharedMemory(rc, canon)) {
        // A full disk. A start that must read (FullDiskReading) reads a
        // file whose log is empty as it stands, once; anything else is told
        // the disk is full.
        if (gFullDiskReading.load() == 0 || !logEmpty(canon)) throw DiskFullError();
        c->handle = openImmutable(canon, path);
        ReadsInsteadOfWriting(c->db(), true);
        reading = true;
        sqlite3_extended_result_codes(c->db(), 1);
        rc = sqlite3_exec(c->db(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        Error e = SqliteError(c->db(), rc, path);
        if (e.Number == errUnrecognizedFormat)
            throw Error(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
        throw e;
    }
    if (!reading) {
        sqlite3_exec(c->db(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(c->db(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        // A log that grew while a reader held a snapshot shrinks to 32 MB at its next restart.
        sqlite3_exec(c->db(), "PRAGMA journal_size_limit=33554432", nullptr, nullptr, nullptr);
    }
    RegisterJetFunctions(c->db());
    // The first read and the log mode made the logs.
    shareSideFiles(QFile::encodeName(canon));
    return c;
}

Database OpenDatabase(const QString &path, bool exclusive, bool readOnly, const QString &connect) {
    Q_UNUSED(exclusive);
    auto conn = OpenConnection(path, readOnly);
    const QString password = PasswordFromConnect(connect);
    checkPassword(*conn, password);
    if (!password.isEmpty()) RememberPassword(path, password);
    attachLinks(*conn);
    Database db;
    db.d = std::make_shared<DatabaseImpl>();
    db.d->conn = std::move(conn);
    db.d->name = path;
    db.d->cancel->db = db.d->conn->db();
    db.d->conn->cancel = db.d->cancel;
    return db;
}

QString PasswordFromConnect(const QString &connect) {
    static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*PWD=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(connect);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString DatabaseFromConnect(const QString &connect) {
    static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*DATABASE=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(connect);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace dao
