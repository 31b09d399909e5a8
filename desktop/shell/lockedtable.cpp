/*
 * Cuts the table and user names out of a locked-table error, asks whether to retry, and turns the
 * answer into a grid's data-error response.
 */
#include "desktop/shell/lockedtable.h"

#include "platform/boundgrid.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

namespace kolvex {

LockedTable CutLockDescription(const QString &d) {
    // Positions count from 1, 0 when the word is absent (exact case).
    const qsizetype L = d.size();
    const qsizetype p = d.indexOf(QLatin1String("table")) + 1;
    const qsizetype q = d.indexOf(QLatin1String("user")) + 1;
    LockedTable out;
    // The table starts two characters after "table" and drops the character before the next space.
    // So "table 'T1' by user 'U2'" gives the table T1 and the user 'U2' with its quotes.
    if (L - p - 6 > 0) {
        const QString piece = d.right(L - p - 6);
        const qsizetype space = piece.indexOf(u' ') + 1;
        if (space >= 2) out.table = piece.left(space - 2);
    }
    if (L - q - 4 > 0) out.user = d.right(L - q - 4);
    return out;
}

int AskLockedTable(const platform::RuntimeError &e) {
    using kvshared::Citaj_Poraka;
    const LockedTable t = CutLockDescription(e.Description);
    const QString text = Citaj_Poraka(544) + " (" + Citaj_Poraka(541) + ' ' + t.table + ' ' + Citaj_Poraka(542) + ' ' +
                         t.user + ")\n\n" + Citaj_Poraka(543);
    return platform::MsgBox(text, platform::vbOKCancel, Citaj_Poraka(540));
}

bool AnswerLockedTable(const platform::RuntimeError &e, int *response) {
    if (e.Number != dao::errTableLocked) return false;
    *response = AskLockedTable(e) == platform::vbOK ? platform::dbDataErrRetry : platform::dbDataErrContinue;
    return true;
}

} // namespace kolvex
