/*
 * Resolves a child's main window, falling back to the program's own.
 */
#include "desktop/shell/mainwindow.h"

#include "desktop/state.h"

namespace kolvex {

MainWindow *MainWindowOf(const QPointer<MainWindow> &own) { return own ? own.data() : state().Main.data(); }

} // namespace kolvex
