// Menu rights by access level: which of the main window's menu items a level
// may not use, as one table. The main window's load applies it once
// (Primeni_Prava_na_Korisnik, desktop/mainwindow/menurights.h); every command
// handler and every child window that enables a command asks it again
// (Allowed), so a hidden or disabled command cannot be reached another way
// (a shortcut, a tool button, a child re-enabling it).
#pragma once

#include <QString>
#include <QStringList>

namespace kolvex {

enum class Right { AsDesigned, Hidden, Disabled };

// The level whose rights apply: 1 to 5 as they are, every other value as 1.
short RightsLevel(short level);

// The right of a level to a menu item (by its name); AsDesigned for items
// the table does not name.
Right MenuRight(const QString &item, short level);

// Whether the current user (or a level) may use the item's command.
bool Allowed(const QString &item);
bool Allowed(const QString &item, short level);

// Whether the current user (or a level) may delete calls from a call list:
// levels 4 and 5.
bool MayDeleteCalls();
bool MayDeleteCalls(short level);

// The items the table names, in menu order.
QStringList RightsItems();

} // namespace kolvex
