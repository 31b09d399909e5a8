#include "desktop/shell/repricejob.h"

#include "desktop/callmodel/reprice.h"
#include "desktop/common/form14.h"
#include "desktop/common/jobs.h"
#include "desktop/state.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QPointer>
#include <optional>

namespace kolvex {

void Recalculate_Ceni_na_Razgovori(const QString &condition, long batchSize) {
    Recalculate_Ceni_na_Razgovori(RepricingTarget{condition, {}, {}}, batchSize);
}

void Recalculate_Ceni_na_Razgovori(const RepricingTarget &target, long batchSize) {
    const QString &condition = target.condition;
    // Alone: refused while another job writes or reads the calls, and no
    // such job begins while this one yields.
    JobHold job = BeginJob(Job::Repricing);
    if (!job) return;
    const QString proc = QStringLiteral("Recalculate_Ceni_na_Razgovori");
    QPointer<Form14> progress = new Form14;
    progress->Form_Load();
    ComputationResult r;
    std::optional<platform::RuntimeError> greska;
    const bool done = platform::ReportAndReturn(
        [&] {
            dao::Database db = target.filePath.isEmpty() ? kvshared::Otvori_Baza_na_Razgovori()
                                                     : kvshared::OpenCallDatabaseAt(target.filePath, target.connection);
            if (!db.isValid()) return; // the opening has shown its message
            // The connection goes with this step, also when it fails.
            r = Recalculate_Ceni_na_Razgovori(
                db, condition,
                [&](long doneCount, long vkupno) {
                    if (!progress) return true;
                    if (doneCount == 0) {
                        progress->SetMaximum(vkupno);
                        progress->SetStep(0);
                        progress->show();
                    } else {
                        progress->SetStep(doneCount);
                    }
                    // No transaction is open here.
                    platform::DoEvents();
                    return true;
                },
                batchSize);
            // Nothing selected: there is no record to re-price.
            if (r.vkupno == 0) throw dao::Error(dao::errNoCurrentRecord, QStringLiteral("No current record."));
        },
        [&](const platform::RuntimeError &e) { greska = e; });
    if (progress) progress->Zatvori();
    ++state().RepricingJobs;
    // Written: the job ends before its boxes, and the open views show
    // what it stored.
    job.reset();
    if (!done) {
        platform::ReportError(proc, *greska);
        return;
    }
    if (r.errorCount == 0) return;
    // One summary of the calls that could not be priced.
    QString text = kvshared::Citaj_Poraka(463) + QStringLiteral(" ") + QString::number(r.errorCount);
    for (const QString &g : r.firstErrors) text += QStringLiteral("\n") + kvshared::Citaj_Poraka(464) + QStringLiteral(" ") + g;
    platform::MsgBox(text, platform::vbOKOnly, kvshared::Citaj_Poraka(461));
}

} // namespace kolvex
