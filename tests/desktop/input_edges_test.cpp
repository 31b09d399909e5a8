// Edges of what reaches the call queries: control characters typed into the
// search, find and filter boxes are searched as text (or refused with the
// field's own message), and a call database this user may not write, never
// opened for writing, lists, totals, finds and prints, with only its writing
// commands refused, once each.
#include "calllist_fixture.h"
#include "desktop/calls/form13.h"
#include "desktop/directories/imenik.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/shell/form18.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/print.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMap>
#include <QTimer>
#include <QTreeWidget>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <optional>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kolvex::Form13;
using kolvex::Interaktiven_Pregled;

// The control characters of the cases, each in the stored fields of a call
// of its own: extension "9<c>1", line "L<c>9", dialled "07<c>55".
const QChar kControls[] = {QChar(0), QChar(1), QChar('\t')};
constexpr int kFirstControlCall = 7; // the call of kControls[i] is 7 + i

QString named(QChar c) { return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar('0')); }

// The calls of the fixture, then calls 7 to 9 on 5 March, in the list's
// order (date and time).
const QList<int> kListOrder{4, 2, 6, 1, 3, 5, 7, 8, 9};

// Makes a file one this process may not write, and undoes it when it goes:
// immutable where the file system and the rights allow it (the tests may
// run as root, whom permission bits do not stop), else read-only in a
// read-only folder.
class Unwritable {
public:
    explicit Unwritable(const QString &file)
        : file_(QFile::encodeName(file)), folder_(QFile::encodeName(QFileInfo(file).absolutePath())) {
        immutable_ = setImmutable(true);
        if (!immutable_) {
            ::chmod(file_.constData(), 0444);
            ::chmod(folder_.constData(), 0555);
        }
    }
    ~Unwritable() {
        if (immutable_) setImmutable(false);
        ::chmod(folder_.constData(), 0700);
        ::chmod(file_.constData(), 0600);
    }
    bool holds() const { return ::access(file_.constData(), W_OK) != 0; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(file_.constData(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    QByteArray file_, folder_;
    bool immutable_ = false;
};

class InputEdges : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database db = calls();
        // Stored through bound values, as the capture service stores them.
        dao::Recordset rs = db.OpenRecordset("Razgovori");
        for (int i = 0; i < 3; ++i) {
            const QChar c = kControls[i];
            rs.AddNew();
            rs["Indeks"] = kFirstControlCall + i;
            rs["Data"] = QDate(2026, 3, 5);
            rs["Vreme"] = QTime(10 + i, 0);
            rs["Izvor"] = QString("9") + c + "1";
            rs["Destinacija"] = QString("L") + c + "9";
            rs["Dialed"] = QString("07") + c + "55";
            rs["Traenje"] = 60;
            rs["Charge"] = true;
            rs["Cena"] = 2;
            rs["Kod"] = "11";
            rs["Tip"] = "Outgoing";
            rs["Centrala"] = "SMDR Fixed";
            rs.Update();
        }
        rs.Close();
        db.Execute("INSERT INTO Korisnici (Access_code, Ime) VALUES ('11', 'Ana')");
        db.Close();
        // Phone-book entries numbered as those calls, with the character in the name.
        dao::Database main = kvshared::OpenMainDatabase(false);
        dao::Recordset book = main.OpenRecordset("Telefonski_imenik");
        for (int i = 0; i < 3; ++i) {
            book.AddNew();
            book["Broj"] = QString::number(kFirstControlCall + i);
            book["Opis"] = QString("Ana") + kControls[i] + "Lee";
            book.Update();
        }
        book.Close();
        main.Close();
    }

    // The call indexes of a grid's rows in its order (the index column comes last).
    static QList<int> rows(platform::DBGrid *grid) {
        QList<int> out;
        platform::BoundModel *m = grid->boundModel();
        m->fetchAll();
        for (int r = 0; r < m->records(); ++r) out << m->index(r, grid->ColumnCount() - 1).data(Qt::EditRole).toInt();
        return out;
    }
    static int current(platform::DBGrid *grid) {
        return grid->boundModel()->index(grid->currentIndex().row(), grid->ColumnCount() - 1).data(Qt::EditRole).toInt();
    }
    // The list the search form opened last.
    kolvex::Form2 *lastList() {
        const auto lists = g->findChildren<kolvex::Form2 *>();
        return lists.isEmpty() ? nullptr : lists.back();
    }
    // A find from the first row of the active list (the button as Ctrl
    // shows it): the call it moves to. Any box (message 160 too) fails.
    int findFirst(QLineEdit *Form13::*box, const QString &text) {
        QPointer<Form13> find = Form13::ShowWindow(g);
        (find->*box)->setText(text);
        find->Command1->setText(msg(159));
        platform::ScriptedResponder noBox;
        find->Command1->click();
        auto *list = qobject_cast<kolvex::Form2 *>(find->Target.data());
        delete find.data();
        return list ? current(list->DBGrid1) : 0;
    }
};

// ---------------------------------------------------------------------------
// Control characters in the boxes

// Every box whose text becomes a text of the query searches it as typed:
// each control character finds exactly the call that stores it.
TEST_F(InputEdges, ControlCharactersInTheBoxesAreSearchedAsText) {
    struct Box {
        const char *name;
        // Searches for the text, returns the calls found.
        std::function<QList<int>(const QString &)> search;
        QString before, after; // around the character typed
    };
    const Box boxes[] = {
        {"search form: user-defined prefix",
         [this](const QString &text) {
             kolvex::Form3 f;
             f.Form_Load();
             f.Check3->setChecked(true);
             f.Text2->setText(text); // ticks the prefix class
             EXPECT_TRUE(f.Check8->isChecked());
             platform::ScriptedResponder quiet;
             f.Command1_Click();
             kolvex::Form2 *list = lastList();
             return list ? rows(list->DBGrid1) : QList<int>{};
         },
         "07", "5"},
        {"find: extension",
         [this](const QString &text) { return QList<int>{findFirst(&Form13::Text2, text)}; }, "9", ""},
        {"find: outgoing line",
         [this](const QString &text) { return QList<int>{findFirst(&Form13::Text3, text)}; }, "L", "9"},
        {"find: dialled number",
         [this](const QString &text) { return QList<int>{findFirst(&Form13::Text4, text)}; }, "07", "55"},
        {"interactive view: user-defined prefix",
         [this](const QString &text) {
             g->meniPregledRazgovoriInteraktivno_Click();
             Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
             if (!v) return QList<int>{};
             // One view for every case: the page and its prefix class ticked once.
             if (!v->Check30->isChecked()) v->Check30->click();
             v->Text2->setText(text);
             if (!v->Check[5]->isChecked()) v->Text2_Click();
             QTreeWidgetItem *node = nullptr;
             for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
                 if (kolvex::Nodes::KeyOf(*it) == "Korisnici_11") node = *it;
             if (!node) return QList<int>{};
             platform::ScriptedResponder quiet;
             v->Drvo1_NodeClick(node);
             return v->DBGrid1->isVisible() ? rows(v->DBGrid1) : QList<int>{};
         },
         "07", ""},
        {"phone book: search",
         [this](const QString &text) {
             g->meniAlatiTelefonskiBroevi_Click();
             kolvex::Imenik *f = kolvex::Imenik::Opened();
             if (!f) return QList<int>{};
             f->Text1->setText(text);
             platform::ScriptedResponder noBox;
             f->Command1_Click();
             platform::BoundModel *m = f->DBGrid1->boundModel();
             m->fetchAll();
             QList<int> numbers;
             for (int r = 0; r < m->records(); ++r) numbers << m->data(m->index(r, 0), Qt::EditRole).toInt();
             return numbers;
         },
         "a", "l"},
    };
    QPointer<kolvex::Form2> list = all();
    ASSERT_TRUE(list);
    ASSERT_EQ(rows(list->DBGrid1), kListOrder);
    for (const Box &b : boxes) {
        for (int i = 0; i < 3; ++i) {
            const QChar c = kControls[i];
            SCOPED_TRACE(std::string(b.name) + ", " + named(c).toStdString());
            // The list searched by the find window is the active one.
            g->MdiArea->setActiveSubWindow(list->Frame());
            EXPECT_EQ(b.search(b.before + c + b.after), QList<int>{kFirstControlCall + i});
        }
    }
}

// A number field of the search form refuses such a text with its message
// for any text that is no number; the form stays and no list is made.
TEST_F(InputEdges, ControlCharactersInADurationFieldGetTheFieldsMessage) {
    for (QChar c : kControls) {
        SCOPED_TRACE(named(c).toStdString());
        kolvex::Form3 f;
        f.Form_Load();
        f.Check13->setChecked(true);
        f.TextTraenjeM1->setText(QString("1") + c + "0");
        platform::ScriptedResponder ui;
        ui.thenOk();
        f.Command1_Click();
        EXPECT_EQ(ui.texts(), QStringList{"Izgradi_SQL, me, Error number 13\nType mismatch"});
        EXPECT_EQ(lastList(), nullptr);
    }
}

// ---------------------------------------------------------------------------
// A call database this user may not write

// A copy of the call database as an archive of another user's: made
// elsewhere (no phone-book link), never opened for writing here, and not
// writable by this process. The program starts on it as it does on any.
class ReadOnlyArchive : public InputEdges {
protected:
    QString archive;
    std::optional<Unwritable> lock;
    // What the writable original shows: the list's totals and its printout.
    QStringList totals;
    QStringList printout;

    void SetUp() override {
        InputEdges::SetUp();
        if (HasFatalFailure()) return;
        platform::SetClock(QDateTime(QDate(2026, 3, 20), QTime(9, 30)));
        {
            dao::Database m = kvshared::OpenMainDatabase(false);
            m.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('0038923', 'Boss')");
        }
        QPointer<kolvex::Form2> original = all();
        ASSERT_TRUE(original);
        totals = totalsOf(*original);
        printout = print();
        original->close();

        archive = pf.file("archive") + "/log.mdb";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(archive).path()));
        {
            dao::Database db = calls();
            db.Execute("VACUUM INTO " + shell_fixture::quoted(archive));
        }
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(archive.toUtf8().constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=WAL; DELETE FROM dao_links", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        writeIni(archive);
        lock.emplace(archive);
        if (!lock->holds()) GTEST_SKIP() << "the file cannot be made read-only here";
        platform::ScriptedResponder noBox;
        kvshared::Definiraj_Linkovi_kon_Tabeli(); // as the start-up does
    }
    void TearDown() override {
        InputEdges::TearDown();
        lock.reset();
    }
    static QStringList totalsOf(const kolvex::Form2 &f) {
        return {f.Label7->text(), f.Label8->text(), f.Label9->text(), f.Label10->text(),
                f.Label11->text(), f.Label12->text(), f.Label15->text()};
    }
    // The active list printed through View > Print: its one document's lines.
    QStringList print() {
        platform::PrintRecorder recorder;
        platform::ScriptedResponder ui;
        ui.then(shell_fixture::PrintDialog());
        g->meniPregledPecati_Click();
        EXPECT_EQ(recorder.documents().size(), 1);
        return recorder.documents().isEmpty() ? QStringList{} : recorder.documents()[0].lines();
    }
    // The calls the archive holds, with their prices.
    QMap<int, QVariant> stored() {
        QMap<int, QVariant> out;
        dao::Database db = kvshared::Otvori_Baza_na_Razgovori();
        EXPECT_FALSE(db.Updatable());
        dao::Recordset rs = db.OpenRecordset("SELECT Indeks, Cena FROM Razgovori", dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) out[rs.Value("Indeks").toInt()] = rs.Value("Cena");
        return out;
    }
};

TEST_F(ReadOnlyArchive, ListsTotalsFindsAndPrintsAsTheWritableFile) {
    platform::ScriptedResponder noBox;
    QPointer<kolvex::Form2> list = all();
    ASSERT_TRUE(list);
    EXPECT_EQ(rows(list->DBGrid1), kListOrder);
    EXPECT_EQ(totalsOf(*list), totals);
    // The phone book's name beside its number.
    dao::Recordset rs = list->Data1->Recordset();
    rs.FindFirst("Indeks = 2");
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Value("Opis").toString(), "Boss");
    EXPECT_EQ(findFirst(&Form13::Text4, "0038"), 2);
    EXPECT_EQ(print(), printout);
    EXPECT_EQ(QFileInfo(archive + "-wal").size(), 0); // nothing written
}

// Each command that writes the calls says once, in its usual report, that
// the database is read-only; the calls stay as they were.
TEST_F(ReadOnlyArchive, EachWritingCommandSaysOnceThatTheDatabaseIsReadOnly) {
    const QMap<int, QVariant> before = stored();
    kolvex::state().Nivo_na_Korisnik = 5;
    auto confirm = [] {
        QTimer::singleShot(0, [] { kolvex::Form18::Instance()->OKButton->click(); });
    };
    struct Command {
        const char *name;
        QString procedure;   // the report's procedure
        int questions;       // boxes answered OK before the report
        std::function<void()> run;
    };
    QPointer<kolvex::Form2> list;
    const Command commands[] = {
        {"Delete in a call list", "Form2_KeyUp", 0,
         [&] {
             list = all();
             ASSERT_TRUE(list);
             list->DBGrid1->setCurrentIndex(list->DBGrid1->boundModel()->index(1, 0));
             confirm();
             list->Form_KeyUp(platform::vbKeyDelete, 0);
         }},
        {"Delete in the interactive view", "Interaktiven_Pregled_KeyUp", 0,
         [&] {
             g->meniPregledRazgovoriInteraktivno_Click();
             Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
             ASSERT_TRUE(v);
             for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
                 if (kolvex::Nodes::KeyOf(*it) == "Korisnici_11") v->Drvo1_NodeClick(*it);
             ASSERT_TRUE(v->DBGrid1->isVisible());
             confirm();
             v->Form_KeyUp(platform::vbKeyDelete, 0);
         }},
        {"Re-pricing", "Recalculate_Ceni_na_Razgovori", 1,
         [&] {
             g->MdiArea->closeAllSubWindows();
             g->meniPregledRecalculate_Click();
         }},
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        platform::ScriptedResponder ui;
        ui.thenOk(c.questions + 1);
        c.run();
        ASSERT_EQ(ui.prompts().size(), c.questions + 1) << ui.texts().join(" | ").toStdString();
        const QString report = ui.texts().last();
        EXPECT_TRUE(report.startsWith(c.procedure)) << report.toStdString();
        EXPECT_TRUE(report.contains("3027")) << report.toStdString();
        EXPECT_EQ(stored(), before);
    }
}

} // namespace
