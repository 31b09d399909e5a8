/*
 * Carries out the two terminal commands that set or remove the master login. IsMasterCommand spots
 * either flag anywhere in the arguments, and MasterCommand then requires it to stand alone before
 * dispatching. setMaster asks through the supplied ReadLine for a name and the password twice,
 * checks them and writes them with WriteMaster; removeMaster deletes the file. Every message goes
 * through tell, and each path returns ExitNormal or ExitFatal.
 */
#include "setup/master.h"

#include "platform/errors.h"
#include "platform/forms.h"
#include "shared/credentials.h"

#include <QByteArray>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace prelin {

namespace {

const QString kSet = QStringLiteral("--set-master");
const QString kRemove = QStringLiteral("--remove-master");

int setMaster(const ReadLine &read, const std::function<void(const QString &)> &tell) {
    const std::optional<QString> name = read(QStringLiteral("Master login user name: "), false);
    // A prompt is asked only if the previous answer came, so an ended input stops the questions
    // and leaves again empty.
    const std::optional<QString> password = name ? read(QStringLiteral("Password: "), true) : std::nullopt;
    const std::optional<QString> again = password ? read(QStringLiteral("Password again: "), true) : std::nullopt;
    if (!again) {
        tell(QStringLiteral("prelin: the input ended; MASTER.INI is unchanged."));
        return platform::ExitFatal;
    }
    // Only the name is trimmed: a name of spaces is refused, while spaces in a password are kept.
    if (name->trimmed().isEmpty() || password->isEmpty()) {
        tell(QStringLiteral("prelin: the user name and the password must not be empty; MASTER.INI is unchanged."));
        return platform::ExitFatal;
    }
    if (*password != *again) {
        tell(QStringLiteral("prelin: the two passwords differ; MASTER.INI is unchanged."));
        return platform::ExitFatal;
    }
    try {
        kvshared::WriteMaster(name->trimmed(), *password);
    } catch (const platform::RuntimeError &e) {
        tell(QStringLiteral("prelin: %1 could not be written: %2").arg(kvshared::MasterPath(), e.Description));
        return platform::ExitFatal;
    }
    tell(QStringLiteral("%1 written. In Prelin's login type the user name with a capital first letter.")
             .arg(kvshared::MasterPath()));
    return platform::ExitNormal;
}

int removeMaster(const std::function<void(const QString &)> &tell) {
    try {
        // A missing file is reported but still exits normally.
        if (kvshared::DeleteMaster())
            tell(QStringLiteral("%1 removed: there is no master login now.").arg(kvshared::MasterPath()));
        else
            tell(QStringLiteral("There is no %1: there was no master login.").arg(kvshared::MasterPath()));
    } catch (const platform::RuntimeError &e) {
        tell(QStringLiteral("prelin: %1 could not be removed: %2").arg(kvshared::MasterPath(), e.Description));
        return platform::ExitFatal;
    }
    return platform::ExitNormal;
}

} // namespace

std::optional<QString> ReadFromTerminal(const QString &prompt, bool secret) {
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios old{};
    // Echo is changed only for a secret read on a terminal whose settings could be read; piped
    // input is read as it is.
    const bool hide = secret && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (hide) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the Enter, so the next prompt starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    int c = 0;
    while ((c = std::getc(stdin)) != EOF && c != '\n') line.append(char(c));
    if (hide) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // Only an end of input before any byte gives no answer; a last line without a newline, or an
    // empty typed line, is still returned.
    if (c == EOF && line.isEmpty()) return std::nullopt;
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromLocal8Bit(line);
}

bool IsMasterCommand(const QStringList &args) { return args.contains(kSet) || args.contains(kRemove); }

int MasterCommand(const QStringList &args, const ReadLine &read, const std::function<void(const QString &)> &tell) {
    if (args.size() != 1) {
        tell(QStringLiteral("usage: prelin --set-master | prelin --remove-master"));
        return platform::ExitFatal;
    }
    // Given IsMasterCommand and a single argument, anything other than kSet is kRemove.
    return args[0] == kSet ? setMaster(read, tell) : removeMaster(tell);
}

} // namespace prelin
