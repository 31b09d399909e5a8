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
// Set at start, until a line begins a record. A line that runs over the
// start (its head read before it, the rest after) is one line only when
// together they are exactly one record of the profile (IsWholeRecord):
// the exchange may have kept the rest of its line, or printed on to nobody.
// Otherwise the head and what came up to the line end are kept in
// REJECTED.TXT, byte for byte, and a record that begins inside what came
// is a line of its own. Text after the start before the first line that
// begins a record is the rest of a line cut off before the start: it is
// kept in REJECTED.TXT too, so that the pieces can be put together by hand.
inline auto &AwaitingRecord = state().awaitingRecord;

// A buffer that grows past this many characters without a line end is
// handed on as one line, so memory stays bounded.
inline constexpr int BufferBoundary = 64 * 1024;

// At start, before the port is opened: the head of a line the last run cut
// off goes to REJECTED.TXT (RejectCutHead), the unfinished line the queue
// file holds becomes the buffer, a line that ran over an earlier start and
// was not judged before a kill is judged now, and the file marks where the
// bytes of this start will begin (MarkStartSeam).
void BeginAfterStart();

// Appends a received chunk, cuts off every complete line and makes them
// durable in the queue. True when everything received so far is durable, so
// that the chunk may be acknowledged. Storing is left to the caller
// (StoreQueued).
bool Obraboti_Bafer(const QString &part);

// Appends received text for the terminal, keeping the newest characters.
void AddForTerminal(const QString &part);

} // namespace sentrel
