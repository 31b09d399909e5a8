// What the service's small windows and its stop may ask of the main window:
// the serial line's values it shows, text sent to the exchange through its
// port, and its closing. They hold the main window by this interface only;
// the main window itself stands above them and opens them.
#pragma once

#include "capture/state.h"

#include <QString>
#include <QStringList>

namespace sentrel {

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // The serial line's values as the window shows them: port, speed,
    // parity and handshaking.
    virtual QStringList PortValues() const = 0;
    // Sends text to the exchange; raises comPortNotOpen while the port is
    // closed.
    virtual void SendToExchange(const QString &text) = 0;
    // The window's closing: while the stop is allowed (Izlez_Dozvolen) it
    // switches recording off (every character received read and journalled)
    // and removes the icon; true when the window must not close (it was
    // hidden instead).
    virtual bool Zatvori() = 0;
};

// The main window of the running service (kept in the state object).
inline auto &form1 = state().form1;

} // namespace sentrel
