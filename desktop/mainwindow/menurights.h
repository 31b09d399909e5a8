// The menu rights (desktop/shell/rights.h) applied to the main window's menus
// and tool buttons at its load.
#pragma once

namespace kolvex {

class MDIForma;

// Hides and disables the main window's menu items and tool buttons for the
// current user's level, and hides a menu left without an item the level may
// use.
void Primeni_Prava_na_Korisnik(MDIForma &mainWindow);

} // namespace kolvex
