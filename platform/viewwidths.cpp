/*
 * Measures what columns and trees need in pixels and sizes views to it. FitColumns finds, for each
 * visible column, the row text with the widest advance, both whole and as LeastShown cuts it.
 * NeedOf turns those texts into a ColumnNeed through CellWidth, and the needs go with the current
 * section sizes to FitWidths. WidenForColumns grows a view and its window by what the visible
 * sections exceed ColumnsRoom, capped by the screen.
 */
#include "platform/viewwidths.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeView>
#include <numeric>

namespace platform {

int CellWidth(const QTableView *view, const QFont &font, const QString &text) {
    // The cell as the view's delegate sizes it (the text between its
    // margins), and the grid line beside it.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    // Sizing from the option alone, the style gives the text plus the item margins; a shown grid
    // adds one pixel.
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
    // A figure column's least is its natural width; the min keeps least from passing natural, as
    // the two slack pixels could push it.
    need.least = figure ? need.natural
                        : std::max(heading, widestLeast.isEmpty() ? 0 : CellWidth(view, font, widestLeast) + cutSlack);
    need.least = std::min(need.least, need.natural);
    return need;
}

int ColumnsRoom(const QTableView *view) {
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
    // With no screen the room is 0, and nothing widens.
    const int room = screen ? screen->availableGeometry().width() - dialog->frameGeometry().width() : 0;
    // Example: columns need 700, the room is 620 and the screen leaves 50, so wider is min(80, 50)
    // = 50.
    const int wider = std::min(need - ColumnsRoom(view), room);
    if (wider <= 0) return 0;
    view->resize(view->width() + wider, view->height());
    const QSize size(dialog->width() + wider, dialog->height());
    // A fixed-size dialog would ignore resize, so its fixed size is set anew instead.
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
        qreal widestAdvance = -1, leastAdvance = -1;
        for (int r = 0; model && r < model->rowCount(view->rootIndex()); ++r) {
            const QString text = model->index(r, c, view->rootIndex()).data(Qt::DisplayRole).toString();
            // When every row is empty, widest stays empty and NeedOf measures the heading alone.
            if (text.isEmpty()) continue;
            if (const qreal a = fm.horizontalAdvance(text); a > widestAdvance) {
                widestAdvance = a;
                widest = text;
            }
            // Tracked apart: the widest text whole need not be the widest once cut.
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
    // With no budget the columns share what they have now: sections of 80, 120 and 100 give 300.
    if (budget < 0) budget = std::accumulate(given.cbegin(), given.cend(), 0);
    const QVector<int> widths = FitWidths(given, needs, budget);
    for (int i = 0; i < columns.size(); ++i)
        if (widths[i] != given[i]) header->resizeSection(columns[i], widths[i]);
}

int TreeNeed(const QTreeView *tree) {
    int widest = 0;
    if (const QAbstractItemModel *model = tree->model()) {
        // A decorated root adds one indentation step for the top level: at depth 2 with
        // indentation 20 the offset is 60.
        const int root = tree->rootIsDecorated() ? 1 : 0;
        const std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex i = model->index(r, 0, parent);
                widest = std::max(widest, tree->indentation() * (depth + root) + tree->sizeHintForIndex(i).width());
                walk(i, depth + 1);
            }
        };
        walk(tree->rootIndex(), 0);
    }
    // The scroll bar's width is added whether or not it shows.
    return widest + 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
}

} // namespace platform
