// How a view shared its room where every column fits: what is left over
// after each column's natural width goes to the text columns in the
// proportions of the layout's shares.
#pragma once

#include "platform/viewwidths.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace layout_shares {

// The columns of a view (column: the share its layout gave it), every one
// at its natural width (platform::NeedOf over the rows of its model) or
// wider: the figures at exactly that, and the text columns wider by what is
// left in proportion to their shares, within slack pixels a column.
inline void ExpectLeftToTheTextsInProportion(const QTableView *view, const std::map<int, double> &shares,
                                             const std::function<bool(int column)> &figure, int slack = 3) {
    const QAbstractItemModel *model = view->model();
    std::map<int, int> extra;
    double textShares = 0;
    int left = 0;
    for (const auto &[c, share] : shares) {
        // The widest value, in its cell's font.
        QString widest;
        QFont font = view->font();
        qreal widestAdvance = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex i = model->index(r, c);
            const QString text = i.data().toString();
            const QVariant f = i.data(Qt::FontRole);
            const QFont cellFont = f.canConvert<QFont>() ? f.value<QFont>() : view->font();
            if (const qreal a = QFontMetricsF(cellFont).horizontalAdvance(text); a > widestAdvance) {
                widestAdvance = a;
                widest = text;
                font = cellFont;
            }
        }
        const int natural = platform::NeedOf(view, c, figure(c), font, widest, platform::LeastShown(widest)).natural;
        extra[c] = view->columnWidth(c) - natural;
        if (figure(c)) {
            EXPECT_EQ(extra[c], 0) << "figure column " << c;
        } else {
            EXPECT_GE(extra[c], 0) << "text column " << c;
            textShares += share;
            left += extra[c];
        }
    }
    ASSERT_GT(left, 0) << "no room left to the text columns";
    for (const auto &[c, share] : shares) {
        if (!figure(c)) {
            EXPECT_NEAR(extra[c], left * share / textShares, slack) << "text column " << c;
        }
    }
}

} // namespace layout_shares
