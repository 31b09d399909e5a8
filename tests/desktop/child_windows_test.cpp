// Where the main window's children open and stay: inside the area at the
// main window sizes people use, at their design sizes where those fit;
// cascade keeping their sizes; a smaller main window fitting them in. And a
// department named from the keyboard and by a double click, as by the
// right button.
#include "calllist_fixture.h"
#include "common/layout_check.h"
#include "common/windowkeys.h"
#include "desktop/directories/lokali.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "platform/forms.h"
#include "shared/config.h"
#include "shared/scramble.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kolvex::MDIForma;

// A child as the menus open it: its command and its design size in twips
// (none: the child fills the area).
struct Opening {
    const char *name;
    std::function<void(MDIForma *)> open;
    QSize design;
};

class ChildWindows : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        dao::Database db = calls();
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Prodazba', 0), (2, 'Magacin', 1)");
        db.Close();
    }
    void TearDown() override {
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
        CallList::TearDown();
    }

    // The main window at a size, laid out (a window manager grants it a
    // moment later, and may first replay an earlier request: asked again).
    void mainAt(const QSize &size) {
        g->showNormal();
        for (int i = 0; i < 3; ++i) {
            g->resize(size);
            if (QTest::qWaitFor(
                    [&] {
                        return g->centralWidget()->width() == size.width() &&
                               g->StatusBar1->geometry().bottom() == size.height() - 1;
                    },
                    1000))
                break;
        }
        QApplication::processEvents();
    }
    QMdiSubWindow *opened(const Opening &o) {
        o.open(g);
        QApplication::processEvents();
        return g->MdiArea->activeSubWindow();
    }
    // Every child that is shown lies wholly inside the area: its title bar
    // and close box can be reached without scrolling.
    QStringList outsideTheArea() const {
        QStringList faults;
        const QRect area = g->ChildArea();
        for (QMdiSubWindow *w : g->MdiArea->subWindowList())
            if (w->isVisible() && !area.contains(w->geometry()))
                faults << QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                              .arg(w->windowTitle())
                              .arg(w->x())
                              .arg(w->y())
                              .arg(w->width())
                              .arg(w->height())
                              .arg(area.width())
                              .arg(area.height());
        return faults;
    }
    // Children whose title bar's corner a child above covers.
    QStringList titleBarsCovered() const {
        QStringList covered;
        const QList<QMdiSubWindow *> stack = g->MdiArea->subWindowList(QMdiArea::StackingOrder);
        for (int i = 0; i < stack.size(); ++i)
            for (int j = i + 1; j < stack.size(); ++j)
                if (stack[j]->geometry().contains(stack[i]->pos() + QPoint(2, 2)))
                    covered << stack[i]->windowTitle() + " under " + stack[j]->windowTitle();
        return covered;
    }
    QString value(const QString &sql) {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        const QString v = rs.Eof() ? QStringLiteral("<none>") : rs.Fields(0).Value().toString();
        rs.Close();
        db.Close();
        return v;
    }
    static QSize px(const QSize &twips) { return {platform::twips(twips.width()), platform::twips(twips.height())}; }

    const Opening extensionsOpening{"extensions", [](MDIForma *m) { m->meniAlatiLokali_Click(); }, {10800, 6600}};
    const Opening tariffs{"tariff zones", [](MDIForma *m) { m->meniAlatiTarifa_Click(); }, {12000, 5400}};
    const Opening view{"interactive view", [](MDIForma *m) { m->meniPregledRazgovoriInteraktivno_Click(); }, {}};
    const Opening list{"call list", [this](MDIForma *) { all(); }, {}};
};

// At each size the children open inside the area, one after another: at
// their design sizes where those fit, else no larger than the area; a call
// list and the interactive view fill it. The last list opens after the
// others, where the free corner lies outside the area.
TEST_F(ChildWindows, EachChildOpensInsideTheArea) {
    const QSize sizes[] = {{1024, 768}, {1280, 800}, {1440, 900}, {640, 420}};
    for (const QSize &size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        mainAt(size);
        const QRect area = g->ChildArea();
        ASSERT_FALSE(area.isEmpty());
        for (const Opening *o : {&list, &extensionsOpening, &tariffs, &view, &list}) {
            SCOPED_TRACE(o->name);
            QMdiSubWindow *w = opened(*o);
            ASSERT_TRUE(w);
            EXPECT_EQ(outsideTheArea(), QStringList());
            if (o->design.isEmpty()) {
                EXPECT_EQ(w->geometry(), area);
            } else {
                const QSize frame = px(o->design).grownBy(w->contentsMargins());
                if (o == &tariffs) {
                    // Wider than its design where its columns need it.
                    EXPECT_GE(w->width(), std::min(frame.width(), area.width()));
                    EXPECT_LE(w->width(), area.width());
                    EXPECT_EQ(w->height(), std::min(frame.height(), area.height()));
                } else {
                    EXPECT_EQ(w->size(), frame.boundedTo(area.size()));
                }
                // A child cut to the area lays itself out again from its new size.
                if (frame.width() > area.width()) {
                    EXPECT_LE(w->widget()->findChild<QAbstractItemView *>("DBGrid1")->geometry().right(),
                              w->widget()->width());
                }
            }
        }
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Cascade moves the children down the diagonal, the active one on top, and
// keeps each one's size as far as the area allows from its place, so that
// every title bar shows; a maximised child comes back to its own size.
TEST_F(ChildWindows, CascadeKeepsEachChildsSize) {
    mainAt({1024, 768});
    QMdiSubWindow *calls = opened(list), *ext = opened(extensionsOpening), *zones = opened(tariffs);
    ASSERT_TRUE(calls && ext && zones);
    calls->resize(500, 300);
    const QSize before[] = {calls->size(), ext->size(), zones->size()};
    ext->showMaximized();
    g->MdiArea->setActiveSubWindow(zones);
    g->meniProzoriKaskada_Click();
    QApplication::processEvents();
    EXPECT_FALSE(ext->isMaximized());
    EXPECT_EQ(calls->size(), before[0]);
    EXPECT_EQ(ext->size(), before[1]);
    EXPECT_EQ(zones->size(), before[2]);
    EXPECT_EQ(outsideTheArea(), QStringList());
    EXPECT_EQ(titleBarsCovered(), QStringList());
    const QList<QMdiSubWindow *> stack = g->MdiArea->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stack.size(), 3);
    EXPECT_EQ(stack.last(), zones);
    EXPECT_EQ(g->MdiArea->activeSubWindow(), zones);
    // Tiled children as wide as the area: each narrower only by its place.
    g->meniProzoriSosedno_Click();
    const QSize tiled = calls->size();
    g->meniProzoriKaskada_Click();
    EXPECT_EQ(outsideTheArea(), QStringList());
    EXPECT_EQ(titleBarsCovered(), QStringList());
    for (QMdiSubWindow *w : {calls, ext, zones}) {
        EXPECT_EQ(w->width(), g->ChildArea().width() - w->x()) << w->windowTitle().toStdString();
        EXPECT_EQ(w->height(), tiled.height()) << w->windowTitle().toStdString();
    }
}

// A smaller main window keeps every child inside the area: one larger than
// the room from its place shrinks there while it keeps half the area (so a
// cascade stays one, every title bar seen), else it moves in; the
// interactive view filling the area shrinks to it and lays itself out. A
// larger main window again leaves them as they are; a child restored from
// minimised or maximised comes back inside.
TEST_F(ChildWindows, ShrinkingTheMainWindowKeepsTheChildrenInside) {
    mainAt({1440, 900});
    QMdiSubWindow *iv = opened(view), *ext = opened(extensionsOpening), *zones = opened(tariffs);
    ASSERT_TRUE(iv && ext && zones);
    const QSize extSize = ext->size();
    g->meniProzoriKaskada_Click();
    // One in the far corner.
    const QRect full = g->ChildArea();
    zones->move(full.right() + 1 - zones->width(), full.bottom() + 1 - zones->height());
    QMdiSubWindow *const moved[] = {ext, zones};
    const QSize sizes[] = {{1280, 800}, {1024, 768}, {700, 450}};
    for (const QSize &size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QSize before[] = {ext->size(), zones->size()};
        mainAt(size);
        const QRect area = g->ChildArea();
        EXPECT_EQ(outsideTheArea(), QStringList());
        EXPECT_EQ(titleBarsCovered(), QStringList());
        EXPECT_EQ(iv->pos(), QPoint(0, 0));
        EXPECT_EQ(iv->size(), area.size());
        EXPECT_EQ(ext->size(), extSize.boundedTo(area.size() - QSize(ext->x(), ext->y())));
        for (int i = 0; i < 2; ++i) {
            EXPECT_GE(moved[i]->width(), std::min(before[i].width(), area.width() / 2));
            EXPECT_GE(moved[i]->height(), std::min(before[i].height(), area.height() / 2));
        }
        auto *f = qobject_cast<kolvex::Interaktiven_Pregled *>(iv->widget());
        ASSERT_TRUE(f);
        // Laid out again from the new outer size, as the view's layout takes it.
        for (QWidget *c : {static_cast<QWidget *>(f->DBGrid1), static_cast<QWidget *>(f->Frame1)})
            EXPECT_TRUE(QRect(QPoint(0, 0), iv->size()).contains(c->geometry()))
                << c->objectName().toStdString() << " " << c->geometry().right() << "," << c->geometry().bottom()
                << " in " << iv->width() << "x" << iv->height();
    }
    const QRect small[] = {iv->geometry(), ext->geometry(), zones->geometry()};
    mainAt({1024, 768});
    EXPECT_EQ(iv->geometry(), small[0]);
    EXPECT_EQ(ext->geometry(), small[1]);
    EXPECT_EQ(zones->geometry(), small[2]);

    ext->setGeometry(QRect(QPoint(200, 150), extSize));
    ext->showMinimized();
    iv->showMaximized();
    mainAt({640, 420});
    ext->showNormal();
    iv->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(outsideTheArea(), QStringList());
}

// Tile at 1024x768 in both languages, with the interactive view among the
// children: one under another across the area, the view high enough for
// its tree to show every node it opens with whole beside the filter strip,
// the others sharing the rest alike.
TEST_F(ChildWindows, TileLeavesTheInteractiveViewItsTree) {
    for (const QString language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        mainAt({1024, 768});
        QMdiSubWindow *calls = opened(list), *iv = opened(view), *ext = opened(extensionsOpening);
        ASSERT_TRUE(calls && iv && ext);
        g->meniProzoriSosedno_Click();
        QApplication::processEvents();
        const QRect area = g->ChildArea();
        EXPECT_EQ(outsideTheArea(), QStringList());
        const QList<QMdiSubWindow *> order = {calls, iv, ext};
        for (int i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i]->x(), 0);
            EXPECT_EQ(order[i]->width(), area.width());
            EXPECT_EQ(order[i]->y(), i ? order[i - 1]->geometry().bottom() + 1 : 0);
        }
        EXPECT_EQ(ext->geometry().bottom(), area.bottom());
        EXPECT_LE(std::abs(calls->height() - ext->height()), 1);
        EXPECT_LT(calls->height(), iv->height());
        auto *f = qobject_cast<kolvex::Interaktiven_Pregled *>(iv->widget());
        ASSERT_TRUE(f);
        const QRect port = f->Drvo1->viewport()->rect();
        int rows = 0;
        for (QTreeWidgetItemIterator it(f->Drvo1); *it; ++it) {
            if (QTreeWidgetItem *p = (*it)->parent(); p && !p->isExpanded()) continue;
            ++rows;
            EXPECT_TRUE(port.contains(f->Drvo1->visualItemRect(*it))) << (*it)->text(0).toStdString();
        }
        EXPECT_EQ(rows, 7); // root, Extensions, its two groups, "104 *", Users, Outgoing lines
        EXPECT_EQ(f->Frame1->geometry().top(), f->Drvo1->geometry().bottom() + 1);
        EXPECT_LE(f->Frame1->geometry().bottom(), f->height() - 1);
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A child that cannot be made as small as the area (it asks for more) is
// reached by scrolling the area.
TEST_F(ChildWindows, AChildLargerThanItCanShrinkScrolls) {
    mainAt({700, 450});
    auto *big = new QWidget;
    big->setWindowTitle("Big");
    big->setMinimumSize(900, 600);
    big->resize(900, 600);
    QMdiSubWindow *w = g->AddChildWindow(big);
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_GT(w->width(), g->ChildArea().width());
    QStringList outOfReach;
    for (const QString &fault : layout_check::Faults(g))
        if (fault.startsWith("QMdiSubWindow:")) outOfReach << fault;
    EXPECT_EQ(outOfReach, QStringList());
}

// F2 in the tree and a double click on a department open its name for
// editing as the right button's release does; a finished edit lands in the
// database with the same checks and messages.
TEST_F(ChildWindows, DepartmentNamedByF2DoubleClickAndRightButton) {
    mainAt({1024, 768});
    opened(extensionsOpening);
    kolvex::Lokali *f = kolvex::Lokali::Opened();
    ASSERT_TRUE(f);
    f->Drvo1->expandAll();
    auto point = [f](const QString &key) { return f->Drvo1->visualItemRect(f->Nodes_().Item(key)).center(); };
    // As the window system sends one: a click, then the second press as a
    // double click and its release.
    auto doubleClick = [f](const QPoint &at) {
        QTest::mouseClick(f->Drvo1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f->Drvo1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(f->Drvo1->viewport(), Qt::LeftButton, {}, at);
    };
    struct Way {
        const char *name;
        std::function<void(const QString &)> start;
        bool extensions; // starts an extension's edit too
    };
    const Way ways[] = {
        {"right button",
         [&](const QString &key) { QTest::mouseClick(f->Drvo1->viewport(), Qt::RightButton, {}, point(key)); }, true},
        {"F2",
         [&](const QString &key) {
             f->Drvo1->setCurrentItem(f->Nodes_().Item(key));
             windowkeys::Click(f->Drvo1, Qt::Key_F2);
         },
         true},
        {"double click", [&](const QString &key) { doubleClick(point(key)); }, false},
    };
    auto editor = [f]() -> QLineEdit * {
        for (QLineEdit *e : f->Drvo1->findChildren<QLineEdit *>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    auto finish = [&](const QString &text) {
        QLineEdit *e = editor();
        if (!e) return false;
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
        return true;
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        const QString name = QStringLiteral("Magacin (%1)").arg(way.name);
        way.start("Sektori_2");
        ASSERT_TRUE(finish(name)) << "no editor";
        EXPECT_EQ(f->Nodes_().Item("Sektori_2")->text(0), name);
        EXPECT_EQ(value("SELECT Opis FROM Sektori WHERE Sifra = 2"), name);

        // An extension: renumbered with the right button's refusals, or
        // for a double click only followed in the grid.
        f->DBGrid1->setCurrentIndex(f->DBGrid1->model()->index(0, 0));
        platform::ScriptedResponder answers;
        if (way.extensions) answers.thenOk();
        way.start("Lokali_103");
        EXPECT_EQ(finish("101"), way.extensions);
        EXPECT_EQ(answers.texts(), way.extensions ? QStringList{msg(602) + " <101>"} : QStringList());
        EXPECT_EQ(value("SELECT Kod FROM Lokali WHERE Lokal = '103'"), "R3");
        if (!way.extensions) {
            EXPECT_EQ(f->DBGrid1->model()->index(f->DBGrid1->currentIndex().row(), 0).data().toString(), "103");
        }
    }
    // A double click on a group opens or closes it and edits nothing.
    QTreeWidgetItem *group = f->Nodes_().Item("Sektori_0");
    const bool expanded = group->isExpanded();
    doubleClick(point("Sektori_0"));
    EXPECT_FALSE(editor());
    EXPECT_NE(group->isExpanded(), expanded);
    // F2 in the grid edits no node.
    f->DBGrid1->setFocus();
    QTest::keyClick(f->DBGrid1, Qt::Key_F2);
    EXPECT_FALSE(editor());
    if (QWidget *cell = QApplication::focusWidget()) QTest::keyClick(cell, Qt::Key_Escape);
}

} // namespace

// Pictures of the main window with its children for a person to look at,
// written only when KOLVEX_SHOTS names a folder: at the screen's free size
// (run under a screen of the size wanted), in both languages, as the
// children open, moved about, after a cascade and after the main window
// shrinks.
TEST_F(ChildWindows, Screenshots) {
    const QString dir = qEnvironmentVariable("KOLVEX_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    QDir().mkpath(dir);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QString at = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    for (const char *language : {"Makedonski", "English"}) {
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        delete g;
        g = shell_fixture::ShowMainWindow(5);
        mainAt(screen);
        auto save = [&](const QString &name) {
            QApplication::processEvents();
            EXPECT_TRUE(g->grab().save(QStringLiteral("%1/children-%2-%3-%4.png").arg(dir, name, at, language)));
        };
        QMdiSubWindow *children[4];
        int n = 0;
        for (const Opening *o : {&list, &view, &extensionsOpening, &tariffs}) children[n++] = opened(*o);
        if (kolvex::Lokali *l = kolvex::Lokali::Opened()) l->Drvo1->expandAll();
        save("opened");
        // Moved about as a person would before the cascade.
        const QRect area = g->ChildArea();
        children[0]->setGeometry(area.width() / 3, area.height() / 2, area.width() / 2, area.height() / 2);
        children[2]->move(area.right() + 1 - children[2]->width(), area.bottom() + 1 - children[2]->height());
        children[3]->move(area.right() + 1 - children[3]->width(), 0);
        save("before-cascade");
        g->meniProzoriKaskada_Click();
        save("cascade");
        mainAt(screen * 2 / 3);
        save("shrunk");
        g->MdiArea->setActiveSubWindow(children[1]);
        save("shrunk-view");
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
