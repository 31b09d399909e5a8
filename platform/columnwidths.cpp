/*
 * Sizes grid columns, tree panes and grid headings. FitColumns measures each visible column's
 * widest display text, whole and as LeastShown cuts it. NeedOf turns those into a ColumnNeed using
 * CellWidth and the header's section hint. FitWidths sets each column's least, most and weight,
 * and ShareRoom shares out the room. TreeWidthBeside weighs TreeNeed against the grid's least
 * width, in twips. GridHeader, once setBreaks is on, narrows a heading's hint to its best two-line
 * break and draws it broken when its column is narrower. SplitHandle reports drag positions as
 * left edges through Moved.
 */
#include "platform/columnwidths.h"
#include "platform/boundgrid.h"
#include "platform/forms.h"

#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <limits>
#include <numeric>

namespace platform {

// For example, room 100, leasts {10,10}, weights {1,3} and unlimited mosts leave 80: the first
// column gets 80*1/4 = 20 and the second 80*3/4 = 60, giving {30,70}.
QVector<int> ShareRoom(int room, const QVector<int> &weights, const QVector<int> &least, const QVector<int> &most) {
    const int n = int(least.size());
    QVector<int> w = least;
    if (n == 0) return w;
    long long left = room;
    for (int x : least) left -= x;
    while (left > 0) {
        long long weight = 0;
        for (int i = 0; i < n; ++i)
            if (w[i] < most[i]) weight += std::max(1, weights[i]);
        if (weight == 0) break;
        // The pool is fixed for the pass, so each column's share comes from the same amount, not
        // from what earlier columns left.
        const long long pool = left;
        for (int i = 0; i < n && left > 0; ++i) {
            if (w[i] >= most[i]) continue;
            // The floor of 1 keeps every pass moving when a share rounds to 0. The caps stop a
            // column passing its most or taking more than is left.
            const long long add = std::min<long long>(
                {std::max<long long>(1, pool * std::max(1, weights[i]) / weight), (long long)most[i] - w[i], left});
            w[i] += int(add);
            left -= add;
        }
    }
    // Any rest left once every column has reached its most goes to the last column, even beyond
    // its most.
    w[n - 1] += int(std::max(0LL, left));
    return w;
}

// The count is in UTF-16 units. A 15-character text becomes its first 12 and the cut mark; a
// 12-character text stays whole.
QString LeastShown(const QString &text) {
    return text.size() > kLeastTextCharacters ? text.left(kLeastTextCharacters) + QChar(0x2026) : text;
}

int CellWidth(const QTableView *view, const QFont &font, const QString &text) {
    // The cell as the view's delegate sizes it (the text between its
    // margins), and the grid line beside it.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    // Only a display text is set, so the size leaves no room for an icon or check box.
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width() +
           (view->showGrid() ? 1 : 0);
}

ColumnNeed NeedOf(const QTableView *view, int column, bool figure, const QFont &font, const QString &widest,
                  const QString &widestLeast) {
    ColumnNeed need;
    const QHeaderView *header = view->horizontalHeader();
    const bool headed = header->model() && !header->model()->headerData(column, Qt::Horizontal).toString().isEmpty();
    // A column without a heading (a margin) keeps the width it has.
    if (!headed) {
        // A margin is marked as a figure, so FitWidths holds it at this width whenever any text
        // column exists.
        need.natural = need.least = header->sectionSize(column);
        need.figure = true;
        return need;
    }
    const int heading = header->sectionSizeHint(column);
    need.figure = figure;
    need.natural = std::max(heading, widest.isEmpty() ? 0 : CellWidth(view, font, widest));
    // A cut text is drawn on fractional advances: two pixels more keep
    // its twelfth character.
    const int cutSlack = widestLeast.endsWith(QChar(0x2026)) ? 2 : 0;
    // A text column's least is the wider of its heading and its widest cut value. The clamp below
    // keeps the least from passing the natural width, since a cut value with its mark and slack
    // can measure wider than the widest whole value.
    need.least = figure ? need.natural
                        : std::max(heading, widestLeast.isEmpty() ? 0 : CellWidth(view, font, widestLeast) + cutSlack);
    need.least = std::min(need.least, need.natural);
    return need;
}

QVector<int> FitWidths(const QVector<int> &given, const QVector<ColumnNeed> &needs, int budget) {
    const int n = int(given.size());
    long long natural = 0, givenTotal = 0;
    int texts = 0;
    for (int i = 0; i < n; ++i) {
        natural += needs[i].natural;
        givenTotal += given[i];
        if (!needs[i].figure) ++texts;
    }
    // Every column whole, what is left of the layout's room to the text
    // columns (every column when there is none); else the figures whole and
    // the texts between their least and natural widths.
    const bool whole = natural <= budget;
    // The room in the whole case is never below the natural total, and never more than either the
    // budget or what the layout gave.
    const long long room = whole ? std::max(natural, std::min<long long>(budget, givenTotal)) : budget;
    QVector<int> least(n), most(n), weights(n);
    for (int i = 0; i < n; ++i) {
        const bool takes = !needs[i].figure || texts == 0;
        // Figures, and every column in the whole case, start at their natural width. Text columns
        // in the short case start at their least.
        least[i] = whole || !takes ? needs[i].natural : needs[i].least;
        most[i] = !takes ? needs[i].natural : whole ? std::numeric_limits<int>::max() : needs[i].natural;
        weights[i] = std::max(1, given[i]);
    }
    // Worked case: a figure with natural 50 and a text with natural 200, least 80, given {60,100}
    // and budget 200. The natural total 250 does not fit, so the leasts 50+80 leave 70, all of
    // which goes to the text, giving {50,150}.
    return ShareRoom(int(std::min<long long>(room, std::numeric_limits<int>::max())), weights, least, most);
}

int ColumnsRoom(const QTableView *view) {
    // The viewport already excludes a shown bar. A hidden one is still subtracted, so the room
    // does not shrink when a bar appears.
    const int bar =
        view->verticalScrollBar()->isVisible() ? 0 : view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    return view->viewport()->width() - bar;
}

int WidenForColumns(QTableView *view) {
    const QHeaderView *header = view->horizontalHeader();
    int need = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c)) need += header->sectionSize(c);
    QWidget *dialog = view->window();
    const QScreen *screen = dialog->screen();
    const int room = screen ? screen->availableGeometry().width() - dialog->frameGeometry().width() : 0;
    // The screen allows its available width less the dialog's whole frame. With no screen the
    // allowance is 0, and nothing widens.
    const int wider = std::min(need - ColumnsRoom(view), room);
    if (wider <= 0) return 0;
    view->resize(view->width() + wider, view->height());
    const QSize size(dialog->width() + wider, dialog->height());
    // A fixed-size dialog (minimum equal to maximum) needs setFixedSize; a plain resize would stay
    // clamped to its old size.
    if (dialog->minimumSize() == dialog->maximumSize()) dialog->setFixedSize(size);
    else dialog->resize(size);
    return wider;
}

void FitColumns(QTableView *view, const std::function<Figure(int column)> &figureOf, int budget,
                const std::function<QFont(int column)> &fontOf) {
    QHeaderView *header = view->horizontalHeader();
    const QAbstractItemModel *model = view->model();
    // A cut text shows its first characters, not only its first words.
    view->setWordWrap(false);
    QVector<int> columns, given;
    QVector<ColumnNeed> needs;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const bool figure = figureOf(c).isFigure();
        const QFont font = fontOf ? fontOf(c) : view->font();
        const QFontMetricsF fm(font); // fractional: a rounded advance may hide a pixel
        // The widest value of every row, and the widest as shown at the least.
        QString widest, widestLeast;
        // Starting at -1 lets the first non-empty text be taken even if its advance is 0. The
        // widest whole value and the widest cut value may come from different rows.
        qreal widestAdvance = -1, leastAdvance = -1;
        for (int r = 0; model && r < model->rowCount(view->rootIndex()); ++r) {
            const QString text = model->index(r, c, view->rootIndex()).data(Qt::DisplayRole).toString();
            // A column whose cells are all empty leaves both texts empty, and NeedOf then measures
            // only its heading.
            if (text.isEmpty()) continue;
            if (const qreal a = fm.horizontalAdvance(text); a > widestAdvance) {
                widestAdvance = a;
                widest = text;
            }
            const QString least = LeastShown(text);
            if (const qreal a = fm.horizontalAdvance(least); a > leastAdvance) {
                leastAdvance = a;
                widestLeast = least;
            }
        }
        columns << c;
        given << header->sectionSize(c);
        needs << NeedOf(view, c, figure, font, widest, widestLeast);
    }
    // With no budget given, the columns only share again the total the layout gave them.
    if (budget < 0) budget = std::accumulate(given.cbegin(), given.cend(), 0);
    const QVector<int> widths = FitWidths(given, needs, budget);
    // Sections whose width did not change are not resized.
    for (int i = 0; i < columns.size(); ++i)
        if (widths[i] != given[i]) header->resizeSection(columns[i], widths[i]);
}

int TreeNeed(const QTreeView *tree) {
    int widest = 0;
    if (const QAbstractItemModel *model = tree->model()) {
        const int root = tree->rootIsDecorated() ? 1 : 0;
        const std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex i = model->index(r, 0, parent);
                // A decorated root adds one indentation level. With indentation 20, a node at
                // depth 1 with hint 100 needs 20*2+100 = 140.
                widest = std::max(widest, tree->indentation() * (depth + root) + tree->sizeHintForIndex(i).width());
                walk(i, depth + 1);
            }
        };
        walk(tree->rootIndex(), 0);
    }
    return widest + 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
}

int TreeWidthBeside(const QTreeView *tree, DBGrid *grid, int W, int beside, int margin, int least, int given) {
    // With W 12000, beside 600 and given 11000, the result is min(11000, 12000-600-1500) = 9900.
    // If that cap falls below least, least wins.
    if (given > 0) return std::max(least, std::min(given, W - beside - SplitHandle::LeastBesideTwips));
    // A grid not shown yet leaves the tree its third: its columns are not
    // known, and the tree does not narrow when they come.
    int columns = W;
    // Without a shown grid, columns equals W, so W-beside-columns is negative and the W/3 bound
    // decides.
    if (grid && !grid->isHidden()) {
        // Its frame, row heads and vertical scroll bar, whatever its size now.
        const QHeaderView *rows = grid->verticalHeader();
        const int chrome = 2 * grid->frameWidth() + (rows->isHidden() ? 0 : rows->sizeHint().width()) +
                           grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        // The grid's least column widths plus the larger of the layout margin and its chrome, all
        // in twips.
        columns = toTwips(grid->LeastWidth()) + std::max(margin, toTwips(chrome));
    }
    // A third of the window the tree may take whatever the grid needs.
    return std::max(least, std::min(toTwips(TreeNeed(tree)), std::max(W - beside - columns, W / 3)));
}

// ---------------------------------------------------------------------------
// Headings on two lines

namespace {

// The model's FontRole font, when it gives one, otherwise the header's own font.
QFont headingFont(const QHeaderView *header, int i) {
    const QVariant f = header->model()->headerData(i, header->orientation(), Qt::FontRole);
    return f.canConvert<QFont>() ? f.value<QFont>() : header->font();
}

} // namespace

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    // As a table view's own header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

// Announcing every section as changed makes the header measure its headings again. Nothing happens
// without a model or sections.
void GridHeader::setBreaks(bool breaks) {
    if (breaks_ == breaks) return;
    breaks_ = breaks;
    if (model() && count() > 0) headerDataChanged(Qt::Horizontal, 0, count() - 1);
}

// Every space is tried as the break, with both halves trimmed. The break whose wider line is
// narrowest wins, but only if it is strictly narrower than the heading on one line. A heading with
// no space, or a space only at an end, returns "".
QString GridHeader::BrokenHeading(int logicalIndex) const {
    if (!breaks_ || !model()) return QString();
    const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    const QFontMetrics fm(headingFont(this, logicalIndex));
    int narrowest = fm.horizontalAdvance(text);
    QString broken;
    for (qsizetype s = text.indexOf(u' '); s >= 0; s = text.indexOf(u' ', s + 1)) {
        const QString first = text.left(s).trimmed(), second = text.mid(s + 1).trimmed();
        if (first.isEmpty() || second.isEmpty()) continue;
        const int wider = std::max(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        if (wider < narrowest) {
            narrowest = wider;
            broken = first + u'\n' + second;
        }
    }
    return broken;
}

// This is measured against the base class's one-line width, so a heading is drawn broken only when
// its column is too narrow for it on one line.
bool GridHeader::ShownBroken(int logicalIndex) const {
    return breaks_ && !isSectionHidden(logicalIndex) &&
           sectionSize(logicalIndex) < QHeaderView::sectionSizeFromContents(logicalIndex).width() &&
           !BrokenHeading(logicalIndex).isEmpty();
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString broken = BrokenHeading(logicalIndex);
    if (broken.isEmpty()) return size;
    // The text's own width less that of its wider line.
    const QFontMetrics fm(headingFont(this, logicalIndex));
    const QStringList lines = broken.split(u'\n');
    const int whole = fm.horizontalAdvance(model()->headerData(logicalIndex, Qt::Horizontal).toString());
    size.rwidth() -= whole - std::max(fm.horizontalAdvance(lines[0]), fm.horizontalAdvance(lines[1]));
    return size;
}

// One extra line spacing is added, in the header's own font, as soon as any heading shows broken.
QSize GridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    for (int i = 0; breaks_ && i < count(); ++i)
        if (ShownBroken(i)) {
            size.rheight() += fontMetrics().lineSpacing();
            break;
        }
    return size;
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (!ShownBroken(logicalIndex)) return;
    option->text = BrokenHeading(logicalIndex);
    // Only the V2 option carries an elide mode; turning elision off keeps both lines whole.
    if (auto *v2 = qstyleoption_cast<QStyleOptionHeaderV2 *>(option)) v2->textElideMode = Qt::ElideNone;
}

// ---------------------------------------------------------------------------
// The handle between a tree and a grid

SplitHandle::SplitHandle(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
}

void SplitHandle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}

void SplitHandle::mousePressEvent(QMouseEvent *event) {
    // The press point's x within the handle is kept, so a drag moves the edge without jumping.
    if (event->button() == Qt::LeftButton) grip_ = event->position().toPoint().x();
}

void SplitHandle::mouseMoveEvent(QMouseEvent *event) {
    // If the handle was gripped 3 pixels in and the mouse is at parent x 203, Moved gets 200.
    // Moves report only while the left button is held.
    if (event->buttons() & Qt::LeftButton) emit Moved(mapToParent(event->position().toPoint()).x() - grip_);
}

} // namespace platform
