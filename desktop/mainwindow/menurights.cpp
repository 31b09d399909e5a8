#include "desktop/mainwindow/menurights.h"

#include "desktop/mainwindow/mdiforma.h"
#include "desktop/shell/rights.h"
#include "desktop/state.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kolvex {

namespace {

// Whether a menu holds an item the level may use, in a submenu too. An item
// left out of the menu (its window comes later) is not in its actions.
bool hasUsableItem(const QMenu *menu, short level) {
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !Allowed(a->objectName(), level)) continue;
        const QMenu *sub = a->menu<QMenu *>();
        if (!sub || hasUsableItem(sub, level)) return true;
    }
    return false;
}

} // namespace

void Primeni_Prava_na_Korisnik(MDIForma &mainWindow) {
    const short level = state().Nivo_na_Korisnik;
    for (const QString &item : RightsItems()) {
        QAction *a = mainWindow.Item(item);
        if (!a) continue;
        switch (MenuRight(item, level)) {
        case Right::Hidden: a->setVisible(false); break;
        case Right::Disabled: a->setEnabled(false); break;
        case Right::AsDesigned: break;
        }
    }
    for (QAction *title : mainWindow.menuBar()->actions())
        if (const QMenu *menu = title->menu<QMenu *>(); menu && !hasUsableItem(menu, level)) title->setVisible(false);
    // The tool buttons follow their commands.
    if (!Allowed(QStringLiteral("meniPregledRazgovori"), level)) mainWindow.slikaNew->setEnabled(false);
    if (!Allowed(QStringLiteral("meniDatotekaOtvori"), level)) mainWindow.slikaOpen->setEnabled(false);
    if (!Allowed(QStringLiteral("meniPregledPecati"), level)) mainWindow.SlikaPrint->setEnabled(false);
}

} // namespace kolvex
