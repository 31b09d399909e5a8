#include "platform/treebeside.h"
#include "platform/boundgrid.h"
#include "platform/forms.h"
#include "platform/splithandle.h"
#include "platform/viewwidths.h"

#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace platform {

int TreeWidthBeside(const QTreeView *tree, DBGrid *grid, int W, int beside, int margin, int least, int given) {
    if (given > 0) return std::max(least, std::min(given, W - beside - SplitHandle::LeastBesideTwips));
    // A grid not shown yet leaves the tree its third: its columns are not
    // known, and the tree does not narrow when they come.
    int columns = W;
    if (grid && !grid->isHidden()) {
        // Its frame, row heads and vertical scroll bar, whatever its size now.
        const QHeaderView *rows = grid->verticalHeader();
        const int chrome = 2 * grid->frameWidth() + (rows->isHidden() ? 0 : rows->sizeHint().width()) +
                           grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        columns = toTwips(grid->LeastWidth()) + std::max(margin, toTwips(chrome));
    }
    // A third of the window the tree may take whatever the grid needs.
    return std::max(least, std::min(toTwips(TreeNeed(tree)), std::max(W - beside - columns, W / 3)));
}

} // namespace platform
