// Error entries of the desktop application in "LOG.TXT" (current folder).
#pragma once

#include "shared/state.h"

#include <QString>

namespace kvshared {

// Appends an empty line and "* ERROR *  <date> <time>. <procedure>. Error
// number <n>, <description>" when the switch is on. A failure to write is
// raised as a run-time error for the caller's handler.
void Zapisi_Greska(const QString &procedure, long broj, const QString &description);

} // namespace kvshared
