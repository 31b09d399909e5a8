// The focus chain of a window as the user meets it: Tab pressed again and
// again in whatever widget has the focus.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace fixture {

// The widgets Tab visits, starting with first (given the focus), up to the
// one before the focus comes back to first (at most limit widgets). The
// window is shown and made the active one.
inline QList<QWidget *> TabChain(QWidget *window, QWidget *first, int limit = 40) {
    window->show();
    QApplication::setActiveWindow(window);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QList<QWidget *> chain;
    for (QWidget *w = QApplication::focusWidget(); w && chain.size() < limit;) {
        chain << w;
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        if (w == first) break;
    }
    return chain;
}

} // namespace fixture
