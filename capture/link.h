// The line assembler of the serial link: received chunks are cut into lines
// at LF (else CR); the lines, and the unfinished rest, go to the queue file
// (durable) and from there to the record procedure.
#pragma once

#include <QString>

namespace sentrel {

inline QString Bafer_Primeni;           // received characters not yet cut into lines
inline bool Bafer_Zafaten = false;      // set while the buffer is being changed
inline bool Obrabotka_Aktivna = false;  // set while the cutting runs

// A buffer that grows past this many characters without a line end is
// handed on as one line, so memory stays bounded.
inline constexpr int Bafer_Granica = 64 * 1024;

// Appends a received chunk, cuts off every complete line and makes them
// durable in the queue. True when everything received so far is durable, so
// that the chunk may be acknowledged. Storing is left to the caller
// (StoreQueued).
bool Obraboti_Bafer(const QString &del);

// Appends received text for the terminal, keeping the newest characters.
void Dodadi_za_Terminal(const QString &del);

} // namespace sentrel
