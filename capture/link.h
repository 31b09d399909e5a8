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
// Where the bytes read since the port was opened again begin in the buffer,
// while the line before them is unfinished (-1 otherwise). The main window
// sets it at every opening. The first line that runs over it is cut there
// when the new bytes begin a record (its date field, as the profile cuts
// it, is a valid date): the unfinished part is ended as a line of its own.
inline auto &ReopenSeam = state().reopenSeam;
// Set at start: text before the first line that begins a record is the
// rest of a line cut off before the start. It is kept in REJECTED.TXT,
// beside that line's head, so that the two can be put together by hand.
inline auto &AwaitingRecord = state().awaitingRecord;

// A buffer that grows past this many characters without a line end is
// handed on as one line, so memory stays bounded.
inline constexpr int BufferBoundary = 64 * 1024;

// Appends a received chunk, cuts off every complete line and makes them
// durable in the queue. True when everything received so far is durable, so
// that the chunk may be acknowledged. Storing is left to the caller
// (StoreQueued).
bool Obraboti_Bafer(const QString &part);

// Appends received text for the terminal, keeping the newest characters.
void AddForTerminal(const QString &part);

} // namespace sentrel
