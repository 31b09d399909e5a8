// The database object: action queries, prepared commands, transactions,
// optimizing, and the schema's names as a database shows them.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QHash>
#include <algorithm>
#include <QRegularExpression>
#include <mutex>

namespace dao {

// ---------------------------------------------------------------------------
// Database

QString Database::Name() const { return d ? d->name : QString(); }
bool Database::Updatable() const { return sqlite3_db_readonly(d->db(), "main") == 0; }
void Database::Close() {
    if (!d) return;
    d->closed = true;
    d.reset();
}

QueryCanceller Database::Canceller() const {
    if (!d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    QueryCanceller c;
    c.target_ = d->cancel;
    return c;
}

void QueryCanceller::Cancel() const {
    if (!target_) return;
    std::lock_guard<std::mutex> lock(target_->mutex);
    if (target_->db) sqlite3_interrupt(target_->db);
}

namespace {
int progressCallback(void *impl) {
    auto *db = static_cast<DatabaseImpl *>(impl);
    return db->progress && db->progress() ? 1 : 0;
}
} // namespace

void Database::SetProgressHandler(std::function<bool()> handler) {
    sqlite3 *h = d->db();
    d->progress = std::move(handler);
    if (d->progress) sqlite3_progress_handler(h, 20000, progressCallback, d.get());
    else sqlite3_progress_handler(h, 0, nullptr, nullptr);
}

long Database::Execute(const QString &sql, int options) {
    Q_UNUSED(options);
    sqlite3 *h = d->db();
    Conn &c = *d->conn;
    const QString translated = TranslateFor(c, sql);
    Stmt st(h, translated);
    int rc;
    while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) ThrowSqlite(h, rc, translated);
    d->recordsAffected = sqlite3_changes(h);
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|DROP|ALTER)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(translated).hasMatch()) ForgetSchema(*d->conn);
    return d->recordsAffected;
}

Database Database::Another() const {
    const Conn &c = *d->conn;
    return OpenDatabase(c.path, false, c.readOnly, c.password.isEmpty() ? QString() : QStringLiteral(";PWD=") + c.password);
}

void Database::Optimize() {
    Conn &c = *d->conn;
    sqlite3 *h = d->db();
    if (c.optimized || !Updatable()) return;
    c.optimized = true;
    // Every row of every index is read (no analysis_limit): the planner has
    // only the average number of rows per key of each index, and a sample
    // of the first rows of an index tells nothing of it where one key
    // fills them (the first 100,000 entries of a call table's code or
    // number index all hold the empty code or number). The statistics are
    // made again when a table has grown or shrunk by a tenth since, and
    // once for statistics of an earlier, sampled analysis.
    const QString analysis = QStringLiteral("all");
    try {
        bool current = false;
        {
            Stmt st(h, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'"));
            current = sqlite3_step(st.st) == SQLITE_ROW;
        }
        // Rows of each table when it was analysed (a table empty then has
        // no statistics).
        QHash<QString, qint64> analysed;
        if (current) {
            Stmt st(h, QStringLiteral("SELECT tbl, max(CAST(stat AS INTEGER)) FROM sqlite_stat1 GROUP BY tbl"));
            while (sqlite3_step(st.st) == SQLITE_ROW)
                analysed.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0))),
                                sqlite3_column_int64(st.st, 1));
            current = MetaValue(h, QStringLiteral("analysis rows")) == analysis;
        }
        QStringList tables;
        if (current) {
            Stmt st(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
            while (sqlite3_step(st.st) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0)));
        }
        // A change of a thousand rows or fewer never counts: a small table
        // is cheap to plan wrongly, and a whole analysis is not.
        constexpr qint64 kSmallChange = 1000;
        for (const QString &table : tables) {
            if (!current) break;
            Stmt st(h, QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(table));
            const qint64 now = sqlite3_step(st.st) == SQLITE_ROW ? sqlite3_column_int64(st.st, 0) : 0;
            const qint64 then = analysed.value(table, 0), change = std::llabs(now - then);
            current = change <= kSmallChange || change * 10 < then;
        }
        if (current) return;
        Exec(h, QStringLiteral("PRAGMA analysis_limit=0"));
        Exec(h, QStringLiteral("ANALYZE"));
        SetMetaValue(h, QStringLiteral("analysis rows"), analysis);
        ForgetSchema(c);
    } catch (const Error &) {
    }
}

long Database::RecordsAffected() const { return d ? d->recordsAffected : 0; }

struct CommandImpl {
    std::shared_ptr<DatabaseImpl> db;
    QString sql; // translated
};

Command Database::Prepare(const QString &sql) {
    Conn &c = *d->conn;
    (void)d->db();
    Command cmd;
    cmd.d = std::make_shared<CommandImpl>();
    cmd.d->db = d;
    cmd.d->sql = TranslateFor(c, sql);
    CachedStmt check(c, cmd.d->sql); // a faulty text fails here, not at the first run
    return cmd;
}

long Command::Execute(const QVariantList &values) {
    if (!d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    sqlite3 *h = d->db->db();
    // The connection keeps the prepared statement (and finalizes it before
    // it closes); the statement is reset when this run ends.
    CachedStmt st(*d->db->conn, d->sql);
    for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
    int rc;
    while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) ThrowSqlite(h, rc, d->sql);
    d->db->recordsAffected = sqlite3_changes(h);
    return d->db->recordsAffected;
}

void Database::BeginTrans() {
    if (d->transDepth == 0) Exec(d->db(), QStringLiteral("BEGIN IMMEDIATE"));
    else Exec(d->db(), QStringLiteral("SAVEPOINT t%1").arg(d->transDepth));
    ++d->transDepth;
}

void Database::CommitTrans() {
    if (d->transDepth == 0) throw Error(3034, QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction."));
    // The depth goes down once the commit went through: after a commit that
    // failed (a refused write, a busy file) the caller's Rollback still has
    // its transaction, or finds that SQLite already ended it.
    if (d->transDepth == 1) Exec(d->db(), QStringLiteral("COMMIT"));
    else Exec(d->db(), QStringLiteral("RELEASE t%1").arg(d->transDepth - 1));
    --d->transDepth;
}

void Database::Rollback() {
    if (d->transDepth == 0) throw Error(3034, QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction."));
    --d->transDepth;
    // SQLite rolls a transaction back by itself after some failures (a full
    // disk): there is nothing left to roll back then.
    if (sqlite3_get_autocommit(d->db())) {
        d->transDepth = 0;
        return;
    }
    if (d->transDepth == 0) Exec(d->db(), QStringLiteral("ROLLBACK"));
    else Exec(d->db(), QStringLiteral("ROLLBACK TO t%1; RELEASE t%1").arg(d->transDepth));
}

QStringList Database::TableNames() const {
    QStringList names;
    Stmt st(d->db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                    "AND name NOT LIKE 'dao\\_%' ESCAPE '\\' "
                                    "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'view'"));
    while (sqlite3_step(st.st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0)));
    return names;
}

bool Database::HasTable(const QString &name) const {
    for (const QString &n : TableNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList Database::ColumnNames(const QString &table) const {
    QStringList names;
    d->db();
    for (const ColumnInfo &c : TableColumns(*d->conn, table)) names << c.name;
    if (names.isEmpty())
        throw Error(errNoSuchTable, QStringLiteral("The Microsoft Jet database engine cannot find the input table or query "
                                                   "'%1'. Make sure it exists and that its name is spelled correctly.").arg(table));
    return names;
}

TableDefs Database::TableDefs_() const { return TableDefs(d); }

qint64 Database::DataVersion() const {
    sqlite3 *h = d ? d->db() : nullptr;
    if (!h) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    Conn &c = *d->conn;
    auto versionOf = [&](const QString &schema) {
        CachedStmt st(c, QStringLiteral("PRAGMA %1.data_version").arg(QuoteIdentifier(schema)));
        const int rc = sqlite3_step(st.st);
        if (rc != SQLITE_ROW) ThrowSqlite(h, rc, QStringLiteral("PRAGMA data_version"));
        return sqlite3_column_int64(st.st, 0);
    };
    // The file's own version, then those of the files its links read, in
    // the order of their schemas (each version only grows).
    qint64 v = versionOf(QStringLiteral("main"));
    QStringList schemas = c.attached.values();
    schemas.sort();
    for (const QString &schema : schemas) v = v * 1000003 + versionOf(schema);
    return v;
}

bool Database::ReadsOneState() const { return d && d->readHolders > 0; }

std::vector<Database> Database::StateConnections() const {
    return ReadsOneState() ? d->stateOthers : std::vector<Database>();
}

ReadTransaction::ReadTransaction(const Database &db) : d(db.d) {
    if (!d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    sqlite3 *h = d->db();
    if (d->readHolders > 0) {
        ++d->readHolders;
        return;
    }
    if (!sqlite3_get_autocommit(h) || d->transDepth > 0) throw Error(errOperationInvalid, QStringLiteral("Invalid operation."));
    Exec(h, QStringLiteral("BEGIN"));
    try {
        // The snapshot of every file the connection reads is taken now, not
        // at the first read of each.
        QStringList schemas = d->conn->attached.values();
        schemas.prepend(QStringLiteral("main"));
        for (const QString &schema : schemas) {
            CachedStmt st(*d->conn, QStringLiteral("SELECT 1 FROM %1.sqlite_master LIMIT 1").arg(QuoteIdentifier(schema)));
            const int rc = sqlite3_step(st.st);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowSqlite(h, rc, QStringLiteral("BEGIN"));
        }
        Exec(h, QStringLiteral("PRAGMA query_only = 1"));
    } catch (...) {
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    d->readHolders = 1;
}

ReadTransaction::~ReadTransaction() {
    if (--d->readHolders > 0) return;
    // The connection stays with its database until this goes, also when
    // the database was closed meanwhile; none after the program's end.
    sqlite3 *h = d->conn ? d->conn->db() : nullptr;
    if (!h) return;
    sqlite3_exec(h, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace {
// How often the transactions are begun, at most, while the file moves
// between the two readings of its data version.
constexpr int kStateTries = 4;
} // namespace

OneState::OneState(const Database &db, int others) : d(db.d) {
    if (!d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    d->db();
    // A state begun earlier is shared by no connection begun now.
    if (others <= 0 || d->readHolders > 0) {
        own_.emplace(db);
        return;
    }
    std::vector<Database> opened;
    Database witness;
    const auto sameFile = [&](const Database &o) { return o.d->conn->dev == d->conn->dev && o.d->conn->ino == d->conn->ino; };
    try {
        for (int i = 0; i < others; ++i) opened.push_back(db.Another());
        witness = db.Another();
    } catch (const Error &) {
        // The file cannot be opened again (gone from its path, say).
    }
    // Another file at its path now: the database's own connection reads
    // its file alone.
    if (!witness.isValid() || !sameFile(witness) || !std::all_of(opened.begin(), opened.end(), sameFile)) {
        opened.clear();
        witness = Database();
    }
    // The witness reads the file's data version before the first
    // transaction begins and after the last: the same version twice, and
    // no commit came between, so every one of them began on one state.
    for (int attempt = 0; attempt < kStateTries && witness.isValid(); ++attempt) {
        const qint64 before = witness.DataVersion();
        own_.emplace(db);
        for (const Database &o : opened) reads_.push_back(std::make_unique<ReadTransaction>(o));
        if (witness.DataVersion() == before) {
            others_ = std::move(opened);
            d->stateOthers = others_;
            d->oneState = this;
            given_ = true;
            return;
        }
        reads_.clear();
        own_.reset();
    }
    // The file moved at every try: the database's transaction alone.
    own_.emplace(db);
}

OneState::~OneState() {
    if (!given_) return;
    d->stateOthers.clear();
    d->oneState = nullptr;
}

std::pair<std::shared_ptr<DatabaseImpl>, std::unique_ptr<ReadTransaction>> OneState::take() {
    if (others_.empty()) return {};
    std::pair<std::shared_ptr<DatabaseImpl>, std::unique_ptr<ReadTransaction>> taken{others_.back().d, std::move(reads_.back())};
    others_.pop_back();
    reads_.pop_back();
    if (given_) d->stateOthers = others_;
    return taken;
}

} // namespace dao
