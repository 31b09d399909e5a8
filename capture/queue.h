// The queue of record lines that could not be stored yet: a file of the
// program folder, each line appended and synced to disk before it counts as
// taken, dropped from the file only once its row is stored.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

namespace sentrel {

struct Zapis_vo_Redica {
    qint64 broj = 0;      // sequence number, growing for the life of the file
    QDateTime primen;     // when the line was received
    QString linija;       // the line as it came, line end included
};

// The queue file of the program folder.
QString Pateka_na_Redica();
// Loads the queue from its file (at start; missing file: empty queue).
void Vcitaj_Redica();
bool Redica_Prazna();
const std::vector<Zapis_vo_Redica> &Redica();
// Appends lines to the file and syncs it; raises a run-time error when the
// lines could not be made durable (they are then not in the queue).
void Dodadi_vo_Redica(const std::vector<std::pair<QString, QDateTime>> &linii);
// Drops the entries numbered up to and including broj (they are stored).
void Otstrani_do(qint64 broj);
// Forgets the queue in memory (tests simulate a restart with it).
void Zaboravi_Redica();

} // namespace sentrel
