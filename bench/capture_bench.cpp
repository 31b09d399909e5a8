// Storing call records end to end, into a call database on disk, without
// debug mode: one by one (each durable when the call returns), and a burst
// of 20,000 records as an exchange sends after a cable fault.
#include "capture/config.h"
#include "capture/globals.h"
#include "capture/profile.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "platform/dao.h"
#include "platform/paths.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kPassword = QStringLiteral("bench");

// A program folder with a fresh call database and the delivered profiles.
struct Folder {
    QTemporaryDir dir;
    Folder() {
        platform::SetAppPath(dir.path());
        dao::CreateDatabase(dir.path() + "/log.mdb",
                            {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql"),
                             QStringLiteral(DATA_DIR "/calls-poraki.sql")},
                            kPassword);
        QFile ini(dir.path() + "/KVL.INI");
        ini.open(QIODevice::WriteOnly);
        ini.write("[Konfiguracija]\r\noption1=" + kvshared::encode(kPassword).toLatin1() + "\r\n");
        ini.close();
        sentrel::Definiraj_INI_Pateka();
        sentrel::Update_Lokacija_na_Razgovori();
        sentrel::Tekoven_Jazik = "English";
        sentrel::Tip_Centrala = "SMDR Fixed";
        sentrel::ForgetQueue();
        sentrel::Centrala(sentrel::Tip_Centrala);
        auto db = sentrel::Otvori_Baza_na_Razgovori();
        kvshared::Napolni_Tarifi(db);
    }
    ~Folder() { dao::ReleaseConnections(); }
};

QString line(long i) {
    return QString("12/03/26 %1:%2:%3  %4 03 07%5         00:03:27 O 0'05 4711      \r\n")
        .arg(8 + i / 3600 % 10, 2, 10, QChar('0'))
        .arg(i / 60 % 60, 2, 10, QChar('0'))
        .arg(i % 60, 2, 10, QChar('0'))
        .arg(200 + i % 100)
        .arg(1000000 + i % 8999999, 7, 10, QChar('0'));
}

void BM_RecordsOneByOne(benchmark::State &state) {
    Folder f;
    long i = 0;
    for (auto _ : state) sentrel::Vnesi_nov_Zapis(line(i++));
    state.SetItemsProcessed(i);
    if (sentrel::Vkupno_Razgovori < i) state.SkipWithError("records were not stored");
}

// As the service runs it: every stored call also refreshes the icon's tip,
// which reads three texts of the catalogue.
void BM_RecordsOneByOneWithTip(benchmark::State &state) {
    Folder f;
    QString tip;
    sentrel::state().SetTypeHook = [&tip](const QString &t) { tip = t; };
    long i = 0;
    for (auto _ : state) sentrel::Vnesi_nov_Zapis(line(i++));
    sentrel::state().SetTypeHook = nullptr;
    state.SetItemsProcessed(i);
    if (!tip.contains(QString::number(sentrel::Broj_Naplatlivi))) state.SkipWithError("the tip was not set");
}

void BM_BurstOf20000(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder f;
        sentrel::Vkupno_Razgovori = 0;
        state.ResumeTiming();
        std::vector<std::pair<QString, QDateTime>> lines;
        for (long i = 0; i < 20000; ++i) lines.emplace_back(line(i), QDateTime::currentDateTime());
        sentrel::TakeLines(lines, nullptr);
        sentrel::StoreQueued();
        if (sentrel::Vkupno_Razgovori != 20000) state.SkipWithError("records were not stored");
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}

BENCHMARK(BM_RecordsOneByOne)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_RecordsOneByOneWithTip)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_BurstOf20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
