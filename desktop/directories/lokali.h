// The extensions and departments window: the department tree on the left
// (where departments are made, named, deleted and moved and extensions are
// renumbered and moved between departments) and the editable extension grid
// on the right. One window for the whole program, a child of the main
// window.
//
// The window keeps the call database it was opened on: its grid writes
// through the row set it read, and every tree edit opens that same file
// again, whatever the open command has chosen since.
//
// A tree edit checks, in the transaction that writes it, that the rows it
// touches are still there and that a move makes no cycle; a refusal is told
// once the database is closed, and the tree is filled again when it showed
// what is no longer so. The fill and a department's drop yield to the
// message loop: meanwhile a second fill, drop or edit is refused (message
// 190), and the window may go (it is deleted on close), so nothing is
// touched after a yield before the window and the tree are checked again.
#pragma once

#include "desktop/common/departments.h"
#include "desktop/common/printout.h"
#include "platform/boundgrid.h"
#include "platform/splithandle.h"

#include <functional>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

namespace kolvex {

class MainWindow;

class Lokali : public QWidget, public Printable {
    Q_OBJECT
    Q_INTERFACES(kolvex::Printable)
public:
    explicit Lokali(QWidget *parent = nullptr);
    ~Lokali() override;

    QTreeWidget *Drvo1;
    platform::SplitHandle *TreeEdge; // between the tree and the grid: gives the tree more room or less
    platform::DataControl *Data1;
    platform::DBGrid *DBGrid1;
    QTimer *Timer1;

    // The number a grid row had before the user emptied it, within one save.
    QString Star_Lokal;
    // The drag: the key of the node the next drop moves, the last pointer
    // position over the tree (twips) and the scrolling direction (-1 up, 1
    // down).
    QString Vlecen_Jazol;
    float Posleden_X = 0, Posleden_Y = 0;
    short Nasoka_na_Skrolanje = 0;
    // The key of the node drawn as the drop target ("" for none).
    QString DropHighlight() const { return dropHighlight_; }

    // Public operations.
    Q_INVOKABLE void Kreiraj_Nov_Sektor();
    Q_INVOKABLE void Brisi_Sektor();
    // The printout of the extensions (View > Print while the window is active).
    void Pecati();
    void Print() override { Pecati(); }

    // False when the window gave up loading (Cancel at a locked table).
    bool Lokali_Load();
    void Form_Activate();
    void Form_Resize();
    // The tree's width (twips) in a window W twips wide: the width a person
    // gave it by its edge, else as wide as its widest node needs; from a
    // third of the window up to what the grid leaves while its columns keep
    // their least widths (or a person's width allows).
    int TreeWidth(int W);
    void Form_KeyUp(int keyCode);
    void Form_Unload();
    // A drag over the window's own surface.
    void Form_DragOver();

    void DBGrid1_BeforeUpdate(int *cancel);
    // After a grid row is written: the tree shows its number.
    void DBGrid1_AfterUpdate();
    void Drvo1_NodeClick(QTreeWidgetItem *node);
    // newString comes back as the node shows it (a number as stored).
    void Drvo1_AfterLabelEdit(int &cancel, QString &newString);
    // Pointer positions in twips from the tree's top left corner.
    void Drvo1_MouseDown(int button, int shift, float x, float y);
    void Drvo1_MouseMove(int button, int shift, float x, float y);
    void Drvo1_MouseUp(int button, int shift, float x, float y);
    // A double click on the selected node: a department's name is edited.
    void Drvo1_DblClick();
    void Drvo1_DragOver(float x, float y);
    void Drvo1_DragDrop();
    void Timer1_Timer();

    // The tree's nodes by key.
    Nodes &Nodes_() { return nodes_; }
    // The tree filled again from the window's database (F5).
    void FillTree();
    // A fill or a drop under way.
    bool Busy() const { return busy_ > 0; }
    // The database the window was opened on.
    QString Path() const { return path_; }

    static Lokali *Opened();
    // The extensions command: brings the open window forward, or opens one
    // as a child of the main window.
    static void ShowWindow(MainWindow *mainWindow);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;

private:
    // What a tree edit's checks decided: 0 when it may be written, else the
    // message that refuses it, with the value named after it where given.
    struct Verdict {
        Verdict(long p = 0, const QString &v = QString()) : message(p), value(v) {}
        long message;
        QString value;
    };
    using Check = std::function<Verdict(dao::Database &)>;

    dao::Database otvori() const;
    QTreeWidgetItem *treeNode(const QString &key) const { return key.isEmpty() ? nullptr : nodes_.Item(key); }
    void setDropHighlight(const QString &key);
    // Opens the selected node's label for editing (the right button's
    // release, F2 in the tree, a double click on a department).
    void editSelectedLabel();
    // A tree edit in one transaction (see above); true when it was written.
    // The database is handed on open in *keepOpen when asked, else closed.
    bool editInTransaction(const QString &procedure, long silent, const Check &body, dao::Database *keepOpen = nullptr);
    // True (after message 190) while a fill or a drop is under way.
    bool refuseWhileBusy();
    // The tree filled again once the current event is done.
    void refillSoon();
    // An extension's node under another number (its key and its stored
    // number; the caller sets its text).
    void renumberNode(QTreeWidgetItem *item, const QString &extensionNumber);
    void moveExtension(const QString &ks, const QString &kd, const QString &extensionNumber, long departmentId);
    void moveDepartment(const QString &ks, const QString &kd, long ns, long nd);

    // The grid row being written: a new one or not, its number as stored
    // before and the number it is written with.
    struct GridWrite {
        bool added = false;
        QString stored, extensionNumber;
    };
    GridWrite written_;
    Nodes nodes_;
    QString dropHighlight_;
    QString path_, connection_;
    bool dragging_ = false;
    int busy_ = 0;
    bool closed_ = false; // closed: a printout under way ends
};

} // namespace kolvex
