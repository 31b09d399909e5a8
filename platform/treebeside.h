// A tree beside a bound grid in a window: how wide the tree is, between
// what its nodes need and what the grid's columns need.
#pragma once

class QTreeView;

namespace platform {

class DBGrid;

// The width (twips) of a tree beside a grid in a window W twips wide, of
// which `beside` go to the edge between them and the grid's margin: the
// width a person gave it (given > 0), from `least` up to what leaves the
// grid SplitHandle::LeastBesideTwips; else as wide as its nodes need
// (TreeNeed), from `least` up to what leaves the grid its columns' least
// widths (DBGrid::LeastWidth) and the margin the layout leaves them
// (`margin`) or the grid's frame, bar and row heads, or up to a third of the
// window where the grid's least leaves less or the grid is not shown.
int TreeWidthBeside(const QTreeView *tree, DBGrid *grid, int W, int beside, int margin, int least, int given);

} // namespace platform
