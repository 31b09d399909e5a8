// The department tree: the extensions of a department with all its
// sub-departments (as a condition or a list of display codes), and the
// filling of a tree widget with the extensions and departments.
//
// Walks visit a department at most once, so a department placed under its
// own descendant ends the walk instead of looping. The condition is one IN
// list, which SQLite takes at any length (an OR chain stops at its
// expression depth).
#pragma once

#include "platform/dao.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace kolvex {

// "<field> IN ('101', '102', ...)" over the extensions of the department and
// its sub-departments (the department's own first), "" when there are none.
QString Vrati_Lokali_od_Sektor(const QString &pole, long sektor);
// Their display codes joined by ", ", "" when there are none.
QString Vrati_Kodovi_od_Sektor(long sektor);
// The same walk on a database the caller holds (a window that keeps the
// database it was opened on).
QString Vrati_Lokali_od_Sektor(dao::Database &db, const QString &pole, long sektor);
QString Vrati_Kodovi_od_Sektor(dao::Database &db, long sektor);

// A tree widget's nodes by key, as the fill adds them: a node carries its
// key, and its image and selected image as indices into the icons given.
class Jazli {
public:
    explicit Jazli(QTreeWidget *drvo, QList<QIcon> sliki = {}) : drvo_(drvo), sliki_(std::move(sliki)) {}
    // Adds a child of the node parent ("" for the top level); error 35602
    // when the key exists, 35601 when the parent does not.
    QTreeWidgetItem *Add(const QString &parent, const QString &key, const QString &text, int image, int selectedImage = 0);
    QTreeWidgetItem *Item(const QString &key) const;
    void EnsureVisible(const QString &key);
    // The key a node carries.
    static QString KeyOf(const QTreeWidgetItem *item);
    // Gives a node another key; false when the new key is another node's.
    bool SetKey(QTreeWidgetItem *item, const QString &key);
    // Takes a node with everything below it out of the tree (and its keys).
    void Remove(QTreeWidgetItem *item);
    // Moves a node (with what is below it) to be the last child of another.
    void MoveTo(QTreeWidgetItem *item, QTreeWidgetItem *parent);
    // Removes every node.
    void Clear();
    // ValueRole: the row a node stands for, where a window keeps it beside
    // the key (an access code, a line; Null for the calls without one).
    static constexpr int KeyRole = Qt::UserRole, ImageRole = Qt::UserRole + 1, SelectedImageRole = Qt::UserRole + 2,
                         ValueRole = Qt::UserRole + 3;

private:
    QTreeWidget *drvo_;
    QList<QIcon> sliki_;
    QHash<QString, QTreeWidgetItem *> kluci_;
};

// Adds the whole extension and department tree below the parent key.
void Napolni_Drvo_so_Lokali(Jazli &drvo, const QString &parent);
void Napolni_Drvo_so_Lokali(Jazli &drvo, const QString &parent, dao::Database &db);
// Adds the extensions and sub-departments of a department below a node.
void Dodadi_Sektor_na_Drvo(Jazli &drvo, const QString &parent, long sektor);
void Dodadi_Sektor_na_Drvo(Jazli &drvo, const QString &parent, long sektor, dao::Database &db);

} // namespace kolvex
