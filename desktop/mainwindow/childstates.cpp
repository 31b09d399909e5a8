/*
 * Holds the table of states for the main window's status panels, tool buttons and menu commands,
 * and applies one of its rows. Each row is a constant ChildState that maps every member to Keep,
 * On or Off. OnActivation, OnClosing and NoChild choose a row, and Activated, Closed and
 * ApplyNoChild pass it to apply. apply writes the row through the MDIForma it was built with. Keep
 * leaves a member as it is. On enables a member only where Allowed grants its command, and print
 * is forced off for a child that is not Printable.
 */
#include "desktop/mainwindow/childstates.h"

#include "desktop/common/printout.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/shell/rights.h"
#include "shared/catalogue.h"

#include <QAction>
#include <QLabel>

namespace kolvex {

namespace {

// Short names keep the rows aligned under the column heading; each row's order is the order of
// ChildState's fields.
constexpr Set K = Set::Keep, I = Set::On, O = Set::Off;

//                      panels open  print newF  delF  otvori prozori najdi pecati trosoci recalc export brisenje
constexpr ChildState CallListOn{I, K, I, O, O, O, I, I, I, I, I, I, O};
// Same as a call list, but cost, recalculate and export are left as they are.
constexpr ChildState InteractiveOn{I, K, I, O, O, O, I, I, I, K, K, K, O};
constexpr ChildState PhoneBookOn{O, K, I, O, O, O, I, O, I, O, O, O, I};
constexpr ChildState ExtensionsOn{O, O, I, I, I, O, I, O, I, O, O, O, I};
constexpr ChildState GridOn{O, K, O, O, O, O, I, O, O, O, O, O, I};

// No child: panels get their no-child texts, the open command is on, the windows menu is hidden
// and brisenje is on.
constexpr ChildState NoChildState{O, K, O, O, O, I, O, O, O, O, O, O, I};
// Only the open command and the windows menu change; everything else is left for the next
// activation to set.
constexpr ChildState OtherClosing{K, K, K, K, K, I, O, K, K, K, K, K, K};
constexpr ChildState ExtensionsClosing{K, I, O, O, O, I, O, K, K, K, K, K, K};

// Enables (or shows) a member, the command's rights permitting.
void setEnabled(QWidget *w, Set s, const char *command) {
    // Keep returns before any rights check, so the member keeps whatever state it had.
    if (s == Set::Keep) return;
    // Off always disables; On enables only where Allowed grants the named command.
    w->setEnabled(s == Set::On && Allowed(QLatin1String(command)));
}
void setEnabled(QAction *a, Set s) {
    if (s == Set::Keep) return;
    // The action's object name is its menu entry name, which is its rights key.
    a->setEnabled(s == Set::On && Allowed(a->objectName()));
}

// Whether a child has a printout of its own: print reaches it as Printable.
bool Prints(const QObject *child) { return qobject_cast<const Printable *>(child) != nullptr; }

} // namespace

const ChildState &ChildStates::OnActivation(ChildKind kind) {
    switch (kind) {
    case ChildKind::CallList: return CallListOn;
    case ChildKind::InteractiveView: return InteractiveOn;
    case ChildKind::PhoneBook: return PhoneBookOn;
    case ChildKind::Extensions: return ExtensionsOn;
    // Grid breaks out to the return below, as would any value the switch does not list.
    case ChildKind::Grid: break;
    }
    return GridOn;
}

const ChildState &ChildStates::OnClosing(ChildKind kind) {
    switch (kind) {
    case ChildKind::CallList:
    // Closing a call view returns the main window to the no-child row.
    case ChildKind::InteractiveView: return NoChildState;
    case ChildKind::Extensions: return ExtensionsClosing;
    case ChildKind::PhoneBook:
    case ChildKind::Grid: break;
    }
    // Phone book and grid share the closing row that changes only the open command and the windows
    // menu.
    return OtherClosing;
}

const ChildState &ChildStates::NoChild() { return NoChildState; }

void ChildStates::Activated(ChildKind kind, const QStringList &statistics, const QObject *child) {
    apply(OnActivation(kind), statistics, child);
}

// No statistics are passed; a closing row either keeps the panels or shows the no-child texts.
void ChildStates::Closed(ChildKind kind) { apply(OnClosing(kind), {}); }

void ChildStates::ApplyNoChild(bool firstActivation) {
    ChildState s = NoChildState;
    if (firstActivation) s.meniDatotekaOtvori = Set::Keep;
    apply(s, {});
}

void ChildStates::apply(const ChildState &s, const QStringList &statistics, const QObject *child) {
    MDIForma &g = main_;
    // Print stays off for a child without a printout.
    const Set print = s.meniPregledPecati == Set::On && !Prints(child) ? Set::Off : s.meniPregledPecati;
    const Set printButton = s.SlikaPrint == Set::On && !Prints(child) ? Set::Off : s.SlikaPrint;
    if (s.panels != Set::Keep) {
        // Message numbers for panels 1 to 4 when no child is active. statistics.value(i) gives an
        // empty text for a missing item.
        static const long noChildTexts[] = {74, 75, 76, 470};
        for (int i = 0; i < 4; ++i) {
            // Panels are numbered from 1, so i + 1.
            QLabel *panel = g.Panel(i + 1);
            panel->setEnabled(s.panels == Set::On);
            panel->setText(s.panels == Set::On ? statistics.value(i) : kvshared::Citaj_Poraka(noChildTexts[i]));
        }
    }
    setEnabled(g.slikaOpen, s.slikaOpen, "meniDatotekaOtvori");
    setEnabled(g.SlikaPrint, printButton, "meniPregledPecati");
    // The department buttons are the extensions window's own commands.
    setEnabled(g.SlikaNewFolder, s.SlikaNewFolder, "");
    setEnabled(g.SlikaBrisiFolder, s.SlikaBrisiFolder, "");
    setEnabled(g.meniDatotekaOtvori, s.meniDatotekaOtvori);
    // The windows menu is shown or hidden, not enabled, and rights are not checked.
    if (s.meniProzori != Set::Keep) g.meniProzori->setVisible(s.meniProzori == Set::On);
    setEnabled(g.meniPregledNajdi, s.meniPregledNajdi);
    setEnabled(g.meniPregledPecati, print);
    setEnabled(g.meniPregledTrosoci, s.meniPregledTrosoci);
    setEnabled(g.meniPregledRecalculate, s.meniPregledRecalculate);
    setEnabled(g.meniPregledExport, s.meniPregledExport);
    setEnabled(g.meniAlatiBrisenje, s.meniAlatiBrisenje);
}

} // namespace kolvex
