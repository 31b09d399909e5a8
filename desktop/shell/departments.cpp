/*
 * Walks the department hierarchy to build an IN condition or a code list over a department's
 * extensions, and to fill a tree widget. In that hierarchy Sektori rows name their owner in
 * Sopstvenik and Lokali rows name their department in Sektor. Jazli keeps a key-to-item hash
 * beside the QTreeWidget, so nodes can be found, renamed, moved and removed by key; the fill keys
 * them "Lokali_<extension>" and "Sektori_<code>". Each public function has one overload that opens
 * and closes the call database itself and one that works on the caller's. Steps run through
 * ResumeNext handlers made by javi, which report a failure under the procedure's name.
 */
#include "desktop/shell/departments.h"

#include "desktop/shell/users.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QSet>
#include <QTreeWidget>
#include <functional>

namespace kolvex {

namespace {

// The error numbers Jazli::Add raises. Only dodadiSektor passes over the first, so a key met twice
// there is skipped without a message, while the other fills report it.
constexpr long errKeyNotUnique = 35602;
constexpr long errNoSuchNode = 35601;

// A handler that passes over "no current record" and reports the rest.
platform::ResumeNext::Handler javi(const char *procedura, std::initializer_list<long> tivki = {}) {
    // Copied out of the initializer_list, whose backing array ends with this call, because the
    // returned handler keeps them for as long as it lives.
    const QString ime = QLatin1String(procedura);
    const QList<long> tivko(tivki);
    return [ime, tivko](const platform::RuntimeError &e) {
        // Numbers listed in tivki are passed over like a missing current record; every other error
        // goes to ReportError under the procedure's name.
        if (e.Number == dao::errNoCurrentRecord || tivko.contains(e.Number)) return;
        platform::ReportError(ime, e);
    };
}

// The rows of a query (each row's fields by name), read through at once.
template <class F> void redovi(dao::Database &db, const QString &sql, F &&red) {
    // A snapshot reads the rows as they stood when the query ran.
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs.Eof(); rs.MoveNext()) red(rs);
    rs.Close();
}

// The extensions of a department and of all its sub-departments, the
// department's own first, each department visited once.
void prosetaj(dao::Database &db, long sektor, QSet<long> &poseteni, const std::function<void(dao::Recordset &)> &lokal) {
    // The visited set is checked and filled before any query, so a department owned by its own
    // descendant is met a second time and ends that branch.
    if (poseteni.contains(sektor)) return;
    poseteni.insert(sektor);
    redovi(db, "select * from Lokali where Sektor = " + QString::number(sektor), lokal);
    // Top-level departments have Sopstvenik 0, so walking below 0 would take in every department;
    // for 0 only its own extensions are read.
    if (sektor == 0) return;
    // The codes are gathered and that query closed before recursing, so each level's recordset is
    // done before the next one opens.
    QList<long> podsektori;
    redovi(db, "select * from Sektori where Sopstvenik = " + QString::number(sektor),
           [&](dao::Recordset &rs) { podsektori << rs.Value(QStringLiteral("Sifra")).toLongLong(); });
    for (long p : podsektori) prosetaj(db, p, poseteni, lokal);
}

// An empty or null description shows as message 459.
QString tekstNaSektor(const QVariant &opis) {
    const QString t = opis.toString();
    return t.isEmpty() ? kvshared::Citaj_Poraka(459) : t;
}

// Adds a department's extensions as leaves (image 4), then each sub-department as a node (images 2
// and 3) with its own subtree, depth first; a key already in the tree is passed over and the rest
// go on.
void dodadiSektor(Jazli &drvo, dao::Database &db, const QString &parent, long sektor, QSet<long> &poseteni) {
    if (poseteni.contains(sektor)) return;
    poseteni.insert(sektor);
    platform::ResumeNext on(javi("Dodadi_Sektor_na_Drvo", {errKeyNotUnique}));
    on([&] {
        redovi(db, "select * from Lokali where Sektor = " + QString::number(sektor), [&](dao::Recordset &rs) {
            const QString lokal = rs.Value(QStringLiteral("Lokal")).toString();
            // The key uses the trimmed extension while the text keeps it as stored: " 101" gives
            // key "Lokali_101" with text " 101". An empty extension shows message 459.
            on([&] { drvo.Add(parent, "Lokali_" + lokal.trimmed(), lokal.isEmpty() ? kvshared::Citaj_Poraka(459) : lokal, 4); });
            platform::DoEvents();
        });
    });
    // Sub-departments are read in full before any is added, so this query is closed before the
    // recursion opens its own.
    QList<QPair<long, QString>> podsektori;
    on([&] {
        redovi(db, "select * from Sektori where Sopstvenik = " + QString::number(sektor), [&](dao::Recordset &rs) {
            podsektori.append({rs.Value(QStringLiteral("Sifra")).toLongLong(), tekstNaSektor(rs.Value(QStringLiteral("Opis")))});
        });
    });
    for (const auto &[sifra, tekst] : podsektori) {
        const QString kluc = "Sektori_" + QString::number(sifra);
        on([&] { drvo.Add(parent, kluc, tekst, 2, 3); });
        dodadiSektor(drvo, db, kluc, sifra, poseteni);
        platform::DoEvents();
    }
}

// The extension numbers of a department and its sub-departments, as stored.
QStringList departmentExtensions(dao::Database &db, long sektor) {
    QStringList lokali;
    // An error partway is reported and the extensions gathered until then are still returned;
    // empty values are skipped.
    platform::ResumeNext on(javi("Vrati_Lokali_od_Sektor"));
    on([&] {
        QSet<long> poseteni;
        prosetaj(db, sektor, poseteni, [&](dao::Recordset &rs) {
            const QString l = rs.Value(QStringLiteral("Lokal")).toString();
            if (!l.isEmpty()) lokali << l;
        });
    });
    return lokali;
}

} // namespace

QString Vrati_Lokali_od_Sektor(dao::Database &db, const QString &pole, long sektor) {
    QStringList lokali = departmentExtensions(db, sektor);
    // No extensions give "" rather than an empty IN list, so a caller can leave the condition out.
    if (lokali.isEmpty()) return QString();
    for (QString &l : lokali) l = Navodnici(l);
    // With pole "Lokal" and extensions 101 and 102 the result is "Lokal IN ('101', '102')".
    return pole + " IN (" + lokali.join(QLatin1String(", ")) + ')';
}

QString Vrati_Lokali_od_Sektor(const QString &pole, long sektor) {
    QString uslov;
    platform::ResumeNext on(javi("Vrati_Lokali_od_Sektor"));
    on([&] {
        // When the database cannot be opened the error is reported and "" is returned.
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        uslov = Vrati_Lokali_od_Sektor(db, pole, sektor);
        db.Close();
    });
    return uslov;
}

// The same walk as the condition, over the Kod column: codes in walk order, empties skipped,
// joined by ", ".
QString Vrati_Kodovi_od_Sektor(dao::Database &db, long sektor) {
    QStringList kodovi;
    platform::ResumeNext on(javi("Vrati_Kodovi_od_Sektor"));
    on([&] {
        QSet<long> poseteni;
        prosetaj(db, sektor, poseteni, [&](dao::Recordset &rs) {
            const QString k = rs.Value(QStringLiteral("Kod")).toString();
            if (!k.isEmpty()) kodovi << k;
        });
    });
    return kodovi.join(QLatin1String(", "));
}

QString Vrati_Kodovi_od_Sektor(long sektor) {
    QString kodovi;
    platform::ResumeNext on(javi("Vrati_Kodovi_od_Sektor"));
    on([&] {
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        kodovi = Vrati_Kodovi_od_Sektor(db, sektor);
        db.Close();
    });
    return kodovi;
}

QTreeWidgetItem *Jazli::Add(const QString &parent, const QString &key, const QString &text, int image, int selectedImage) {
    // The key is checked before an item is made, so a refused Add leaves the tree and the hash
    // unchanged.
    if (kluci_.contains(key)) platform::Raise(errKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    QTreeWidgetItem *item = nullptr;
    // An empty parent puts the node at the widget's top level. A parent key not in the hash raises
    // 35601, again before anything is made.
    if (parent.isEmpty()) {
        item = new QTreeWidgetItem(drvo_);
    } else {
        QTreeWidgetItem *p = kluci_.value(parent);
        if (!p) platform::Raise(errNoSuchNode, QStringLiteral("Element not found"));
        item = new QTreeWidgetItem(p);
    }
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    // Images are 1-based into the icon list: image 2 shows sliki_[1]. 0, or an index past the
    // list, shows no icon, though the number is still kept in ImageRole.
    if (image > 0 && image <= sliki_.size()) item->setIcon(0, sliki_.at(image - 1));
    kluci_.insert(key, item);
    return item;
}

// An unknown key gives nullptr.
QTreeWidgetItem *Jazli::Item(const QString &key) const { return kluci_.value(key); }

QString Jazli::KeyOf(const QTreeWidgetItem *item) { return item ? item->data(0, KeyRole).toString() : QString(); }

// Renames the key in the item and in the hash together. The same key returns true with no change;
// a key another node holds returns false and the old key stays.
bool Jazli::SetKey(QTreeWidgetItem *item, const QString &key) {
    const QString star = KeyOf(item);
    if (key == star) return true;
    if (kluci_.contains(key)) return false;
    kluci_.remove(star);
    item->setData(0, KeyRole, key);
    kluci_.insert(key, item);
    return true;
}

void Jazli::Remove(QTreeWidgetItem *item) {
    if (!item) return;
    // The keys of the node and of everything below it, walked with a stack.
    QList<QTreeWidgetItem *> red{item};
    while (!red.isEmpty()) {
        QTreeWidgetItem *i = red.takeLast();
        auto it = kluci_.find(KeyOf(i));
        // A key is dropped only while it still points at this item, so an entry that belongs to
        // another node is kept.
        if (it != kluci_.end() && it.value() == i) kluci_.erase(it);
        for (int c = 0; c < i->childCount(); ++c) red << i->child(c);
    }
    // Deleting the item takes it out of its parent and deletes its children with it, as
    // QTreeWidgetItem does.
    delete item;
}

void Jazli::MoveTo(QTreeWidgetItem *item, QTreeWidgetItem *parent) {
    if (!item || !parent) return;
    // The node is first detached from its parent or from the top level, since addChild does not
    // take an item already in a tree. Keys stay valid because the hash holds the items themselves.
    if (QTreeWidgetItem *p = item->parent()) p->removeChild(item);
    else drvo_->takeTopLevelItem(drvo_->indexOfTopLevelItem(item));
    parent->addChild(item);
}

void Jazli::Clear() {
    // The hash is emptied before the widget deletes its items, so no key is left pointing at a
    // deleted node.
    kluci_.clear();
    drvo_->clear();
}

void Jazli::EnsureVisible(const QString &key) {
    QTreeWidgetItem *item = kluci_.value(key);
    if (!item) return;
    // Every ancestor is expanded before scrolling, so the node is shown even under collapsed
    // parents.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    drvo_->scrollToItem(item);
}

void Napolni_Drvo_so_Lokali(Jazli &drvo, const QString &parent) {
    platform::ResumeNext on(javi("Napolni_Drvo_so_Lokali"));
    dao::Database db;
    // A failed open is reported; the fill still adds its fixed nodes, and the database is closed
    // only if it opened.
    on([&] { db = kvshared::OpenCallDatabaseOrRaise(); });
    Napolni_Drvo_so_Lokali(drvo, parent, db);
    if (db.isValid()) db.Close();
}

// Builds "Lokali" under the parent. Below it go "Lokali_0", holding the extensions of no
// department (Sektor 0 or NULL), and "Sektori_0", holding every top-level department with its
// subtree. Then it makes "Lokali_0" visible.
void Napolni_Drvo_so_Lokali(Jazli &drvo, const QString &parent, dao::Database &db) {
    using kvshared::Citaj_Poraka;
    platform::ResumeNext on(javi("Napolni_Drvo_so_Lokali"));
    // The root node takes image 1 at the top level and image 4 below another node.
    on([&] { drvo.Add(parent, QStringLiteral("Lokali"), Citaj_Poraka(551), parent.isEmpty() ? 1 : 4); });
    on([&] { drvo.Add(QStringLiteral("Lokali"), QStringLiteral("Lokali_0"), Citaj_Poraka(552), 4); });
    on([&] {
        redovi(db, QStringLiteral("select * from Lokali where Sektor = 0 or Sektor Is NULL"), [&](dao::Recordset &rs) {
            const QString lokal = rs.Value(QStringLiteral("Lokal")).toString();
            // Unlike the per-department fill, an extension with no number is left out here.
            if (lokal.isEmpty()) return;
            on([&] { drvo.Add(QStringLiteral("Lokali_0"), "Lokali_" + lokal.trimmed(), lokal, 4); });
        });
    });
    on([&] { drvo.Add(QStringLiteral("Lokali"), QStringLiteral("Sektori_0"), Citaj_Poraka(553), 5); });
    QList<QPair<long, QString>> vrvni;
    on([&] {
        redovi(db, QStringLiteral("select * from Sektori where Sopstvenik = 0 or Sopstvenik Is NULL"), [&](dao::Recordset &rs) {
            vrvni.append({rs.Value(QStringLiteral("Sifra")).toLongLong(), tekstNaSektor(rs.Value(QStringLiteral("Opis")))});
        });
    });
    // One visited set serves all top-level departments, so a department met again is not added a
    // second time.
    QSet<long> poseteni;
    for (const auto &[sifra, tekst] : vrvni) {
        const QString kluc = "Sektori_" + QString::number(sifra);
        on([&] { drvo.Add(QStringLiteral("Sektori_0"), kluc, tekst, 2, 3); });
        dodadiSektor(drvo, db, kluc, sifra, poseteni);
        platform::DoEvents();
    }
    on([&] { drvo.EnsureVisible(QStringLiteral("Lokali_0")); });
}

void Dodadi_Sektor_na_Drvo(Jazli &drvo, const QString &parent, long sektor) {
    // Each call starts with an empty visited set.
    platform::ResumeNext on(javi("Dodadi_Sektor_na_Drvo"));
    on([&] {
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        QSet<long> poseteni;
        dodadiSektor(drvo, db, parent, sektor, poseteni);
        db.Close();
    });
}

void Dodadi_Sektor_na_Drvo(Jazli &drvo, const QString &parent, long sektor, dao::Database &db) {
    platform::ResumeNext on(javi("Dodadi_Sektor_na_Drvo"));
    on([&] {
        QSet<long> poseteni;
        dodadiSektor(drvo, db, parent, sektor, poseteni);
    });
}

} // namespace kolvex
