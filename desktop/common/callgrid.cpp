#include "desktop/common/callgrid.h"

#include "desktop/callmodel/printlayout.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

#include <QHeaderView>
#include <algorithm>

namespace kolvex {

namespace {

constexpr double kLargestBodySize = 12, kOtherBodySize = 8.5;

} // namespace

double BodySizeFromText(const QString &text) { return platform::Val(QString(text).replace(u',', u'.')); }

double PrintBodySize() {
    const double v = BodySizeFromText(kvshared::Citaj_Poraka(533));
    return v >= kSmallestBodySize && v <= kLargestBodySize ? v : kOtherBodySize;
}

void SetUpCallGrid(platform::DBGrid &grid, platform::DataControl *rowCount) {
    QFont cells(QStringLiteral("Arial"));
    cells.setPointSize(9);
    cells.setBold(false);
    grid.setFont(cells);
    grid.verticalHeader()->setDefaultSectionSize(QFontMetrics(cells).height() + 4);
    grid.setDataSource(rowCount);
    grid.setAllowUpdate(false);
    grid.setAllowAddNew(false);
    grid.setAllowDelete(false);
    // Columns go down to the narrowest width the program sets.
    grid.horizontalHeader()->setMinimumSectionSize(1);
    grid.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void RememberNeighbour(dao::Recordset rs, qint64 &rowIndex, const QString &procedure) {
    platform::ReportAndReturn(
        [&] {
            rs.MoveNext();
            // Past the last row: the one before it.
            if (rs.Eof()) {
                rs.MovePrevious();
                rs.MovePrevious();
            }
            rowIndex = rs.Value(QStringLiteral("Indeks")).toLongLong();
        },
        [&](const platform::RuntimeError &e) {
            if (e.Number == dao::errNoCurrentRecord) return;
            platform::ReportError(procedure, e);
        });
}

void ShowCallInGrid(platform::DBGrid &grid, dao::Recordset rs, long position, qint64 rowIndex) {
    if (!rs.isValid() || (rs.BOF() && rs.Eof())) return;
    long red = -1;
    if (position >= 0) {
        // The grid's rows and the full result come in one order: the call is
        // at the same place unless it is not (a row deleted in between).
        try {
            rs.setAbsolutePosition(position);
            if (rs.Value(QStringLiteral("Indeks")).toLongLong() == rowIndex) red = position;
        } catch (const dao::Error &e) {
            if (e.Number != dao::errNoCurrentRecord && e.Number != dao::errRecordDeleted) throw;
        }
    }
    if (red < 0) {
        rs.FindFirst(QStringLiteral("Indeks = ") + QString::number(rowIndex));
        if (rs.NoMatch()) return;
        red = rs.AbsolutePosition();
    }
    platform::BoundModel *m = grid.boundModel();
    if (red >= m->records()) m->fetchAll();
    const QModelIndex i = m->index(int(red), std::max(0, grid.Col()));
    grid.setCurrentIndex(i);
    grid.scrollTo(i);
}

} // namespace kolvex
