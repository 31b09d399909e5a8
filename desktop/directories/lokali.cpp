#include "desktop/directories/lokali.h"

#include "desktop/callmodel/columns.h"

#include "desktop/directories/directoryprint.h"
#include "desktop/directories/rowkey.h"

#include "desktop/common/form14.h"
#include "desktop/shell/lockedtable.h"
#include "desktop/shell/mainwindow.h"
#include "desktop/common/users.h"
#include "desktop/state.h"
#include "platform/forms.h"
#include "platform/keypreview.h"
#include "platform/keys.h"
#include "platform/treebeside.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <utility>

namespace kolvex {

namespace {

QPointer<Lokali> open;

const QString DragFormat = QStringLiteral("application/x-kolvex-drvo1");
constexpr int MaxLokal = 8, MaxKod = 25, MaxOpis = 50;

// A node key's table part (before the first "_", the whole key without
// one) and number part (after it, "" without one).
QString table(const QString &key) { return key.section(QLatin1Char('_'), 0, 0); }
QString broj(const QString &key) {
    const int i = key.indexOf(QLatin1Char('_'));
    return i < 0 ? QString() : key.mid(i + 1);
}

// A department's node (not the group of all departments).
bool departmentNode(const QTreeWidgetItem *node) {
    const QString key = Nodes::KeyOf(node);
    return table(key) == QLatin1String("Sektori") && !broj(key).isEmpty() && broj(key) != QLatin1String("0");
}

QString poLokal(const QString &extensionNumber) { return "Lokal=" + Quotes(extensionNumber); }
QString poSifra(long sifra) { return "Sifra=" + QString::number(sifra); }

// Catalogue messages: a department not found, one that still holds
// something, an extension not found, a move below itself; an extension
// number empty, too long, another extension's.
constexpr long kMsgNoDepartment = 556, kMsgDepartmentNotEmpty = 557, kMsgNoExtension = 558, kMsgCycle = 559;
constexpr long kMsgEmptyNumber = 600, kMsgLongNumber = 601, kMsgTakenNumber = 602;

// A message of the catalogue, with the value it is about after it when one
// is given ("... <value>").
QString messageText(long message, const QString &value = QString()) {
    QString textValue = kvshared::Citaj_Poraka(message);
    if (!value.isNull()) textValue += " <" + value + '>';
    return textValue;
}

// The number an extension's node stands for, as stored (the node carries
// it); for a node without one, the number part of its key.
QString extensionOf(const QTreeWidgetItem *node) {
    const QVariant v = node ? node->data(0, Nodes::ValueRole) : QVariant();
    return v.isValid() ? v.toString() : broj(Nodes::KeyOf(node));
}

// A typed extension number that no table is asked about: nothing but
// spaces, or longer than the table takes once trimmed. 0 when neither.
long refusedNumber(const QString &typed) {
    const QString broj = typed.trimmed();
    if (broj.isEmpty()) return kMsgEmptyNumber;
    return broj.size() > MaxLokal ? kMsgLongNumber : 0;
}

// Whether a row of Lokali other than the one whose number is stored as own
// (Null for none) has the number once both are trimmed: the two would
// share a node key.
bool numberTaken(dao::Database &db, const QString &broj, const QVariant &own) {
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("select Lokal from Lokali where Lokal Is Not Null"), dao::dbOpenSnapshot);
    bool has = false;
    for (; !rs.Eof() && !has; rs.MoveNext()) {
        const QString l = rs.Value(QStringLiteral("Lokal")).toString();
        has = l.trimmed() == broj && (own.isNull() || l != own.toString());
    }
    rs.Close();
    return has;
}

bool departmentExists(dao::Database &db, long sifra) {
    dao::Recordset rs = db.OpenRecordset("select Sifra from Sektori where " + poSifra(sifra), dao::dbOpenSnapshot);
    const bool has = !rs.Eof();
    rs.Close();
    return has;
}

// The tree's pictures 1 to 5: root, department, selected department,
// extension (and the group without department), the departments group.
QList<QIcon> pictures(const QStyle *s) {
    return {s->standardIcon(QStyle::SP_ComputerIcon), s->standardIcon(QStyle::SP_DirClosedIcon),
            s->standardIcon(QStyle::SP_DirOpenIcon), s->standardIcon(QStyle::SP_FileIcon),
            s->standardIcon(QStyle::SP_DirHomeIcon)};
}

float twipsOf(int px) { return float(platform::toTwips(px)); }
int buttonOf(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// The tree: mouse, drag and drop reports in twips to the window's handlers.
class Tree : public QTreeWidget {
public:
    explicit Tree(Lokali *owner) : QTreeWidget(owner), owner_(owner) {
        setHeaderHidden(true);
        setAcceptDrops(true);
        setEditTriggers(NoEditTriggers);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override {
        QTreeWidget::mousePressEvent(e);
        const QPoint p = e->position().toPoint();
        platform::RunEventProcedure(QStringLiteral("Lokali_Drvo1_MouseDown"), [&] {
            owner_->Drvo1_MouseDown(buttonOf(e->button()), platform::ShiftState(e->modifiers()), twipsOf(p.x()), twipsOf(p.y()));
        });
        pressed_ = p;
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        const QPoint p = e->position().toPoint();
        // A drag begins once the pointer has moved as far as the platform
        // asks, so that a click with a tremor stays a click.
        if (e->buttons() == Qt::LeftButton && (p - pressed_).manhattanLength() >= QApplication::startDragDistance()) {
            platform::RunEventProcedure(QStringLiteral("Lokali_Drvo1_MouseMove"), [&] {
                owner_->Drvo1_MouseMove(1, platform::ShiftState(e->modifiers()), twipsOf(p.x()), twipsOf(p.y()));
            });
            return;
        }
        if (e->buttons() == Qt::NoButton) QTreeWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        QTreeWidget::mouseReleaseEvent(e);
        const QPoint p = e->position().toPoint();
        platform::RunEventProcedure(QStringLiteral("Lokali_Drvo1_MouseUp"), [&] {
            owner_->Drvo1_MouseUp(buttonOf(e->button()), platform::ShiftState(e->modifiers()), twipsOf(p.x()), twipsOf(p.y()));
        });
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override {
        // On a department the window's handler edits its name; elsewhere the
        // tree's own double click (a group opens or closes).
        if (e->button() == Qt::LeftButton && departmentNode(itemAt(e->position().toPoint()))) {
            platform::RunEventProcedure(QStringLiteral("Lokali_Drvo1_DblClick"), [this] { owner_->Drvo1_DblClick(); });
            return;
        }
        QTreeWidget::mouseDoubleClickEvent(e);
    }
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (e->mimeData()->hasFormat(DragFormat)) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        if (!e->mimeData()->hasFormat(DragFormat)) return e->ignore();
        e->acceptProposedAction();
        const QPoint p = e->position().toPoint();
        platform::RunEventProcedure(QStringLiteral("Lokali_Drvo1_DragOver"),
                                    [&] { owner_->Drvo1_DragOver(twipsOf(p.x()), twipsOf(p.y())); });
    }
    void dropEvent(QDropEvent *e) override {
        if (!e->mimeData()->hasFormat(DragFormat)) return e->ignore();
        e->acceptProposedAction();
        platform::RunEventProcedure(QStringLiteral("Lokali_Drvo1_DragDrop"), [&] { owner_->Drvo1_DragDrop(); });
    }

private:
    Lokali *owner_;
    QPoint pressed_;
};

// The label editor: a finished edit goes through the window's handler,
// which may cancel it; an abandoned one (Escape) changes nothing.
class EditLabel : public QStyledItemDelegate {
public:
    explicit EditLabel(Lokali *owner) : QStyledItemDelegate(owner), owner_(owner) {}
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        auto *e = qobject_cast<QLineEdit *>(editor);
        if (!e) return;
        QString v = e->text();
        int cancel = 0;
        platform::RunEventProcedure(QStringLiteral("Lokali_Drvo1_AfterLabelEdit"),
                                    [&] { owner_->Drvo1_AfterLabelEdit(cancel, v); });
        if (cancel) return;
        model->setData(index, v);
        // The tree as wide as the node's new text needs.
        platform::RunEventProcedure(QStringLiteral("Lokali_Form_Resize"), [this] { owner_->Form_Resize(); });
    }

private:
    Lokali *owner_;
};

} // namespace

Lokali *Lokali::Opened() { return open; }

Lokali::Lokali(QWidget *parent)
    : QWidget(parent), Drvo1(new Tree(this)), nodes_(Drvo1, pictures(style())) {
    setObjectName(QStringLiteral("Lokali"));
    resize(platform::twips(10800), platform::twips(6600));
    setAcceptDrops(true);
    Drvo1->setObjectName(QStringLiteral("Drvo1"));
    Drvo1->setFont(QFont(QStringLiteral("Tahoma"), 8));
    Drvo1->setItemDelegate(new EditLabel(this));
    Data1 = new platform::DataControl(this);
    DBGrid1 = new platform::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFont(QFont(QStringLiteral("Arial"), 9));
    DBGrid1->setAllowUpdate(true);
    // New extensions are entered on the new-row line; none is deleted here.
    DBGrid1->setAllowAddNew(true);
    DBGrid1->setAllowDelete(false);
    DBGrid1->setDataSource(Data1);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    TreeEdge = new platform::SplitHandle(this);
    TreeEdge->setObjectName(QStringLiteral("TreeEdge"));
    connect(TreeEdge, &platform::SplitHandle::Moved, this, [this](int left) {
        state().ExtensionsTreeWidth = std::max(1, platform::toTwips(left));
        platform::RunEventProcedure(QStringLiteral("Lokali_Form_Resize"), [this] { Form_Resize(); });
    });
    Timer1 = new QTimer(this);
    connect(DBGrid1, &platform::DBGrid::BeforeUpdate, this,
            platform::EventProcedure("Lokali_DBGrid1_BeforeUpdate", [this](int *cancel) { DBGrid1_BeforeUpdate(cancel); }));
    connect(DBGrid1, &platform::DBGrid::AfterUpdate, this,
            platform::EventProcedure("Lokali_DBGrid1_AfterUpdate", this, &Lokali::DBGrid1_AfterUpdate));
    // Direct: the response is read back as soon as the signal returns.
    connect(DBGrid1, &platform::DBGrid::Error, this, [](const dao::Error &e, int *response) {
        platform::RunEventProcedure(QStringLiteral("Lokali_DBGrid1_Error"), [&] { AnswerLockedTable(e, response); });
    });
    connect(Drvo1, &QTreeWidget::itemClicked, this,
            platform::EventProcedure("Lokali_Drvo1_NodeClick", [this](QTreeWidgetItem *node) { Drvo1_NodeClick(node); }));
    connect(Timer1, &QTimer::timeout, this, platform::EventProcedure("Lokali_Timer1_Timer", this, &Lokali::Timer1_Timer));
    // The window sees each key released in it before the control that has
    // the focus, a cell or label editor too.
    auto *keys = new platform::KeyPreview(this);
    keys->KeyUp = [this](int &keyCode, int) {
        const int code = keyCode;
        platform::RunEventProcedure(QStringLiteral("Lokali_Form_KeyUp"), [&] { Form_KeyUp(code); });
    };
    open = this;
}

Lokali::~Lokali() {
    if (open == this) open = nullptr;
}

dao::Database Lokali::otvori() const {
    if (path_.isEmpty()) return kvshared::OpenCallDatabaseOrRaise();
    return kvshared::OpenCallDatabaseAt(path_, connection_);
}

bool Lokali::Lokali_Load() {
    using kvshared::Citaj_Poraka;
    bool cancelled = false;
    platform::ResumeNext on([&](const platform::RuntimeError &e) {
        if (e.Number == dao::errRecordDeleted) return;
        platform::ReportError(QStringLiteral("Lokali_Load"), e);
    });
    // A table another program holds asks: OK tries the step again, Cancel
    // closes the window.
    auto withQuestion = [&](const std::function<void()> &step) {
        if (cancelled) return;
        on([&] {
            if (!kvshared::WhileLocked([](const platform::RuntimeError &e) { return AskLockedTable(e) == platform::vbOK; }, step))
                cancelled = true;
        });
    };
    on([&] {
        Timer1->stop();
        Timer1->setInterval(50);
    });
    withQuestion([&] {
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("select Lokal, Kod, Opis from Lokali"), dao::dbOpenDynaset);
        path_ = db.Name();
        connection_ = kvshared::CallDatabaseConnect();
        Data1->Database = db;
        Data1->setRecordset(rs);
    });
    if (cancelled) return false;
    on([&] {
        setWindowTitle(Citaj_Poraka(431));
        // Code and description are cut to the table's widths before they are
        // written; a number too long is refused (DBGrid1_BeforeUpdate).
        const int widths[3] = {0, MaxKod, MaxOpis};
        for (int i = 0; i < 3 && i < DBGrid1->ColumnCount(); ++i) {
            DBGrid1->Columns(i).setCaption(Citaj_Poraka(432 + i));
            DBGrid1->boundModel()->column(i).maxLength = widths[i];
        }
    });
    on([&] { DBGrid1->setHeadFont(kvshared::LanguageFont(DBGrid1->HeadFont())); });
    on([&] {
        if (DBGrid1->boundModel()->records() > 0) DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
    });
    on([&] { FillTree(); });
    return true;
}

void Lokali::FillTree() {
    QPointer<Lokali> self(this);
    BusyMark mark(this, busy_);
    // The nodes the user opened, and the one chosen, stay so where they are
    // still there; a node that had nothing to open before (the group of the
    // first extension without a department, say) opens when it has now.
    QStringList opened, empty;
    for (QTreeWidgetItemIterator it(Drvo1); *it; ++it) {
        if ((*it)->isExpanded()) opened << Nodes::KeyOf(*it);
        else if ((*it)->childCount() == 0) empty << Nodes::KeyOf(*it);
    }
    const QString chosen = Nodes::KeyOf(Drvo1->currentItem());
    Drvo1->setUpdatesEnabled(false);
    nodes_.Clear();
    dropHighlight_.clear();
    dao::Database db;
    platform::ReportAndReturn([&] { db = otvori(); },
                              [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Napolni_Drvo_so_Lokali"), e); });
    bool filled = false;
    if (db.isValid()) {
        filled = Napolni_Drvo_so_Lokali(nodes_, QString(), db);
        db.Close();
    }
    if (!self) return;
    if (filled) {
        for (const QString &key : opened)
            if (QTreeWidgetItem *item = treeNode(key)) item->setExpanded(true);
        for (const QString &key : empty)
            if (QTreeWidgetItem *item = treeNode(key); item && item->childCount() > 0) item->setExpanded(true);
        if (QTreeWidgetItem *item = treeNode(chosen)) Drvo1->setCurrentItem(item);
    }
    Drvo1->setUpdatesEnabled(true);
    // The tree as wide as its nodes now need.
    Form_Resize();
}

bool Lokali::refuseWhileBusy() {
    if (!Busy()) return false;
    platform::MsgBox(kvshared::Citaj_Poraka(190));
    return true;
}

void Lokali::refillSoon() {
    // Not inside the event that asked: a label edit is still being
    // committed, a drop still delivered. A job under way is waited for.
    QTimer::singleShot(10, this, [this] {
        if (Busy()) refillSoon();
        else platform::RunEventProcedure(QStringLiteral("Napolni_Drvo_so_Lokali"), [this] { FillTree(); });
    });
}

bool Lokali::editInTransaction(const QString &procedure, long silent, const Check &body, dao::Database *keepOpen) {
    Verdict verdict;
    dao::Database db;
    const bool noError = platform::ReportAndReturn(
        [&] {
            db = otvori();
            db.BeginTrans();
            try {
                verdict = body(db);
                if (verdict.message) db.Rollback();
                else db.CommitTrans();
            } catch (...) {
                try {
                    db.Rollback();
                } catch (...) {
                    // Closing the connection rolls back what is left.
                }
                throw;
            }
        },
        [&](const platform::RuntimeError &e) {
            // No box while the database is held.
            if (db.isValid()) db.Close();
            if (e.Number != silent) platform::ReportError(procedure, e);
        });
    if (noError && !verdict.message && keepOpen) {
        *keepOpen = db;
        return true;
    }
    if (db.isValid()) db.Close();
    if (!noError) return false;
    if (!verdict.message) return true;
    QPointer<Lokali> self(this);
    platform::MsgBox(messageText(verdict.message, verdict.value));
    // The tree showed a row that is gone or a place that is no longer so.
    const long m = verdict.message;
    const bool stale = m == kMsgNoDepartment || m == kMsgNoExtension || m == kMsgCycle;
    if (self && stale) refillSoon();
    return false;
}

void Lokali::Form_Activate() {
    if (MainWindow *g = state().Main) g->ChildActivated(ChildKind::Extensions, {}, this);
}

void Lokali::Form_Resize() {
    // Sizes from the window's outer size; a step that would give no size
    // is skipped. The extension and its code are figures, whole as wide as
    // the rows read: the description gives them room, and the grid's least
    // width bounds the tree's.
    if (DBGrid1->ColumnCount() >= 3) {
        DBGrid1->Columns(0).setFigure(platform::Figure::OfDigits(MaxLokal));
        DBGrid1->Columns(1).setFigure(platform::Figure::OfDigits(ExtensionCodeSize));
    }
    const QSize pane = platform::OuterSize(this);
    const int W = platform::toTwips(pane.width()), H = platform::toTwips(pane.height());
    const int treeW = TreeWidth(W), heightValue = H - 400;
    if (heightValue > 0 && treeW > 0) Drvo1->setGeometry(0, 0, platform::twips(treeW), platform::twips(heightValue));
    // The edge between the tree and the grid, and the grid beside it.
    const int gridLeft = treeW + platform::SplitHandle::WidthTwips;
    const int gridW = W - gridLeft - 135;
    if (heightValue > 0 && gridW > 0) DBGrid1->setGeometry(platform::twips(gridLeft), 0, platform::twips(gridW), platform::twips(heightValue));
    platform::KeepInside(Drvo1);
    platform::KeepInside(DBGrid1);
    if (heightValue > 0 && treeW > 0)
        TreeEdge->setGeometry(platform::twips(treeW), 0, platform::twips(platform::SplitHandle::WidthTwips), Drvo1->height());
    if (DBGrid1->ColumnCount() < 3 || gridW <= 0) return;
    const int k = gridW / 7;
    DBGrid1->Columns(0).setWidth(k);
    DBGrid1->Columns(1).setWidth(k);
    if (gridW - 2 * k - 500 > 0) DBGrid1->Columns(2).setWidth(gridW - 2 * k - 500);
    DBGrid1->FitColumns();
}

int Lokali::TreeWidth(int W) {
    // Beside the tree: the edge and the grid's margin.
    const int beside = platform::SplitHandle::WidthTwips + 135;
    return platform::TreeWidthBeside(Drvo1, DBGrid1, W, beside, 500, W / 3, state().ExtensionsTreeWidth);
}

void Lokali::Form_KeyUp(int keyCode) {
    if (keyCode == platform::vbKeyF5) {
        if (refuseWhileBusy()) return;
        QPointer<Lokali> self(this);
        // What is being typed is saved first, so that the tree shows it.
        DBGrid1->CommitEdit();
        if (!self || refuseWhileBusy()) return;
        FillTree();
        if (self) DBGrid1->viewport()->update();
    } else if (keyCode == platform::vbKeyDelete && focusWidget() == Drvo1) {
        Brisi_Sektor();
    } else if (keyCode == platform::vbKeyF2 && focusWidget() == Drvo1) {
        editSelectedLabel();
    }
}

void Lokali::Form_Unload() {
    if (QWidget *pane = qobject_cast<QMdiSubWindow *>(parentWidget())) pane->close();
    else close();
}

void Lokali::Form_DragOver() { Timer1->stop(); }

// The grid.

void Lokali::DBGrid1_BeforeUpdate(int *cancel) {
    const bool clicked = DBGrid1->AddingNewRow();
    const QString typed = DBGrid1->Columns(0).Value().toString();
    const QVariant stored = DBGrid1->Columns(0).StoredValue();
    // A number that stays as stored keeps its text (calls join on it); a
    // typed one is stored trimmed, and refused as the tree refuses it.
    QString extensionNumber = typed;
    if (clicked || typed != stored.toString()) {
        extensionNumber = typed.trimmed();
        if (extensionNumber.isEmpty() && !clicked) {
            // An emptied number keeps the one the row has.
            Star_Lokal = stored.toString();
            extensionNumber = Star_Lokal;
            Star_Lokal.clear();
        } else {
            // A new row without a number is refused as every directory grid
            // refuses a row without its key.
            if (clicked && RowWithoutKey(DBGrid1, 0)) {
                *cancel = 1;
                return;
            }
            long refusal = refusedNumber(typed);
            if (!refusal && numberTaken(Data1->Database, extensionNumber, stored)) refusal = kMsgTakenNumber;
            if (refusal) {
                platform::MsgBox(messageText(refusal, typed));
                *cancel = 1;
                return;
            }
        }
        DBGrid1->Columns(0).setValue(extensionNumber);
    }
    // An extension without a code shows its number.
    if (DBGrid1->Columns(1).Value().toString().isEmpty()) DBGrid1->Columns(1).setValue(extensionNumber);
    written_ = {clicked, stored.toString(), extensionNumber};
}

void Lokali::DBGrid1_AfterUpdate() {
    // The tree follows the grid: a new extension shows among those without
    // a department, a renumbered one under its new number, where it stood.
    const GridWrite w = std::exchange(written_, GridWrite());
    if (w.extensionNumber.isEmpty() || (!w.added && w.stored == w.extensionNumber)) return;
    // A fill under way may have read the row before: the tree is filled
    // again once it is done.
    if (Busy()) return refillSoon();
    if (w.added) {
        if (!treeNode(QStringLiteral("Lokali_0"))) return refillSoon();
        // Its group opened, so that the user sees it (and F5 keeps it open).
        QTreeWidgetItem *item = nodes_.AddExtension(QStringLiteral("Lokali_0"), w.extensionNumber, w.extensionNumber);
        nodes_.EnsureVisible(Nodes::KeyOf(item));
    } else {
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItemIterator it(Drvo1); *it && !item; ++it)
            if (table(Nodes::KeyOf(*it)) == QLatin1String("Lokali") && (*it)->data(0, Nodes::ValueRole).toString() == w.stored) item = *it;
        if (!item) return refillSoon();
        renumberNode(item, w.extensionNumber);
        item->setText(0, w.extensionNumber);
    }
    Form_Resize();
}

void Lokali::renumberNode(QTreeWidgetItem *item, const QString &extensionNumber) {
    const QString key = Nodes::KeyOf(item), nodeKey = nodes_.ExtensionKey(extensionNumber, item);
    nodes_.SetKey(item, nodeKey);
    item->setData(0, Nodes::ValueRole, extensionNumber);
    if (Vlecen_Jazol == key) Vlecen_Jazol = nodeKey;
    if (dropHighlight_ == key) dropHighlight_ = nodeKey;
}

void Lokali::Pecati() {
    QPointer<Lokali> self(this);
    PrintDirectory(ExtensionsPrintout(), Data1->Recordset(), [self] { return self && !self->closed_; });
}

void Lokali::Drvo1_NodeClick(QTreeWidgetItem *node) {
    const QString key = Nodes::KeyOf(node);
    if (table(key) != QLatin1String("Lokali") || broj(key).isEmpty()) return;
    const QString extensionNumber = extensionOf(node);
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errRecordDeleted) return;
        platform::ReportError(QStringLiteral("Lokali_Drvo1_NodeClick"), e);
    });
    on([&] {
        dao::Recordset rs = Data1->Recordset();
        if (!rs.isValid()) return;
        rs.FindFirst(poLokal(extensionNumber));
        if (rs.NoMatch()) return;
        const QModelIndex i = DBGrid1->model()->index(int(rs.AbsolutePosition()), 0);
        DBGrid1->setCurrentIndex(i);
        DBGrid1->scrollTo(i);
    });
}

// The tree.

void Lokali::Kreiraj_Nov_Sektor() {
    QTreeWidgetItem *s = Drvo1->currentItem();
    const QString key = Nodes::KeyOf(s);
    if (!s || !key.contains(QLatin1Char('_')) || table(key) != QLatin1String("Sektori")) return;
    if (refuseWhileBusy()) return;
    const long n = broj(key).toLong();
    long sifra = 0;
    QString description;
    const QString procedure = QStringLiteral("Kreiraj_Nov_Sektor");
    const bool written = editInTransaction(procedure, 0, [&](dao::Database &db) -> Verdict {
        if (n != 0 && !departmentExists(db, n)) return {kMsgNoDepartment};
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Sektori"), dao::dbOpenDynaset);
        rs.AddNew();
        rs.Fields(QStringLiteral("Opis")) = kvshared::Citaj_Poraka(554);
        rs.Fields(QStringLiteral("Sopstvenik")) = qlonglong(n);
        rs.Update();
        rs.setBookmark(rs.LastModified());
        sifra = rs.Value(QStringLiteral("Sifra")).toLongLong();
        description = rs.Value(QStringLiteral("Opis")).toString();
        rs.Close();
        return {};
    });
    if (!written) return;
    platform::ReportAndReturn([&] { nodes_.Add(key, "Sektori_" + QString::number(sifra), description, 2, 3); },
                              [&](const platform::RuntimeError &e) { platform::ReportError(procedure, e); });
    Form_Resize();
}

void Lokali::Brisi_Sektor() {
    const QString key = Nodes::KeyOf(Drvo1->currentItem());
    if (!key.contains(QLatin1Char('_')) || table(key) != QLatin1String("Sektori")) return;
    if (refuseWhileBusy()) return;
    const long n = broj(key).toLong();
    // "Sektori_0" holds the top-level departments and the extensions whose
    // department is 0; no row has the number 0.
    const auto check = [&](dao::Database &db) -> Verdict {
        dao::Recordset rs = db.OpenRecordset("select * from Sektori where Sopstvenik=" + QString::number(n), dao::dbOpenSnapshot);
        const bool subdepartments = !rs.Eof();
        rs.Close();
        if (subdepartments || !DepartmentExtensions(db, n).isEmpty()) return {kMsgDepartmentNotEmpty};
        rs = db.OpenRecordset(QStringLiteral("select * from Sektori"), dao::dbOpenDynaset);
        rs.FindFirst(poSifra(n));
        if (rs.NoMatch()) return {kMsgNoDepartment};
        rs.Delete();
        rs.Close();
        return {};
    };
    if (!editInTransaction(QStringLiteral("Brisi_Sektor"), dao::errNoCurrentRecord, check)) return;
    if (Vlecen_Jazol == key) Vlecen_Jazol.clear();
    setDropHighlight(QString());
    nodes_.Remove(treeNode(key));
}

void Lokali::Drvo1_AfterLabelEdit(int &cancel, QString &v) {
    QTreeWidgetItem *s = Drvo1->currentItem();
    if (!s) return;
    const QString key = Nodes::KeyOf(s);
    const QString t = table(key), n = broj(key);
    if (n.isEmpty() || n == QLatin1String("0")) {
        cancel = -1;
        return;
    }
    if ((t == QLatin1String("Lokali") || t == QLatin1String("Sektori")) && refuseWhileBusy()) {
        cancel = -1;
        return;
    }
    const QString procedure = QStringLiteral("Lokali_Drvo1_AfterLabelEdit");
    if (t == QLatin1String("Lokali")) {
        const QString oldNumber = extensionOf(s), newNumber = v.trimmed();
        if (v == oldNumber) return;
        // Refused before anything is written: empty, or too long for the
        // table; in the transaction: another extension's number (also one
        // that differs only in spaces around it), or a row gone meanwhile.
        if (const long refusal = refusedNumber(v)) {
            cancel = -1;
            platform::MsgBox(messageText(refusal, refusal == kMsgEmptyNumber ? QString() : v));
            return;
        }
        const bool written = editInTransaction(procedure, dao::errRecordDeleted, [&](dao::Database &db) -> Verdict {
            if (numberTaken(db, newNumber, oldNumber)) return {kMsgTakenNumber, v};
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Lokali"), dao::dbOpenDynaset);
            rs.FindFirst(poLokal(oldNumber));
            if (rs.NoMatch()) return {kMsgNoExtension};
            rs.Edit();
            rs.Fields(QStringLiteral("Lokal")) = newNumber;
            rs.Update();
            rs.Close();
            return {};
        });
        QTreeWidgetItem *item = treeNode(key);
        if (!written || !item) {
            cancel = -1;
            return;
        }
        // The node shows the number as stored, under the key of that number.
        renumberNode(item, newNumber);
        v = newNumber;
    } else if (t == QLatin1String("Sektori")) {
        const long sifra = n.toLong();
        if (sifra == 0) {
            cancel = -1;
            return;
        }
        const bool written = editInTransaction(procedure, dao::errRecordDeleted, [&](dao::Database &db) -> Verdict {
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Sektori"), dao::dbOpenDynaset);
            rs.FindFirst(poSifra(sifra));
            if (rs.NoMatch()) return {kMsgNoDepartment};
            rs.Edit();
            rs.Fields(QStringLiteral("Opis")) = v;
            rs.Update();
            rs.Close();
            return {};
        });
        if (!written) cancel = -1;
    }
}

void Lokali::Drvo1_MouseDown(int, int, float x, float y) {
    setDropHighlight(QString());
    QTreeWidgetItem *node = Drvo1->itemAt(platform::twips(int(x)), platform::twips(int(y)));
    if (!node) return;
    Drvo1->setCurrentItem(node);
    Vlecen_Jazol = Nodes::KeyOf(node);
}

void Lokali::Drvo1_MouseMove(int button, int, float, float) {
    if (button != 1 || dragging_) return;
    QTreeWidgetItem *s = Drvo1->currentItem();
    // Nothing to draw before a node has been chosen: no drag.
    if (!s || Vlecen_Jazol.isEmpty()) return;
    auto *drag = new QDrag(Drvo1);
    auto *dataValue = new QMimeData;
    dataValue->setData(DragFormat, Vlecen_Jazol.toUtf8());
    drag->setMimeData(dataValue);
    drag->setPixmap(s->icon(0).pixmap(16, 16));
    QPointer<Lokali> self(this);
    dragging_ = true;
    drag->exec(Qt::MoveAction);
    // The drag ran the message loop: the window may have gone.
    if (!self) return;
    dragging_ = false;
    // A drag that ends anywhere ends the scrolling.
    Timer1->stop();
}

void Lokali::Drvo1_MouseUp(int button, int, float, float) {
    if (button == 2) editSelectedLabel();
}

void Lokali::Drvo1_DblClick() {
    if (departmentNode(Drvo1->currentItem())) editSelectedLabel();
}

void Lokali::editSelectedLabel() {
    QTreeWidgetItem *s = Drvo1->currentItem();
    if (!s) return;
    s->setFlags(s->flags() | Qt::ItemIsEditable);
    Drvo1->editItem(s, 0);
}

void Lokali::setDropHighlight(const QString &key) {
    if (key == dropHighlight_) return;
    if (QTreeWidgetItem *star = treeNode(dropHighlight_)) star->setData(0, Qt::BackgroundRole, QVariant());
    dropHighlight_ = key;
    if (QTreeWidgetItem *clicked = treeNode(key)) clicked->setData(0, Qt::BackgroundRole, Drvo1->palette().highlight());
}

void Lokali::Drvo1_DragOver(float x, float y) {
    setDropHighlight(Nodes::KeyOf(Drvo1->itemAt(platform::twips(int(x)), platform::twips(int(y)))));
    Posleden_X = x;
    Posleden_Y = y;
    const float H = twipsOf(Drvo1->viewport()->height());
    if (y > 0 && y < 100) {
        Nasoka_na_Skrolanje = -1;
        Timer1->start();
    } else if (y > H - 200 && y < H) {
        Nasoka_na_Skrolanje = 1;
        Timer1->start();
    } else {
        Timer1->stop();
    }
}

void Lokali::Timer1_Timer() {
    setDropHighlight(Nodes::KeyOf(Drvo1->itemAt(platform::twips(int(Posleden_X)), platform::twips(int(Posleden_Y)))));
    Drvo1->verticalScrollBar()->triggerAction(Nasoka_na_Skrolanje == -1 ? QAbstractSlider::SliderSingleStepSub
                                                                         : QAbstractSlider::SliderSingleStepAdd);
}

void Lokali::Drvo1_DragDrop() {
    QPointer<Lokali> self(this);
    if (!refuseWhileBusy()) {
        QTreeWidgetItem *d = treeNode(dropHighlight_), *s = treeNode(Vlecen_Jazol);
        if (!d || !s) {
            setDropHighlight(QString());
        } else {
            // Nodes are held by key from here: a department's drop yields
            // while it puts the department's content back.
            BusyMark mark(this, busy_);
            const QString ks = Nodes::KeyOf(s), kd = Nodes::KeyOf(d), extensionNumber = extensionOf(s);
            if (ks.contains(QLatin1Char('_')) && kd.contains(QLatin1Char('_'))) {
                const QString ts = table(ks), td = table(kd), ns = broj(ks), nd = broj(kd);
                if (ts == QLatin1String("Lokali") && td == QLatin1String("Lokali")) {
                    // Only the group of extensions without a department takes
                    // an extension; another extension's node takes nothing.
                    if (kd == QLatin1String("Lokali_0")) moveExtension(ks, kd, extensionNumber, 0);
                } else if (ts == QLatin1String("Lokali") && td == QLatin1String("Sektori")) {
                    if (!nd.isEmpty()) moveExtension(ks, kd, extensionNumber, nd.toLong());
                } else if (ts == QLatin1String("Sektori") && td == QLatin1String("Sektori")) {
                    if (!nd.isEmpty() && nd != ns) moveDepartment(ks, kd, ns.toLong(), nd.toLong());
                }
            }
        }
    }
    if (!self) return;
    Vlecen_Jazol.clear();
    Timer1->stop();
}

void Lokali::moveExtension(const QString &ks, const QString &kd, const QString &extensionNumber, long departmentId) {
    const auto check = [&](dao::Database &db) -> Verdict {
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Lokali"), dao::dbOpenDynaset);
        rs.FindFirst(poLokal(extensionNumber));
        if (rs.NoMatch()) return {kMsgNoExtension};
        if (departmentId != 0 && !departmentExists(db, departmentId)) return {kMsgNoDepartment};
        rs.Edit();
        rs.Fields(QStringLiteral("Sektor")) = qlonglong(departmentId);
        rs.Update();
        rs.Close();
        return {};
    };
    if (!editInTransaction(QStringLiteral("Lokali_Drvo1_DragDrop"), dao::errRecordDeleted, check)) return;
    nodes_.MoveTo(treeNode(ks), treeNode(kd));
    // One level deeper or higher: the tree as wide as it now needs.
    Form_Resize();
}

void Lokali::moveDepartment(const QString &ks, const QString &kd, long ns, long nd) {
    // Below itself or below one of its own sub-departments as the tree
    // shows it: refused without a word.
    for (const QTreeWidgetItem *p = treeNode(kd); p; p = p->parent())
        if (p == treeNode(ks)) return;
    // In the transaction the rows decide: both departments still there, and
    // the target's chain of parents (each visited once, so a damaged table
    // cannot loop) not reaching the department.
    dao::Database db;
    const bool written = editInTransaction(
        QStringLiteral("Lokali_Drvo1_DragDrop"), dao::errRecordDeleted,
        [&](dao::Database &conn) -> Verdict {
            dao::Recordset rs = conn.OpenRecordset(QStringLiteral("select * from Sektori"), dao::dbOpenDynaset);
            rs.FindFirst(poSifra(ns));
            if (rs.NoMatch() || (nd != 0 && !departmentExists(conn, nd))) return {kMsgNoDepartment};
            QSet<long> visited;
            for (long p = nd; p != 0 && !visited.contains(p);) {
                if (p == ns) return {kMsgCycle};
                visited.insert(p);
                dao::Recordset r =
                    conn.OpenRecordset("select Sopstvenik from Sektori where " + poSifra(p), dao::dbOpenSnapshot);
                p = r.Eof() ? 0 : r.Value(QStringLiteral("Sopstvenik")).toLongLong();
                r.Close();
            }
            rs.Edit();
            rs.Fields(QStringLiteral("Sopstvenik")) = qlonglong(nd);
            rs.Update();
            rs.Close();
            return {};
        },
        &db);
    QTreeWidgetItem *s = treeNode(ks);
    if (!written || !s || !treeNode(kd)) {
        if (db.isValid()) db.Close();
        return;
    }
    const QString text = s->text(0);
    const int slika = s->data(0, Nodes::ImageRole).toInt(), chosenEntry = s->data(0, Nodes::SelectedImageRole).toInt();
    const bool chosenItem = Drvo1->currentItem() == s;
    QPointer<Lokali> self(this);
    Drvo1->setUpdatesEnabled(false);
    if (dropHighlight_ == ks) dropHighlight_.clear();
    nodes_.Remove(s);
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errRecordDeleted) return;
        platform::ReportError(QStringLiteral("Lokali_Drvo1_DragDrop"), e);
    });
    // The department's content comes back below it; this yields.
    on([&] {
        nodes_.Add(kd, ks, text, slika, chosenEntry);
        Dodadi_Sektor_na_Drvo(nodes_, ks, ns, db);
    });
    db.Close();
    if (!self) return;
    if (QTreeWidgetItem *clicked = treeNode(ks)) {
        clicked->setExpanded(false);
        if (chosenItem) Drvo1->setCurrentItem(clicked);
    }
    Drvo1->setUpdatesEnabled(true);
    Form_Resize();
}

// Events.

void Lokali::closeEvent(QCloseEvent *e) {
    closed_ = true;
    Timer1->stop();
    if (MainWindow *g = state().Main)
        platform::RunEventProcedure(QStringLiteral("Lokali_Form_Unload"), [g] { g->ChildClosed(ChildKind::Extensions); });
    QWidget::closeEvent(e);
}

void Lokali::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    platform::RunEventProcedure(QStringLiteral("Lokali_Form_Resize"), [this] { Form_Resize(); });
}

void Lokali::dragEnterEvent(QDragEnterEvent *e) {
    if (e->mimeData()->hasFormat(DragFormat)) e->accept();
}

void Lokali::dragMoveEvent(QDragMoveEvent *e) {
    platform::RunEventProcedure(QStringLiteral("Lokali_Form_DragOver"), [this] { Form_DragOver(); });
    e->ignore();
}

void Lokali::ShowWindow(MainWindow *mainWindow) {
    if (Lokali *f = open) {
        if (auto *pane = qobject_cast<QMdiSubWindow *>(f->parentWidget())) mainWindow->BringToFront(pane);
        return;
    }
    QPointer<Lokali> f = new Lokali;
    f->setAttribute(Qt::WA_DeleteOnClose);
    const bool loaded = f->Lokali_Load();
    // The load's tree fill yields: nothing of the window is touched before
    // it is known to be there.
    if (!f) return;
    if (!loaded) {
        // Cancel at a locked table: the window goes at once; the command
        // carries on.
        open = nullptr;
        f->deleteLater();
        return;
    }
    mainWindow->ShowChild(f, QStringLiteral("Lokali_Form_Activate"), [f] { f->Form_Activate(); });
}

} // namespace kolvex
