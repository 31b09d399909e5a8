// Test fixtures: a program folder in a temporary directory with databases
// made from data/ and the configuration files a case needs.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>
#include <vector>

namespace fixture {

// The passwords of the delivered database files (data/delivered.ini).
QString MainPassword();
QString CallsPassword();

// The SQL scripts that build a database of a kind ("main" or "calls").
QStringList Scripts(const QString &kind);

class ProgramFolder {
public:
    ProgramFolder();   // a new empty folder; it becomes platform::AppPath()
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

private:
    QTemporaryDir dir_;
    QString oldAppPath_;
};

} // namespace fixture

// Readable QString values in test failures.
#include <ostream>
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
