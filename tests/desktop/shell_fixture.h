// A program folder of the desktop application with program users, the
// master login, the start-up key, and the windows of a run cleaned away.
#pragma once

#include "common/calls_fixture.h"
#include "desktop/calls/form3.h"
#include "desktop/mainwindow/form4.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/form_passcheck.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/splithandle.h"
#include "platform/crypto.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "platform/print.h"
#include "shared/credentials.h"
#include "shared/databases.h"
#include "shared/scramble.h"
#include "shared/startupuser.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <functional>

namespace shell_fixture {

// The print dialog's answer: the printer (a PDF file by default), the copies
// and the orientation.
inline platform::Answer PrintDialog(const QString &printer = "calls.pdf", int copies = 1,
                                    int orientation = platform::vbPRORPortrait) {
    platform::Answer a;
    a.copies = copies;
    a.orientation = orientation;
    a.printer = printer;
    return a;
}

// Answers the modal search forms that come up while it lives (the main
// window's first activation and its search command show one): each is
// handed to the step, which cancels it unless the test gives another.
class SearchForms {
public:
    using Step = std::function<void(kolvex::Form3 *)>;
    static void Cancel(kolvex::Form3 *f) { f->Command2_Click(); }
    explicit SearchForms(Step step = Cancel) : step_(step ? std::move(step) : Step(Cancel)) {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *f = qobject_cast<kolvex::Form3 *>(QApplication::activeModalWidget());
            if (!f || !f->isVisible() || f == last_) return;
            last_ = f;
            ++shown;
            step_(f);
        });
        timer_.start();
    }
    int shown = 0;

private:
    Step step_;
    QPointer<kolvex::Form3> last_;
    QTimer timer_;
};

// Runs a function on the next modal dialog that opens (by its class), then
// lets it close; records the names of every dialog answered.
struct Modals {
    QStringList seen;
    QList<std::function<void(QDialog *)>> steps;
    QTimer timer;
    Modals() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || steps.isEmpty()) return;
            seen << d->objectName();
            steps.takeFirst()(d);
        });
        timer.start();
    }
    Modals &then(std::function<void(QDialog *)> f) { steps << f; return *this; }
    Modals &close() { return then([](QDialog *d) { d->reject(); }); }
    // The re-authentication dialog answered with a name and a password.
    Modals &passCheck(const QString &name, const QString &password) {
        return then([=](QDialog *d) {
            auto *p = static_cast<kolvex::Form_PassCheck *>(d);
            p->txtUserName->setText(name);
            p->txtPassword->setText(password);
            p->cmdOK_Click();
        });
    }
};

// While it lives, answers every delete confirmation (Form18) that shows with
// OK or with Cancel, and counts them: a key pressed through the window
// system lets events run between its press and its release, so the answer
// waits for the question, and no question leaves the count as it was.
class Confirmations {
public:
    explicit Confirmations(bool ok) {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this, ok] {
            kolvex::Form18 *f = kolvex::Form18::Instance();
            if (!f || !f->isVisible()) return;
            ++shown;
            (ok ? f->OKButton : f->CancelButton)->click();
        });
        timer_.start();
    }
    int shown = 0;

private:
    QTimer timer_;
};

// The main window as the splash shows it after a login at a level, with its
// first activation's search form answered by the step (cancelled by default).
inline kolvex::MDIForma *ShowMainWindow(short level, SearchForms::Step step = {}) {
    kolvex::state().Nivo_na_Korisnik = level;
    kolvex::state().Startuvanje_Zavrseno = true;
    kolvex::state().Prvo_Aktiviranje = true;
    SearchForms answer(std::move(step));
    return kolvex::MDIForma::ShowWindow();
}

// Drags the edge between two controls (a tree and a grid) by `by` pixels
// with the left mouse button.
inline void DragEdge(platform::SplitHandle *edge, int by) {
    const QPoint at(2, 10);
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, edge->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(edge, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(by, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(by, 0), Qt::LeftButton, Qt::NoButton);
}

inline QString quoted(const QString &s) { return '\'' + QString(s).replace('\'', "''") + '\''; }

class Shell : public calls_fixture::CallDatabase {
protected:
    void SetUp() override {
        CallDatabase::SetUp();
        pf.writeMaster("galin", "Rosvita");
        pf.writeFile("STARTUP.INI", "; test key\r\nStartupKey=" + key().toLatin1() + "\r\n");
        // A modal search form that no SearchForms answers (the main window
        // shown without ShowMainWindow) fails the test and is cancelled
        // instead of waiting for a person.
        unanswered_.setInterval(50);
        QObject::connect(&unanswered_, &QTimer::timeout, [this] {
            auto *f = qobject_cast<kolvex::Form3 *>(QApplication::activeModalWidget());
            if (!f || !f->isVisible()) {
                waiting_ = nullptr;
            } else if (f != waiting_) {
                waiting_ = f;
                since_.start();
            } else if (since_.elapsed() > 3000) {
                ADD_FAILURE() << "a modal search form that the test did not answer";
                f->Command2_Click();
            }
        });
        unanswered_.start();
    }
    void TearDown() override {
        unanswered_.stop();
        // The windows of the run go with the test (a splash's timer must
        // not tick into the next one).
        delete kolvex::state().Splash.data();
        delete kolvex::state().Main.data();
        kvshared::state().CallDatabaseChanged = nullptr;
    }
    QTimer unanswered_;
    QPointer<kolvex::Form3> waiting_;
    QElapsedTimer since_;

    static QString key() {
        QString k;
        for (int i = 0; i < 112; ++i) k += QChar(35 + (i * 41) % 90);
        return k;
    }
    dao::Database calls() {
        return dao::OpenDatabase(CallDatabase::calls, false, false, ";PWD=" + fixture::CallsPassword());
    }
    // The call database with the linked tables attached and the calls of a
    // test table in it (insertCalls), open for the rest of a test's data.
    template <std::size_t Rows, std::size_t Columns>
    dao::Database withCalls(const QStringList &columns, const char *const (&rows)[Rows][Columns],
                            const QList<std::pair<QString, QString>> &same = {}) {
        kvshared::Definiraj_Linkovi_kon_Tabeli();
        dao::Database db = calls();
        insertCalls(db, columns, rows, same);
        return db;
    }
    // A program user; the password is stored as a (quick) salted hash.
    void addUser(const QString &login, const QString &password, int level) {
        dao::Database db = calls();
        db.Execute("INSERT INTO Programski_Korisnici (Login, Password, Nivo) VALUES (" +
                   quoted(kvshared::encode(login.toLower())) + ", " + quoted(platform::HashSecret(password, 1000)) +
                   ", " + QString::number(level) + ")");
        db.Close();
    }
    void setPassword(const QString &login, const QString &password) {
        dao::Database db = calls();
        db.Execute("UPDATE Programski_Korisnici SET [Password] = " + quoted(platform::HashSecret(password, 1000)) +
                   " WHERE Login = " + quoted(kvshared::encode(login.toLower())));
        db.Close();
    }
    // The start-up row for a user, with its tag as the options dialog
    // writes it (or another tag).
    void setStartupUser(const QString &login, const QString *tag = nullptr) {
        dao::Database db = calls();
        const QString stored = kvshared::encode(login.toLower());
        QString authorization;
        if (tag) {
            authorization = *tag;
        } else {
            dao::Recordset rs = db.OpenRecordset("SELECT * FROM Programski_Korisnici WHERE Login = " + quoted(stored));
            authorization = kvshared::UserAuthorization(stored, rs.Value("Password").toString());
            rs.Close();
        }
        db.Execute("DELETE FROM Programski_Korisnici_bez_Lozinka");
        db.Execute("INSERT INTO Programski_Korisnici_bez_Lozinka (Login, Avtorizacija) VALUES (" + quoted(stored) +
                   ", " + quoted(authorization) + ")");
        db.Close();
    }
    // Whether the call database defines the phone-book link (what programs
    // that read the file's link find; this one reads its own phone book).
    bool linkPresent() {
        dao::Database db = calls();
        const bool there = db.TableDefs_().Contains(kvshared::LinkName);
        db.Close();
        return there;
    }
};

} // namespace shell_fixture
