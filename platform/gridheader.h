// The column headings of a grid, broken onto two lines where a heading is
// wider than its column, as a printed heading is.
#pragma once

#include <QHeaderView>
#include <QString>

namespace platform {

// While it breaks (setBreaks), a heading with a space needs only the wider
// line of its best break between words (sectionSizeHint), and a heading
// wider than its column is shown on two lines so broken; the header is then
// two lines high.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget *parent = nullptr);
    void setBreaks(bool breaks);
    // The heading of a column broken onto two lines where that makes it
    // narrower ("" when no break does), and whether it is shown so.
    QString BrokenHeading(int logicalIndex) const;
    bool ShownBroken(int logicalIndex) const;
    // The part of the header (and of the cells below it) that shows whole
    // columns, from the left: a column that runs on beyond an edge while
    // another is whole in sight is left out, its place left empty. A grid
    // shows no column cut at its edges (it scrolls sideways a column at a
    // time to bring one whole into sight).
    QRect WholeColumns() const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;

private:
    bool breaks_ = false;
};

} // namespace platform
