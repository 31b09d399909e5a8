// The start of every program of the suite, before its QApplication exists:
// a program that cannot show its windows says so in one line and ends, the
// files it creates are its owner's only, and the font names the windows use
// are mapped to installed fonts of the same measures.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <functional>

namespace platform {

// Called first in main. Ends the program with ExitFatal and one line on
// stderr when no usable display is there (see DisplayProblem); then sets
// the umask to 077 and maps the window fonts (MapWindowFonts).
void BeginProgram(int argc, char **argv);

// Why the windows could not be shown, or an empty text when they can: the
// Qt platform chosen on the command line (-platform), else by
// QT_QPA_PLATFORM, else the desktop's own (X11 through DISPLAY, Wayland
// through WAYLAND_DISPLAY). Platforms without a display (offscreen, minimal,
// framebuffers) always can. An X display is tried by connecting to it.
QString DisplayProblem(int argc, char **argv);

// The line BeginProgram prints for a problem: the program, what is missing
// and how to run without a window.
QString DisplayProblemLine(const QString &program, const QString &problem);

// Maps the font names the windows and printouts ask for to installed fonts
// with the same widths: Tahoma, MS Sans Serif and Arial to Liberation Sans,
// Courier New to Liberation Mono. Idempotent.
void MapWindowFonts();

// Calls handler with the signal's number when the program receives SIGTERM
// (what a system shutdown sends), SIGINT or SIGHUP, from the event loop
// rather than from inside the signal, so it may do anything a window's
// event may. Signals that arrive while the handler runs are dropped: a
// second signal does not cut its work short. Needs the QCoreApplication;
// installed once for the program's life.
void OnTerminationSignal(std::function<void(int)> handler);

// "SIGTERM", "SIGINT", "SIGHUP" or the number.
QString SignalName(int signal);

} // namespace platform
