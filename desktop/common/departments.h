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
#include <QPointer>
#include <QString>
#include <QTreeWidget>

namespace kolvex {

// "<field> IN ('101', '102', ...)" over the extensions of the department and
// its sub-departments (the department's own first), "" when there are none.
QString Vrati_Lokali_od_Sektor(const QString &fieldText, long departmentId);
// Their display codes joined by ", ", "" when there are none.
QString Vrati_Kodovi_od_Sektor(long departmentId);
// The same walk on a database the caller holds (a window that keeps the
// database it was opened on).
QString Vrati_Lokali_od_Sektor(dao::Database &db, const QString &fieldText, long departmentId);
QString Vrati_Kodovi_od_Sektor(dao::Database &db, long departmentId);
// The extension numbers of a department and its sub-departments as stored
// (the empty ones left out); a failure is the caller's to handle.
QStringList DepartmentExtensions(dao::Database &db, long departmentId);

// A tree widget's nodes by key, as the fill adds them: a node carries its
// key, and its image and selected image as indices into the icons given.
// An extension's node also carries its number as stored (ValueRole): its
// key is "Lokali_" + the number without the spaces around it, and where
// that key is taken (the group "Lokali_0" by the number "0", or another
// number equal after trimming) a form that no trimmed number and no group
// gives: the same followed by " #" and a count from 2. Every row is thus
// found through the node's value, never by reading its key back.
//
// Clear counts a generation: a job that yields while it holds nodes checks
// afterwards that the tree widget is still there (a QPointer of its own,
// since the nodes may go with their window) and that the generation is the
// one it began with.
class Nodes {
public:
    // The tree shows every node's text whole: its column is as wide as its
    // widest shown node, and the tree scrolls sideways when that is wider
    // than the tree.
    explicit Nodes(QTreeWidget *tree, QList<QIcon> pictures = {});
    QTreeWidget *Tree() const { return treeWidget_; }
    int Generation() const { return generation_; }
    // Adds a child of the node parent ("" for the top level); error 35602
    // when the key exists, 35601 when the parent does not.
    QTreeWidgetItem *Add(const QString &parent, const QString &key, const QString &text, int image, int selectedImage = 0);
    QTreeWidgetItem *Item(const QString &key) const;
    // The key for an extension's node (see above); own: a node that may
    // keep the key it has.
    QString ExtensionKey(const QString &extensionNumber, const QTreeWidgetItem *own = nullptr) const;
    // Adds an extension's node with its key and its stored number.
    QTreeWidgetItem *AddExtension(const QString &parent, const QString &extensionNumber, const QString &text);
    void EnsureVisible(const QString &key);
    // The key a node carries.
    static QString KeyOf(const QTreeWidgetItem *item);
    // Gives a node another key; false when the new key is another node's.
    bool SetKey(QTreeWidgetItem *item, const QString &key);
    // Takes a node with everything below it out of the tree (and its keys).
    void Remove(QTreeWidgetItem *item);
    // Moves a node (with what is below it) to be the last child of another.
    void MoveTo(QTreeWidgetItem *item, QTreeWidgetItem *parent);
    // Removes every node; a new generation.
    void Clear();
    // ValueRole: the row a node stands for, where a window keeps it beside
    // the key (an access code, a line; Null for the calls without one).
    static constexpr int KeyRole = Qt::UserRole, ImageRole = Qt::UserRole + 1, SelectedImageRole = Qt::UserRole + 2,
                         ValueRole = Qt::UserRole + 3;

private:
    QPointer<QTreeWidget> treeWidget_;
    QList<QIcon> pictures_;
    QHash<QString, QTreeWidgetItem *> keys_;
    int generation_ = 0;
};

// The fillers yield to the message loop as they go. Each returns false when
// it ended early because its tree widget went or was cleared meanwhile (the
// caller's nodes and the Nodes may be gone then: the caller checks its own
// window before it touches them), true when it went through.
//
// Adds the whole extension and department tree below the parent key. A
// department whose parent is missing shows at the top, under "Sektori_0",
// and an extension whose department is missing under "Lokali_0".
bool Napolni_Drvo_so_Lokali(Nodes &tree, const QString &parent);
bool Napolni_Drvo_so_Lokali(Nodes &tree, const QString &parent, dao::Database &db);
// Adds the extensions and sub-departments of a department below a node.
bool Dodadi_Sektor_na_Drvo(Nodes &tree, const QString &parent, long departmentId);
bool Dodadi_Sektor_na_Drvo(Nodes &tree, const QString &parent, long departmentId, dao::Database &db);

} // namespace kolvex
