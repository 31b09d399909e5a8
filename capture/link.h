// The line assembler of the serial link: received chunks are cut into lines
// at LF (else CR); the lines, and the unfinished rest, go to the queue file
// (durable) and from there to the record procedure.
//
// It is the one owner of the received text until it is cut: the buffer,
// when each of its characters came (so that a line keeps the time its line
// end was received, whenever it is cut), the seams in it (seam.h), and
// the start's wait for the exchange profile. Nothing is cut before the
// profile is read (CutsLines): while the start waits for the call
// database, what comes stays the unfinished text, durable in the queue
// file with its times and seams, and is cut in one place, by the first
// call once the profile is read.
#pragma once

#include "capture/state.h"

#include <QDateTime>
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
// off goes to REJECTED.TXT (RejectCutHead), the unfinished text the queue
// file holds becomes the buffer with its times and the seams of earlier
// starts and openings, and this start's seam is placed where it ends and
// marked in the file. The lines in it (read by the last run and not cut:
// it waited for the call database, or was killed first) are cut now when
// the profile is read, else once it is.
void BeginAfterStart();

// Whether lines are cut: the exchange profile is read (the start does not
// wait for the call database).
bool CutsLines();
// Appends a chunk received at `received`, cuts off every complete line
// (when CutsLines) and makes them durable in the queue, each line with the
// time its last character came. True when everything received so far is
// durable, so that the chunk may be acknowledged. Storing is left to the
// caller (StoreQueued). Without a time: received now.
bool Obraboti_Bafer(const QString &part, const QDateTime &received);
bool Obraboti_Bafer(const QString &part);
// What was received while the start waited for the profile, not yet cut
// (empty once it is cut), and its size.
QString HeldUncut();
qsizetype HeldUncutSize();

// The port was opened (at load, or again while the service runs): where
// the bytes read after it begin (see seam.h).
void PortOpenedForLines();

// Appends received text for the terminal, keeping the newest characters.
void AddForTerminal(const QString &part);

} // namespace sentrel
