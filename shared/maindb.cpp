/*
 * Connect text and opening of the main database, plus the shared refusal mask and told flag that
 * RefusalToBeTold and UseRead keep.
 */
#include "shared/maindb.h"

#include "shared/config.h"
#include "shared/scramble.h"
#include "shared/state.h"

namespace kvshared {

QString MainDatabaseConnect() {
    return ";PWD=" + Decode(Citaj_INI(QStringLiteral("option"), state().Pateka_INI, KeyForm::Scrambled));
}

dao::Database OpenMainDatabase(bool readOnly) {
    return dao::OpenDatabase(state().Pateka_Glavna_Baza, false, readOnly, MainDatabaseConnect());
}

bool RefusalToBeTold(MainDatabaseUse use) {
    state().MainDatabaseRefused |= int(use);
    if (state().MainDatabaseRefusalTold) return false;
    state().MainDatabaseRefusalTold = true;
    return true;
}

void UseRead(MainDatabaseUse use) {
    state().MainDatabaseRefused &= ~int(use);
    // For example, mask 3 (both uses refused): reading PhoneBook leaves 1, so there is no new
    // message until Texts reads again.
    if (state().MainDatabaseRefused == 0) state().MainDatabaseRefusalTold = false;
}

} // namespace kvshared
