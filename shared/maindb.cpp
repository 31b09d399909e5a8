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

} // namespace kvshared
