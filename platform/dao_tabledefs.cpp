// Table definitions: the tables of a file and the links to other files.
#include "platform/dao.h"
#include "platform/dao_internal.h"

namespace dao {

// ---------------------------------------------------------------------------
// Table definitions

namespace {

[[noreturn]] void itemNotFound() { throw Error(errItemNotFound, QStringLiteral("Item not found in this collection.")); }

std::vector<TableDef> listDefs(DatabaseImpl &db) {
    std::vector<TableDef> defs;
    {
        Stmt st(db.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                        "AND name NOT LIKE 'dao\\_%' ESCAPE '\\' ORDER BY name"));
        while (sqlite3_step(st.st) == SQLITE_ROW)
            defs.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0))));
    }
    sqlite3_stmt *st = nullptr;
    const int prepared = sqlite3_prepare_v2(db.db(), "SELECT name, dbpath, source FROM dao_links ORDER BY name", -1, &st, nullptr);
    const StatementHandle owner(st);
    if (prepared == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            TableDef t(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
            t.Connect = QStringLiteral(";DATABASE=") + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            t.SourceTableName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
            defs.push_back(t);
        }
    }
    return defs;
}

} // namespace

int TableDefs::Count() const { return static_cast<int>(listDefs(*db_).size()); }

TableDef TableDefs::Item(int index) const {
    auto defs = listDefs(*db_);
    if (index < 0 || index >= static_cast<int>(defs.size())) itemNotFound();
    return defs[index];
}

TableDef TableDefs::Item(const QString &name) const {
    for (const TableDef &t : listDefs(*db_))
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0) return t;
    itemNotFound();
}

bool TableDefs::Attached(const QString &name) const { return db_->conn && db_->conn->attached.contains(name.toLower()); }

void TableDefs::Refresh() {
    db_->db(); // 3420 when closed
    ReadLinksAgain(*db_->conn);
}

bool TableDefs::Contains(const QString &name) const {
    for (const TableDef &t : listDefs(*db_))
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void TableDefs::Append(const TableDef &def) {
    if (def.Name.isEmpty() || !def.isLinked())
        throw Error(3264, QStringLiteral("No field defined--cannot append TableDef or Index."));
    if (Contains(def.Name)) throw Error(errObjectExists, QStringLiteral("Object '%1' already exists.").arg(def.Name));
    const QString path = DatabaseFromConnect(def.Connect);
    const QString password = PasswordFromConnect(def.Connect);
    db_->db();
    Conn &c = *db_->conn;
    // This connection reads the link from now on; where the process reads
    // a link of its own under the name, the linked file is only checked.
    const bool own = HasOwnLink(c.path, def.Name);
    if (own) CheckLinkedFile(path, password);
    else AttachLink(c, def.Name, path, def.SourceTableName, password);
    RememberPassword(path, password);
    // The file keeps where the link points, never the password. A file
    // that refuses it (read-only, locked) keeps this connection without it.
    try {
        Exec(c.db(), QStringLiteral("CREATE TABLE IF NOT EXISTS dao_links (name TEXT PRIMARY KEY COLLATE NOCASE, dbpath TEXT NOT NULL, source TEXT NOT NULL)"));
        Stmt st(c.db(), QStringLiteral("INSERT INTO dao_links (name, dbpath, source) VALUES (?, ?, ?)"));
        st.bind(1, def.Name);
        st.bind(2, path);
        st.bind(3, def.SourceTableName);
        const int rc = sqlite3_step(st.st);
        if (rc != SQLITE_DONE) ThrowSqlite(c.db(), rc, QStringLiteral("dao_links"));
    } catch (...) {
        if (!own) DetachLink(c, def.Name);
        throw;
    }
    LinksChangedHere(c);
    ForgetSchema(c);
}

void TableDefs::Delete(const QString &name) {
    const TableDef def = Item(name); // 3265 when absent
    Conn &c = *db_->conn;
    db_->db();
    if (def.isLinked()) {
        // The definition goes first: while another program locks the file
        // the link stays both defined and attached.
        {
            Stmt st(c.db(), QStringLiteral("DELETE FROM dao_links WHERE name = ?"));
            st.bind(1, def.Name);
            const int rc = sqlite3_step(st.st);
            if (rc != SQLITE_DONE) ThrowSqlite(c.db(), rc, QStringLiteral("dao_links"));
        }
        // A link of the process's own under the name is no member: it stays.
        if (!HasOwnLink(c.path, def.Name)) DetachLink(c, def.Name);
        LinksChangedHere(c);
    } else {
        Exec(c.db(), QStringLiteral("DROP TABLE %1").arg(QuoteIdentifier(def.Name)));
        // The name is free for a link of the process's own.
        if (HasOwnLink(c.path, def.Name)) {
            LinksChangedHere(c);
            ReadLinksAgain(c);
        }
    }
    ForgetSchema(c);
}

} // namespace dao
