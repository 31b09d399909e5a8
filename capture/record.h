// What a call record line becomes: cut, checked, classified, filtered,
// priced and stored as one row of Razgovori, with the counters of the main
// window advanced. A line whose row cannot be stored is kept in the queue
// file and stored later, in arrival order, exactly once.
#pragma once

#include <QString>
#include <functional>

namespace sentrel {

// Set by the main window: refreshes its labels, and sets the tip of the
// notification-area icon.
inline std::function<void()> Kuka_Osvezi_Status;
inline std::function<void(const QString &)> Kuka_Postavi_Tip;

// Processes one complete line (with the line end it arrived with).
void Vnesi_nov_Zapis(const QString &linija);

// Stores what the queue holds, in order, until a line cannot be stored.
// Called at start, on every tick of the main window and after every line.
void Obraboti_Redica();

// The lines of one received chunk may be stored in one transaction: between
// Pocni_Serija and Zavrsi_Serija the rows are written but made durable
// together at the end (a line that fails, or a failing end, goes to the
// queue in order). Without a batch every line is durable when
// Vnesi_nov_Zapis returns.
void Pocni_Serija();
void Zavrsi_Serija();

// The tip text for the current counters (at most 63 characters).
QString Tekst_na_Tip();

} // namespace sentrel
