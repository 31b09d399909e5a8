// Each desk reads the phone book of its own main database in the call
// database. Other desks as programs of their own: two more Kolvex
// installations, each in a program folder of its own (its KVX.INI and its
// main database at another path, with phone-book names of its own; one a
// byte copy of this desk's), all with `baza` naming this desk's call
// database, start and end in turns while this desk opens lists: every list
// holds all its calls with this desk's names, and no box comes up. One desk starts to its login window
// and ends there with Esc; the other starts as the start-up user to its main
// window and ends with Esc at the search form and Alt+F4 at the main window.
// The other desks run on the X server of the test and their keys are pressed
// there (the other_desks_on_x test runs this suite on Xvfb with openbox; on
// any other platform it skips). And a desk whose main database is on
// read-only media, where its phone book cannot be read in the call database:
// its lists still open with every call, the dialled numbers without names,
// and it is told once.
#include "calllist_fixture.h"
#include "common/file_faults.h"
#include "desktop/mainwindow/form10.h"
#include "shared/builtintexts.h"
#include "shared/config.h"
#include "shared/scramble.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using kolvex::Form2;

// The values a list's grid shows in a column of an expression, row by row.
QStringList column(const Form2 *list, const QString &expression) {
    const auto &columns = list->Koloni_na_Formata;
    int c = -1;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].Expression == expression) c = i;
    QStringList out;
    auto *m = list->DBGrid1->boundModel();
    m->fetchAll();
    for (int r = 0; c >= 0 && r < m->records(); ++r) out << m->index(r, c).data().toString();
    return out;
}

// This desk's program folder, with its main database, on read-only media;
// the call database elsewhere.
class UnreadablePhoneBook : public shell_fixture::Shell {
protected:
    QTemporaryDir elsewhere;
    std::optional<file_faults::ReadOnlyFolder> media;
    kolvex::MDIForma *g = nullptr;

    void SetUp() override {
        Shell::SetUp();
        dao::ReleaseConnections();
        const QString moved = elsewhere.filePath("log.mdb");
        ASSERT_TRUE(QFile::copy(CallDatabase::calls, moved));
        CallDatabase::calls = moved;
        writeIni(moved);
        // The start-up user, so that the start goes on to the main window.
        addUser("clerk", "pass", 5);
        setStartupUser("clerk");
        {
            dao::Database db = calls();
            insertCalls(db, calllist_fixture::kCallFields, calllist_fixture::kCalls, calllist_fixture::kOutgoingFixed);
            dao::Database main = kvshared::OpenMainDatabase(false);
            main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('0038923', 'Mila Petrova')");
        }
        // Every connection closed, so that no log is left beside the file.
        dao::ReleaseConnections();
        ASSERT_FALSE(QFile::exists(kvshared::state().Pateka_Glavna_Baza + "-shm"));
        media.emplace(pf.path());
        if (!media->ready()) GTEST_SKIP() << "no read-only folder can be made here";
    }
    void TearDown() override {
        if (g) g->MdiArea->closeAllSubWindows();
        Shell::TearDown();
        dao::ReleaseConnections();
        media.reset();
    }
};

TEST_F(UnreadablePhoneBook, ListsShowEveryCallWithNumbersInPlaceOfNamesToldOnce) {
    platform::ScriptedResponder ui;
    ui.thenOk();
    // The start, to the main window (its first search form cancelled); then
    // lists, each on a connection of its own.
    {
        shell_fixture::SearchForms answer;
        kolvex::Form10 login;
        login.Form_Load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.shown == 1; }, 60000));
    }
    g = qobject_cast<kolvex::MDIForma *>(kolvex::state().Main.data());
    ASSERT_TRUE(g);
    QList<QPointer<Form2>> lists;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto *list = new Form2;
        lists << list;
        list->ShowWindow(g);
        ASSERT_TRUE(lists.last());
        EXPECT_EQ(lists.last()->Label9->text(), "6");
        EXPECT_EQ(column(lists.last(), "Razgovori.Dialed"), QStringList({"070123", "0038923", "021234", "", "2123456", ""}));
        EXPECT_EQ(column(lists.last(), "Telefonski_imenik_linked.Opis"), QStringList(6, QString()));
    }
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("Definiraj_Linkovi_kon_Tabeli. Greska broj 3051. "));
    EXPECT_TRUE(ui.texts()[0].contains(kvshared::state().Pateka_Glavna_Baza));
}

// This desk's main database refused while the desk runs (the file gone,
// another password): the lists opened meanwhile hold every call with the
// numbers in place of names and the built-in texts in place of the
// catalogue's, in either language, and the refusal is told once, in the
// form of the first reading it refused; once the file reads again the
// lists have their texts and names back, and a new refusal is told again.
class RefusedMainDatabase : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database main = kvshared::OpenMainDatabase(false);
        main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('0038923', 'Mila Petrova')");
        main.Execute("UPDATE Poraki SET English = 'Calls of the office', Makedonski = 'Razgovori na kancelarijata' WHERE Sifra = 60");
        main.Close();
        dao::ReleaseConnections();
        kept = pf.file("KEPT.MDB");
        ASSERT_TRUE(QFile::copy(kvshared::state().Pateka_Glavna_Baza, kept));
    }
    void TearDown() override {
        if (g) g->MdiArea->closeAllSubWindows();
        CallList::TearDown();
    }
    QString kept;
};

TEST_F(RefusedMainDatabase, ListsOpenWithEveryCallAndTheBuiltInTextsToldOnce) {
    const QString file = kvshared::state().Pateka_Glavna_Baza;
    const QString ini = kvshared::state().Pateka_INI;
    const QString password = kvshared::Citaj_INI("option", ini);
    struct Cause {
        const char *name;
        std::function<void()> refuse, mend;
        QString told; // the box's beginning
    };
    const Cause causes[] = {
        {"gone", [&] { dao::ReleaseConnections(); ASSERT_TRUE(QFile::remove(file)); },
         [&] { ASSERT_TRUE(QFile::copy(kept, file)); }, "Citaj_Poraka. Error number 3024. "},
        {"another password", [&] { kvshared::Snimi("option", kvshared::encode("pogresna"), ini, kvshared::KeyForm::Scrambled); },
         [&] { kvshared::Snimi("option", password, ini); }, "Citaj_Poraka. Error number 3031. "},
    };
    for (const Cause &c : causes) {
        for (const char *language : {"English", "Makedonski"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + language);
            kvshared::state().Tekoven_Jazik = language;
            c.refuse();
            QList<QPointer<Form2>> lists;
            {
                platform::ScriptedResponder ui;
                ui.thenOk();
                for (int i = 0; i < 3; ++i) {
                    lists << all();
                    ASSERT_TRUE(lists.last());
                    EXPECT_EQ(lists.last()->Label9->text(), "6");
                    // The title: the text and the window's number.
                    EXPECT_TRUE(lists.last()->windowTitle().startsWith(kvshared::BuiltInText(60, language) + ' '))
                        << lists.last()->windowTitle().toStdString();
                    EXPECT_EQ(column(lists.last(), "Razgovori.Dialed"),
                              QStringList({"070123", "0038923", "021234", "", "2123456", ""}));
                    EXPECT_EQ(column(lists.last(), "Telefonski_imenik_linked.Opis"), QStringList(6, QString()));
                }
                ASSERT_EQ(ui.texts().size(), 1) << ui.texts().join('|').toStdString();
                EXPECT_TRUE(ui.texts()[0].startsWith(c.told)) << ui.texts()[0].toStdString();
            }
            g->MdiArea->closeAllSubWindows();
            c.mend();
            {
                platform::ScriptedResponder none;
                QPointer<Form2> list = all();
                ASSERT_TRUE(list);
                EXPECT_TRUE(list->windowTitle().startsWith(QLatin1String(language) == QLatin1String("English")
                                                               ? "Calls of the office " : "Razgovori na kancelarijata "))
                    << list->windowTitle().toStdString();
                EXPECT_EQ(column(list, "Telefonski_imenik_linked.Opis"), QStringList({"", "Mila Petrova", "", "", "", ""}));
            }
            g->MdiArea->closeAllSubWindows();
        }
    }
}

#ifdef KOLVEX_EXE

// How long a state is waited for at most: a bound for a machine whose every
// core is busy, not a pace (each wait ends as soon as its state holds).
constexpr int kStateMs = 90000;

// xdotool on the test's X server: its output, empty when it failed.
QString xdotool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(kStateMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// What the call database's link names as its file ("" for no link), read as
// another program reads it.
QString linkedFile(const QString &calls) {
    sqlite3 *raw = nullptr;
    QString path;
    if (sqlite3_open_v2(QFile::encodeName(calls).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(raw, 5000);
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "SELECT dbpath FROM dao_links WHERE name = '" + kvshared::LinkName.toUtf8() + "'";
        if (sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            path = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return path;
}

// A title as xdotool's extended regular expression matches it from its start.
QString titleStart(const QString &title) {
    QString out = QStringLiteral("^");
    for (const QChar c : title) {
        if (QStringLiteral(".[]{}()\\*+?^$|").contains(c)) out += '\\';
        out += c;
    }
    return out;
}

// Another desk: the kolvex program in a folder of its own with KVX.INI and
// RIRA_ZO.MDB, run on the X server.
struct OtherDesk {
    QString name;
    QTemporaryDir folder;
    QString main;
    QProcess program;

    QString file(const QString &f) const { return folder.filePath(f); }
    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        // Its settings, if it wrote any, stay in the test's folder.
        env.insert("XDG_CONFIG_HOME", file("config"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.path());
        program.start(file("kolvex"), {});
    }
    // Its visible window whose title begins so, "" for none (both conditions
    // asked: xdotool takes either by default).
    QString window(const QString &title) const {
        const QString found = xdotool(
            {"search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()), "--name", titleStart(title)});
        return found.section('\n', 0, 0);
    }
    QString output() { return QString::fromLocal8Bit(program.readAllStandardError() + program.readAllStandardOutput()); }
};

class OtherDesks : public calllist_fixture::CallList {
protected:
    OtherDesk atLogin, atMainWindow;

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool (ctest's other_desks_on_x runs these on one)";
        CallList::SetUp();
        atLogin.name = "the desk at its login";
        atMainWindow.name = "the desk at its main window";
        // The start-up user the second desk's folder has the key for.
        addUser("clerk", "pass", 5);
        setStartupUser("clerk");
        setPhoneBook(kvshared::state().Pateka_Glavna_Baza, {{"0038923", "Mila Petrova"}, {"070123", "Vera Stojanova"}});
        dao::ReleaseConnections();
        // The first desk's main database is a byte copy of this one's,
        // then names of its own; the second's is made from the delivered
        // schema.
        for (OtherDesk *d : {&atLogin, &atMainWindow}) {
            d->main = d->file("RIRA_ZO.MDB");
            if (d == &atLogin) {
                ASSERT_TRUE(QFile::copy(kvshared::state().Pateka_Glavna_Baza, d->main));
            } else {
                dao::CreateDatabase(d->main, fixture::Scripts("main"), fixture::MainPassword());
            }
            // Written as the other desk's program writes it: this one never
            // opens the other desk's main database.
            sqlite3 *raw = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(d->main).constData(), &raw), SQLITE_OK);
            const QByteArray names = "DELETE FROM Telefonski_imenik; INSERT INTO Telefonski_imenik (Broj, Opis) VALUES "
                                     "('0038923', 'Not ours " + d->name.toUtf8() + "'), ('070123', 'Not ours either')";
            EXPECT_EQ(sqlite3_exec(raw, names.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
            sqlite3_close(raw);
            kvshared::Snimi("option", kvshared::encode(fixture::MainPassword()), d->file("KVX.INI"), kvshared::KeyForm::Scrambled);
            kvshared::Snimi("option1", kvshared::encode(fixture::CallsPassword()), d->file("KVX.INI"), kvshared::KeyForm::Scrambled);
            kvshared::Snimi("language", kvshared::encode("English"), d->file("KVX.INI"), kvshared::KeyForm::Scrambled);
            kvshared::Snimi("baza", CallDatabase::calls, d->file("KVX.INI"));
            // The program folder is the folder of the executable.
            if (::link(KOLVEX_EXE, QFile::encodeName(d->file("kolvex")).constData()) != 0) {
                ASSERT_TRUE(QFile::copy(KOLVEX_EXE, d->file("kolvex")));
            }
        }
        ASSERT_TRUE(QFile::copy(pf.file("STARTUP.INI"), atMainWindow.file("STARTUP.INI")));
        dao::ReleaseConnections();
    }
    void TearDown() override {
        for (OtherDesk *d : {&atLogin, &atMainWindow}) {
            if (d->program.state() == QProcess::NotRunning) continue;
            d->program.kill();
            d->program.waitForFinished(kStateMs);
        }
        if (g) g->MdiArea->closeAllSubWindows();
        CallList::TearDown();
    }
    static void setPhoneBook(const QString &file, const QList<std::pair<QString, QString>> &names) {
        dao::Database db = dao::OpenDatabase(file, false, false, ";PWD=" + fixture::MainPassword());
        db.Execute("DELETE FROM Telefonski_imenik");
        for (const auto &[number, name] : names)
            db.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES (" + shell_fixture::quoted(number) + ", " +
                       shell_fixture::quoted(name) + ")");
        db.Close();
    }
    // A list of this desk holds every call, with this desk's names (in the
    // list's order: calls 4, 2, 6, 1, 3, 5).
    static void expectWhole(const Form2 *list, const std::string &when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->Label9->text(), "6");
        EXPECT_EQ(column(list, "Telefonski_imenik_linked.Opis"),
                  QStringList({"Vera Stojanova", "Mila Petrova", "", "", "", ""}));
    }
    // Presses keys into a window of another desk once the window manager has
    // made it the active one on the server.
    static bool pressInto(const QString &window, const QString &keys) {
        const bool active = QTest::qWaitFor(
            [&] {
                if (xdotool({"getactivewindow"}) == window) return true;
                xdotool({"windowactivate", window});
                return false;
            },
            kStateMs);
        return active && QProcess::execute(QStringLiteral("xdotool"), {"key", "--clearmodifiers", keys}) == 0;
    }
    // A desk's start: its program shows its first window, and the start has
    // written the link to its own main database into the call database.
    void starts(OtherDesk &d) {
        SCOPED_TRACE((d.name + " starts").toStdString());
        d.start();
        const QString title = &d == &atLogin ? msg(96) : msg(251);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.window(title).isEmpty() || d.program.state() == QProcess::NotRunning; },
                                    kStateMs));
        ASSERT_EQ(d.program.state(), QProcess::Running) << d.output().toStdString();
        ASSERT_FALSE(d.window(title).isEmpty());
        EXPECT_EQ(linkedFile(CallDatabase::calls), d.main);
    }
    // A desk's end as its user ends it: the program ends normally and its
    // end has removed the link from the call database.
    void ends(OtherDesk &d) {
        SCOPED_TRACE((d.name + " ends").toStdString());
        if (&d == &atMainWindow) {
            ASSERT_TRUE(pressInto(d.window(msg(251)), "Escape"));
            QString mainWindow;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return d.window(msg(251)).isEmpty() && !(mainWindow = d.window("Orvel Merudion - ")).isEmpty(); },
                kStateMs));
            ASSERT_TRUE(pressInto(mainWindow, "alt+F4"));
        } else {
            ASSERT_TRUE(pressInto(d.window(msg(96)), "Escape"));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.program.state() == QProcess::NotRunning; }, kStateMs));
        EXPECT_EQ(d.program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(d.program.exitCode(), platform::ExitNormal) << d.output().toStdString();
        EXPECT_EQ(linkedFile(CallDatabase::calls), QString());
    }
};

TEST_F(OtherDesks, StartingAndEndingInTurnsChangeNoListOfThisDesk) {
    platform::ScriptedResponder ui; // any box fails the test
    // This desk's start wrote its link; a list is open throughout.
    ASSERT_EQ(linkedFile(CallDatabase::calls), kvshared::state().Pateka_Glavna_Baza);
    QList<QPointer<Form2>> lists{all()};
    expectWhole(lists.first(), "before the other desks");
    struct Turn {
        OtherDesk *desk;
        bool start;
    };
    const Turn turns[] = {{&atLogin, true},  {&atMainWindow, true}, {&atLogin, false}, {&atMainWindow, false},
                          {&atMainWindow, true}, {&atLogin, true}, {&atMainWindow, false}, {&atLogin, false}};
    int n = 0;
    for (const Turn &t : turns) {
        const std::string when = "after turn " + std::to_string(++n) + ": " + t.desk->name.toStdString() +
                                 (t.start ? " started" : " ended");
        if (t.start) starts(*t.desk);
        else ends(*t.desk);
        if (HasFatalFailure()) return;
        // A new list, each on a connection of its own (the earlier lists keep
        // theirs); then the first list activated and printed, which reads
        // it again as the print begins.
        lists << all();
        expectWhole(lists.last(), when);
        g->MdiArea->setActiveSubWindow(lists.first()->Frame());
        const QString paper = printed().join('\n');
        EXPECT_TRUE(paper.contains("Mila Petrova")) << when;
        EXPECT_FALSE(paper.contains("Not ours")) << when;
        expectWhole(lists.first(), when + ", the first list");
        EXPECT_TRUE(ui.texts().isEmpty()) << when << ": " << ui.texts().join('|').toStdString();
    }
}

#endif

} // namespace
