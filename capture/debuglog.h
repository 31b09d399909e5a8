// The debug log "LOG.TXT" of the capture service: written only in debug mode
// (the setting Debug is exactly "1"), appended entry by entry, opened and
// closed at every write.
#pragma once

#include <QString>
#include <QStringList>

namespace sentrel {

// Whether debug mode is on.
bool DebugEnabled();

// ERROR entry: an empty line, then "* ERROR *  " date time. procedure. Error number n, description.
void Zapisi_Greska(const QString &procedure, long broj, const QString &description);
// INFO entry: an empty line, then "* INFO *  " date time. procedure. text.
void Zapisi_Info(const QString &procedure, const QString &textValue);
// The start banner of a run.
void WriteStartEntry();
// Appends text as it stands (the caller gives its line ends). Returns false
// when the file could not be written; the log never stops the service.
bool WriteText(const QString &textValue);

} // namespace sentrel
