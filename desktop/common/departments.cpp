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

constexpr long errKeyNotUnique = 35602;
constexpr long errNoSuchNode = 35601;

// A handler that passes over "no current record" and reports the rest.
platform::ResumeNext::Handler javi(const char *procedura, std::initializer_list<long> tivki = {}) {
    const QString ime = QLatin1String(procedura);
    const QList<long> tivko(tivki);
    return [ime, tivko](const platform::RuntimeError &e) {
        if (e.Number == dao::errNoCurrentRecord || tivko.contains(e.Number)) return;
        platform::ReportError(ime, e);
    };
}

// The rows of a query (each row's fields by name), read through at once.
template <class F> void redovi(dao::Database &db, const QString &sql, F &&red) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs.Eof(); rs.MoveNext()) red(rs);
    rs.Close();
}

// The extensions of a department and of all its sub-departments, the
// department's own first, each department visited once.
void prosetaj(dao::Database &db, long sektor, QSet<long> &poseteni, const std::function<void(dao::Recordset &)> &lokal) {
    if (poseteni.contains(sektor)) return;
    poseteni.insert(sektor);
    redovi(db, "select * from Lokali where Sektor = " + QString::number(sektor), lokal);
    if (sektor == 0) return;
    QList<long> podsektori;
    redovi(db, "select * from Sektori where Sopstvenik = " + QString::number(sektor),
           [&](dao::Recordset &rs) { podsektori << rs.Value(QStringLiteral("Sifra")).toLongLong(); });
    for (long p : podsektori) prosetaj(db, p, poseteni, lokal);
}

QString tekstNaSektor(const QVariant &opis) {
    const QString t = opis.toString();
    return t.isEmpty() ? kvshared::Citaj_Poraka(459) : t;
}

// A fill's hold on its tree across a yield: the widget still there and not
// cleared since the fill began.
class TreeHold {
public:
    explicit TreeHold(Jazli &drvo) : tree_(drvo.Tree()), nodes_(&drvo), generation_(drvo.Generation()) {}
    // Lets the message loop run; false when the tree is no longer ours.
    bool Yield() {
        platform::DoEvents();
        return tree_ && nodes_->Generation() == generation_;
    }

private:
    QPointer<QTreeWidget> tree_;
    Jazli *nodes_;
    int generation_;
};

// The departments of a query, each with its text.
QList<QPair<long, QString>> departmentsOf(dao::Database &db, const QString &sql) {
    QList<QPair<long, QString>> list;
    redovi(db, sql, [&](dao::Recordset &rs) {
        list.append({rs.Value(QStringLiteral("Sifra")).toLongLong(), tekstNaSektor(rs.Value(QStringLiteral("Opis")))});
    });
    return list;
}

bool dodadiSektor(Jazli &drvo, TreeHold &hold, dao::Database &db, const QString &parent, long sektor,
                  QSet<long> &poseteni) {
    if (poseteni.contains(sektor)) return true;
    poseteni.insert(sektor);
    platform::ResumeNext on(javi("Dodadi_Sektor_na_Drvo", {errKeyNotUnique}));
    // The rows are read through before the first yield: no record set is
    // held while other events run.
    QStringList lokali;
    on([&] {
        redovi(db, "select * from Lokali where Sektor = " + QString::number(sektor),
               [&](dao::Recordset &rs) { lokali << rs.Value(QStringLiteral("Lokal")).toString(); });
    });
    for (const QString &lokal : lokali) {
        on([&] { drvo.AddExtension(parent, lokal, lokal.isEmpty() ? kvshared::Citaj_Poraka(459) : lokal); });
        if (!hold.Yield()) return false;
    }
    QList<QPair<long, QString>> podsektori;
    on([&] { podsektori = departmentsOf(db, "select * from Sektori where Sopstvenik = " + QString::number(sektor)); });
    for (const auto &[sifra, tekst] : podsektori) {
        const QString kluc = "Sektori_" + QString::number(sifra);
        on([&] { drvo.Add(parent, kluc, tekst, 2, 3); });
        if (!dodadiSektor(drvo, hold, db, kluc, sifra, poseteni) || !hold.Yield()) return false;
    }
    return true;
}

} // namespace

Jazli::Jazli(QTreeWidget *drvo, QList<QIcon> sliki) : drvo_(drvo), sliki_(std::move(sliki)) {
    QHeaderView *header = drvo->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

QStringList DepartmentExtensions(dao::Database &db, long sektor) {
    QStringList lokali;
    QSet<long> poseteni;
    prosetaj(db, sektor, poseteni, [&](dao::Recordset &rs) {
        const QString l = rs.Value(QStringLiteral("Lokal")).toString();
        if (!l.isEmpty()) lokali << l;
    });
    return lokali;
}

QString Vrati_Lokali_od_Sektor(dao::Database &db, const QString &pole, long sektor) {
    QStringList lokali;
    platform::ResumeNext on(javi("Vrati_Lokali_od_Sektor"));
    on([&] { lokali = DepartmentExtensions(db, sektor); });
    if (lokali.isEmpty()) return QString();
    for (QString &l : lokali) l = Navodnici(l);
    return pole + " IN (" + lokali.join(QLatin1String(", ")) + ')';
}

QString Vrati_Lokali_od_Sektor(const QString &pole, long sektor) {
    QString uslov;
    platform::ResumeNext on(javi("Vrati_Lokali_od_Sektor"));
    on([&] {
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        uslov = Vrati_Lokali_od_Sektor(db, pole, sektor);
        db.Close();
    });
    return uslov;
}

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
    if (kluci_.contains(key)) platform::Raise(errKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    QTreeWidgetItem *item = nullptr;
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
    if (image > 0 && image <= sliki_.size()) item->setIcon(0, sliki_.at(image - 1));
    kluci_.insert(key, item);
    return item;
}

QTreeWidgetItem *Jazli::Item(const QString &key) const { return kluci_.value(key); }

QString Jazli::ExtensionKey(const QString &lokal, const QTreeWidgetItem *own) const {
    const QString base = "Lokali_" + lokal.trimmed();
    auto free = [&](const QString &k) {
        const QTreeWidgetItem *i = kluci_.value(k);
        return !i || i == own;
    };
    if (free(base) && base != QLatin1String("Lokali_0")) return base;
    for (int n = 2;; ++n) {
        const QString k = base + QStringLiteral(" #") + QString::number(n);
        if (free(k)) return k;
    }
}

QTreeWidgetItem *Jazli::AddExtension(const QString &parent, const QString &lokal, const QString &text) {
    QTreeWidgetItem *item = Add(parent, ExtensionKey(lokal), text, 4);
    item->setData(0, ValueRole, lokal);
    return item;
}

QString Jazli::KeyOf(const QTreeWidgetItem *item) { return item ? item->data(0, KeyRole).toString() : QString(); }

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
        if (it != kluci_.end() && it.value() == i) kluci_.erase(it);
        for (int c = 0; c < i->childCount(); ++c) red << i->child(c);
    }
    delete item;
}

void Jazli::MoveTo(QTreeWidgetItem *item, QTreeWidgetItem *parent) {
    if (!item || !parent) return;
    if (QTreeWidgetItem *p = item->parent()) p->removeChild(item);
    else drvo_->takeTopLevelItem(drvo_->indexOfTopLevelItem(item));
    parent->addChild(item);
}

void Jazli::Clear() {
    ++generation_;
    kluci_.clear();
    if (drvo_) drvo_->clear();
}

void Jazli::EnsureVisible(const QString &key) {
    QTreeWidgetItem *item = kluci_.value(key);
    if (!item) return;
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    drvo_->scrollToItem(item);
}

bool Napolni_Drvo_so_Lokali(Jazli &drvo, const QString &parent) {
    platform::ResumeNext on(javi("Napolni_Drvo_so_Lokali"));
    dao::Database db;
    on([&] { db = kvshared::OpenCallDatabaseOrRaise(); });
    const bool whole = Napolni_Drvo_so_Lokali(drvo, parent, db);
    if (db.isValid()) db.Close();
    return whole;
}

bool Napolni_Drvo_so_Lokali(Jazli &drvo, const QString &parent, dao::Database &db) {
    using kvshared::Citaj_Poraka;
    TreeHold hold(drvo);
    platform::ResumeNext on(javi("Napolni_Drvo_so_Lokali"));
    on([&] { drvo.Add(parent, QStringLiteral("Lokali"), Citaj_Poraka(551), parent.isEmpty() ? 1 : 4); });
    on([&] { drvo.Add(QStringLiteral("Lokali"), QStringLiteral("Lokali_0"), Citaj_Poraka(552), 4); });
    // A department or a parent that is gone counts as none, so that no row
    // drops out of reach.
    on([&] {
        redovi(db,
               QStringLiteral("select * from Lokali where Sektor = 0 or Sektor Is NULL or Sektor NOT IN (select Sifra from "
                              "Sektori)"),
               [&](dao::Recordset &rs) {
                   const QString lokal = rs.Value(QStringLiteral("Lokal")).toString();
                   if (lokal.isEmpty()) return;
                   on([&] { drvo.AddExtension(QStringLiteral("Lokali_0"), lokal, lokal); });
               });
    });
    on([&] { drvo.Add(QStringLiteral("Lokali"), QStringLiteral("Sektori_0"), Citaj_Poraka(553), 5); });
    QList<QPair<long, QString>> vrvni;
    on([&] {
        vrvni = departmentsOf(db, QStringLiteral("select * from Sektori where Sopstvenik = 0 or Sopstvenik Is NULL or "
                                                 "Sopstvenik NOT IN (select Sifra from Sektori)"));
    });
    QSet<long> poseteni;
    for (const auto &[sifra, tekst] : vrvni) {
        const QString kluc = "Sektori_" + QString::number(sifra);
        on([&] { drvo.Add(QStringLiteral("Sektori_0"), kluc, tekst, 2, 3); });
        if (!dodadiSektor(drvo, hold, db, kluc, sifra, poseteni) || !hold.Yield()) return false;
    }
    on([&] { drvo.EnsureVisible(QStringLiteral("Lokali_0")); });
    return true;
}

bool Dodadi_Sektor_na_Drvo(Jazli &drvo, const QString &parent, long sektor) {
    platform::ResumeNext on(javi("Dodadi_Sektor_na_Drvo"));
    dao::Database db;
    on([&] { db = kvshared::OpenCallDatabaseOrRaise(); });
    const bool whole = !db.isValid() || Dodadi_Sektor_na_Drvo(drvo, parent, sektor, db);
    if (db.isValid()) db.Close();
    return whole;
}

bool Dodadi_Sektor_na_Drvo(Jazli &drvo, const QString &parent, long sektor, dao::Database &db) {
    TreeHold hold(drvo);
    QSet<long> poseteni;
    return dodadiSektor(drvo, hold, db, parent, sektor, poseteni);
}

} // namespace kolvex
