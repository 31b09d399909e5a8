// Test fixtures: a program folder in a temporary directory with databases
// made from data/ and the configuration files a case needs.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <utility>
#include <vector>

namespace fixture {

// Program state objects are reset before every test: the shared library's
// and the clock always, a program's own through a StateReset object at
// namespace scope in its test program.
struct StateReset {
    explicit StateReset(std::function<void()> reset);
};
void ResetStates();

// The code a call ended the program with (platform::EndProgram), or -1 when
// it returned.
int EndCode(const std::function<void()> &call);

// The permission bits of a file (07777), or -1 when there is none.
int FileMode(const QString &path);

// The passwords of the delivered database files (data/delivered.ini).
QString MainPassword();
QString CallsPassword();

// The SQL scripts that build a database of a kind ("main" or "calls").
QStringList Scripts(const QString &kind);

class ProgramFolder {
public:
    ProgramFolder();   // a new empty folder; it becomes platform::AppPath()
    // The same in a folder of the given one (a file system in memory, for
    // a test that syncs its files tens of thousands of times).
    explicit ProgramFolder(const QString &parent);
    ~ProgramFolder();  // restores the former AppPath
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const;

    // Builds RIRA_ZO.MDB / log.mdb (or another name) from data/.
    QString makeMainDb(const QString &name = "RIRA_ZO.MDB", const QString &password = MainPassword());
    QString makeCallsDb(const QString &name = "log.mdb", const QString &password = CallsPassword());

    // Writes a configuration file with CR LF line ends: the section line,
    // then key=value lines as given (values as they stand).
    QString writeIni(const QString &name, const std::vector<std::pair<QString, QString>> &keys);
    // Writes raw bytes to a file of the folder.
    QString writeFile(const QString &name, const QByteArray &bytes);
    QByteArray readFile(const QString &name) const;

    // MASTER.INI: the delivered master login (a copy of data/master.ini), or
    // one of the test's own (hashed here; few iterations, to stay quick).
    QString writeMaster();
    QString writeMaster(const QString &name, const QString &password);

private:
    QTemporaryDir dir_;
    QString oldAppPath_;
    int oldHashIterations_;
};

// A pseudo-terminal pair, both sides raw; the slave stands for a serial
// device (link COM1 of a program folder to slavePath), the master for the
// exchange at the far end. Master reads do not block.
struct Pty {
    int master = -1, slave = -1;
    QString slavePath; // empty when no pair could be made
    Pty();
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    bool write(const QByteArray &bytes) const;
    // What the far end has received; with waitMs, waits that long at most for
    // the first bytes (letting events run meanwhile).
    QByteArray read(int waitMs = 0) const;
    void close();
};

} // namespace fixture

// Readable QString values in test failures.
#include <ostream>
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
