#include "platform/boundgrid.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/gridheader.h"
#include "platform/keys.h"
#include "platform/viewwidths.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform {

namespace {

// Rows of a grid read ahead of the first screen before the whole result is
// counted, and rows kept read.
constexpr int kFirstRows = 64;
constexpr int kRowCache = 256;

// Where a recordset stands, to go back there after reading other rows.
struct Spot {
    long position = -1;
    bool eof = false;
};

Spot spotOf(dao::Recordset &rs) {
    Spot s;
    s.position = rs.AbsolutePosition();
    s.eof = s.position < 0 && rs.Eof() && !rs.BOF();
    return s;
}

void goBack(dao::Recordset &rs, const Spot &s) {
    if (s.position >= 0) {
        rs.setAbsolutePosition(s.position);
    } else if (s.eof) {
        rs.MoveLast();
        rs.MoveNext();
    } else if (!rs.BOF()) {
        rs.MoveFirst();
        rs.MovePrevious();
    }
}

void report(const dao::Error &e) { MsgBox(e.Description, vbExclamation); }

// The index of a recordset's field by its name; -1 when there is none.
int fieldIndex(const dao::Recordset &rs, const QString &name) {
    const QStringList names = rs.FieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A value as a cell's editor holds it: whole, a number to its last digit
// (not rounded as a spin box rounds it), Null as nothing.
QString editText(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>().toString();
    return v.toString();
}

// Every cell is edited as text in a line edit; what is typed goes to the
// recordset as text, which converts it for its column (an empty one in a
// column of numbers is Null).
class TextCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        static_cast<QLineEdit *>(editor)->setText(editText(index.data(Qt::EditRole)));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The data control

void DataControl::setRecordset(const dao::Recordset &rs) {
    rs_ = rs;
    emit recordsetChanged();
}

void DataControl::Refresh() {
    if (!RecordSource.isEmpty() && Database.isValid()) {
        rs_ = Database.OpenRecordset(RecordSource, RecordsetType);
    } else if (rs_.isValid()) {
        rs_.Requery();
    }
    emit recordsetChanged();
}

// ---------------------------------------------------------------------------
// The model

BoundModel::BoundModel(DataControl *source, QObject *parent) : QAbstractTableModel(parent), source_(source) {
    connect(source_, &DataControl::recordsetChanged, this, &BoundModel::reset);
    reset();
}

void BoundModel::reset() {
    beginResetModel();
    cache_.clear();
    order_.clear();
    rows_ = 0;
    complete_ = true;
    dao::Recordset rs = source_->Recordset();
    const QStringList names = rs.isValid() ? rs.FieldNames() : QStringList();
    if (names != fields_) {
        fields_ = names;
        columns_.assign(size_t(fields_.size()), Column());
        for (int i = 0; i < fields_.size(); ++i) columns_[i].caption = fields_[i];
    }
    if (rs.isValid() && !(rs.BOF() && rs.Eof())) {
        // The first screen only: the rest is counted when a view reaches it.
        const Spot s = spotOf(rs);
        try {
            rs.setAbsolutePosition(kFirstRows - 1);
            rows_ = kFirstRows;
            complete_ = false;
        } catch (const dao::Error &) {
            rs.MoveLast();
            rows_ = int(rs.AbsolutePosition()) + 1;
        }
        goBack(rs, s);
    }
    endResetModel();
    // The new-row line stands after the last record: the whole result.
    if (allowAddNew_) fetchAll();
}

void BoundModel::fetchAll() {
    if (complete_) return;
    dao::Recordset rs = source_->Recordset();
    const Spot s = spotOf(rs);
    rs.MoveLast();
    const int total = int(rs.AbsolutePosition()) + 1;
    goBack(rs, s);
    complete_ = true;
    if (total > rows_) {
        beginInsertRows(QModelIndex(), rows_, total - 1);
        rows_ = total;
        endInsertRows();
    }
}

bool BoundModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !complete_; }
void BoundModel::fetchMore(const QModelIndex &parent) {
    if (!parent.isValid()) fetchAll();
}

int BoundModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_ + (allowAddNew_ ? 1 : 0);
}
int BoundModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

const QVector<QVariant> &BoundModel::row(int r) const {
    auto it = cache_.constFind(r);
    if (it != cache_.constEnd()) return *it;
    QVector<QVariant> values(int(columns_.size()));
    dao::Recordset rs = source_->Recordset();
    const Spot s = spotOf(rs);
    try {
        rs.setAbsolutePosition(r);
        for (int c = 0; c < values.size(); ++c) values[c] = rs.Fields(c).Value();
    } catch (const dao::Error &e) {
        // A record deleted since the list was read shows as deleted.
        if (e.Number != dao::errRecordDeleted && e.Number != 3001) throw;
        values.fill(QStringLiteral("#Deleted"));
    }
    goBack(rs, s);
    if (order_.size() >= size_t(kRowCache)) {
        cache_.remove(order_.front());
        order_.pop_front();
    }
    order_.push_back(r);
    if (onRead) onRead(values);
    return *cache_.insert(r, values);
}

void BoundModel::forget(int r) const {
    cache_.remove(r);
    auto it = std::find(order_.begin(), order_.end(), r);
    if (it != order_.end()) order_.erase(it);
}

QVariant BoundModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || isNewRowLine(index.row())) return QVariant();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: return Format(row(index.row())[c], columns_[c].numberFormat);
    case Qt::EditRole: return row(index.row())[c];
    case Qt::TextAlignmentRole: {
        int a = columns_[c].alignment;
        if (a == dbgGeneral) {
            const QVariant &v = row(index.row())[c];
            const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                                v.typeId() == QMetaType::Int || v.metaType() == QMetaType::fromType<Currency>();
            a = number ? dbgRight : dbgLeft;
        }
        const Qt::Alignment h = a == dbgRight ? Qt::AlignRight : a == dbgCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(int(h | Qt::AlignVCenter));
    }
    default: return QVariant();
    }
}

QVariant BoundModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) return section < int(columns_.size()) ? columns_[section].caption : QVariant();
    return isNewRowLine(section) ? QStringLiteral("*") : QString();
}

Qt::ItemFlags BoundModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid()) return f;
    if (isNewRowLine(index.row()) ? allowAddNew_ : allowUpdate_) f |= Qt::ItemIsEditable;
    return f;
}

void BoundModel::setAllow(bool update, bool addNew) {
    allowUpdate_ = update;
    if (addNew == allowAddNew_) return;
    // The new-row line stands after the last record: the whole result first.
    if (addNew) fetchAll();
    if (addNew) beginInsertRows(QModelIndex(), rows_, rows_);
    else beginRemoveRows(QModelIndex(), rows_, rows_);
    allowAddNew_ = addNew;
    if (addNew) endInsertRows();
    else endRemoveRows();
}

bool BoundModel::setData(const QModelIndex &index, const QVariant &typed, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    // An editor left empty (or blank) in a column that holds no text (a
    // number, a date) stores nothing there: Null.
    QVariant value = typed;
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty() && !holdsText(index.column()))
        value = QVariant();
    // A cell of the new-row line left as it was (an editor opened there by
    // Tab and left empty) adds no row.
    if (isNewRowLine(index.row()) && (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())))
        return false;
    for (;;) {
        try {
            return write(index.row(), index.column(), value);
        } catch (const dao::Error &e) {
            dao::Recordset rs = source_->Recordset();
            if (rs.EditMode() != dao::dbEditNone) rs.CancelUpdate();
            // The handler may name the cell and what was typed in it.
            refusedColumn_ = index.column();
            refusedValue_ = value;
            struct Done {
                int &c;
                ~Done() { c = -1; }
            } done{refusedColumn_};
            if (failed(index.row(), e) != dbDataErrRetry) return false;
        }
    }
}

bool BoundModel::holdsText(int col) const {
    const dao::Recordset rs = source_->Recordset();
    return !rs.isValid() || col < 0 || col >= int(columns_.size()) || rs.Fields(col).HoldsText();
}

int BoundModel::failed(int r, const dao::Error &e) {
    // The row is read again from the table: it shows what is stored.
    forget(r);
    if (r < rowCount()) emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    int response = dbDataErrDisplay;
    if (onError) onError(e, &response);
    if (response == dbDataErrDisplay) report(e);
    return response;
}

QVariant BoundModel::pending(int col) const {
    if (pending_.contains(col)) return pending_.value(col);
    if (writingRow_ < 0 || isNewRowLine(writingRow_)) return QVariant();
    return row(writingRow_).value(col);
}

QVariant BoundModel::stored(int col) const {
    if (writingRow_ < 0 || isNewRowLine(writingRow_)) return QVariant();
    return row(writingRow_).value(col);
}

void BoundModel::setPending(int col, const QVariant &value) {
    if (writingRow_ >= 0 && col >= 0 && col < columnCount()) pending_[col] = value;
}

bool BoundModel::write(int r, int c, const QVariant &value) {
    dao::Recordset rs = source_->Recordset();
    const bool adding = isNewRowLine(r);
    // The handler sees (and may change) the row as the grid would write it,
    // a typed text already cut to its column's length.
    pending_.clear();
    const int most = columns_[c].maxLength;
    const bool cut = most > 0 && value.typeId() == QMetaType::QString && value.toString().size() > most;
    pending_[c] = cut ? QVariant(value.toString().left(most)) : value;
    int cancel = 0;
    if (beforeUpdate) {
        writingRow_ = r;
        struct Done {
            int &w;
            ~Done() { w = -1; }
        } done{writingRow_};
        beforeUpdate(&cancel);
    }
    if (cancel) return false;
    if (adding) {
        rs.AddNew();
    } else {
        rs.setAbsolutePosition(r);
        rs.Edit();
        checkShown(r, rs);
    }
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) rs.Fields(it.key()) = it.value();
    rs.Update();
    if (adding) {
        // The new record is the last one; the new-row line moves below it.
        beginInsertRows(QModelIndex(), rows_ + 1, rows_ + 1);
        ++rows_;
        endInsertRows();
        rs.setBookmark(rs.LastModified());
        emit headerDataChanged(Qt::Vertical, rows_ - 1, rows_);
    }
    forget(r);
    emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    emit source_->Reposition();
    if (afterUpdate) afterUpdate();
    return true;
}

// The recordset compares its write with the values it read; the grid shows
// its own copy of the row, which may be older (the recordset read its page
// again since): a row that differs from what the grid shows is refused as
// changed by another user.
void BoundModel::checkShown(int r, dao::Recordset &rs) const {
    auto it = cache_.constFind(r);
    if (it == cache_.constEnd()) return;
    for (int c = 0; c < it->size(); ++c)
        if (!dao::SameValue((*it)[c], rs.Fields(c).Value())) throw dao::DataChangedError();
}

void BoundModel::deleteRow(int r) {
    if (r < 0 || r >= rows_) return;
    dao::Recordset rs = source_->Recordset();
    for (;;) {
        try {
            rs.setAbsolutePosition(r);
            checkShown(r, rs);
            rs.Delete();
            break;
        } catch (const dao::Error &e) {
            if (failed(r, e) != dbDataErrRetry) return;
        }
    }
    // The rows after it move up: their cached copies no longer fit.
    beginRemoveRows(QModelIndex(), r, r);
    --rows_;
    cache_.clear();
    order_.clear();
    endRemoveRows();
}

void BoundModel::moveTo(int r) {
    if (r < 0 || r >= rows_) return;
    dao::Recordset rs = source_->Recordset();
    if (rs.AbsolutePosition() == r) return;
    rs.setAbsolutePosition(r);
    emit source_->Reposition();
}

// ---------------------------------------------------------------------------
// The grid

DBGrid::DBGrid(QWidget *parent) : QTableView(parent) {
    setHorizontalHeader(new GridHeader(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TextCells(this));
    GridKeys(this);
    // A cut text shows its first characters, not only its first words.
    setWordWrap(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::HeadClick);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::resized);
    // Rows scrolled into sight are read, and measured, before they are drawn.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DBGrid::readScreen);
}

void DBGrid::setDataSource(DataControl *source) {
    source_ = source;
    auto *old = model_;
    model_ = new BoundModel(source, this);
    model_->beforeUpdate = [this](int *cancel) { emit BeforeUpdate(cancel); };
    model_->afterUpdate = [this] { emit AfterUpdate(); };
    model_->onError = [this](const dao::Error &e, int *response) { emit Error(e, response); };
    model_->onRead = [this](const QVector<QVariant> &values) { measure(values); };
    // Other rows: what was measured no longer counts.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { widest_.clear(); });
    widest_.clear();
    model_->setAllow(allowUpdate_, allowAddNew_);
    setModel(model_);
    delete old;
}

void DBGrid::setAllowUpdate(bool allow) {
    allowUpdate_ = allow;
    setEditTriggers(allowUpdate_ || allowAddNew_ ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                        QAbstractItemView::AnyKeyPressed
                                                  : QAbstractItemView::NoEditTriggers);
    if (model_) model_->setAllow(allowUpdate_, allowAddNew_);
}

void DBGrid::CommitEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    QPointer<QWidget> editor = indexWidget(currentIndex());
    if (!editor) return;
    QPointer<DBGrid> self(this);
    commitData(editor);
    // A refusal's message let events in: the window may have gone.
    if (self && editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::Refill() {
    QPointer<DBGrid> self(this);
    CommitEdit();
    if (!self || !source_) return;
    const QModelIndex was = currentIndex();
    source_->Refresh();
    if (!model_ || !was.isValid() || model_->rowCount() == 0) return;
    setCurrentIndex(model_->index(std::min(was.row(), model_->rowCount() - 1), was.column()));
}

void DBGrid::setAllowAddNew(bool allow) {
    allowAddNew_ = allow;
    setAllowUpdate(allowUpdate_);
}

DBGrid::ColumnRef DBGrid::Columns(int index) {
    if (index < 0 || index >= ColumnCount()) throw platform::RuntimeError(9, QStringLiteral("Subscript out of range"));
    return ColumnRef(this, index);
}
int DBGrid::ColumnCount() const { return model_ ? model_->columnCount() : 0; }

QString DBGrid::ColumnRef::Caption() const { return grid_->model_->column(index_).caption; }
void DBGrid::ColumnRef::setCaption(const QString &caption) {
    grid_->model_->column(index_).caption = caption;
    emit grid_->model_->headerDataChanged(Qt::Horizontal, index_, index_);
}
int DBGrid::ColumnRef::Width() const { return toTwips(grid_->columnWidth(index_)); }
void DBGrid::ColumnRef::setWidth(int tw) {
    grid_->sizing_ = true;
    grid_->setColumnWidth(index_, twips(tw));
    grid_->sizing_ = false;
}
int DBGrid::ColumnRef::Alignment() const { return grid_->model_->column(index_).alignment; }
void DBGrid::ColumnRef::setAlignment(int alignment) {
    grid_->model_->column(index_).alignment = alignment;
    grid_->viewport()->update();
}
QString DBGrid::ColumnRef::NumberFormat() const { return grid_->model_->column(index_).numberFormat; }
void DBGrid::ColumnRef::setNumberFormat(const QString &format) {
    grid_->model_->column(index_).numberFormat = format;
    grid_->viewport()->update();
}
platform::Figure DBGrid::ColumnRef::Figure() const { return grid_->model_->column(index_).figure; }
void DBGrid::ColumnRef::setFigure(const platform::Figure &figure) { grid_->model_->column(index_).figure = figure; }
bool DBGrid::ColumnRef::Visible() const { return !grid_->isColumnHidden(index_); }
void DBGrid::ColumnRef::setVisible(bool visible) { grid_->setColumnHidden(index_, !visible); }
QVariant DBGrid::ColumnRef::Value() const {
    if (grid_->model_->writing()) return grid_->model_->pending(index_);
    const QModelIndex cur = grid_->currentIndex();
    return cur.isValid() ? grid_->model_->index(cur.row(), index_).data(Qt::EditRole) : QVariant();
}

QVariant DBGrid::ColumnRef::StoredValue() const {
    if (grid_->model_->writing()) return grid_->model_->stored(index_);
    const QModelIndex cur = grid_->currentIndex();
    return cur.isValid() ? grid_->model_->index(cur.row(), index_).data(Qt::EditRole) : QVariant();
}

bool DBGrid::AddingNewRow() const { return model_->writingNewRow(); }

void DBGrid::ColumnRef::setValue(const QVariant &value) {
    if (grid_->model_->writing()) grid_->model_->setPending(index_, value);
    else if (grid_->currentIndex().isValid())
        grid_->model_->setData(grid_->model_->index(grid_->currentIndex().row(), index_), value);
}

QString DBGrid::ColumnRef::Text() const {
    const QModelIndex cur = grid_->currentIndex();
    return cur.isValid() ? grid_->model_->index(cur.row(), index_).data().toString() : QString();
}

QFont DBGrid::HeadFont() const { return horizontalHeader()->font(); }
void DBGrid::setHeadFont(const QFont &font) { horizontalHeader()->setFont(font); }

void DBGrid::FitColumns(int budget) {
    if (!model_) return;
    // The layout's widths, kept for fitting again when wider rows come.
    const QHeaderView *header = horizontalHeader();
    layout_.resize(header->count());
    for (int c = 0; c < header->count(); ++c) layout_[c] = header->sectionSize(c);
    layoutBudget_ = budget;
    dragged_ = false;
    readScreen();
    fitAgain();
}

// The visible columns' needs, from the values measured.
QVector<ColumnNeed> DBGrid::needs() const {
    QVector<ColumnNeed> n;
    const QHeaderView *header = horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const Widest w = widest_.value(c);
        n << NeedOf(this, c, model_->column(c).figure.isFigure(), font(), w.whole, w.least);
    }
    return n;
}

int DBGrid::NaturalWidth() const {
    if (!model_) return 0;
    int total = 0;
    for (const ColumnNeed &k : needs()) total += k.natural;
    return total;
}

int DBGrid::LeastWidth() {
    if (!model_) return 0;
    readScreen();
    int total = 0;
    for (const ColumnNeed &k : needs()) total += k.least;
    return total;
}

void DBGrid::setHeadingsBreak(bool breaks) { static_cast<GridHeader *>(horizontalHeader())->setBreaks(breaks); }

int DBGrid::LayoutWidth() const {
    if (layoutBudget_ >= 0) return layoutBudget_;
    const QHeaderView *header = horizontalHeader();
    int total = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c)) total += layout_.value(c, header->sectionSize(c));
    return total;
}

void DBGrid::fitAgain() {
    refit_ = false;
    if (!model_ || layout_.isEmpty()) return;
    QHeaderView *header = horizontalHeader();
    QVector<int> columns, given;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        columns << c;
        given << layout_.value(c, header->sectionSize(c));
    }
    const int budget = layoutBudget_ >= 0 ? layoutBudget_ : std::accumulate(given.cbegin(), given.cend(), 0);
    const QVector<int> widths = FitWidths(given, needs(), budget);
    bool changed = false;
    sizing_ = true;
    for (int i = 0; i < columns.size(); ++i)
        if (widths[i] != header->sectionSize(columns[i])) {
            header->resizeSection(columns[i], widths[i]);
            changed = true;
        }
    sizing_ = false;
    if (changed) emit ColumnsFitted();
}

// A row read: each column's widest value, and its widest as a text column
// shows it at its least. A value that needs more than its column has
// (while no edge was dragged since the layout) fits the columns again:
// at once when the rows on the screen are being read, else as soon as the
// event loop runs (not while the view draws).
void DBGrid::measure(const QVector<QVariant> &values) {
    const int n = int(std::min<qsizetype>(values.size(), model_ ? model_->columnCount() : 0));
    if (widest_.size() < n) widest_.resize(n);
    // Fractional advances: the text drawn, and its cell, may need a pixel
    // more than a rounded advance tells.
    const QFontMetricsF fm(font());
    const QHeaderView *header = horizontalHeader();
    bool lacks = false;
    for (int c = 0; c < n; ++c) {
        const QString text = Format(values[c], model_->column(c).numberFormat);
        if (text.isEmpty()) continue;
        Widest &w = widest_[c];
        bool wider = false;
        const qreal advance = fm.horizontalAdvance(text);
        if (advance > w.wholeAdvance) {
            w.whole = text;
            w.wholeAdvance = advance;
            wider = true;
        }
        const bool figure = model_->column(c).figure.isFigure();
        if (!figure) {
            const bool cut = text.size() > kLeastTextCharacters;
            const QString least = cut ? LeastShown(text) : text;
            const qreal leastAdvance = cut ? fm.horizontalAdvance(least) : advance;
            if (leastAdvance > w.leastAdvance) {
                w.least = least;
                w.leastAdvance = leastAdvance;
                wider = true;
            }
        }
        // Only a shown column now narrower than it needs makes a new fit.
        if (!wider || lacks || layout_.isEmpty() || dragged_ || refit_ || header->isSectionHidden(c)) continue;
        const ColumnNeed k = NeedOf(this, c, figure, font(), w.whole, w.least);
        lacks = header->sectionSize(c) < (k.figure ? k.natural : k.least);
    }
    if (!lacks) return;
    refit_ = true;
    if (reading_ || refitQueued_) return;
    refitQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refitQueued_ = false;
        if (refit_ && !dragged_) fitAgain();
    });
}

// Reads the rows the screen shows (before the view draws them), so that
// they are measured; a fit they call for is made at once.
void DBGrid::readScreen() {
    if (!model_ || reading_) return;
    const int rows = model_->records();
    if (rows <= 0) return;
    const int first = std::max(0, rowAt(0));
    const int shown = viewport()->height() > 0 ? VisibleRows() + 1 : kFirstRows;
    reading_ = true;
    try {
        for (int r = first; r < rows && r < first + shown; ++r) model_->index(r, 0).data(Qt::EditRole);
    } catch (const dao::Error &e) {
        reading_ = false;
        report(e);
        return;
    }
    reading_ = false;
    if (refit_ && !dragged_) fitAgain();
}

int DBGrid::VisibleRows() const {
    const int h = verticalHeader()->defaultSectionSize();
    return h > 0 ? viewport()->height() / h : 0;
}

int DBGrid::Row() const {
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.row() - rowAt(0) : -1;
}

void DBGrid::setRow(int row) {
    const int r = rowAt(0) + row;
    if (model_ && r >= 0 && r < model_->rowCount()) setCurrentIndex(model_->index(r, std::max(0, currentIndex().column())));
}

int DBGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void DBGrid::setCol(int col) {
    if (model_ && col >= 0 && col < model_->columnCount()) setCurrentIndex(model_->index(std::max(0, currentIndex().row()), col));
}

int DBGrid::RowContaining(int yTwips) const {
    const QPoint p = viewport()->mapFrom(this, QPoint(0, twips(yTwips)));
    if (p.y() < 0) return -1;
    const int r = rowAt(p.y());
    return r < 0 ? -1 : r - rowAt(0);
}

int DBGrid::ColContaining(int xTwips) const {
    const QPoint p = viewport()->mapFrom(this, QPoint(twips(xTwips), 0));
    return p.x() < 0 ? -1 : columnAt(p.x());
}

void DBGrid::resized(int index, int oldSize, int newSize) {
    // Which column is cut at the edge may have changed.
    viewport()->update();
    if (sizing_ || oldSize == newSize) return;
    dragged_ = true; // the user's width wins until the next layout
    int cancel = 0;
    emit ColResize(index, &cancel);
    if (cancel) {
        sizing_ = true;
        setColumnWidth(index, oldSize);
        sizing_ = false;
    }
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The last row is that of the whole result, not of the rows read so far.
    if (model_ && (action == MoveEnd || action == MovePageDown || action == MoveDown)) model_->fetchAll();
    return QTableView::moveCursor(action, modifiers);
}

void DBGrid::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    // The cells made lower (the horizontal scroll bar came, after a scroll
    // brought wider values into sight): the current cell, whole in sight
    // before, stays so.
    const int before = portHeight_;
    portHeight_ = viewport()->height();
    if (portHeight_ >= before || !currentIndex().isValid()) return;
    const QRect cell = visualRect(currentIndex());
    if (cell.top() >= 0 && cell.bottom() < before && cell.bottom() >= portHeight_) scrollTo(currentIndex());
}

void DBGrid::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Delete && allowDelete_ && model_ && currentIndex().isValid() &&
        !model_->isNewRowLine(currentIndex().row())) {
        const QModelIndex cur = currentIndex();
        model_->deleteRow(cur.row());
        if (model_->rowCount() > 0)
            setCurrentIndex(model_->index(std::min(cur.row(), model_->rowCount() - 1), cur.column()));
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent *event) {
    const int button = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::RightButton ? 2 : 4;
    const int shift = ShiftState(event->modifiers());
    const QPoint p = viewport()->mapTo(this, event->position().toPoint()); // the grid's own coordinates
    emit MouseDown(button, shift, toTwips(p.x()), toTwips(p.y()));
    QTableView::mousePressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    QTableView::mouseDoubleClickEvent(event);
    emit DblClick();
}

void DBGrid::paintEvent(QPaintEvent *event) {
    const QRect port = viewport()->rect();
    const QRect columns = static_cast<const GridHeader *>(horizontalHeader())->WholeColumns();
    const QRect whole(columns.left(), 0, columns.width(), port.height());
    if (whole == port) {
        QTableView::paintEvent(event);
        return;
    }
    // The columns whole in sight; the place of one cut at an edge empty.
    QPaintEvent part(event->region() & whole);
    QTableView::paintEvent(&part);
    QPainter painter(viewport());
    const QBrush empty = viewport()->palette().brush(QPalette::Base);
    painter.fillRect(QRect(0, 0, whole.left(), port.height()), empty);
    painter.fillRect(QRect(whole.right() + 1, 0, port.width() - whole.right() - 1, port.height()), empty);
}

void DBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // What was moved into sight was drawn with the edge elsewhere.
    if (dx != 0) {
        viewport()->update();
        horizontalHeader()->viewport()->update();
    }
}

void DBGrid::changeEvent(QEvent *event) {
    QTableView::changeEvent(event);
    // Cells in another font need other widths: the last layout again.
    if (event->type() == QEvent::FontChange && !dragged_) fitAgain();
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    if (!model_ || !current.isValid() || current.row() == previous.row()) return;
    try {
        model_->moveTo(current.row());
    } catch (const dao::Error &e) {
        report(e);
    }
}

// ---------------------------------------------------------------------------
// Keys

void GridKeys(QAbstractItemView *grid) { grid->setTabKeyNavigation(false); }

QTableWidget *FlexGrid(int rows, int columns, QWidget *parent) {
    auto *grid = new QTableWidget(rows, columns, parent);
    GridKeys(grid);
    return grid;
}

// ---------------------------------------------------------------------------
// The combo list

DBCombo::DBCombo(QWidget *parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (model_ && row >= 0) model_->moveTo(row);
    });
}

void DBCombo::setRowSource(DataControl *source) {
    source_ = source;
    auto *old = model_;
    model_ = new BoundModel(source, this);
    setModel(model_);
    delete old;
    connect(model_, &QAbstractItemModel::modelReset, this, &DBCombo::bind);
    bind();
}

void DBCombo::setListField(const QString &field) {
    listField_ = field;
    bind();
}

void DBCombo::bind() {
    if (!model_ || !source_->Recordset().isValid()) return;
    setModelColumn(std::max(0, fieldIndex(source_->Recordset(), listField_)));
}

QVariant DBCombo::BoundText() const {
    if (!model_ || currentIndex() < 0 || !source_->Recordset().isValid()) return QVariant();
    const int c = fieldIndex(source_->Recordset(), boundColumn_.isEmpty() ? listField_ : boundColumn_);
    return c < 0 ? QVariant() : model_->index(currentIndex(), c).data(Qt::EditRole);
}

} // namespace platform
