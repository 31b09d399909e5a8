#include "desktop/calls/export.h"

#include "desktop/callmodel/columns.h"
#include "desktop/callmodel/reprice.h"
#include "platform/boundgrid.h"
#include "desktop/common/form14.h"
#include "desktop/state.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/wholefile.h"
#include "shared/catalogue.h"
#include "shared/tariffs.h"

#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kolvex {

namespace {

using Format = platform::Workbook::CellFormat;

const QString kProcedura = QStringLiteral("Export_View");
// Calls written between two yields to the message loop (progress, cancel,
// the list closed).
constexpr long kCekor = 256;
// Rows the export's recordset keeps (an eighth of them read at a time).
constexpr long kRedoviVoMemorija = 16384;
// The first column of the calls (column A holds only the title block).
constexpr int kPrvaKolona = 2;

void prijavi(const platform::RuntimeError &e) { platform::ReportError(kProcedura, e); }

// The folder the export starts in: the folder of the last file saved, else
// the user's home.
QString pocetnaPapka() {
    const QString p = state().Papka_na_Izvoz;
    return !p.isEmpty() && QFileInfo(p).isDir() ? p : QDir::homePath();
}

// The window's caption as a file name: no folder separators.
QString imeNaDatoteka(QString caption) { return caption.replace(QLatin1Char('/'), QLatin1Char('-')).trimmed(); }

platform::Workbook::Alignment poramnuvanje(const QString &kod) {
    const double v = platform::Val(kod);
    return v >= platform::Workbook::General && v <= platform::Workbook::Right ? platform::Workbook::Alignment(int(v))
                                                                                : platform::Workbook::General;
}

// Marks a window's export under way for the life of the run.
class Izvezuvanje {
public:
    explicit Izvezuvanje(QObject *w) : w_(w) { state().Izvezuvanja << w_; }
    ~Izvezuvanje() {
        state().Izvezuvanja.removeIf([this](const QPointer<QObject> &p) { return !p || p == w_; });
    }
    static bool VoTek(QObject *w) {
        return std::any_of(state().Izvezuvanja.cbegin(), state().Izvezuvanja.cend(),
                           [w](const QPointer<QObject> &p) { return p && p == w; });
    }
    Izvezuvanje(const Izvezuvanje &) = delete;
    Izvezuvanje &operator=(const Izvezuvanje &) = delete;

private:
    QPointer<QObject> w_;
};

} // namespace

void Export_View(const ExportSource &izvor, const QString &format) {
    if (format != QLatin1String("Excel")) return;
    ExportCallView(izvor);
}

void ExportCallView(const ExportSource &izvor, int maxRedovi) {
    using kvshared::Citaj_Poraka;
    if (!izvor.window || izvor.WindowGone()) return;
    // One job on a list at a time: its run, sort or deletion, or an export.
    if (izvor.JobUnderWay() || Izvezuvanje::VoTek(izvor.window)) {
        platform::MsgBox(Citaj_Poraka(190));
        return;
    }
    Izvezuvanje oznaka(izvor.window);
    Napredok napredok;
    auto prekinato = [&] { return !izvor.window || izvor.WindowGone() || napredok.Prekinato(); };

    // The columns, and the list's full result through a recordset of the
    // export's own on the list's own database, in the list's order.
    QVector<KolonaPecatenje> koloni;
    dao::Database db;
    dao::Recordset rs;
    std::vector<int> polinja; // the columns' fields in rs
    PriceFields ceni;
    const bool otvoreno = platform::ReportAndReturn(
        [&] {
            Definiraj_Koloni_za_Pecatenje(state().Koloni);
            koloni = state().Koloni.Vidlivi_Koloni_Pecatenje;
            auto *data2 = qobject_cast<platform::DataControl *>(izvor.Data2.data());
            if (!data2) platform::Raise(platform::errObjectNotSet);
            db = data2->Database;
            const dao::Recordset prikazan = data2->Recordset();
            if (!db.isValid() || !prikazan.isValid()) platform::Raise(platform::errObjectNotSet);
            rs = db.OpenRecordset(prikazan.Name(), dao::dbOpenSnapshot);
            // A walk from first to last: larger pages, fewer queries.
            rs.setCacheSize(kRedoviVoMemorija);
            const QStringList iminja = rs.FieldNames();
            auto pole = [&](const QString &ime) {
                for (int i = 0; i < iminja.size(); ++i)
                    if (iminja[i].compare(ime, Qt::CaseInsensitive) == 0) return i;
                rs.Fields(ime); // no such field: 3265
                return -1;
            };
            for (const KolonaPecatenje &k : koloni) polinja.push_back(pole(k.Pole));
            ceni = PriceFields::Of(pole);
        },
        prijavi);
    if (!otvoreno) return;

    // The count first: a report that would not fit the sheet is refused
    // before anything is written. An empty list is reported and exported.
    long n = 0;
    {
        platform::ResumeNext on(prijavi);
        on([&] { rs.MoveLast(); });
        if (!on([&] { n = rs.RecordCount(); })) return;
    }
    if (qint64(n) + RedoviNaIzvestaj > maxRedovi) {
        prijavi(platform::RuntimeError(platform::errOverflow, platform::ErrorText(platform::errOverflow)));
        return;
    }
    napredok.Maksimum(n);

    // The pulse price: without a tariff "-" calls without a price add nothing.
    double cenaNaImpuls = 0;
    platform::ReportAndReturn(
        [&] {
            kvshared::Napolni_Tarifi(db);
            cenaNaImpuls = kvshared::Cena_na_Impuls();
        },
        prijavi);

    // The file, named whole and agreed before a row is read; cancelling
    // saves nothing and shows nothing.
    QString pateka;
    QString ime = imeNaDatoteka(izvor.Caption ? izvor.Caption() : QString());
    QString papka = pocetnaPapka();
    for (;;) {
        try {
            pateka = platform::ShowSave(Citaj_Poraka(550).remove(QLatin1Char('&')), ime,
                                        QStringLiteral("Microsoft Excel (*.xlsx)"), papka);
        } catch (const platform::RuntimeError &e) {
            if (e.Number != platform::errCancel) prijavi(e);
            return;
        }
        if (prekinato()) return;
        // The dialog asked before replacing the name it gave; a suffix
        // added here names a file it did not ask about.
        if (pateka.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) break;
        pateka += QStringLiteral(".xlsx");
        if (platform::AgreeToReplace(platform::ExistingFiles({pateka}))) break;
        ime = QFileInfo(pateka).fileName();
        papka = QFileInfo(pateka).absolutePath();
    }

    std::unique_ptr<platform::Workbook> kniga;
    platform::Currency vkupno;
    int red = 6;
    const bool napisano = platform::ReportAndReturn(
        [&] {
            // Written beside the file, which it replaces when it is whole.
            kniga = std::make_unique<platform::Workbook>(QFileInfo(pateka).absolutePath());
            const Format naslov = Format().Bold().Font(QStringLiteral("Arial"), 14);
            const Format arial = Format().Bold().Font(QStringLiteral("Arial"), 10);
            kniga->Write(2, 1, Citaj_Poraka(120), naslov);
            kniga->Write(4, 1, Citaj_Poraka(410), arial);
            // Each column's alignment holds for the whole column, the total,
            // statistics and footer in column B included: set before its cells.
            for (int j = 0; j < koloni.size(); ++j) kniga->SetColumnAlignment(j + kPrvaKolona, poramnuvanje(koloni[j].Poramnuvanje));
            for (int j = 0; j < koloni.size(); ++j) kniga->Write(red, j + kPrvaKolona, koloni[j].Naslov, Format().Bold());

            if (n > 0) rs.MoveFirst();
            long napisani = 0;
            for (; !rs.Eof(); rs.MoveNext()) {
                ++red;
                for (int j = 0; j < koloni.size(); ++j) {
                    const QVariant v = rs.Fields(polinja[size_t(j)]).Value();
                    kniga->Write(red, j + kPrvaKolona, platform::Format(v, QString()));
                }
                // The stored price; a charged call without one at the price
                // re-pricing would store, without a box.
                vkupno += PriceInTotal(rs, ceni, cenaNaImpuls, PricingErrors::Quiet);
                if (++napisani % kCekor == 0) {
                    napredok.Cekor(napisani);
                    platform::DoEvents();
                    if (prekinato()) return;
                }
            }
            napredok.Cekor(napisani);
            platform::DoEvents();
            if (prekinato()) return;

            red += 2;
            kniga->Write(red, kPrvaKolona,
                         Citaj_Poraka(125) + platform::Format(vkupno, QStringLiteral("###,###,###,###,###,##0.00")) +
                             QLatin1Char(' ') + Citaj_Poraka(412),
                         arial);
            red += 2;
            const std::array<QString, 3> traenja = izvor.Durations();
            for (int i = 0; i < 3; ++i)
                kniga->Write(red++, kPrvaKolona, Citaj_Poraka(122 + i) + QLatin1Char(' ') + traenja[size_t(i)], arial);
            red += 1;
            kniga->Write(red, kPrvaKolona, Citaj_Poraka(411), arial);
        },
        prijavi);
    if (!napisano || prekinato()) return; // the workbook goes unsaved: no file

    platform::ReportAndReturn(
        [&] {
            kniga->SaveAs(pateka, true);
            state().Papka_na_Izvoz = QFileInfo(pateka).absolutePath();
        },
        prijavi);
}

} // namespace kolvex
