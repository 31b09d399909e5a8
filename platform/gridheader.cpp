/*
 * Breaks grid column headings onto two lines where a heading is wider than its column, and blanks
 * columns cut off at the viewport's edges. BrokenHeading picks the space that gives the narrowest
 * wider line. sectionSizeFromContents narrows a column's content size by what that break saves.
 * ShownBroken compares the column's real width with the unbroken width, and only then do
 * initStyleOptionForIndex and sizeHint draw two lines. Every measurement uses the font the heading
 * is drawn in.
 */
#include "platform/gridheader.h"

#include <QAbstractItemModel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>

namespace platform {

namespace {

// The model's FontRole font where it gives one, else the header's own font, so widths are measured
// in the font the heading is drawn in.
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

void GridHeader::setBreaks(bool breaks) {
    if (breaks_ == breaks) return;
    breaks_ = breaks;
    // Asks the header to measure every section again so sizes and the height follow the new
    // setting; with no model or no columns there is nothing to measure.
    if (model() && count() > 0) headerDataChanged(Qt::Horizontal, 0, count() - 1);
}

QString GridHeader::BrokenHeading(int logicalIndex) const {
    if (!breaks_ || !model()) return QString();
    const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    const QFontMetrics fm(headingFont(this, logicalIndex));
    // Starts at the unbroken width, so a break is kept only when its wider line is strictly
    // narrower; a heading with no space returns "".
    int narrowest = fm.horizontalAdvance(text);
    QString broken;
    for (qsizetype s = text.indexOf(u' '); s >= 0; s = text.indexOf(u' ', s + 1)) {
        const QString first = text.left(s).trimmed(), second = text.mid(s + 1).trimmed();
        // A space at either end, or one of a run of spaces, leaves a side empty and is no break.
        if (first.isEmpty() || second.isEmpty()) continue;
        const int wider = std::max(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        if (wider < narrowest) {
            narrowest = wider;
            broken = first + u'\n' + second;
        }
    }
    return broken;
}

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
    // Takes off only what the break saves: a 120-pixel heading broken into lines of 70 and 45
    // pixels makes the section 50 pixels narrower.
    size.rwidth() -= whole - std::max(fm.horizontalAdvance(lines[0]), fm.horizontalAdvance(lines[1]));
    return size;
}

QRect GridHeader::WholeColumns() const {
    int left = 0, right = viewport()->width();
    const int first = logicalIndexAt(0), last = logicalIndexAt(right - 1);
    // With one section, or none, under the viewport's edges, the whole width stays.
    if (first >= 0 && last >= 0 && first != last) {
        const int firstEnd = sectionViewportPosition(first) + sectionSize(first);
        const int lastStart = sectionViewportPosition(last);
        // The first column is dropped only when it starts left of the viewport and ends before the
        // last one starts, so the two are different columns.
        if (sectionViewportPosition(first) < 0 && firstEnd < lastStart) left = firstEnd;
        // The last column is dropped only when it runs past the right edge and starts right of the
        // new left edge, so the width stays positive.
        if (lastStart + sectionSize(last) > right && lastStart > left) right = lastStart;
    }
    return QRect(left, 0, right - left, viewport()->height());
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    const QRect whole = WholeColumns();
    // A section drawn outside the whole-column range, even in part, gets the style's empty header
    // area instead of its heading.
    if (rect.left() >= whole.left() && rect.right() <= whole.right()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOption empty;
    empty.initFrom(this);
    empty.rect = rect;
    style()->drawControl(QStyle::CE_HeaderEmptyArea, &empty, painter, this);
}

QSize GridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // One extra line spacing, however many columns are shown broken.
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
    // No eliding, so the two lines are drawn whole; only a version-2 option carries the mode.
    if (auto *v2 = qstyleoption_cast<QStyleOptionHeaderV2 *>(option)) v2->textElideMode = Qt::ElideNone;
}

} // namespace platform
