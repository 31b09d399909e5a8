// The call list window: a child of the main window, one per search, with
// its own query, search conditions, column table and statistics. The search
// form creates it, sets its conditions and hands it the query in
// kolvex::state().Tekoven_SQL; Prikazi shows it, which loads it and runs
// the query before it returns.
#pragma once

#include "desktop/calls/callstats.h"
#include "desktop/calls/querybuilder.h"
#include "platform/boundgrid.h"

#include <QLabel>
#include <QVector>
#include <QWidget>

namespace kolvex {

class MDIForma;

class Form2 : public QWidget, public Uslovi {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);
    ~Form2() override;

    // Shows the window modeless as a child of the main window; its load
    // runs the query before this returns. The window may be gone afterwards
    // (closed while loading): callers hold it in a QPointer.
    void Prikazi(MDIForma *glavna);
    // Closes the window (never refused).
    void Form_Unload();

    // The condition of the list's query, without its sort: what re-pricing
    // the active list works on ("" for every call).
    Q_INVOKABLE QString Uslov_za_Presmetka() const;

    // A run, a sort or a deletion is under way.
    bool Zafaten() const;
};

} // namespace kolvex
