// A program folder set up as the capture service's start sets up its own:
// KVL.INI with the call database's password, the folder current (LOG.TXT
// lies there), the paths read from it, the English catalogue.
#pragma once

#include "capture/config.h"
#include "capture/globals.h"
#include "common/fixture.h"
#include "shared/scramble.h"

#include <QDir>

namespace service_folder {

// Returns the folder that was current before.
inline QString Enter(fixture::ProgramFolder &pf) {
    pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}});
    const QString before = QDir::currentPath();
    QDir::setCurrent(pf.path());
    sentrel::Definiraj_INI_Pateka();
    sentrel::Update_Lokacija_na_Razgovori();
    sentrel::Tekoven_Jazik = "English";
    return before;
}

} // namespace service_folder
