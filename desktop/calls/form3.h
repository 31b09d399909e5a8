// The search form: the conditions of a call search, in groups that show
// while their box is ticked. Its view button builds the query (Izgradi_SQL)
// into a new call list window and shows that window. The main window shows
// one instance modally; a double click on a dialled number opens preset
// instances modeless.
#pragma once

#include <QDialog>

namespace kolvex {

class MDIForma;

class Form3 : public QDialog {
    Q_OBJECT
public:
    explicit Form3(QWidget *parent = nullptr);
    ~Form3() override;

    void Form_Load();

    // The main window's search: a new instance, loaded and shown modally;
    // returns once it has closed.
    static void Prikazi(MDIForma *glavna);
    // A preset instance, shown modeless: the call-class group ticked with
    // its class boxes shown, and the number in the user-defined prefix; an
    // empty number ticks the incoming class instead.
    static Form3 *Prikazi_so_Broj(MDIForma *glavna, const QString &broj);
};

} // namespace kolvex
