#include "desktop/calls/printcalls.h"

#include "desktop/callmodel/columns.h"
#include "desktop/callmodel/printlayout.h"
#include "desktop/callmodel/wording.h"
#include "desktop/common/callgrid.h"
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

constexpr double kOtherBodySize = 8.5;
const QString kTotalFormat = QStringLiteral("###,###,###,###,###,##0.00");


// The place of a field in a result, -1 when it is not there.
int fieldPlace(const QStringList &names, const QString &name) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A field of the current record by its place; Null for a field not there.
QVariant fieldValue(const dao::Recordset &rs, int place) { return place < 0 ? QVariant() : rs.Fields(place).Value(); }

} // namespace

void PrintCalls(const CallsPrintout &p) {
    using kvshared::Citaj_Poraka;
    platform::PrinterObject &P = platform::Printer();

    bool ended = false;
    platform::ResumeNext on([&](const platform::RuntimeError &e) { ended = ended || PrintoutEndsAt(p.Procedure, e); });
    // One step; false when the printout ends there (the window went while a
    // box was up, or the step ended it): a document begun is abandoned, so
    // nothing of it reaches the printer.
    auto step = [&](auto &&body) {
        on(body);
        if (!ended && (!p.Alive || p.Alive())) return true;
        P.KillDoc();
        return false;
    };

    const kvshared::State &shared = kvshared::state();
    double bodySize = kOtherBodySize;
    platform::Answer dialog;
    double pageWidth = 0;
    int perLine = 0;
    bool rows = true;
    if (!step([&] { bodySize = PrintBodySize(); }) || !step([&] { dialog = platform::ShowPrinter(); }) ||
        !step([&] { P.SetDevice(dialog.printer); }) || !step([&] { P.setOrientation(dialog.orientation); }) ||
        !step([&] {
            P.setScaleMode(platform::vbMillimeters);
            pageWidth = platform::RoundHalfEven(P.ScaleWidth());
        }) ||
        !step([&] { rows = kvshared::Citaj_INI(QStringLiteral("PrintCallsList"), shared.Pateka_INI) != QLatin1String("0"); }) ||
        !step([] { Definiraj_Koloni_za_Pecatenje(); }))
        return;
    // The body size steps down until every figure of the rows fits whole;
    // when none does, nothing is printed.
    bool fits = true;
    if (!step([&] {
            P.setFontName(QStringLiteral("Courier New"));
            P.setFontBold(false);
            auto layOut = [&](double size) {
                P.setFontSize(size);
                perLine = CharactersPerLine([&](const QString &t) { return P.TextWidth(t); }, pageWidth);
                // A device that gave no page is left to fail at its first line.
                return Rasporedi_Sirini_na_Koloni(short(perLine)) || !rows || pageWidth <= 0;
            };
            bodySize = FittingBodySize(bodySize, layOut);
            fits = bodySize > 0;
            if (!fits) platform::MsgBox(Citaj_Poraka(kMsgFiguresDoNotFit));
        }) ||
        !fits)
        return;
    const QVector<KolonaPecatenje> columns = state().Koloni.Vidlivi_Koloni_Pecatenje;
    const QString header = QStringLiteral(" ") + PrintHeaderLine(columns);
    const QString rule = QStringLiteral(" ") + QString(std::max(0, perLine), u'-');

    auto titleFont = [&](double size) {
        P.setFontName(QStringLiteral("Arial"));
        P.setFontSize(size);
        P.setFontBold(true);
        P.setFontCharset(shared.Font_Kodna_Strana);
    };
    auto bodyFont = [&] {
        P.setFontName(QStringLiteral("Courier New"));
        P.setFontBold(false);
        P.setFontSize(bodySize);
    };

    // Each copy is a document of its own, with its own total.
    for (int copy = 1; copy <= dialog.copies; ++copy) {
        QString conditions;
        if (!step([&] {
                titleFont(14);
                const QString spaces = QStringLiteral("   ");
                P.Print(p.SpacesBeforeTitle ? spaces + Citaj_Poraka(120) : Citaj_Poraka(120) + spaces);
            }) ||
            !step([&] {
                titleFont(10);
                P.Print(Citaj_Poraka(410));
            }) ||
            !step([&] {
                bodyFont();
                conditions = Vrati_Uslov_String(p.Conditions);
            }) ||
            !step([&] {
                // Each condition stands on a line of its own (a CR starts one).
                P.Print(conditions.isEmpty() ? Citaj_Poraka(581) : Citaj_Poraka(563));
                if (!conditions.isEmpty()) P.Print(conditions);
                P.Print();
            }) ||
            !step(bodyFont) || (rows && !step([&] {
                P.Print(header);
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
        int price = -1, charged = -1, dialled = -1, duration = -1, callTime = -1, callDate = -1;
        if (rs.isValid()) {
            const QStringList names = rs.FieldNames();
            auto place = [&](const QString &name) {
                const int i = fieldPlace(names, name);
                if (i < 0) on([] { platform::Raise(dao::errItemNotFound); });
                return i;
            };
            for (const KolonaPecatenje &k : columns) cells << place(k.Pole);
            price = place(QStringLiteral("Cena"));
            charged = place(QStringLiteral("Charge"));
            dialled = place(QStringLiteral("Dialed"));
            duration = place(QStringLiteral("Traenje"));
            callTime = place(QStringLiteral("Vreme"));
            callDate = place(QStringLiteral("Data"));
            if (!step([] {})) return;
        }
        // The price of a pulse, for the calls without a stored price (0 when
        // the tariffs have no row for it).
        double pulsePrice = 0;
        if (!step([&] {
                dao::Database db = p.Database();
                kvshared::Napolni_Tarifi(db);
                pulsePrice = kvshared::Cena_na_Impuls();
            }))
            return;

        // Exact money: the stored price, or for a charged call without one
        // its pulses times the pulse price, rounded as re-pricing stores it;
        // a call that is not charged (an incoming one) is not priced here.
        platform::Currency total;
        for (bool last = !rs.isValid(); !last;) {
            if (!step([&] { last = rs.Eof(); })) return;
            if (last) break;
            if (!step([&] {
                    if (rows) {
                        QString line = QStringLiteral(" ");
                        for (int i = 0; i < columns.size(); ++i) line += PrintCell(columns[i], fieldValue(rs, cells[i]));
                        P.Print(line);
                    }
                    const QVariant stored = fieldValue(rs, price);
                    if (stored.isValid() && !stored.isNull()) {
                        total += dao::ToCurrency(stored);
                    } else if (fieldValue(rs, charged).toBool()) {
                        const double pulses = kvshared::Presmetaj(fieldValue(rs, dialled), fieldValue(rs, duration),
                                                                  fieldValue(rs, callTime), fieldValue(rs, callDate));
                        total += dao::ToCurrency(pulsePrice * pulses);
                    }
                }))
                return;
            // A record that cannot be left ends the rows.
            last = true;
            if (!step([&] {
                    rs.MoveNext();
                    last = false;
                }))
                return;
        }

        if ((rows && !step([&] {
                P.Print(rule);
                P.Print(QStringLiteral(" "));
            })) ||
            !step([&] {
                P.setFontName(QStringLiteral("Arial"));
                P.setFontBold(true);
                P.setFontCharset(shared.Font_Kodna_Strana);
            }) ||
            (p.Statistics && !step([&] {
                P.Print({platform::Tab(2), Citaj_Poraka(122) + u' ' + p.ChargedDuration, platform::Tab(37),
                         Citaj_Poraka(123) + u' ' + p.UnchargedDuration, platform::Tab(69),
                         Citaj_Poraka(124) + u' ' + p.TotalDuration});
            })) ||
            !step([&] { P.Print(QStringLiteral(" ")); }) || !step([&] {
                P.setFontSize(14);
                P.Print({platform::Tab(2),
                         Citaj_Poraka(125) + platform::Format(total, kTotalFormat) + u' ' + Citaj_Poraka(412)});
            }) ||
            !step([&] {
                titleFont(10);
                P.Print(Citaj_Poraka(411));
            }) ||
            !step([&] { P.EndDoc(); }))
            return;
    }
}

} // namespace kolvex
