// The extensions and departments window: the department tree on the left
// (where departments are made, named, deleted and moved and extensions are
// renumbered and moved between departments) and the editable extension grid
// on the right. One window for the whole program, a child of the main
// window.
//
// The window keeps the call database it was opened on: its grid writes
// through the row set it read, and every tree edit opens that same file
// again, whatever the open command has chosen since.
#pragma once

#include "desktop/shell/departments.h"
#include "platform/boundgrid.h"

#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

namespace kolvex {

class MDIForma;

class Lokali : public QWidget {
    Q_OBJECT
public:
    explicit Lokali(QWidget *parent = nullptr);
    ~Lokali() override;

    QTreeWidget *Drvo1;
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
    Q_INVOKABLE void Pecati();

    // False when the window gave up loading (Cancel at a locked table).
    bool Lokali_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_KeyUp(int keyCode);
    void Form_Unload();
    // A drag over the window's own surface.
    void Form_DragOver();

    void DBGrid1_BeforeUpdate(int *cancel);
    void Drvo1_NodeClick(QTreeWidgetItem *node);
    void Drvo1_AfterLabelEdit(int &cancel, const QString &newString);
    // Pointer positions in twips from the tree's top left corner.
    void Drvo1_MouseDown(int button, int shift, float x, float y);
    void Drvo1_MouseMove(int button, int shift, float x, float y);
    void Drvo1_MouseUp(int button, int shift, float x, float y);
    void Drvo1_DragOver(float x, float y);
    void Drvo1_DragDrop();
    void Timer1_Timer();

    // The tree's nodes by key.
    Jazli &Jazli_() { return jazli_; }
    // The tree filled again from the window's database (F5).
    void Napolni_Drvo();
    // The database the window was opened on.
    QString Pateka() const { return pateka_; }

    static Lokali *Otvorena();
    // The extensions command: brings the open window forward, or opens one
    // as a child of the main window.
    static void Prikazi(MDIForma *glavna);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;

private:
    dao::Database otvori() const;
    QTreeWidgetItem *jazol(const QString &key) const { return key.isEmpty() ? nullptr : jazli_.Item(key); }
    void setDropHighlight(const QString &key);
    void premestiLokal(QTreeWidgetItem *s, QTreeWidgetItem *d, const QString &ns, long sektor);
    void premestiSektor(QTreeWidgetItem *s, QTreeWidgetItem *d, long ns, long nd);

    Jazli jazli_;
    QString dropHighlight_;
    QString pateka_, konekcija_;
    bool vlece_ = false;
};

} // namespace kolvex
