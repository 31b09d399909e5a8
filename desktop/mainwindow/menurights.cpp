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
bool hasUsableItem(const QMenu *menu, short nivo) {
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !Dozvoleno(a->objectName(), nivo)) continue;
        const QMenu *sub = a->menu<QMenu *>();
        if (!sub || hasUsableItem(sub, nivo)) return true;
    }
    return false;
}

} // namespace

void Primeni_Prava_na_Korisnik(MDIForma &glavna) {
    const short nivo = state().Nivo_na_Korisnik;
    for (const QString &item : RightsItems()) {
        QAction *a = glavna.Stavka(item);
        if (!a) continue;
        switch (MenuRight(item, nivo)) {
        case Right::Hidden: a->setVisible(false); break;
        case Right::Disabled: a->setEnabled(false); break;
        case Right::AsDesigned: break;
        }
    }
    for (QAction *title : glavna.menuBar()->actions())
        if (const QMenu *menu = title->menu<QMenu *>(); menu && !hasUsableItem(menu, nivo)) title->setVisible(false);
    // The tool buttons follow their commands.
    if (!Dozvoleno(QStringLiteral("meniPregledRazgovori"), nivo)) glavna.slikaNew->setEnabled(false);
    if (!Dozvoleno(QStringLiteral("meniDatotekaOtvori"), nivo)) glavna.slikaOpen->setEnabled(false);
    if (!Dozvoleno(QStringLiteral("meniPregledPecati"), nivo)) glavna.SlikaPrint->setEnabled(false);
}

} // namespace kolvex
