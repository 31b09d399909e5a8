/*
 * Sets up a program folder for the window benchmarks: a temporary directory made the program's
 * path, holding RIRA_ZO.MDB and, unless a call database is given, log.mdb, both built from SQL
 * scripts under DATA_DIR, plus KVX.INI naming the call database. Passwords come from
 * data/delivered.ini through delivered(); both database passwords are written encoded and
 * scrambled, the `baza` path plain. LogIn needs the folder to exist and can run again on each
 * iteration, since it resets both state objects first. CancelSearchForms polls every millisecond
 * for a modal Form3 and presses its Command2. RunWindowBenchmarks forces the offscreen platform
 * before building the QApplication.
 */
#include "program_folder.h"

#include "desktop/calls/form3.h"
#include "desktop/state.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>

namespace bench {

namespace {

// A password of the delivered files (data/delivered.ini).
QString delivered(const QString &key) {
    // Reads the whole file and returns the rest of the first line that starts with "key=",
    // trimmed, which also drops the '\r' of a CRLF line; for example, "Key= x" gives "x". If no
    // line matches or the file cannot be opened, the result is an empty string.
    QFile f(QStringLiteral(DATA_DIR "/delivered.ini"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key.toLatin1() + '=')) return QString::fromLatin1(line.mid(key.size() + 1)).trimmed();
    return QString();
}

} // namespace

ProgramFolder::ProgramFolder(const QString &calls, const QString &callsPassword) {
    platform::SetAppPath(dir_.path());
    dao::CreateDatabase(dir_.path() + "/RIRA_ZO.MDB",
                        {QStringLiteral(DATA_DIR "/main-schema.sql"), QStringLiteral(DATA_DIR "/main-content.sql"),
                         QStringLiteral(DATA_DIR "/main-poraki.sql")},
                        delivered("MainPassword"));
    // A given call database is written to KVX.INI as it is, with the given password; only an empty
    // path makes log.mdb with the delivered call password.
    QString baza = calls, password = callsPassword;
    if (baza.isEmpty()) {
        baza = dir_.path() + "/log.mdb";
        password = delivered("CallsPassword");
        dao::CreateDatabase(baza,
                            {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql"),
                             QStringLiteral(DATA_DIR "/calls-poraki.sql")},
                            password);
    }
    const QString ini = dir_.path() + "/KVX.INI";
    // Both passwords are encoded before the scrambled write, under `option` and `option1`, while
    // `baza` is written plain.
    kvshared::Snimi("option", kvshared::encode(delivered("MainPassword")), ini, kvshared::KeyForm::Scrambled);
    kvshared::Snimi("option1", kvshared::encode(password), ini, kvshared::KeyForm::Scrambled);
    kvshared::Snimi("baza", baza, ini);
}

void ProgramFolder::LogIn(short level) const {
    // Both states are reset before the three routines run, so nothing from an earlier iteration's
    // login carries over. The level and the two flags are set last, after those routines.
    kolvex::state().reset();
    kvshared::state().reset();
    kvshared::Proveri_INI_Datoteka();
    kvshared::Proveri_Glavna_Baza();
    kvshared::Definiraj_Jazik();
    kolvex::state().Nivo_na_Korisnik = level;
    kolvex::state().Startuvanje_Zavrseno = true;
    kolvex::state().Prvo_Aktiviranje = true;
}

CancelSearchForms::CancelSearchForms() {
    // A 1 ms interval with no stop: the timer fires for as long as the object lives and the event
    // loop turns. On any other modal widget, or on none, the lambda does nothing.
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [] {
        if (auto *f = qobject_cast<kolvex::Form3 *>(QApplication::activeModalWidget())) f->Command2_Click();
    });
    timer_.start();
}

int RunWindowBenchmarks(int argc, char **argv) {
    // Unlike print_bench, this overrides any platform the caller chose, and it must be set before
    // the QApplication reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::SetAppTitle(QStringLiteral("Kolvex"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

} // namespace bench
