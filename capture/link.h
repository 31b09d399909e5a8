// The line assembler of the serial link: received chunks are cut into lines
// at LF (else CR); the lines, and the unfinished rest, go to the queue file
// (durable) and from there to the record procedure.
#pragma once

#include "capture/state.h"

#include <QString>

namespace sentrel {

// The buffer and its flags are the state object's (state.h).
inline auto &Bafer_Primeni = state().Bafer_Primeni;
inline auto &Bafer_Zafaten = state().Bafer_Zafaten;
inline auto &Obrabotka_Aktivna = state().Obrabotka_Aktivna;
// A buffer that grows past this many characters without a line end is
// handed on as one line, so memory stays bounded.
inline constexpr int BufferBoundary = 64 * 1024;

// At start, before the port is opened: the head of a line the last run cut
// off goes to REJECTED.TXT (RejectCutHead), the unfinished line the queue
// file holds becomes the buffer, a line that ran over an earlier start and
// was not judged before a kill is judged now, and the file marks where the
// bytes of this start will begin (MarkStartSeam). The line that runs over
// the start is judged as seam.h says.
void BeginAfterStart();

// Appends a received chunk, cuts off every complete line and makes them
// durable in the queue. True when everything received so far is durable, so
// that the chunk may be acknowledged. Storing is left to the caller
// (StoreQueued).
bool Obraboti_Bafer(const QString &part);

// Appends received text for the terminal, keeping the newest characters.
void AddForTerminal(const QString &part);

} // namespace sentrel
