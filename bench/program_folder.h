// A desktop program folder for the benchmarks, in a temporary directory that
// is the program's folder while it lives: RIRA_ZO.MDB made from data/ and
// KVX.INI with both database passwords and `baza` naming the call database
// (a log.mdb of its own, made from data/, when none is given); and the main
// of the benchmark programs that show windows.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTimer>

namespace bench {

class ProgramFolder {
public:
    explicit ProgramFolder(const QString &calls = QString(), const QString &callsPassword = QString());
    QString path() const { return dir_.path(); }
    // The program's state after a login at a level: settings and language
    // read, the main window still to come.
    void LogIn(short level) const;

private:
    QTemporaryDir dir_;
};

// While it lives, the search form that the main window's first activation
// shows modally is cancelled as soon as it is up (as a user pressing Esc).
class CancelSearchForms {
public:
    CancelSearchForms();
private:
    QTimer timer_;
};

// The main of a benchmark program of windows: a QApplication on the
// offscreen platform, then the benchmarks.
int RunWindowBenchmarks(int argc, char **argv);

} // namespace bench
