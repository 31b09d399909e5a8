// The states the main window's status bar, tool buttons and menu commands
// take while a child window is active, when it closes and while none is: one
// table, which every child window calls on its activation and its closing.
// Whatever the table switches on is switched on only where the user's menu
// rights allow that command (the open command and the open tool button, the
// print command and the print tool button, ...), and a command that needs the
// child's own window only where the child has it: print and its tool button
// only for a child with a printout (an invokable Pecati).
#pragma once

#include "desktop/shell/mainwindow.h"

#include <QStringList>

class QObject;

namespace kolvex {

class MDIForma;

// What a row does to one member: leave it, switch it on (enable or show),
// switch it off.
enum class Set : char { Keep, On, Off };

struct ChildState {
    Set panels;        // On: panels 1 to 4 enabled with the child's statistics; Off: the no-child texts
    Set slikaOpen, SlikaPrint, SlikaNewFolder, SlikaBrisiFolder;
    Set meniDatotekaOtvori;
    Set meniProzori;   // shown or hidden
    Set meniPregledNajdi, meniPregledPecati, meniPregledTrosoci, meniPregledRecalculate, meniPregledExport;
    Set meniAlatiBrisenje;
};

class ChildStates {
public:
    explicit ChildStates(MDIForma &mainWindow) : main_(mainWindow) {}

    // The rows of the table.
    static const ChildState &OnActivation(ChildKind kind);
    static const ChildState &OnClosing(ChildKind kind);
    static const ChildState &NoChild();

    // A child became active; statistics are the texts of panels 1 to 4 for
    // the call views. The child is asked what it can do (print).
    void Activated(ChildKind kind, const QStringList &statistics = {}, const QObject *child = nullptr);
    // A child closes.
    void Closed(ChildKind kind);
    // No child: the first activation (which leaves the open command as the
    // rights set it) and the closing of a call view.
    void ApplyNoChild(bool firstActivation = false);

private:
    void apply(const ChildState &s, const QStringList &statistics, const QObject *child = nullptr);
    MDIForma &main_;
};

} // namespace kolvex
