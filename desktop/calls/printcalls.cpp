#include "desktop/calls/printcalls.h"

#include "desktop/callmodel/columns.h"
#include "desktop/callmodel/printlayout.h"
#include "desktop/callmodel/reprice.h"
#include "desktop/callmodel/wording.h"
#include "desktop/common/printout.h"
#include "desktop/state.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/print.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/state.h"
#include "shared/tariffs.h"

namespace kolvex {

namespace {

const QString kTotalFormat = QStringLiteral("###,###,###,###,###,##0.00");

// A label, a blank and its figure as a line of paper holds them: where the
// label gives way, its closing blanks and the blank stay between its cut
// mark and the figure.
platform::PaperLine labelled(const QString &label, const QString &blank, const QString &figure) {
    qsizetype end = label.size();
    while (end > 0 && label[end - 1].isSpace()) --end;
    return {{label.left(end)}, {label.mid(end) + blank}, {figure, true}};
}

// A field of the current record by its place; Null for a field not there.
QVariant fieldValue(const dao::Recordset &rs, int place) { return place < 0 ? QVariant() : rs.Fields(place).Value(); }

} // namespace

void MeasurePrintedRows(const CallsPrintout &p, QVector<PrintColumn> &columns) {
    for (PrintColumn &k : columns) k.Widest = 0;
    dao::Database db = p.Database();
    if (!db.isValid() || p.Query.isEmpty()) return;
    dao::Recordset rs = db.OpenRecordset(p.Query, dao::dbOpenForwardOnly);
    QVector<int> cells;
    for (const PrintColumn &k : columns) {
        int i = -1;
        // A field not there prints nothing (the printout reports it).
        try {
            i = rs.Fields(k.Pole).OrdinalPosition();
        } catch (const dao::Error &) {
        }
        cells << i;
    }
    for (; !rs.Eof(); rs.MoveNext())
        for (int i = 0; i < columns.size(); ++i)
            if (cells[i] >= 0)
                columns[i].Widest = std::max(columns[i].Widest, PrintedLength(PrintedValue(columns[i], rs.Fields(cells[i]).Value())));
    rs.Close();
}

void PrintCalls(const CallsPrintout &p) {
    using kvshared::Citaj_Poraka;
    PrintJob job(p.Procedure, p.Alive);
    platform::PrinterObject &P = job.P;
    auto step = [&](auto &&body) { return job.Step(body); };

    bool rows = true;
    if (!job.Begin() ||
        !step([&] { rows = kvshared::Citaj_INI(QStringLiteral("PrintCallsList"), kvshared::state().Pateka_INI) != QLatin1String("0"); }) ||
        !step([] { Definiraj_Koloni_za_Pecatenje(state().Koloni); }))
        return;
    // Each printed column as wide as the widest value it will print: the
    // rows are read once before any is drawn.
    if (rows && !step([&] { MeasurePrintedRows(p, state().Koloni.Vidlivi_Koloni_Pecatenje); })) return;
    // The body size steps down until every column shows what it prints
    // whole, and below 7 points until the figures do; when none does,
    // nothing is printed.
    if (!job.FitBody([&](int perLine, bool textsGiveWay) {
            return Rasporedi_Sirini_na_Koloni(state().Koloni.Vidlivi_Koloni_Pecatenje, short(perLine), textsGiveWay) ||
                   !rows;
        }))
        return;
    const QVector<PrintColumn> columns = state().Koloni.Vidlivi_Koloni_Pecatenje;
    QStringList header = PrintHeaderLines(columns);
    for (QString &line : header) line.prepend(u' ');
    const QString rule = job.Rule();

    // Each copy is a document of its own, with its own total.
    for (int copy = 1; copy <= job.Dialog.copies; ++copy) {
        platform::PaperLine conditions;
        if (!job.Titles(120, p.SpacesBeforeTitle) ||
            !step([&] {
                job.BodyFont();
                conditions = ConditionsOnPaper(p.Conditions);
            }) ||
            !step([&] {
                // Each condition stands on a line of its own (a CR starts one).
                P.Print(job.WithinPage(conditions.isEmpty() ? Citaj_Poraka(581) : Citaj_Poraka(563)));
                if (!conditions.isEmpty()) P.Print(job.WithinPage(conditions));
                P.Print();
            }) ||
            !step([&] { job.BodyFont(); }) || (rows && !step([&] {
                for (const QString &line : header) P.Print(line);
                P.Print(rule);
            })))
            return;

        // The calls through a recordset of their own, from the list's own
        // database, with the fields found once.
        dao::Recordset rs;
        if (!step([&] {
                dao::Database db = p.Database();
                // No query: a view that shows nothing prints no calls.
                if (db.isValid() && !p.Query.isEmpty()) rs = db.OpenRecordset(p.Query, dao::dbOpenForwardOnly);
            }))
            return;
        QVector<int> cells;
        PriceFields prices;
        if (rs.isValid()) {
            // A field not there is reported (3265) and read as Null.
            auto place = [&](const QString &name) {
                int i = -1;
                job.Run([&] { i = rs.Fields(name).OrdinalPosition(); });
                return i;
            };
            for (const PrintColumn &k : columns) cells << place(k.Pole);
            prices = PriceFields::Of(place);
            if (!step([] {})) return;
        }
        // The price of a pulse, for the calls without a stored price (0 when
        // the tariffs have no row for it).
        double pulsePrice = 0;
        if (!step([&] {
                dao::Database db = p.Database();
                kvshared::Napolni_Tarifi(db);
                pulsePrice = kvshared::PricePerPulse();
            }))
            return;

        // Exact money: the stored price, or for a charged call without one
        // its pulses times the pulse price, rounded as re-pricing stores it;
        // a call that is not charged (an incoming one) is not priced here.
        platform::Currency total;
        CallStatistics figures = p.Sides;
        if (!job.Rows(rs, [&] {
                if (rows) {
                    // Each cell on its own: no value can move another.
                    QList<platform::PrintItem> line{QStringLiteral(" ")};
                    for (int i = 0; i < columns.size(); ++i)
                        line << platform::Cell(PrintCell(columns[i], fieldValue(rs, cells[i])), columns[i].WidthTwips);
                    P.Print(line);
                }
                total += PriceInTotal(rs, prices, pulsePrice, PricingErrors::Shown);
                CountDuration(figures, long(fieldValue(rs, prices.duration).toLongLong()),
                              fieldValue(rs, prices.charged).toBool());
            }))
            return;

        if ((rows && !job.EndRows()) || !step([&] {
                P.setFontName(QStringLiteral("Arial"));
                P.setFontBold(true);
                P.setFontCharset(kvshared::state().Font_Kodna_Strana);
            }) ||
            // The statistics and the total end at the page's edge, their
            // figures whole: the texts (the currency text of the options
            // may be long) give way.
            (p.Statistics && !step([&] {
                const QString blank = QStringLiteral(" ");
                job.PrintWithinPage({{2, labelled(Citaj_Poraka(122), blank, figures.OutgoingDurationText())},
                                     {37, labelled(Citaj_Poraka(123), blank, figures.IncomingDurationText())},
                                     {69, labelled(Citaj_Poraka(124), blank, figures.DurationText())}});
            })) ||
            !step([&] { P.Print(QStringLiteral(" ")); }) || !step([&] {
                P.setFontSize(14);
                job.PrintWithinPage({{2, labelled(Citaj_Poraka(125), QString(), platform::Format(total, kTotalFormat))
                                             << platform::PaperPiece{QStringLiteral(" ")}
                                             << platform::PaperPiece{Citaj_Poraka(412)}}});
            }) ||
            !job.Footer())
            return;
    }
}

} // namespace kolvex
