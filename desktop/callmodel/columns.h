// The two column models of the call views: the browse model (query
// expression, caption, relative width, number format and sort expression of
// each of the sixteen call columns, with the ones the View mask displays) and
// the print model (field name, caption, weight, format, alignment and width
// limits, with the ones the Print mask prints). Both are rebuilt at every use
// into the program's state object and read there by the windows.
#pragma once

#include "platform/format.h"

#include <QString>
#include <QVector>

namespace kolvex {

// Number of call columns in both models.
constexpr int CallColumnCount = 16;
// The declared size of an extension's code (Lokali.Kod). On screen a code
// shows whole, as a figure of that size; a printout gives it way as text.
constexpr int ExtensionCodeSize = 25;

// A row of the browse model (Koloni_Pregled).
struct ViewColumn {
    QString Expression;    // the table-qualified column of the call-view join
    int Shown = 0;         // 1 when displayed
    QString Title;         // caption, from the catalogue
    double WidthTwips = 0; // relative width; 0: never shown in a grid
    QString Format;        // number format, "" for none
    QString Sorting;       // ORDER BY list
    platform::Figure FigureKind; // what the column holds when it is a figure (the print model's kind)
};

// A row of the print model (Koloni_Pecatenje / Vidlivi_Koloni_Pecatenje).
struct PrintColumn {
    QString Pole;       // the field name in a list's full result
    int Visible = 0;    // 1 when printed
    QString Title;
    int Weight = 0;     // weight; 0: never printed
    QString Format;
    int WidthTwips = 0; // printed width in characters, set by printing
    QString AlignCode; // "1" general, "4" right
    int MinWidth = 0, MaxWidth = 0;
    bool Figure = false; // a column of figures (never cut)
    int Widest = 0;      // characters of the widest value printed in it (measured before drawing)
};

// The models as the program holds them (members of kolvex::State).
struct ColumnModels {
    QVector<ViewColumn> Koloni_Pregled;      // 16 rows
    QVector<ViewColumn> Vidlivi_Koloni;      // the displayed rows, in column order
    QVector<PrintColumn> Koloni_Pecatenje;              // 16 rows
    QVector<PrintColumn> Vidlivi_Koloni_Pecatenje;      // the printed rows, in column order
};

// The mask a key's text stands for: the leading number rounded to a whole
// number (halves to the even one), 0 for a text without one or with one too
// large to read.
long long MaskFromText(const QString &value);

// Rebuilds the browse model of the models from View (every column when
// allColumns). A mask that displays no column (a negative number) counts as
// 0: all columns.
void Definiraj_Koloni(ColumnModels &m, bool allColumns);
// Rebuilds the browse model and returns the displayed column expressions
// joined by ", ".
QString Vrati_Lista_na_Koloni(ColumnModels &m, bool allColumns);

// Rebuilds the print model of the models from Print. A mask that leaves no
// printable column (the index column alone, or a negative number) counts as
// 0: every printable column.
void Definiraj_Koloni_za_Pecatenje(ColumnModels &m);

// The caption messages of the sixteen columns, in column order.
const long *ColumnCaptionMessages();

} // namespace kolvex
