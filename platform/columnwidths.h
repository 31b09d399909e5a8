// Widths by one rule: a column is as wide as what it shows. A grid
// column's natural width shows its heading and the widest value among the
// rows measured whole; a text column may give way down to its least: the
// heading and each value down to its first kLeastTextCharacters characters
// and the view's cut mark. A figure column's least is its natural width. A
// column without a heading (a margin) keeps the width it has. ShareRoom
// shares room among columns, in pixels for the grids and in characters for
// the printouts; a tree is as wide as its widest node (TreeNeed).
#pragma once

#include "platform/format.h"

#include <QFont>
#include <QHeaderView>
#include <QString>
#include <QVector>
#include <functional>

class QTableView;
class QTreeView;

namespace platform {

class DBGrid;

// What a grid column needs to show what it shows (NeedOf below).
inline constexpr int kLeastTextCharacters = 12;
struct ColumnNeed {
    int natural = 0, least = 0;
    bool figure = false;
};

// Shares room among columns: each gets its least, and what is left goes to
// those below their most in proportion to their weights (each counted as
// at least 1), again while some is left and some can take more; what none
// can take goes to the last column. When the leasts take more than the
// room, the widths are the leasts.
QVector<int> ShareRoom(int room, const QVector<int> &weights, const QVector<int> &least, const QVector<int> &most);

// A value as a text column shows it at its least: whole up to
// kLeastTextCharacters characters, else those and the cut mark "…".
QString LeastShown(const QString &text);
// The width a cell of a view needs to show a text whole in a font: the text
// between the delegate's margins, and the grid line beside it.
int CellWidth(const QTableView *view, const QFont &font, const QString &text);
// What a column of a view needs, from the widest value and the widest least
// shown (LeastShown) among its rows, in the cells' font; the heading as the
// view's header sizes it (on two lines where a GridHeader breaks it).
ColumnNeed NeedOf(const QTableView *view, int column, bool figure, const QFont &font, const QString &widest,
                  const QString &widestLeast);

// Widths from the widths a layout gave the columns (given: its shares),
// what each needs and the room (budget), by ShareRoom. When the natural
// widths fit every column gets its own and what is left of min(budget, sum
// of given) goes to the text columns in proportion to what they were given
// (to every column when there is no text column). When they do not fit the
// figures keep their natural widths and the text columns share what is left
// beyond their leasts in proportion to what they were given, up to their
// natural widths; what still lacks makes the columns wider than the budget,
// and the view scrolls sideways.
QVector<int> FitWidths(const QVector<int> &given, const QVector<ColumnNeed> &needs, int budget);

// The width a view's columns have without a sideways scroll: the view's
// less its frame, its row headers and a vertical scroll bar.
int ColumnsRoom(const QTableView *view);

// Widens a view, and the dialog it stands in by as much, by what its
// visible columns take beyond its room, as far as the dialog's screen
// allows; returns the pixels added (the columns' room grows by as much;
// the caller moves what stands beside).
int WidenForColumns(QTableView *view);

// Fits the visible columns of a view whose rows are all in its model (a
// flex grid), whose widths a layout has just set, to every row: the budget
// is what the layout shared among them (the sum of their widths) unless one
// is given; figureOf tells which columns hold figures, fontOf (when given)
// the font a column's cells take (else the view's).
void FitColumns(QTableView *view, const std::function<Figure(int column)> &figureOf, int budget = -1,
                const std::function<QFont(int column)> &fontOf = {});

// The width in pixels a tree view needs to show every node whole, collapsed
// ones as well: the widest node with its indentation, the frame and a
// vertical scroll bar.
int TreeNeed(const QTreeView *tree);

// The width (twips) of a tree beside a grid in a window W twips wide, of
// which `beside` go to the edge between them and the grid's margin: the
// width a person gave it (given > 0), from `least` up to what leaves the
// grid SplitHandle::LeastBesideTwips; else as wide as its nodes need
// (TreeNeed), from `least` up to what leaves the grid its columns' least
// widths (DBGrid::LeastWidth) and the margin the layout leaves them
// (`margin`) or the grid's frame, bar and row heads, or up to a third of the
// window where the grid's least leaves less or the grid is not shown.
int TreeWidthBeside(const QTreeView *tree, DBGrid *grid, int W, int beside, int margin, int least, int given);

// The column headings of a grid. While it breaks (setBreaks), a heading with a
// space needs only the wider line of its best break between words
// (sectionSizeHint), and a heading wider than its column is shown on two
// lines so broken, as a printed heading is; the header is then two lines
// high.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget *parent = nullptr);
    void setBreaks(bool breaks);
    // The heading of a column broken onto two lines where that makes it
    // narrower ("" when no break does), and whether it is shown so.
    QString BrokenHeading(int logicalIndex) const;
    bool ShownBroken(int logicalIndex) const;
    QSize sizeHint() const override;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;

private:
    bool breaks_ = false;
};

// A handle between two controls side by side that a person drags to move
// the edge between them, as a splitter's: Moved gets the left edge the
// handle is dragged to, in its parent's pixels.
class SplitHandle : public QWidget {
    Q_OBJECT
public:
    explicit SplitHandle(QWidget *parent = nullptr);
    // Its width in twips, and the least a drag leaves the grid beside.
    static constexpr int WidthTwips = 90;
    static constexpr int LeastBesideTwips = 1500;

signals:
    void Moved(int left);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int grip_ = 0; // where in the handle the mouse took it
};

} // namespace platform
