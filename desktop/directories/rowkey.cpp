#include "desktop/directories/rowkey.h"

#include "platform/forms.h"
#include "shared/catalogue.h"

namespace kolvex {

namespace {

// "A row is not stored without a value in the column", "already exists in
// the table. ...", "is not a number this column takes. ..."
constexpr long kMsgNoKey = 611, kMsgTaken = 590, kMsgNoNumber = 612;

QString caption(platform::DBGrid *grid, int keyColumn) { return grid->Columns(keyColumn).Caption(); }

} // namespace

bool RowWithoutKey(platform::DBGrid *grid, int keyColumn) {
    const QVariant key = grid->Columns(keyColumn).Value();
    if (!key.isNull() && !key.toString().trimmed().isEmpty()) return false;
    platform::MsgBox(kvshared::Citaj_Poraka(kMsgNoKey) + " <" + caption(grid, keyColumn) + '>', platform::vbExclamation);
    return true;
}

void TellTakenKey(platform::DBGrid *grid, int keyColumn, const QString &value) {
    platform::MsgBox(caption(grid, keyColumn) + " '" + value + "' " + kvshared::Citaj_Poraka(kMsgTaken), platform::vbExclamation);
}

void TellRefusedValue(platform::DBGrid *grid) {
    const platform::BoundModel *m = grid->boundModel();
    const int c = m->refusedColumn();
    if (c < 0 || c >= grid->ColumnCount()) return;
    platform::MsgBox(caption(grid, c) + " '" + m->refusedValue().toString() + "' " + kvshared::Citaj_Poraka(kMsgNoNumber),
                     platform::vbExclamation);
}

} // namespace kolvex
