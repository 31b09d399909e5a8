/*
 * Builds the tree of departments and extensions, and derives conditions and code lists from
 * departments. Nodes wraps a QTreeWidget with a map from keys to items, so that items can be added
 * under a parent named by key and removed along with their keys. walk collects the extensions of a
 * department and of its sub-departments by following Sektori.Sopstvenik; DepartmentExtensions and
 * Vrati_Kodovi_od_Sektor both use it. The fills add the "Lokali" root, the extensions without a
 * department under "Lokali_0" and the top departments under "Sektori_0", and addDepartment adds
 * each department's subtree. The fills yield to the event loop between nodes, and TreeHold ends a
 * fill once its tree is destroyed or cleared. Each step runs under a ResumeNext handler that
 * reports the error and goes on.
 */
#include "desktop/common/departments.h"

#include "desktop/common/users.h"
#include "platform/dao.h"

#include <QHeaderView>
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QSet>
#include <QTreeWidget>
#include <functional>

namespace kolvex {

namespace {

// Nodes::Add raises these two numbers: the first for a key already in use, the second for a parent
// key that is not there.
constexpr long errKeyNotUnique = 35602;
constexpr long errNoSuchNode = 35601;

// A handler that passes over "no current record" and reports the rest.
platform::ResumeNext::Handler report(const char *procedure, std::initializer_list<long> quietFlag = {}) {
    const QString nameText = QLatin1String(procedure);
    const QList<long> quietly(quietFlag);
    return [nameText, quietly](const platform::RuntimeError &e) {
        if (e.Number == dao::errNoCurrentRecord || quietly.contains(e.Number)) return;
        platform::ReportError(nameText, e);
    };
}

// The rows of a query (each row's fields by name), read through at once.
template <class F> void rowCount(dao::Database &db, const QString &sql, F &&red) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs.Eof(); rs.MoveNext()) red(rs);
    rs.Close();
}

// The extensions of a department and of all its sub-departments, the
// department's own first, each department visited once.
void walk(dao::Database &db, long departmentId, QSet<long> &visited, const std::function<void(dao::Recordset &)> &extensionNumber) {
    // The visited set keeps a cycle in the Sopstvenik links from recursing forever.
    if (visited.contains(departmentId)) return;
    visited.insert(departmentId);
    rowCount(db, "select * from Lokali where Sektor = " + QString::number(departmentId), extensionNumber);
    // For department 0 only its own extensions are taken; following Sopstvenik = 0 would also pull
    // in every top-level department.
    if (departmentId == 0) return;
    // The ids are collected first and the recordset is closed before the recursion, so only one
    // recordset is open at a time.
    QList<long> subdepartments;
    rowCount(db, "select * from Sektori where Sopstvenik = " + QString::number(departmentId),
             [&](dao::Recordset &rs) { subdepartments << rs.Value(QStringLiteral("Sifra")).toLongLong(); });
    for (long p : subdepartments) walk(db, p, visited, extensionNumber);
}

QString departmentText(const QVariant &description) {
    const QString t = description.toString();
    // An empty description is shown as message 459.
    return t.isEmpty() ? kvshared::Citaj_Poraka(459) : t;
}

// A fill's hold on its tree across a yield: the widget still there and not
// cleared since the fill began.
class TreeHold {
public:
    // The generation is captured when the fill starts; Clear raises it later.
    explicit TreeHold(Nodes &tree) : tree_(tree.Tree()), nodes_(&tree), generation_(tree.Generation()) {}
    // Lets the message loop run; false when the tree is no longer ours.
    bool Yield() {
        platform::DoEvents();
        // The QPointer becomes null once the widget is destroyed, and a Clear changes the
        // generation; either one ends the fill.
        return tree_ && nodes_->Generation() == generation_;
    }

private:
    QPointer<QTreeWidget> tree_;
    Nodes *nodes_;
    int generation_;
};

// The departments of a query, each with its text.
QList<QPair<long, QString>> departmentsOf(dao::Database &db, const QString &sql) {
    QList<QPair<long, QString>> list;
    rowCount(db, sql, [&](dao::Recordset &rs) {
        list.append({rs.Value(QStringLiteral("Sifra")).toLongLong(), departmentText(rs.Value(QStringLiteral("Opis")))});
    });
    return list;
}

bool addDepartment(Nodes &tree, TreeHold &hold, dao::Database &db, const QString &parent, long departmentId,
                   QSet<long> &visited) {
    if (visited.contains(departmentId)) return true;
    visited.insert(departmentId);
    // A duplicate key is passed over silently; other errors are reported, and the next step runs.
    platform::ResumeNext on(report("Dodadi_Sektor_na_Drvo", {errKeyNotUnique}));
    // The rows are read through before the first yield: no record set is
    // held while other events run.
    QStringList extensionList;
    on([&] {
        rowCount(db, "select * from Lokali where Sektor = " + QString::number(departmentId),
                 [&](dao::Recordset &rs) { extensionList << rs.Value(QStringLiteral("Lokal")).toString(); });
    });
    for (const QString &extensionNumber : extensionList) {
        // An empty extension number is shown as message 459.
        on([&] { tree.AddExtension(parent, extensionNumber, extensionNumber.isEmpty() ? kvshared::Citaj_Poraka(459) : extensionNumber); });
        // The fill yields after each extension; a false here travels up through every caller and
        // ends the whole fill.
        if (!hold.Yield()) return false;
    }
    QList<QPair<long, QString>> subdepartments;
    // All sub-departments are read before the loop, so no recordset is held across the yields and
    // the recursion.
    on([&] { subdepartments = departmentsOf(db, "select * from Sektori where Sopstvenik = " + QString::number(departmentId)); });
    for (const auto &[sifra, textValue] : subdepartments) {
        const QString nodeKey = "Sektori_" + QString::number(sifra);
        on([&] { tree.Add(parent, nodeKey, textValue, 2, 3); });
        // Each department's node is added before its own subtree, which is filled depth first.
        if (!addDepartment(tree, hold, db, nodeKey, sifra, visited) || !hold.Yield()) return false;
    }
    return true;
}

} // namespace

// The first column is sized to its content, and the last section is not stretched.
Nodes::Nodes(QTreeWidget *tree, QList<QIcon> pictures) : treeWidget_(tree), pictures_(std::move(pictures)) {
    QHeaderView *header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

QStringList DepartmentExtensions(dao::Database &db, long departmentId) {
    QStringList extensionList;
    QSet<long> visited;
    walk(db, departmentId, visited, [&](dao::Recordset &rs) {
        const QString l = rs.Value(QStringLiteral("Lokal")).toString();
        if (!l.isEmpty()) extensionList << l;
    });
    return extensionList;
}

QString Vrati_Lokali_od_Sektor(dao::Database &db, const QString &fieldText, long departmentId) {
    QStringList extensionList;
    platform::ResumeNext on(report("Vrati_Lokali_od_Sektor"));
    on([&] { extensionList = DepartmentExtensions(db, departmentId); });
    if (extensionList.isEmpty()) return QString();
    // Each number is quoted; an empty list returns "" rather than an "IN ()" with nothing in it.
    for (QString &l : extensionList) l = Quotes(l);
    return fieldText + " IN (" + extensionList.join(QLatin1String(", ")) + ')';
}

QString Vrati_Lokali_od_Sektor(const QString &fieldText, long departmentId) {
    QString condition;
    platform::ResumeNext on(report("Vrati_Lokali_od_Sektor"));
    on([&] {
        // The function opens and closes a database of its own; if opening raises, the handler
        // reports it and the condition stays empty.
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        condition = Vrati_Lokali_od_Sektor(db, fieldText, departmentId);
        db.Close();
    });
    return condition;
}

QString Vrati_Kodovi_od_Sektor(dao::Database &db, long departmentId) {
    QStringList kodovi;
    platform::ResumeNext on(report("Vrati_Kodovi_od_Sektor"));
    on([&] {
        QSet<long> visited;
        walk(db, departmentId, visited, [&](dao::Recordset &rs) {
            const QString k = rs.Value(QStringLiteral("Kod")).toString();
            if (!k.isEmpty()) kodovi << k;
        });
    });
    return kodovi.join(QLatin1String(", "));
}

QString Vrati_Kodovi_od_Sektor(long departmentId) {
    QString kodovi;
    platform::ResumeNext on(report("Vrati_Kodovi_od_Sektor"));
    on([&] {
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        kodovi = Vrati_Kodovi_od_Sektor(db, departmentId);
        db.Close();
    });
    return kodovi;
}

QTreeWidgetItem *Nodes::Add(const QString &parent, const QString &key, const QString &text, int image, int selectedImage) {
    // The error numbers raised here are the ones report can pass over quietly.
    if (keys_.contains(key)) platform::Raise(errKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    QTreeWidgetItem *item = nullptr;
    if (parent.isEmpty()) {
        item = new QTreeWidgetItem(treeWidget_);
    } else {
        QTreeWidgetItem *p = keys_.value(parent);
        if (!p) platform::Raise(errNoSuchNode, QStringLiteral("Element not found"));
        item = new QTreeWidgetItem(p);
    }
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    // image is a 1-based position in pictures; a value of 0 or one past the end leaves the item
    // without an icon.
    if (image > 0 && image <= pictures_.size()) item->setIcon(0, pictures_.at(image - 1));
    keys_.insert(key, item);
    return item;
}

QTreeWidgetItem *Nodes::Item(const QString &key) const { return keys_.value(key); }

// The key is "Lokali_" and the trimmed number. If that key is taken by another item, or is
// "Lokali_0", the reserved folder key, " #2", " #3" and so on are tried, so extension "0" gets
// "Lokali_0 #2". A key held by own counts as free.
QString Nodes::ExtensionKey(const QString &extensionNumber, const QTreeWidgetItem *own) const {
    const QString base = "Lokali_" + extensionNumber.trimmed();
    auto free = [&](const QString &k) {
        const QTreeWidgetItem *i = keys_.value(k);
        return !i || i == own;
    };
    if (free(base) && base != QLatin1String("Lokali_0")) return base;
    for (int n = 2;; ++n) {
        const QString k = base + QStringLiteral(" #") + QString::number(n);
        if (free(k)) return k;
    }
}

QTreeWidgetItem *Nodes::AddExtension(const QString &parent, const QString &extensionNumber, const QString &text) {
    QTreeWidgetItem *item = Add(parent, ExtensionKey(extensionNumber), text, 4);
    // ValueRole keeps the number as given, because the key may carry a suffix.
    item->setData(0, ValueRole, extensionNumber);
    return item;
}

QString Nodes::KeyOf(const QTreeWidgetItem *item) { return item ? item->data(0, KeyRole).toString() : QString(); }

bool Nodes::SetKey(QTreeWidgetItem *item, const QString &key) {
    const QString star = KeyOf(item);
    // The same key needs nothing done; a key held by another item returns false and leaves the
    // item unchanged.
    if (key == star) return true;
    if (keys_.contains(key)) return false;
    keys_.remove(star);
    item->setData(0, KeyRole, key);
    keys_.insert(key, item);
    return true;
}

void Nodes::Remove(QTreeWidgetItem *item) {
    if (!item) return;
    // The keys of the node and of everything below it, walked with a stack.
    QList<QTreeWidgetItem *> red{item};
    // A map entry is removed only when it still points at this item.
    while (!red.isEmpty()) {
        QTreeWidgetItem *i = red.takeLast();
        auto it = keys_.find(KeyOf(i));
        if (it != keys_.end() && it.value() == i) keys_.erase(it);
        for (int c = 0; c < i->childCount(); ++c) red << i->child(c);
    }
    // Deleting the item takes its children out of the tree as well.
    delete item;
}

void Nodes::MoveTo(QTreeWidgetItem *item, QTreeWidgetItem *parent) {
    if (!item || !parent) return;
    // The item is taken from its parent, or from the top level, before it is added to the new
    // parent; its keys stay as they are.
    if (QTreeWidgetItem *p = item->parent()) p->removeChild(item);
    else treeWidget_->takeTopLevelItem(treeWidget_->indexOfTopLevelItem(item));
    parent->addChild(item);
}

void Nodes::Clear() {
    // Raising the generation tells a fill in progress that the tree is no longer its own.
    ++generation_;
    keys_.clear();
    if (treeWidget_) treeWidget_->clear();
}

void Nodes::EnsureVisible(const QString &key) {
    QTreeWidgetItem *item = keys_.value(key);
    if (!item) return;
    // Every ancestor is expanded so that the item can be shown.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    treeWidget_->scrollToItem(item);
}

bool Napolni_Drvo_so_Lokali(Nodes &tree, const QString &parent) {
    platform::ResumeNext on(report("Napolni_Drvo_so_Lokali"));
    dao::Database db;
    // A failure to open the database is reported by the handler.
    on([&] { db = kvshared::OpenCallDatabaseOrRaise(); });
    const bool whole = Napolni_Drvo_so_Lokali(tree, parent, db);
    if (db.isValid()) db.Close();
    return whole;
}

bool Napolni_Drvo_so_Lokali(Nodes &tree, const QString &parent, dao::Database &db) {
    using kvshared::Citaj_Poraka;
    TreeHold hold(tree);
    platform::ResumeNext on(report("Napolni_Drvo_so_Lokali"));
    // The root gets icon 1 at the top level and icon 4 under a parent.
    on([&] { tree.Add(parent, QStringLiteral("Lokali"), Citaj_Poraka(551), parent.isEmpty() ? 1 : 4); });
    on([&] { tree.Add(QStringLiteral("Lokali"), QStringLiteral("Lokali_0"), Citaj_Poraka(552), 4); });
    // A department or a parent that is gone counts as none, so that no row
    // drops out of reach.
    on([&] {
        // This takes the extensions with department 0, with NULL, or with a department that no
        // longer exists.
        rowCount(db,
                 QStringLiteral("select * from Lokali where Sektor = 0 or Sektor Is NULL or Sektor NOT IN (select Sifra from "
                                "Sektori)"),
               [&](dao::Recordset &rs) {
                   const QString extensionNumber = rs.Value(QStringLiteral("Lokal")).toString();
                   if (extensionNumber.isEmpty()) return;
                   // The inner handler reports an error on one extension and goes on with the next
                   // row.
                   on([&] { tree.AddExtension(QStringLiteral("Lokali_0"), extensionNumber, extensionNumber); });
               });
    });
    on([&] { tree.Add(QStringLiteral("Lokali"), QStringLiteral("Sektori_0"), Citaj_Poraka(553), 5); });
    QList<QPair<long, QString>> top;
    on([&] {
        // The top departments are those whose owner is 0, NULL, or a department that no longer
        // exists.
        top = departmentsOf(db, QStringLiteral("select * from Sektori where Sopstvenik = 0 or Sopstvenik Is NULL or "
                                               "Sopstvenik NOT IN (select Sifra from Sektori)"));
    });
    QSet<long> visited;
    for (const auto &[sifra, textValue] : top) {
        const QString nodeKey = "Sektori_" + QString::number(sifra);
        on([&] { tree.Add(QStringLiteral("Sektori_0"), nodeKey, textValue, 2, 3); });
        // A false return means the tree was cleared or destroyed during a yield; the departments
        // still left are not added.
        if (!addDepartment(tree, hold, db, nodeKey, sifra, visited) || !hold.Yield()) return false;
    }
    // The tree is opened down to the extensions without a department.
    on([&] { tree.EnsureVisible(QStringLiteral("Lokali_0")); });
    return true;
}

bool Dodadi_Sektor_na_Drvo(Nodes &tree, const QString &parent, long departmentId) {
    platform::ResumeNext on(report("Dodadi_Sektor_na_Drvo"));
    dao::Database db;
    on([&] { db = kvshared::OpenCallDatabaseOrRaise(); });
    // Without a database the result counts as whole, because nothing could be added; the handler
    // has already reported the error.
    const bool whole = !db.isValid() || Dodadi_Sektor_na_Drvo(tree, parent, departmentId, db);
    if (db.isValid()) db.Close();
    return whole;
}

bool Dodadi_Sektor_na_Drvo(Nodes &tree, const QString &parent, long departmentId, dao::Database &db) {
    TreeHold hold(tree);
    // Each call starts with a fresh visited set, so a department added in an earlier call can be
    // added again.
    QSet<long> visited;
    return addDepartment(tree, hold, db, parent, departmentId, visited);
}

} // namespace kolvex
