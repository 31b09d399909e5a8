// Bound controls: the data control that holds a recordset, the grid and the
// combo list that show it. Rows are read as the view reaches them, through
// the recordset's own bounded cache, so a list of a million calls shows its
// first screen at once and memory stays flat while it is scrolled.
#pragma once

#include "platform/widthrule.h"
#include "platform/dao.h"
#include "platform/format.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFont>
#include <QTableView>
#include <QTableWidget>
#include <deque>
#include <functional>

namespace platform {

// The data control: the recordset its bound controls show. A program sets
// Database and RecordSource and calls Refresh, or sets a recordset of its
// own; moving the current row in a bound control moves the recordset.
class DataControl : public QObject {
    Q_OBJECT
public:
    explicit DataControl(QObject *parent = nullptr) : QObject(parent) {}
    dao::Database Database;
    QString RecordSource;                  // a table, a saved query or an SQL text
    int RecordsetType = dao::dbOpenDynaset;

    dao::Recordset Recordset() const { return rs_; }
    void setRecordset(const dao::Recordset &rs);
    // Opens RecordSource again (runs the recordset's query again when the
    // program set the recordset itself).
    void Refresh();

signals:
    void recordsetChanged();
    void Reposition(); // a bound control moved the current record

private:
    dao::Recordset rs_;
};

// Column alignment, by the grid's run-time values.
enum ColumnAlignment { dbgLeft = 0, dbgRight = 1, dbgCenter = 2, dbgGeneral = 3 };

// What a grid's Error handler answers for a write or a deletion the engine
// refused: keep quiet (the handler told the user itself), show the engine's
// description, or try the same write again.
enum DataErrorResponse { dbDataErrContinue = 0, dbDataErrDisplay = 1, dbDataErrRetry = 2 };

// The rows of a data control's recordset as a table model. Cells are read
// by moving the recordset to their row and back, a row at a time, into a
// small cache of rows; the row count is what is known until a view asks for
// more (then the recordset counts its whole result once).
class BoundModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BoundModel(DataControl *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    struct Column {
        QString caption;
        int alignment = dbgGeneral;
        QString numberFormat;
        int maxLength = 0; // a typed text is cut to this many characters before it is written; 0: as typed
        Figure figure;     // what the column holds when it is a column of figures
    };
    Column &column(int index) { return columns_[index]; }
    int records() const { return rows_; }       // rows of records, the new-row line not counted
    void fetchAll();
    void setAllow(bool update, bool addNew);
    // While a row is about to be written (during beforeUpdate): a column's
    // value as the grid holds it for that row (the typed value, else the
    // stored one), and a change of it before it is written.
    bool writing() const { return writingRow_ >= 0; }
    QVariant pending(int col) const;
    void setPending(int col, const QVariant &value);
    // The value the table holds for the row being written (Null for a new
    // row), and whether the row being written is a new one.
    QVariant stored(int col) const;
    bool writingNewRow() const { return writingRow_ >= 0 && isNewRowLine(writingRow_); }
    bool isNewRowLine(int row) const { return allowAddNew_ && row == rows_; }
    // Deletes the record of a row through the recordset.
    void deleteRow(int row);
    // The recordset at the record of a row (the current record of its data control).
    void moveTo(int row);

    // A cell of the new-row line written with nothing (Null or an empty
    // text) adds no row. Around an edit through the grid: a handler may
    // cancel it, or change the values about to be written (pending,
    // setPending).
    std::function<void(int *cancel)> beforeUpdate;
    std::function<void()> afterUpdate;
    // A write or deletion the engine refused, after the recordset left its
    // edit (no change is pending while the handler asks the user); the
    // response is a DataErrorResponse, dbDataErrDisplay unless it says
    // otherwise. The row shows what is stored. A row changed or deleted by
    // another user since the grid showed it is refused (3197, 3167) and
    // its edit discarded.
    std::function<void(const dao::Error &e, int *response)> onError;
    // While onError runs for a write: the column of the cell written and
    // the value it was given (-1 and Null otherwise).
    int refusedColumn() const { return refusedColumn_; }
    QVariant refusedValue() const { return refusedColumn_ >= 0 ? refusedValue_ : QVariant(); }
    // A row read from the recordset into the cache (a row read again after
    // it left the cache counts again): the grid measures it.
    std::function<void(const QVector<QVariant> &values)> onRead;

private:
    void reset();
    const QVector<QVariant> &row(int r) const;
    void forget(int r) const;
    bool write(int row, int col, const QVariant &value);
    void checkShown(int row, dao::Recordset &rs) const;
    int failed(int row, const dao::Error &e);
    bool holdsText(int col) const;

    DataControl *source_;
    std::vector<Column> columns_;
    QStringList fields_;
    int rows_ = 0;
    bool complete_ = true;
    int writingRow_ = -1;
    int refusedColumn_ = -1;
    QVariant refusedValue_;
    QHash<int, QVariant> pending_; // the columns the write sets
    bool allowUpdate_ = false, allowAddNew_ = false;
    // Rows read lately (at most kRowCache), the oldest first.
    mutable QHash<int, QVector<QVariant>> cache_;
    mutable std::deque<int> order_;
};

// The bound grid (DBGrid): columns by index with caption, width in twips,
// alignment, number format and visibility; cell and heading fonts; the
// current row and column; the row and column under a point; editing through
// the recordset where it is allowed.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    void setDataSource(DataControl *source);
    DataControl *DataSource() const { return source_; }
    BoundModel *boundModel() const { return model_; }

    // A grid column, by index.
    class ColumnRef {
    public:
        QString Caption() const;
        void setCaption(const QString &caption);
        int Width() const;            // twips
        void setWidth(int twips);
        int Alignment() const;
        void setAlignment(int alignment);
        QString NumberFormat() const;
        void setNumberFormat(const QString &format);
        bool Visible() const;
        void setVisible(bool visible);
        // A column of figures keeps the width of its widest value read
        // when the grid fits its columns (FitColumns); a text column gives way.
        platform::Figure Figure() const;
        void setFigure(const platform::Figure &figure);
        QString Text() const;         // the current row's cell as shown
        // The cell's value in the current row; in a BeforeUpdate handler,
        // that of the row about to be written, which setValue changes.
        QVariant Value() const;
        void setValue(const QVariant &value);
        // The value the table holds (in a BeforeUpdate handler, for the row
        // about to be written; Null for a new row).
        QVariant StoredValue() const;
    private:
        friend class DBGrid;
        ColumnRef(DBGrid *grid, int index) : grid_(grid), index_(index) {}
        DBGrid *grid_;
        int index_;
    };
    ColumnRef Columns(int index);
    int ColumnCount() const;
    // In a BeforeUpdate handler: whether the row about to be written is a
    // new one (the new-row line).
    bool AddingNewRow() const;

    QFont HeadFont() const;
    void setHeadFont(const QFont &font);

    // Fits the widths the program gave the visible columns to what they
    // show, as platform::FitColumns does, measured over the rows the grid
    // has read (the rows on the screen are read first); no ColResize. The
    // widths given are the layout's: while no column is dragged, a row read
    // later whose value needs more than its column has (a figure wider than
    // the rows before, a text below its least) fits the columns again from
    // that layout at once.
    void FitColumns(int budget = -1);
    // The width in pixels the visible columns take at their natural widths
    // (every heading and value read whole), and what the last layout gave
    // them (FitColumns' budget).
    int NaturalWidth() const;
    int LayoutWidth() const;
    // The width in pixels the visible columns take at their least (the
    // figures whole, the texts given way), over the rows the grid has read
    // and those on the screen.
    int LeastWidth();
    // Whether a heading wider than its column takes a second line (GridHeader).
    void setHeadingsBreak(bool breaks);

    // The current row, counted from the first visible row, and column.
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int col);
    int VisibleRows() const;
    // The visible row (from the first visible one) and the column under a
    // point of the grid in twips; -1 over the headings or outside the cells.
    int RowContaining(int yTwips) const;
    int ColContaining(int xTwips) const;

    // Writes what is being typed in the open cell, as leaving the cell
    // would (BeforeUpdate's checks, a refusal's message), and closes its
    // editor; nothing without one. The current cell stays.
    void CommitEdit();
    // CommitEdit, then the rows read again from the data control (its
    // Refresh): the current cell stays at its row and column, or the last
    // row when there are fewer.
    void Refill();

    bool AllowUpdate() const { return allowUpdate_; }
    void setAllowUpdate(bool allow);
    bool AllowAddNew() const { return allowAddNew_; }
    void setAllowAddNew(bool allow);
    bool AllowDelete() const { return allowDelete_; }
    void setAllowDelete(bool allow) { allowDelete_ = allow; }

signals:
    void HeadClick(int colIndex);
    void ColResize(int colIndex, int *cancel);
    // The program's FitColumns, or a row read later, changed column widths.
    void ColumnsFitted();
    void DblClick();
    void MouseDown(int button, int shift, int xTwips, int yTwips);
    void BeforeUpdate(int *cancel);
    void AfterUpdate();
    // A write or deletion the engine refused; *response as BoundModel::onError.
    void Error(const dao::Error &e, int *response);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void changeEvent(QEvent *event) override;
    // A column cut at an edge is left out (GridHeader::WholeColumns);
    // a sideways scroll draws the cells in sight anew.
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void resized(int index, int oldSize, int newSize);
    void measure(const QVector<QVariant> &values);
    void readScreen();
    void fitAgain();
    QVector<ColumnNeed> needs() const;
    struct Widest {
        QString whole, least; // the widest value read, and the widest as a text column shows it at its least
        qreal wholeAdvance = -1, leastAdvance = -1;
    };
    QVector<Widest> widest_;   // by column, over the rows read since the recordset was set
    QVector<int> layout_;      // the widths of the last layout, by column
    int layoutBudget_ = -1;
    bool dragged_ = false;     // a column edge was dragged since the last layout
    int portHeight_ = 0;       // the cells' height at the last resize
    bool reading_ = false, refit_ = false, refitQueued_ = false;
    DataControl *source_ = nullptr;
    BoundModel *model_ = nullptr;
    bool allowUpdate_ = false, allowAddNew_ = false, allowDelete_ = false;
    bool sizing_ = false; // widths set by the program raise no ColResize
};

// The keys of every grid, as in any desktop program: the arrow keys move
// within it, Tab and Shift+Tab leave it for the next or previous control.
void GridKeys(QAbstractItemView *grid);
// A flex grid (MSHFlexGrid): a table of texts, with a grid's keys.
QTableWidget *FlexGrid(int rows, int columns, QWidget *parent);

// The bound combo list (DBCombo): shows ListField of the rows of its
// RowSource; choosing an entry makes its row the current record, and
// BoundText is that row's BoundColumn.
class DBCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DBCombo(QWidget *parent = nullptr);
    void setRowSource(DataControl *source);
    DataControl *RowSource() const { return source_; }
    QString ListField() const { return listField_; }
    void setListField(const QString &field);
    QString BoundColumn() const { return boundColumn_; }
    void setBoundColumn(const QString &field) { boundColumn_ = field; }
    QVariant BoundText() const;

private:
    void bind();
    DataControl *source_ = nullptr;
    BoundModel *model_ = nullptr;
    QString listField_, boundColumn_;
};

} // namespace platform
