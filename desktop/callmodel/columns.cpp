/*
 * Builds the two column models of the call views from fixed tables that share one column order:
 * ViewRows gives each browse column's expression, width, format and sort list, PrintRows each
 * print column's field, weight, alignment, width limits and figure kind, and Poraki the caption
 * message for both. The View and Print keys of the INI file hold bit masks, read by MaskFromText
 * and applied by walkMask, where bit i stands for column i. Each rebuild overwrites the whole
 * model and then derives its displayed or printed subset from it, so the subset always matches the
 * full model built in the same call.
 */
#include "desktop/callmodel/columns.h"

#include "platform/errors.h"
#include "platform/format.h"
#include "shared/catalogue.h"
#include "shared/config.h"

#include <algorithm>
#include <cmath>

namespace kolvex {

namespace {

// Catalogue message numbers of the column captions, one per column in column order; both models
// read their titles through them.
const long Poraki[CallColumnCount] = {61, 62, 63, 64, 65, 66, 77, 67, 79, 81, 68, 69, 82, 83, 78, 84};

struct Pregled {
    const char *expression;
    double widthValue;
    const char *format;
    const char *sorting;
};
// Each sort list breaks ties by date and time after its own column, except the date and time
// columns, which break ties by each other.
const Pregled ViewRows[CallColumnCount] = {
    {"Razgovori.Data", 2.95, "", "Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Vreme", 2.0478, "", "Razgovori.Vreme, Razgovori.Data"},
    {"Lokali.Kod", 1.4, "", "Lokali.Kod, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Destinacija", 1.2, "", "Razgovori.Destinacija, Razgovori.Data, Razgovori.Vreme"},
    {"Izlezni_linii.Telefonski_broj", 3.5, "", "Izlezni_linii.Telefonski_broj, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Dialed", 4.8, "", "Razgovori.Dialed, Razgovori.Data, Razgovori.Vreme"},
    {"Telefonski_imenik_linked.Opis", 3.6, "", "Telefonski_imenik_linked.Opis, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Traenje", 2, "", "Razgovori.Traenje, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Traenje_String", 2.2, "", "Razgovori.Traenje_String, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Traenje_na_Zvonenje", 2.5, "", "Razgovori.Traenje_na_Zvonenje, Razgovori.Data, Razgovori.Vreme"},
    {"Korisnici.Ime", 2, "", "Korisnici.Ime, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Tip", 2, "", "Razgovori.Tip, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Charge", 2, "", "Razgovori.Charge, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Centrala", 2, "", "Razgovori.Centrala, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Cena", 2, "###,###,###,##0.0", "Razgovori.Cena, Razgovori.Data, Razgovori.Vreme"},
    {"Razgovori.Indeks", 0, "", "Razgovori.Indeks, Razgovori.Data, Razgovori.Vreme"},
};

struct PrintSpec {
    const char *fieldText;
    int weight;
    const char *format;
    const char *alignment;
    int min, max; // -1 / -2: from the sample date / time
    int figure;   // what a figure column holds (kText for a text column)
};
constexpr int FromDate = -1, FromTime = -2;
// A figure's kind, or for a text field of the call table its declared size.
constexpr int kText = 0, kDate = -1, kTime = -2, kLong = -3, kMoney = -4, kYesNo = -5;
// Only Indeks has weight 0, which keeps it out of every printout; a positive figure value
// (Destinacija 8, the phone and dialed numbers 32, Traenje_String 9) is the field's declared size.
const PrintSpec PrintRows[CallColumnCount] = {
    {"Data", 13, "Short Date", "1", FromDate, FromDate, kDate},
    {"Vreme", 10, "Long Time", "1", FromTime, FromTime, kTime},
    {"Kod", 5, "", "1", 4, 19, kText},
    {"Destinacija", 5, "", "1", 3, 12, 8},
    {"Telefonski_broj", 8, "", "1", 2, 36, 32},
    {"Dialed", 20, "", "1", 2, 36, 32},
    {"Opis", 14, "", "1", 2, 54, kText},
    {"Traenje", 7, "", "1", 2, 16, kLong},
    {"Traenje_String", 9, "", "1", 9, 12, 9},
    {"Traenje_na_Zvonenje", 4, "", "1", 2, 13, kLong},
    {"Ime", 12, "", "1", 2, 34, kText},
    {"Tip", 12, "", "1", 2, 34, kText},
    {"Charge", 5, "", "1", 6, 10, kYesNo},
    {"Centrala", 12, "", "1", 2, 54, kText},
    {"Cena", 9, "###,###,###,##0.0", "4", 4, 19, kMoney},
    {"Indeks", 0, "", "1", 2, 5, kLong},
};

// What a column's figure is, from the print table's kind or declared size.
platform::Figure figureOf(const PrintSpec &p) {
    using platform::Figure;
    const QString format = QLatin1String(p.format);
    switch (p.figure) {
    case kText: return Figure::Text();
    case kDate: return Figure::Date();
    case kTime: return Figure::Time();
    case kLong: return Figure::Whole();
    case kMoney: return Figure::Amount(format);
    case kYesNo: return Figure::Truth(format);
    // Any positive value is a declared text size, turned into a figure of that many digits; the
    // format reaches only money and yes/no figures.
    default: return Figure::OfDigits(p.figure);
    }
}

// Marks the rows a mask selects, from the highest bit down; a mask of 2^16
// or more selects every row, as the rest never falls below a power of two.
template <class Mark> void walkMask(long long mask, Mark mark) {
    // Example: a mask of 5 marks columns 2 and 0 (4 + 1) and clears the rest; a negative mask
    // marks none, as it is below every power of two.
    for (int i = CallColumnCount - 1; i >= 0; --i) {
        const long long w = 1LL << i;
        if (mask >= w) {
            mask -= w;
            mark(i, true);
        } else {
            mark(i, false);
        }
    }
}

} // namespace

// The array lives for the whole program and holds CallColumnCount entries.
const long *ColumnCaptionMessages() { return Poraki; }

long long MaskFromText(const QString &value) {
    // A number beyond a Double ("1e999", "&H1FFFFFFFFF", which Val answers
    // with an overflow) counts as 0: every column, so no search is blocked.
    double v = 0;
    try {
        v = platform::Val(value);
    } catch (const platform::RuntimeError &e) {
        if (e.Number != platform::errOverflow) throw;
        return 0;
    }
    // An infinite or NaN result also counts as 0 rather than reaching the conversion.
    if (!std::isfinite(v)) return 0;
    // The clamp keeps the rounded value inside long long, whose range ends near 9.2e18; halves go
    // to the even number, so 2.5 gives 2 and 3.5 gives 4.
    return platform::RoundHalfEvenLL(std::clamp(v, -4e18, 4e18));
}

void Definiraj_Koloni(ColumnModels &m, bool allColumns) {
    long long mask = MaskFromText(kvshared::Citaj_INI(QStringLiteral("View"), kvshared::state().Pateka_INI));
    // A negative mask would display nothing and leave no valid query: all.
    if (allColumns || mask < 0) mask = 0;
    QVector<ViewColumn> columns(CallColumnCount);
    for (int i = 0; i < CallColumnCount; ++i) {
        columns[i].Expression = QLatin1String(ViewRows[i].expression);
        columns[i].WidthTwips = ViewRows[i].widthValue;
        columns[i].Format = QLatin1String(ViewRows[i].format);
        columns[i].Sorting = QLatin1String(ViewRows[i].sorting);
        columns[i].FigureKind = figureOf(PrintRows[i]);
    }
    // The print table types the code as text, but the browse model shows it as a figure of
    // ExtensionCodeSize digits, so this override must come after the loop.
    columns[2].FigureKind = platform::Figure::OfDigits(ExtensionCodeSize); // Lokali.Kod
    for (int i = 0; i < CallColumnCount; ++i) columns[i].Title = kvshared::Citaj_Poraka(Poraki[i]);
    if (mask == 0) {
        for (ViewColumn &k : columns) k.Shown = 1;
    } else {
        walkMask(mask, [&](int i, bool on) { columns[i].Shown = on ? 1 : 0; });
    }
    // Built only after Shown is settled, so it keeps column order and matches Koloni_Pregled.
    QVector<ViewColumn> visible;
    for (const ViewColumn &k : columns)
        if (k.Shown == 1) visible << k;
    m.Koloni_Pregled = columns;
    m.Vidlivi_Koloni = visible;
}

QString Vrati_Lista_na_Koloni(ColumnModels &m, bool allColumns) {
    Definiraj_Koloni(m, allColumns);
    QStringList list;
    // Reads Shown from the full model, giving the same expressions as Vidlivi_Koloni in the same
    // order.
    for (const ViewColumn &k : m.Koloni_Pregled)
        if (k.Shown == 1) list << k.Expression;
    return list.join(QLatin1String(", "));
}

void Definiraj_Koloni_za_Pecatenje(ColumnModels &m) {
    const long long mask = MaskFromText(kvshared::Citaj_INI(QStringLiteral("Print"), kvshared::state().Pateka_INI));
    // Widths, in characters, of the longest date and time texts the formats produce, used by the
    // columns whose limits are FromDate or FromTime.
    const int D = platform::LongestText(platform::WidestFigures(platform::Figure::Date()));
    const int T = platform::LongestText(platform::WidestFigures(platform::Figure::Time()));
    QVector<PrintColumn> columns(CallColumnCount);
    for (int i = 0; i < CallColumnCount; ++i) {
        const PrintSpec &p = PrintRows[i];
        PrintColumn &k = columns[i];
        k.Pole = QLatin1String(p.fieldText);
        k.Weight = p.weight;
        k.Format = QLatin1String(p.format);
        k.AlignCode = QLatin1String(p.alignment);
        const int sample = p.min == FromDate ? D : p.min == FromTime ? T : 0;
        // A sample column gets one character beyond its longest text as its minimum and four
        // beyond as its maximum: a 10-character date gives 11 and 14.
        k.MinWidth = sample ? sample + 1 : p.min;
        k.MaxWidth = sample ? sample + 4 : p.max;
        k.Figure = figureOf(p).isFigure();
    }
    for (int i = 0; i < CallColumnCount; ++i) columns[i].Title = kvshared::Citaj_Poraka(Poraki[i]);
    // A mask of 0 skips the walk, so every Visible stays 0 and the fallback below applies; a
    // column of weight 0 stays unprinted even when its bit is set.
    if (mask != 0) walkMask(mask, [&](int i, bool on) { columns[i].Visible = on && columns[i].Weight > 0 ? 1 : 0; });
    // A mask of 0, or one that leaves no printable column (the index column
    // alone, a negative number), prints every printable column.
    if (std::none_of(columns.cbegin(), columns.cend(), [](const PrintColumn &k) { return k.Visible == 1; }))
        for (PrintColumn &k : columns) k.Visible = k.Weight > 0 ? 1 : 0;
    m.Koloni_Pecatenje = columns;
    QVector<PrintColumn> visible;
    for (const PrintColumn &k : columns)
        if (k.Visible == 1) visible << k;
    m.Vidlivi_Koloni_Pecatenje = visible;
}

} // namespace kolvex
