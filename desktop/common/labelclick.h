// A label (or any control without a click of its own) made clickable: a
// release of one of the given mouse buttons over it runs the handler as the
// window's event procedure of that name, whose untrapped errors are reported
// under it. The click is handled there and goes no further.
#pragma once

#include <QString>
#include <Qt>
#include <functional>

class QWidget;

namespace kolvex {

void OnLabelClick(QWidget *label, const QString &procedure, std::function<void()> handler,
                  Qt::MouseButtons buttons = Qt::LeftButton);

} // namespace kolvex
