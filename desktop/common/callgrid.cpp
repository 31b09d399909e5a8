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

namespace {

const QString kIndex = QStringLiteral("Indeks");

// A record that is not there: none at the position, past the end, deleted.
bool notThere(const dao::Error &e) {
    return e.Number == dao::errNoCurrentRecord || e.Number == dao::errRecordDeleted || e.Number == dao::errInvalidArgument;
}

} // namespace

qint64 CallInRow(const platform::DBGrid &grid, long row) {
    platform::BoundModel *m = grid.boundModel();
    const platform::DataControl *source = grid.DataSource();
    if (!m || !source || row < 0) return 0;
    if (row >= m->records()) m->fetchAll();
    if (row >= m->records()) return 0;
    const dao::Recordset rs = source->Recordset();
    const int column = rs.isValid() ? int(rs.FieldNames().indexOf(kIndex)) : -1;
    if (column < 0) return 0;
    bool ok = false;
    const qint64 rowIndex = m->index(int(row), column).data(Qt::EditRole).toLongLong(&ok);
    return ok ? rowIndex : 0;
}

CallPlace HighlightedCall(const platform::DBGrid &grid) {
    CallPlace p;
    const QModelIndex i = grid.currentIndex();
    if (!i.isValid()) return p;
    p.position = i.row();
    p.rowIndex = CallInRow(grid, i.row());
    return p;
}

CallPlace NeighbourOf(platform::DBGrid &grid, const CallPlace &place) {
    CallPlace n;
    n.position = place.position;
    if (place.position < 0) return n;
    n.rowIndex = CallInRow(grid, place.position + 1);
    if (!n.rowIndex) n.rowIndex = CallInRow(grid, place.position - 1);
    return n;
}

long RowOfCall(dao::Recordset &rs, const CallPlace &place) {
    if (!place.rowIndex || !rs.isValid() || (rs.BOF() && rs.Eof())) return -1;
    // A recordset in the grid's order holds the call at the same place
    // unless rows before it went or came.
    if (place.position >= 0) {
        try {
            rs.setAbsolutePosition(place.position);
            if (rs.Value(kIndex).toLongLong() == place.rowIndex) return place.position;
        } catch (const dao::Error &e) {
            if (!notThere(e)) throw;
        }
    }
    rs.FindFirst(kIndex + QStringLiteral(" = ") + QString::number(place.rowIndex));
    return rs.NoMatch() ? -1 : rs.AbsolutePosition();
}

void StandOnCall(platform::DBGrid &grid, const CallPlace &place) {
    platform::BoundModel *m = grid.boundModel();
    dao::Recordset rs = grid.DataSource() ? grid.DataSource()->Recordset() : dao::Recordset();
    if (!m || !rs.isValid() || (rs.BOF() && rs.Eof())) {
        grid.setCurrentIndex(QModelIndex());
        return;
    }
    long red = RowOfCall(rs, place);
    if (red < 0 && place.position >= 0) {
        // The call went: the row that took its place, or the last one.
        m->fetchAll();
        if (m->records() > 0) red = std::min<long>(place.position, m->records() - 1);
    }
    if (red < 0) {
        // None: no row highlighted, no current record.
        grid.setCurrentIndex(QModelIndex());
        rs.MoveFirst();
        rs.MovePrevious();
        return;
    }
    if (red >= m->records()) m->fetchAll();
    const QModelIndex i = m->index(int(red), std::max(0, grid.Col()));
    grid.setCurrentIndex(i);
    // The record too, also where the grid's row did not change.
    rs.setAbsolutePosition(red);
    grid.scrollTo(i);
}

} // namespace kolvex
