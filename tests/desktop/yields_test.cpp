// Windows whose work yields (a progress step, DoEvents, a dialog or a box):
// closed or destroyed in the middle of that work, the work ends cleanly and
// the program goes on; the same work asked for again while it runs is
// refused with message 190.
#include "calllist_fixture.h"

#include "desktop/calls/export.h"
#include "desktop/calls/form11.h"
#include "desktop/calls/form3.h"
#include "desktop/directories/imenik.h"
#include "desktop/directories/lokali.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/common/form14.h"
#include "desktop/shell/form18.h"
#include "desktop/common/departments.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/shell/repricejob.h"
#include "desktop/state.h"
#include "platform/keys.h"
#include "platform/print.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <functional>

using kolvex::Form2;
using kolvex::Interaktiven_Pregled;

namespace {

bool progressShown() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<kolvex::Form14 *>(w) && w->isVisible()) return true;
    return false;
}

// What a real dialog's or box's own loop lets in: posted events, deferred
// deletions of the windows closed meanwhile included.
void letEventsIn() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Answers every prompt as the script does, but runs `inside` at the first
// prompt of a kind, while that dialog or box would be up.
class PromptWithInside {
public:
    PromptWithInside(platform::Prompt::Kind kind, std::function<void()> inside)
        : script_(platform::CurrentResponder()), kind_(kind), inside_(std::move(inside)) {
        platform::SetResponder([this](const platform::Prompt &p) {
            if (p.kind == kind_ && inside_) {
                auto once = std::move(inside_);
                inside_ = nullptr;
                once();
                letEventsIn();
            }
            return script_(p);
        });
    }
    ~PromptWithInside() { platform::SetResponder(script_); }

private:
    platform::Responder script_;
    platform::Prompt::Kind kind_;
    std::function<void()> inside_;
};

platform::Answer printDialog() {
    platform::Answer a;
    a.printer = QStringLiteral("calls.pdf");
    return a;
}

bool anyDocumentSent(const platform::PrintRecorder &r) {
    return std::any_of(r.documents().cbegin(), r.documents().cend(), [](const auto &d) { return d.ended; });
}

class Yields : public calllist_fixture::CallList {
protected:
    Interaktiven_Pregled *view() {
        g->meniPregledRazgovoriInteraktivno_Click();
        return Interaktiven_Pregled::Opened();
    }
    static QTreeWidgetItem *node(Interaktiven_Pregled &v, const QString &key) {
        for (QTreeWidgetItemIterator it(v.Drvo1); *it; ++it)
            if (kolvex::Nodes::KeyOf(*it) == key) return *it;
        return nullptr;
    }
    // A call view showing calls: a list of every call, or the view on the
    // calls of extension 104 (calls but no extension row).
    QPointer<QWidget> shown(bool interactive) {
        if (!interactive) return all().data();
        Interaktiven_Pregled *v = view();
        if (!v) return nullptr;
        QTreeWidgetItem *n = node(*v, "Lokali_104*");
        EXPECT_TRUE(n);
        v->Drvo1_NodeClick(n);
        return v;
    }
    static QMdiSubWindow *frameOf(QWidget *w) { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); }
    static void close(QWidget *w) {
        if (auto *f = qobject_cast<Form2 *>(w)) f->Form_Unload();
        else if (auto *v = qobject_cast<Interaktiven_Pregled *>(w)) v->Form_Unload();
    }
    static bool busy(QWidget *w) {
        if (auto *f = qobject_cast<Form2 *>(w)) return f->IsBusy();
        auto *v = qobject_cast<Interaktiven_Pregled *>(w);
        return v && v->IsBusy();
    }
    // The window's display again (the list's run, the view's F5).
    static void refresh(QWidget *w) {
        if (auto *f = qobject_cast<Form2 *>(w)) f->Prikazi_Podatoci();
        else if (auto *v = qobject_cast<Interaktiven_Pregled *>(w)) v->Form_KeyUp(platform::vbKeyF5, 0);
    }
    static void print(QWidget *w) { qobject_cast<kolvex::CallView *>(w)->Pecati(); }
    void exportOf(QWidget *w) {
        g->MdiArea->setActiveSubWindow(frameOf(w));
        kolvex::Export_View(qobject_cast<kolvex::CallView *>(w)->Source(), QStringLiteral("Excel"));
    }
    int storedCalls() {
        dao::Database db = calls();
        return db.OpenRecordset("SELECT Count(*) AS n FROM Razgovori", dao::dbOpenSnapshot).Value("n").toInt();
    }
};

// ---------------------------------------------------------------------------
// The call views: closed, or destroyed outright, while a job of theirs yields.

TEST_F(Yields, ACallViewGoneDuringItsJobEndsTheJobAndTheProgramGoesOn) {
    enum Job { Display, Print, Export, Delete };
    enum Ending { Closed, Destroyed };
    const char *const jobNames[] = {"display", "print", "export", "delete"};
    for (bool interactive : {false, true})
        for (Job job : {Display, Print, Export, Delete})
            for (Ending ending : {Closed, Destroyed}) {
                SCOPED_TRACE(std::string(interactive ? "view " : "list ") + jobNames[job] +
                             (ending == Closed ? " closed" : " destroyed"));
                QPointer<QWidget> w = shown(interactive);
                ASSERT_TRUE(w);
                auto end = [w, ending] {
                    if (!w) return;
                    if (ending == Closed) close(w);
                    else delete frameOf(w);
                };
                platform::PrintRecorder recorder;
                platform::ScriptedResponder ui;
                {
                    switch (job) {
                    case Display:
                        QTimer::singleShot(0, end);
                        refresh(w);
                        break;
                    case Print: {
                        ui.then(printDialog());
                        PromptWithInside inside(platform::Prompt::Print, end);
                        print(w);
                        break;
                    }
                    case Export:
                        ui.thenText(pf.file("gone.xlsx")); // the name comes before the rows
                        QTimer::singleShot(0, end);
                        exportOf(w);
                        EXPECT_FALSE(QFileInfo::exists(pf.file("gone.xlsx")));
                        break;
                    case Delete:
                        kolvex::state().Nivo_na_Korisnik = 5;
                        static_cast<QAbstractItemView *>(w->findChild<platform::DBGrid *>("DBGrid1"))
                            ->setCurrentIndex(w->findChild<platform::DBGrid *>("DBGrid1")->boundModel()->index(0, 0));
                        // The window goes while the question waits; the
                        // question is withdrawn and nothing is deleted.
                        QTimer::singleShot(0, end);
                        if (auto *f = qobject_cast<Form2 *>(w)) f->Form_KeyUp(platform::vbKeyDelete, 0);
                        else static_cast<Interaktiven_Pregled *>(w.data())->Form_KeyUp(platform::vbKeyDelete, 0);
                        EXPECT_FALSE(kolvex::Form18::Instance()->isVisible());
                        break;
                    }
                }
                letEventsIn();
                EXPECT_FALSE(w);
                EXPECT_FALSE(progressShown());
                EXPECT_FALSE(anyDocumentSent(recorder));
                EXPECT_FALSE(kolvex::JobRunning(kolvex::Job::Export));
                EXPECT_EQ(storedCalls(), 6);
                EXPECT_TRUE(ui.prompts().size() == (job == Print || job == Export ? 1 : 0)) << ui.texts().join(" | ").toStdString();
                // The program goes on: the main window opens the view again.
                EXPECT_EQ(g->MdiArea->subWindowList().size(), 0);
            }
    Interaktiven_Pregled *again = view();
    ASSERT_TRUE(again);
    EXPECT_TRUE(node(*again, "Lokali_104*"));
}

TEST_F(Yields, TheInteractiveViewGoneWhileItsTreeFillsIsNotShown) {
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "closed");
        // At every yield of the opening: once the filling has added the
        // extension with calls but no row (and still shows message 190),
        // the window goes.
        bool gone = false;
        std::function<void()> atYield = [&] {
            Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
            if (!v) return;
            if (!node(*v, "Lokali_104*") || v->Label_Poraka->text() != msg(190)) {
                QTimer::singleShot(0, atYield);
                return;
            }
            gone = true;
            if (destroyed) delete v;
            else v->close();
        };
        QTimer::singleShot(0, atYield);
        QPointer<Interaktiven_Pregled> v = Interaktiven_Pregled::ShowWindow(g);
        letEventsIn();
        EXPECT_TRUE(gone);
        EXPECT_FALSE(v);
        EXPECT_FALSE(Interaktiven_Pregled::Opened());
        EXPECT_FALSE(progressShown());
        EXPECT_EQ(g->MdiArea->subWindowList().size(), 0);
    }
}

// ---------------------------------------------------------------------------
// The same work again while it runs.

TEST_F(Yields, AJobOfACallViewAskedForAgainWhileItRunsIsRefusedWith190) {
    for (bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "view" : "list");
        QPointer<QWidget> w = shown(interactive);
        ASSERT_TRUE(w);
        {
            // Print while the print dialog is up.
            platform::PrintRecorder recorder;
            platform::ScriptedResponder ui;
            ui.thenOk().then(printDialog()); // the second print's box comes first
            {
                PromptWithInside inside(platform::Prompt::Print, [w] { print(w); });
                print(w);
            }
            EXPECT_EQ(ui.texts().value(0), msg(190));
            ASSERT_EQ(recorder.documents().size(), 1);
            EXPECT_TRUE(recorder.documents()[0].ended);
        }
        {
            // Export while the export yields: refused; the first one saves.
            const QString out = pf.file(interactive ? "view.xlsx" : "list.xlsx");
            platform::ScriptedResponder ui;
            ui.thenText(out).thenOk();
            QTimer::singleShot(0, [&] { exportOf(w); });
            exportOf(w);
            EXPECT_EQ(ui.texts().value(1), msg(190));
            EXPECT_TRUE(QFileInfo::exists(out));
        }
        {
            // F5 while the display runs: one display ends before the next.
            bool wasBusy = false;
            QTimer::singleShot(0, [&] {
                wasBusy = busy(w);
                refresh(w);
            });
            refresh(w);
            EXPECT_TRUE(wasBusy);
            EXPECT_FALSE(busy(w));
            EXPECT_FALSE(progressShown());
        }
        close(w);
        letEventsIn();
    }
}

TEST_F(Yields, ASecondDeleteQuestionWhileOneWaitsIsRefusedAndEachCallerKeepsItsOwnAnswer) {
    kolvex::state().Nivo_na_Korisnik = 5;
    QPointer<Form2> list = all();
    QPointer<QWidget> v = shown(true);
    ASSERT_TRUE(list && v);
    auto *grid = v->findChild<platform::DBGrid *>("DBGrid1");
    grid->setCurrentIndex(grid->boundModel()->index(0, 0));
    list->DBGrid1->setCurrentIndex(list->DBGrid1->boundModel()->index(0, 0));
    platform::ScriptedResponder ui;
    ui.thenOk();
    // The list asks; while it waits the view's Delete is refused, and the
    // list's "no" deletes nothing.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { kolvex::Form18::Instance()->CancelButton->click(); });
        static_cast<Interaktiven_Pregled *>(v.data())->Form_KeyUp(platform::vbKeyDelete, 0);
    });
    list->Form_KeyUp(platform::vbKeyDelete, 0);
    EXPECT_EQ(ui.texts(), QStringList{msg(190)});
    EXPECT_EQ(storedCalls(), 6);
    EXPECT_FALSE(kolvex::Form18::Instance()->isVisible());
    // Asked one at a time, each works as before.
    QTimer::singleShot(0, [] { kolvex::Form18::Instance()->OKButton->click(); });
    static_cast<Interaktiven_Pregled *>(v.data())->Form_KeyUp(platform::vbKeyDelete, 0);
    EXPECT_EQ(storedCalls(), 5);
}

// ---------------------------------------------------------------------------
// The other windows whose work yields.

TEST_F(Yields, TheMeterCountStopsWhenItsListIsClosed) {
    QPointer<Form2> list = all();
    ASSERT_TRUE(list);
    QTimer::singleShot(0, [&] { list->Form_Unload(); });
    kolvex::Form11 f(g);
    f.Form_Load();
    EXPECT_TRUE(f.Zatvori()); // not shown
    EXPECT_TRUE(f.Linii().empty());
    letEventsIn();
    EXPECT_FALSE(list);
    EXPECT_FALSE(progressShown());
}

TEST_F(Yields, RepricingAgainWhileAJobRunsIsRefusedAndAClosedListLeavesTheJobWhole) {
    {
        dao::Database db = calls();
        db.Execute("UPDATE Razgovori SET Cena = 99");
    }
    QPointer<Form2> list = all();
    ASSERT_TRUE(list);
    platform::ScriptedResponder ui;
    ui.thenOk(); // the second command's 190, before its question
    QTimer::singleShot(0, [&] {
        g->meniPregledRecalculate_Click();
        list->Form_Unload();
    });
    g->MdiArea->setActiveSubWindow(frameOf(list));
    kolvex::Recalculate_Ceni_na_Razgovori(QString(), 2);
    EXPECT_EQ(ui.texts(), QStringList{msg(190)}) << ui.texts().join(" | ").toStdString();
    EXPECT_FALSE(kolvex::JobRunning(kolvex::Job::Repricing));
    letEventsIn();
    EXPECT_FALSE(list);
    // Every call priced: none keeps the old price.
    dao::Database db = calls();
    EXPECT_EQ(db.OpenRecordset("SELECT Count(*) AS n FROM Razgovori WHERE Cena = 99", dao::dbOpenSnapshot).Value("n").toInt(), 0);
}

TEST_F(Yields, ADirectoryClosedInItsPrintDialogPrintsNothing) {
    struct Case {
        const char *name;
        std::function<QWidget *()> open;
        std::function<void(QWidget *)> print;
    };
    const Case cases[] = {
        {"phone book",
         [&]() -> QWidget * {
             g->meniAlatiTelefonskiBroevi_Click();
             return kolvex::Imenik::Opened();
         },
         [](QWidget *w) { static_cast<kolvex::Imenik *>(w)->Pecati(); }},
        {"extensions",
         [&]() -> QWidget * {
             g->meniAlatiLokali_Click();
             QApplication::processEvents();
             return kolvex::Lokali::Opened();
         },
         [](QWidget *w) { static_cast<kolvex::Lokali *>(w)->Pecati(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> window = c.open();
        ASSERT_TRUE(window);
        platform::PrintRecorder recorder;
        platform::ScriptedResponder ui;
        ui.then(printDialog());
        {
            PromptWithInside inside(platform::Prompt::Print, [&] { frameOf(window)->close(); });
            c.print(window);
        }
        letEventsIn();
        EXPECT_FALSE(window);
        EXPECT_FALSE(anyDocumentSent(recorder));
    }
}

TEST_F(Yields, ASearchFormGoneWhileItsListRunsLeavesTheListShown) {
    QPointer<kolvex::Form3> form = kolvex::Form3::ShowWithNumber(g, "070123");
    ASSERT_TRUE(form);
    QTimer::singleShot(0, [&] { delete form.data(); });
    form->Command1_Click();
    letEventsIn();
    EXPECT_FALSE(form);
    ASSERT_EQ(g->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(qobject_cast<Form2 *>(g->MdiArea->subWindowList()[0]->widget()));
}

} // namespace
