// The texts the desktop application is delivered with: the message
// catalogue of data/main-poraki.sql, built into the program. They stand in
// for the catalogue while the main database cannot be read.
#pragma once

#include <QString>

namespace kvshared {

// The delivered text of a message in a language (a column of the catalogue,
// "Makedonski" or "English"); "" when the catalogue has no such message or
// no text for it in that language.
QString BuiltInText(long sifra, const QString &language);

// The delivered catalogue's script, as the build took it from data/.
const char *DeliveredCatalogue();

} // namespace kvshared
