// The capture service's windows whose work yields (a box, DoEvents, the
// recording switch's drain): closed, or stopped again, in the middle of it,
// the work ends cleanly and the service goes on.
#include "capture/form1.h"
#include "capture/frmlogin.h"
#include "capture/frmterminal.h"
#include "capture/globals.h"
#include "capture/izlez.h"
#include "windows_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <functional>

using namespace sentrel;

namespace {

// What a real box's or loop's turn lets in: posted events, deferred
// deletions of the windows closed meanwhile included.
void letEventsIn() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Yields : public windows_fixture::CaptureWindows {};

// A refused attempt shows a box; the window's thirty seconds running out
// while it is up must not take the window from under the attempt.
TEST_F(Yields, AnAuthorisationWindowOutlivesItsTimerWhileTheRefusalIsShown) {
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop authorisation" : "terminal authorisation");
        QPointer<QWidget> w = stop ? static_cast<QWidget *>(new Izlez) : new frmLogin;
        w->show();
        QTimer *timer = w->findChild<QTimer *>();
        ASSERT_TRUE(timer);
        timer->setInterval(0); // the thirty seconds are up at the next turn
        bool openAtTheBox = false;
        platform::ScriptedResponder ui;
        ui.thenOk();
        platform::Responder script = platform::CurrentResponder();
        platform::SetResponder([&](const platform::Prompt &p) {
            letEventsIn(); // the box's own loop
            openAtTheBox = w && w->isVisible();
            return script(p);
        });
        if (stop) {
            auto *s = static_cast<Izlez *>(w.data());
            s->Text16->setText("admin");
            s->Text1->setText("wrong");
            s->OKButton_Click();
        } else {
            auto *l = static_cast<frmLogin *>(w.data());
            l->Text16->setText("admin");
            l->Text1->setText("wrong");
            l->OKButton_Click();
        }
        platform::SetResponder(script);
        EXPECT_EQ(ui.texts(), QStringList{msg(87)});
        EXPECT_TRUE(openAtTheBox);
        letEventsIn();
        // The stop waits for another attempt; the terminal's closes after one.
        EXPECT_EQ(bool(w), stop);
        if (w) {
            EXPECT_FALSE(timer->isActive());
            EXPECT_TRUE(static_cast<Izlez *>(w.data())->Text1->text().isEmpty());
            delete w.data();
        }
    }
}

TEST_F(Yields, TheTerminalClosedWhileItsTickYieldsGoesAndTheTextWaits) {
    QPointer<frmTerminal> t = ShowFrmTerminal();
    ASSERT_TRUE(t);
    t->Timer1->stop(); // the test gives the ticks
    Tekst_za_Terminal = "12345\r\n";
    QTimer::singleShot(0, [&] {
        Tekst_za_Terminal += "678";
        t->close();
    });
    t->Timer1_Timer();
    letEventsIn();
    EXPECT_FALSE(t);
    // What came during the tick stays for the next terminal.
    EXPECT_EQ(Tekst_za_Terminal, "678");
    t = ShowFrmTerminal();
    t->Timer1->stop();
    t->Timer1_Timer();
    EXPECT_EQ(t->Text(), "678");
    delete t.data();
}

// The authorised stop switches recording off: it drains the port and
// closes it, yielding on the way. The window's close box (or another stop)
// meanwhile switches off in its turn; the first switch-off then ends
// without closing the port twice.
TEST_F(Yields, TheCloseBoxDuringTheSwitchOffEndsItOnceWithoutAPortError) {
    fixture::Pty pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
    auto s = [](const QString &v) { return kvshared::encode(v); };
    pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}, {"Debug", s("1")},
                            {"PBX", s("SMDR Fixed")}, {"system", s("1")}, {"system1", s("9600")},
                            {"system2", s("N")}, {"system3", s("8")}, {"system4", s("1")}, {"system5", s("0")}});
    platform::ScriptedResponder ui;
    Form1 form;
    form.Form_Load();
    form.Timer1->stop(); // the test gives the ticks
    enum When { WhileDraining, WhileClosingThePort };
    for (When when : {WhileDraining, WhileClosingThePort}) {
        SCOPED_TRACE(when == WhileDraining ? "while draining" : "while closing the port");
        if (!form.RecordingActive()) form.Command1_Click(); // recording on again
        ASSERT_TRUE(form.Comm1->PortOpen());
        form.show();
        form.lblNotice->clear();
        const QByteArray logBefore = pf.readFile("LOG.TXT");
        Izlez_Dozvolen = true;
        bool closedInside = false;
        std::function<void()> atYield = [&] {
            if (when == WhileClosingThePort && form.Comm1->PortOpen()) {
                QTimer::singleShot(0, atYield);
                return;
            }
            closedInside = true;
            form.close();
        };
        QTimer::singleShot(0, atYield);
        EXPECT_FALSE(form.Zatvori());
        EXPECT_TRUE(closedInside);
        EXPECT_FALSE(form.Comm1->PortOpen());
        EXPECT_FALSE(form.RecordingActive());
        EXPECT_EQ(form.windowTitle(), "Orvel Kolvex Sentrel - Deactivated");
        EXPECT_TRUE(form.lblNotice->text().isEmpty()) << qPrintable(form.lblNotice->text());
        EXPECT_FALSE(pf.readFile("LOG.TXT").mid(logBefore.size()).contains("ERROR"));
        EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
        Izlez_Dozvolen = false;
    }
}

} // namespace
