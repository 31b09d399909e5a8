// The extensions and departments window over a small department tree:
//
//   Sektori_1 "Prodazba"       extensions 101, 102
//     Sektori_2 "Magacin"      extension 103
//       Sektori_3 "Nabavka"    (empty)
//   Sektori_4 "Uprava"         (empty)
//   no department:             104
#include "common/windowkeys.h"
#include "shell_fixture.h"

#include "desktop/directories/lokali.h"
#include "platform/forms.h"
#include "platform/keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using kolvex::Lokali;

class LokaliWindow : public shell_fixture::Shell {
protected:
    kolvex::MDIForma *g = nullptr;

    void SetUp() override {
        Shell::SetUp();
        dao::Database db = calls();
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Prodazba', 0), (2, 'Magacin', 1), "
                   "(3, 'Nabavka', 2), (4, 'Uprava', Null)");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('101', 'R1', 'Reception', 1), "
                   "('102', 'R2', Null, 1), ('103', 'M1', Null, 2), ('104', Null, Null, 0)");
        db.Close();
        g = shell_fixture::ShowMainWindow(5);
    }
    void TearDown() override {
        if (g) g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
        Shell::TearDown();
    }
    Lokali *open() {
        g->meniAlatiLokali_Click();
        QApplication::processEvents();
        return Lokali::Opened();
    }
    QTreeWidgetItem *node(Lokali *f, const QString &key) { return f->Nodes_().Item(key); }
    // The node of an extension by its stored number.
    QTreeWidgetItem *extensionNode(Lokali *f, const QString &extensionNumber) {
        for (QTreeWidgetItemIterator it(f->Drvo1); *it; ++it)
            if (kolvex::Nodes::KeyOf(*it).startsWith("Lokali_") && (*it)->data(0, kolvex::Nodes::ValueRole) == extensionNumber)
                return *it;
        return nullptr;
    }
    QString parentKey(Lokali *f, const QString &key) {
        QTreeWidgetItem *n = node(f, key);
        return n && n->parent() ? kolvex::Nodes::KeyOf(n->parent()) : QString();
    }
    QString value(const QString &sql) {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        const QString v = rs.Eof() ? QStringLiteral("<none>") : rs.Fields(0).Value().isNull() ? QStringLiteral("<null>") : rs.Fields(0).Value().toString();
        rs.Close();
        db.Close();
        return v;
    }
    // A drag from one node onto another, through the handlers.
    void drag(Lokali *f, const QString &from, const QString &to) {
        f->Drvo1->expandAll();
        const QRect a = f->Drvo1->visualItemRect(node(f, from));
        f->Drvo1_MouseDown(1, 0, platform::toTwips(a.center().x()), platform::toTwips(a.center().y()));
        ASSERT_EQ(f->Vlecen_Jazol, from);
        const QRect b = to.isEmpty() ? QRect() : f->Drvo1->visualItemRect(node(f, to));
        const QPoint p = to.isEmpty() ? QPoint(5, f->Drvo1->viewport()->height() / 2 + 300) : b.center();
        f->Drvo1_DragOver(platform::toTwips(p.x()), platform::toTwips(p.y()));
        f->Drvo1_DragDrop();
    }
    // A finished label edit of a node; the cancel flag it left.
    int rename(Lokali *f, const QString &key, const QString &text) {
        f->Drvo1->setCurrentItem(node(f, key));
        int cancel = 0;
        QString shown = text;
        f->Drvo1_AfterLabelEdit(cancel, shown);
        return cancel;
    }
    // The grid's row of an extension number.
    int gridRow(Lokali *f, const QString &extensionNumber) {
        auto *m = f->DBGrid1->boundModel();
        for (int r = 0; r < m->records(); ++r)
            if (m->data(m->index(r, 0), Qt::EditRole).toString() == extensionNumber) return r;
        return -1;
    }
    bool setCell(Lokali *f, int row, int col, const QString &v) {
        auto *m = f->DBGrid1->boundModel();
        return m->setData(m->index(row, col), v, Qt::EditRole);
    }
};

TEST_F(LokaliWindow, LoadsTheGridAndTheTreeWithTheMainWindowStates) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), msg(431));
    EXPECT_EQ(f->DBGrid1->Columns(0).Caption(), msg(432));
    EXPECT_EQ(f->DBGrid1->Columns(2).Caption(), msg(434));
    EXPECT_EQ(f->DBGrid1->boundModel()->records(), 4);
    EXPECT_TRUE(f->DBGrid1->boundModel()->isNewRowLine(4));
    EXPECT_EQ(parentKey(f, "Lokali_104"), "Lokali_0");
    EXPECT_EQ(parentKey(f, "Lokali_103"), "Sektori_2");
    EXPECT_EQ(parentKey(f, "Sektori_3"), "Sektori_2");
    EXPECT_EQ(parentKey(f, "Sektori_4"), "Sektori_0");
    EXPECT_EQ(node(f, "Sektori_1")->text(0), "Prodazba");
    EXPECT_FALSE(f->Timer1->isActive());
    EXPECT_EQ(f->Timer1->interval(), 50);

    // Active: the department buttons on, open off, the Windows menu shown.
    EXPECT_TRUE(g->SlikaNewFolder->isEnabled());
    EXPECT_TRUE(g->SlikaBrisiFolder->isEnabled());
    EXPECT_FALSE(g->slikaOpen->isEnabled());
    EXPECT_FALSE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_TRUE(g->meniProzori->isVisible());
    EXPECT_FALSE(g->meniPregledNajdi->isEnabled());
    EXPECT_FALSE(g->meniPregledExport->isEnabled());
    EXPECT_EQ(g->Panel(1)->text(), msg(74));
    EXPECT_EQ(g->Panel(4)->text(), msg(470));

    // The command again brings the same window.
    g->meniAlatiLokali_Click();
    EXPECT_EQ(Lokali::Opened(), f);

    // Closing: open on again, the department and print buttons off.
    qobject_cast<QMdiSubWindow *>(f->parentWidget())->close();
    QApplication::processEvents();
    EXPECT_FALSE(Lokali::Opened());
    EXPECT_TRUE(g->slikaOpen->isEnabled());
    EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_FALSE(g->SlikaNewFolder->isEnabled());
    EXPECT_FALSE(g->SlikaBrisiFolder->isEnabled());
    EXPECT_FALSE(g->SlikaPrint->isEnabled());
    EXPECT_FALSE(g->meniProzori->isVisible());
}

// The grid's save rules: code and description cut to their widths, a
// typed number stored trimmed, an emptied number keeps the old one, an
// empty code takes the number; a number too long or another extension's
// (also once trimmed) is refused with its value named, as the tree does.
// The tree is as wide as its longest department needs; its edge gives it
// more room (or less, down to a third of the window), kept in a window
// opened again while the program runs.
TEST_F(LokaliWindow, TheTreeShowsItsNodesAndItsEdgeGivesItRoom) {
    {
        dao::Database db = calls();
        db.Execute("UPDATE Sektori SET Opis = 'Sales and marketing department' WHERE Sifra = 3");
    }
    Lokali *f = open();
    ASSERT_TRUE(f);
    f->Drvo1->expandAll();
    QApplication::processEvents();
    QTreeWidgetItem *n = node(f, "Sektori_3");
    ASSERT_TRUE(n);
    const QRect shown = f->Drvo1->visualItemRect(n);
    EXPECT_LE(shown.left() + f->Drvo1->sizeHintForIndex(f->Drvo1->indexFromItem(n)).width(), f->Drvo1->viewport()->width());
    EXPECT_GE(f->DBGrid1->x(), f->TreeEdge->x() + f->TreeEdge->width());
    const int before = f->Drvo1->width();
    shell_fixture::DragEdge(f->TreeEdge, 60);
    EXPECT_NEAR(f->Drvo1->width(), before + 60, 2);
    EXPECT_EQ(f->DBGrid1->x(), f->TreeEdge->x() + f->TreeEdge->width());
    f->parentWidget()->close();
    QApplication::processEvents();
    f = open();
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->Drvo1->width(), before + 60, 2);
    shell_fixture::DragEdge(f->TreeEdge, -2000);
    EXPECT_NEAR(platform::toTwips(f->Drvo1->width()), platform::toTwips(platform::OuterSize(f).width()) / 3, 15);
}

TEST_F(LokaliWindow, GridSaveRules) {
    struct Case {
        const char *name;
        int col;
        QString typed;
        QString extensionNumber, codeText, description; // stored afterwards
        QString message;                                // "" for none
    };
    const QString description60 = QString(60, 'o');
    const Case cases[] = {
        {"number over 8 refused", 0, "123456789012", "101", "R1", "Reception", msg(601) + " <123456789012>"},
        {"number stored trimmed", 0, "  105 ", "105", "R1", "Reception", ""},
        {"8 once trimmed", 0, " 12345678 ", "12345678", "R1", "Reception", ""},
        {"the number 0", 0, "0", "0", "R1", "Reception", ""},
        {"spaces only keep the old", 0, "   ", "101", "R1", "Reception", ""},
        {"code cut to 25", 1, QString(30, 'k'), "101", QString(25, 'k'), "Reception", ""},
        {"description cut to 50", 2, description60, "101", "R1", QString(50, 'o'), ""},
        {"emptied number keeps the old", 0, "", "101", "R1", "Reception", ""},
        {"emptied code takes the number", 1, "", "101", "101", "Reception", ""},
        {"another extension's number", 0, "102", "101", "R1", "Reception", msg(602) + " <102>"},
        {"another's once trimmed", 0, " 102 ", "101", "R1", "Reception", msg(602) + " < 102 >"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            dao::Database db = calls();
            db.Execute("DELETE FROM Lokali WHERE Lokal NOT IN ('102', '103', '104')");
            db.Execute("DELETE FROM Lokali WHERE Lokal = '101'");
            db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('101', 'R1', 'Reception', 1)");
            db.Close();
        }
        Lokali *f = open();
        ASSERT_TRUE(f);
        const int r = gridRow(f, "101");
        ASSERT_GE(r, 0);
        platform::ScriptedResponder answers;
        if (!c.message.isEmpty()) answers.thenOk();
        setCell(f, r, c.col, c.typed);
        EXPECT_EQ(answers.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const QString rowid = value("SELECT rowid FROM Lokali WHERE Kod = '" + c.codeText + "' AND Lokal = '" + c.extensionNumber + "'");
        EXPECT_NE(rowid, "<none>");
        EXPECT_EQ(value("SELECT Opis FROM Lokali WHERE Lokal = '" + c.extensionNumber + "'"), c.description);
        // The grid shows what is stored, and the tree the number, where the
        // extension was.
        auto *m = f->DBGrid1->boundModel();
        EXPECT_EQ(m->data(m->index(r, 0), Qt::DisplayRole).toString(), c.extensionNumber);
        EXPECT_EQ(m->data(m->index(r, 1), Qt::DisplayRole).toString(), c.codeText);
        QTreeWidgetItem *shown = extensionNode(f, c.extensionNumber);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text(0), c.extensionNumber);
        EXPECT_EQ(kolvex::Nodes::KeyOf(shown->parent()), "Sektori_1");
        if (c.extensionNumber != "101") {
            EXPECT_FALSE(extensionNode(f, "101"));
        }
        qobject_cast<QMdiSubWindow *>(f->parentWidget())->close();
        QApplication::processEvents();
    }
}

// The new-row line: a number is needed, a duplicate is refused, an empty
// code becomes the number, and the new extension has no department.
TEST_F(LokaliWindow, NewRowLineAddsExtensionsWithoutDepartment) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    const int nova = f->DBGrid1->boundModel()->records();
    {
        platform::ScriptedResponder answers;
        answers.thenOk(2);
        EXPECT_FALSE(setCell(f, nova, 2, "Only a description"));
        EXPECT_FALSE(setCell(f, nova, 0, "101"));
        EXPECT_EQ(answers.texts(), (QStringList{msg(611) + " <" + msg(432) + ">", msg(602) + " <101>"}));
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM Lokali"), "4");
    EXPECT_TRUE(setCell(f, nova, 0, "  205"));
    EXPECT_EQ(value("SELECT Kod FROM Lokali WHERE Lokal = '205'"), "205");
    EXPECT_EQ(value("SELECT Sektor FROM Lokali WHERE Lokal = '205'"), "<null>");
    EXPECT_EQ(f->DBGrid1->boundModel()->records(), 5);
    EXPECT_TRUE(f->DBGrid1->boundModel()->isNewRowLine(5));
    // The tree shows it at once among the extensions without a department.
    EXPECT_EQ(parentKey(f, "Lokali_205"), "Lokali_0");
    ASSERT_TRUE(node(f, "Lokali_205"));
    EXPECT_EQ(node(f, "Lokali_205")->text(0), "205");
    // No row is deleted in the grid.
    EXPECT_FALSE(f->DBGrid1->AllowDelete());
}

// F5 pressed while a number is typed on the new-row line (the cell's editor
// has the focus): the row is saved first, with the checks of leaving it,
// and the tree filled again shows it.
TEST_F(LokaliWindow, F5SavesTheRowBeingTypedBeforeTheTreeIsFilled) {
    struct Case {
        const char *typed;
        QStringList messages;
        QString count, parent; // rows after it; the parent of its node ("" for none)
    };
    const Case cases[] = {
        {"777", {}, "5", "Lokali_0"},
        {"101", {msg(602) + " <101>"}, "5", ""}, // 777 stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Lokali *f = open();
        ASSERT_TRUE(f);
        const QModelIndex nova = f->DBGrid1->model()->index(f->DBGrid1->boundModel()->records(), 0);
        f->DBGrid1->setCurrentIndex(nova);
        windowkeys::Type(f->DBGrid1, c.typed);
        QWidget *editor = f->DBGrid1->indexWidget(nova);
        ASSERT_TRUE(editor);
        ASSERT_EQ(f->window()->focusWidget(), editor);
        platform::ScriptedResponder answers;
        answers.thenOk(c.messages.size());
        windowkeys::ClickFocused(f, Qt::Key_F5);
        EXPECT_EQ(answers.texts(), c.messages);
        EXPECT_EQ(value("SELECT COUNT(*) FROM Lokali"), c.count);
        const QString key = QStringLiteral("Lokali_") + c.typed;
        if (c.parent.isEmpty()) EXPECT_EQ(parentKey(f, key), "Sektori_1"); // 101's own node, as before
        else EXPECT_EQ(parentKey(f, key), c.parent);
        EXPECT_FALSE(f->DBGrid1->indexWidget(nova)); // the cell's editor closed
        f->parentWidget()->close();
        QApplication::processEvents();
    }
}

// F5 fills the tree again with the nodes the user opened still open and the
// chosen node still chosen.
TEST_F(LokaliWindow, F5KeepsTheOpenedNodesAndTheChosenOne) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    for (const char *key : {"Sektori_0", "Sektori_1", "Sektori_2"}) node(f, key)->setExpanded(true);
    node(f, "Lokali_0")->setExpanded(false);
    f->Drvo1->setCurrentItem(node(f, "Lokali_103"));
    windowkeys::Click(f->Drvo1, Qt::Key_F5);
    for (const char *key : {"Sektori_0", "Sektori_1", "Sektori_2"}) {
        ASSERT_TRUE(node(f, key));
        EXPECT_TRUE(node(f, key)->isExpanded()) << key;
    }
    EXPECT_FALSE(node(f, "Sektori_3")->isExpanded());
    EXPECT_EQ(kolvex::Nodes::KeyOf(f->Drvo1->currentItem()), "Lokali_103");
}

// A name typed into a department's node that is wider than the tree was:
// the tree widens as a fill would make it, and the node shows whole.
TEST_F(LokaliWindow, ARenamedDepartmentShowsWhole) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    f->Drvo1->expandAll();
    QTreeWidgetItem *n = node(f, "Sektori_4");
    ASSERT_TRUE(n);
    f->Drvo1->setCurrentItem(n);
    f->Drvo1_MouseUp(2, 0, 0, 0); // the right button's release edits the label
    auto *editor = f->Drvo1->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText("Department of purchasing, stores and transport");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(value("SELECT Opis FROM Sektori WHERE Sifra = 4"), "Department of purchasing, stores and transport");
    n = node(f, "Sektori_4");
    ASSERT_TRUE(n);
    ASSERT_EQ(n->text(0), "Department of purchasing, stores and transport");
    const QRect shown = f->Drvo1->visualItemRect(n);
    EXPECT_LE(shown.left() + f->Drvo1->sizeHintForIndex(f->Drvo1->indexFromItem(n)).width(), f->Drvo1->viewport()->width());
    EXPECT_EQ(f->Drvo1->horizontalScrollBar()->maximum(), 0);
}

TEST_F(LokaliWindow, NodeClickFindsTheGridRowAndFollowsARenumbering) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    f->Drvo1_NodeClick(node(f, "Lokali_103"));
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), gridRow(f, "103"));
    const int before = f->DBGrid1->currentIndex().row();
    f->Drvo1_NodeClick(node(f, "Sektori_1"));
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), before);
    EXPECT_EQ(rename(f, "Lokali_104", "900"), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Lokali WHERE Lokal = '900'"), "1");
    ASSERT_TRUE(node(f, "Lokali_900"));
    EXPECT_FALSE(node(f, "Lokali_104"));
    // The grid's query is not run again, but the new number finds the row
    // (which the grid still shows with the number it read).
    const int row104 = gridRow(f, "104");
    f->Drvo1_NodeClick(node(f, "Lokali_101"));
    ASSERT_NE(f->DBGrid1->currentIndex().row(), row104);
    f->Drvo1_NodeClick(node(f, "Lokali_900"));
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), row104);
}

TEST_F(LokaliWindow, RenumberRefusalsKeepTheOldNumber) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    struct Case {
        QString typed, message;
    };
    const Case cases[] = {
        {"", msg(600)},
        {"   ", msg(600)},
        {"123456789", msg(601) + " <123456789>"},
        {"102", msg(602) + " <102>"},
        {" 102 ", msg(602) + " < 102 >"}, // the same node key as 102
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        platform::ScriptedResponder answers;
        answers.thenOk();
        EXPECT_EQ(rename(f, "Lokali_101", c.typed), -1);
        EXPECT_EQ(answers.texts(), QStringList{c.message});
        EXPECT_EQ(value("SELECT Kod FROM Lokali WHERE Lokal = '101'"), "R1");
        EXPECT_TRUE(node(f, "Lokali_101"));
    }
    // The root and the group nodes are never renamed.
    for (const char *key : {"Lokali", "Lokali_0", "Sektori_0"}) EXPECT_EQ(rename(f, key, "x"), -1);
    // A department takes its new name.
    EXPECT_EQ(rename(f, "Sektori_4", "Finansii"), 0);
    EXPECT_EQ(value("SELECT Opis FROM Sektori WHERE Sifra = 4"), "Finansii");
}

// The drop table: extension to the group without department or to a
// department; department to department; below itself refused; everything
// else changes nothing.
TEST_F(LokaliWindow, DropTable) {
    struct Case {
        const char *name;
        QString from, to;
        QString sql, stored; // the row afterwards
        QString parent;      // the dragged node's parent afterwards
    };
    const Case cases[] = {
        {"extension to no department", "Lokali_101", "Lokali_0", "SELECT Sektor FROM Lokali WHERE Lokal = '101'", "0", "Lokali_0"},
        {"extension to a department", "Lokali_104", "Sektori_3", "SELECT Sektor FROM Lokali WHERE Lokal = '104'", "3", "Sektori_3"},
        {"extension to all departments", "Lokali_103", "Sektori_0", "SELECT Sektor FROM Lokali WHERE Lokal = '103'", "0", "Sektori_0"},
        {"extension onto an extension", "Lokali_101", "Lokali_102", "SELECT Sektor FROM Lokali WHERE Lokal = '101'", "1", "Sektori_1"},
        {"department to a department", "Sektori_4", "Sektori_2", "SELECT Sopstvenik FROM Sektori WHERE Sifra = 4", "2", "Sektori_2"},
        {"department to the top", "Sektori_2", "Sektori_0", "SELECT Sopstvenik FROM Sektori WHERE Sifra = 2", "0", "Sektori_0"},
        {"department onto itself", "Sektori_2", "Sektori_2", "SELECT Sopstvenik FROM Sektori WHERE Sifra = 2", "1", "Sektori_1"},
        {"department into its child", "Sektori_1", "Sektori_2", "SELECT Sopstvenik FROM Sektori WHERE Sifra = 1", "0", "Sektori_0"},
        {"department into its grandchild", "Sektori_1", "Sektori_3", "SELECT Sopstvenik FROM Sektori WHERE Sifra = 1", "0", "Sektori_0"},
        {"department onto an extension", "Sektori_4", "Lokali_101", "SELECT Sopstvenik FROM Sektori WHERE Sifra = 4", "<null>", "Sektori_0"},
        {"department onto no department", "Sektori_4", "Lokali_0", "SELECT Sopstvenik FROM Sektori WHERE Sifra = 4", "<null>", "Sektori_0"},
        {"onto the root", "Lokali_101", "Lokali", "SELECT Sektor FROM Lokali WHERE Lokal = '101'", "1", "Sektori_1"},
        {"onto empty space", "Lokali_101", "", "SELECT Sektor FROM Lokali WHERE Lokal = '101'", "1", "Sektori_1"},
        {"group node dragged", "Sektori_0", "Sektori_4", "SELECT COUNT(*) FROM Sektori WHERE Sopstvenik = 4", "0", "Lokali"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lokali *f = open();
        ASSERT_TRUE(f);
        f->resize(600, 900);
        drag(f, c.from, c.to);
        EXPECT_EQ(value(c.sql), c.stored);
        EXPECT_EQ(parentKey(f, c.from), c.parent);
        EXPECT_TRUE(f->Vlecen_Jazol.isEmpty());
        EXPECT_FALSE(f->Timer1->isActive());
        // The tree filled again agrees with what the drop wrote.
        if (c.from.startsWith("Sektori_") && c.from != "Sektori_0") {
            const int below = node(f, c.from)->childCount();
            windowkeys::Click(f->Drvo1, Qt::Key_F5);
            EXPECT_EQ(parentKey(f, c.from), c.parent);
            EXPECT_EQ(node(f, c.from)->childCount(), below);
        }
        qobject_cast<QMdiSubWindow *>(f->parentWidget())->close();
        QApplication::processEvents();
        // Back to the fixture's tree for the next case.
        dao::Database db = calls();
        db.Execute("UPDATE Sektori SET Sopstvenik = CASE Sifra WHEN 1 THEN 0 WHEN 2 THEN 1 WHEN 3 THEN 2 ELSE Null END");
        db.Execute("UPDATE Lokali SET Sektor = CASE Lokal WHEN '101' THEN 1 WHEN '102' THEN 1 WHEN '103' THEN 2 ELSE 0 END");
        db.Close();
    }
}

// A department table that already holds a cycle (3 under 2 under 3) is
// walked once and a drop into it is refused.
TEST_F(LokaliWindow, CyclesEndTheWalks) {
    dao::Database db = calls();
    db.Execute("UPDATE Sektori SET Sopstvenik = 3 WHERE Sifra = 2");
    db.Close();
    Lokali *f = open();
    ASSERT_TRUE(f);
    f->resize(600, 900);
    EXPECT_FALSE(node(f, "Sektori_2")); // not reachable from the top
    drag(f, "Sektori_4", "Sektori_1");
    EXPECT_EQ(value("SELECT Sopstvenik FROM Sektori WHERE Sifra = 4"), "1");
}

TEST_F(LokaliWindow, AutoScrollZones) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    const float H = platform::toTwips(f->Drvo1->viewport()->height());
    struct Case {
        float y;
        bool on;
        short direction;
    };
    const Case cases[] = {{50, true, -1}, {0, false, 0}, {100, false, 0}, {H - 100, true, 1}, {H - 200, false, 0},
                          {H, false, 0}, {H / 2, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        f->Nasoka_na_Skrolanje = 0;
        f->Drvo1_DragOver(30, c.y);
        EXPECT_EQ(f->Timer1->isActive(), c.on);
        if (c.on) { EXPECT_EQ(f->Nasoka_na_Skrolanje, c.direction); }
        EXPECT_EQ(f->Posleden_Y, c.y);
    }
    f->Drvo1_DragOver(30, 50);
    f->Form_DragOver();
    EXPECT_FALSE(f->Timer1->isActive());
}

TEST_F(LokaliWindow, NewAndDeletedDepartments) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    // Nothing for a node that is not a department.
    for (const char *key : {"Lokali", "Lokali_0", "Lokali_101"}) {
        f->Drvo1->setCurrentItem(node(f, key));
        f->Kreiraj_Nov_Sektor();
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM Sektori"), "4");
    // Below "Sektori_0" and below a department, through the tool button.
    f->Drvo1->setCurrentItem(node(f, "Sektori_0"));
    f->Kreiraj_Nov_Sektor();
    f->Drvo1->setCurrentItem(node(f, "Sektori_3"));
    g->Slika_Click(g->SlikaNewFolder);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Sektori WHERE Opis = " + shell_fixture::quoted(msg(554))), "2");
    const QString top = value("SELECT Sifra FROM Sektori WHERE Sopstvenik = 0 AND Sifra > 4");
    const QString sub = value("SELECT Sifra FROM Sektori WHERE Sopstvenik = 3");
    EXPECT_EQ(parentKey(f, "Sektori_" + top), "Sektori_0");
    EXPECT_EQ(parentKey(f, "Sektori_" + sub), "Sektori_3");
    EXPECT_EQ(f->Drvo1->currentItem(), node(f, "Sektori_3"));

    struct Case {
        const char *key;
        QString message; // "" when it is deleted
    };
    const Case cases[] = {
        {"Sektori_1", msg(557)},     // extensions and sub-departments
        {"Sektori_2", msg(557)},     // an extension, and an empty sub-department
        {"Sektori_0", msg(557)},     // top-level departments
        {"Sektori_4", ""},           // empty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        f->Drvo1->setCurrentItem(node(f, c.key));
        f->Drvo1->setFocus();
        platform::ScriptedResponder answers;
        if (!c.message.isEmpty()) answers.thenOk();
        windowkeys::Click(f->Drvo1, Qt::Key_Delete);
        EXPECT_EQ(answers.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const QString sifra = QString(c.key).mid(8);
        EXPECT_EQ(value("SELECT COUNT(*) FROM Sektori WHERE Sifra = " + sifra), c.message.isEmpty() ? "0" : sifra == "0" ? "0" : "1");
        EXPECT_EQ(node(f, c.key) != nullptr, !c.message.isEmpty());
    }
    // An extension only two levels down still holds the department: the
    // new sub-sub-department's parent chain 1 > 2 > 3 holds 103 in 2.
    dao::Database db = calls();
    db.Execute("UPDATE Lokali SET Sektor = 3 WHERE Lokal = '103'");
    db.Close();
    f->Drvo1->setCurrentItem(node(f, "Sektori_" + sub));
    g->Slika_Click(g->SlikaBrisiFolder);
    EXPECT_FALSE(node(f, "Sektori_" + sub));
    {
        platform::ScriptedResponder answers;
        answers.thenOk();
        f->Drvo1->setCurrentItem(node(f, "Sektori_2"));
        f->Brisi_Sektor();
        EXPECT_EQ(answers.texts(), QStringList{msg(557)});
    }
    // Delete with the focus on the grid deletes nothing.
    f->Drvo1->setCurrentItem(node(f, "Sektori_" + top));
    f->DBGrid1->setFocus();
    windowkeys::Click(f->DBGrid1, Qt::Key_Delete);
    EXPECT_TRUE(node(f, "Sektori_" + top));
    // A department whose row is gone: message 556.
    db = calls();
    db.Execute("DELETE FROM Sektori WHERE Sifra = " + top);
    db.Close();
    platform::ScriptedResponder answers;
    answers.thenOk();
    f->Brisi_Sektor();
    EXPECT_EQ(answers.texts(), QStringList{msg(556)});
}

// A failure while making a department is reported in the procedure's form.
TEST_F(LokaliWindow, NewDepartmentReportsItsErrors) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    dao::Database db = calls();
    db.Execute("DROP TABLE Sektori");
    db.Close();
    f->Drvo1->setCurrentItem(node(f, "Sektori_0"));
    platform::ScriptedResponder answers;
    answers.thenOk();
    g->Slika_Click(g->SlikaNewFolder);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("Kreiraj_Nov_Sektor. Error number ")) << answers.texts()[0].toStdString();
}

// After File > Open chose another call database, the window's edits still
// go to the database it was opened on.
TEST_F(LokaliWindow, EditsGoToTheDatabaseTheWindowWasOpenedOn) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    const QString other = pf.makeCallsDb("DRUGA.MDB");
    kvshared::Snimi("baza", other, pf.file("KVX.INI"));
    kvshared::Update_Lokacija_na_Razgovori();
    f->Drvo1->setCurrentItem(node(f, "Sektori_0"));
    f->Kreiraj_Nov_Sektor();
    EXPECT_EQ(rename(f, "Lokali_104", "444"), 0);
    setCell(f, gridRow(f, "101"), 2, "Desk");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Sektori"), "5");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Lokali WHERE Lokal = '444'"), "1");
    EXPECT_EQ(value("SELECT Opis FROM Lokali WHERE Lokal = '101'"), "Desk");
    dao::Database db = dao::OpenDatabase(other, false, false, ";PWD=" + fixture::CallsPassword());
    dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) FROM Sektori", dao::dbOpenSnapshot);
    EXPECT_EQ(rs.Fields(0).Value().toInt(), 0);
    rs.Close();
    db.Close();
}

// A grid save that meets a table another program holds asks the locked-table
// question: OK writes again once the lock is gone, Cancel drops the change
// and the grid shows what is stored.
TEST_F(LokaliWindow, AGridSaveAtALockedTableAsks) {
    // Before the window opens: its connection keeps the timeout it opened with.
    dao::SetBusyTimeout(100);
    Lokali *f = open();
    ASSERT_TRUE(f);
    for (const int answer : {platform::vbOK, platform::vbCancel}) {
        SCOPED_TRACE(answer);
        sqlite3 *lock = nullptr;
        sqlite3_open_v2(CallDatabase::calls.toUtf8().constData(), &lock, SQLITE_OPEN_READWRITE, nullptr);
        ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QStringList titles;
        const platform::Responder previous = platform::CurrentResponder();
        platform::SetResponder([&](const platform::Prompt &p) {
            titles << p.title;
            sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr); // let go while the user reads
            return platform::Answer::Button(answer);
        });
        setCell(f, gridRow(f, "101"), 2, answer == platform::vbOK ? "Desk" : "Door");
        platform::SetResponder(previous);
        sqlite3_close(lock);
        EXPECT_EQ(titles, QStringList({msg(540)}));
        EXPECT_EQ(value("SELECT Opis FROM Lokali WHERE Lokal = '101'"), "Desk"); // written at OK; Cancel leaves it
        auto *m = f->DBGrid1->boundModel();
        EXPECT_EQ(m->data(m->index(gridRow(f, "101"), 2), Qt::EditRole).toString(), "Desk");
    }
    dao::SetBusyTimeout(3000);
}

// Extension numbers the tree keys cannot tell apart by themselves: "0"
// (the group "Lokali_0" has that number part) and " 102" beside "102".
// Each is a node of its own, and every handler reaches its own row.
TEST_F(LokaliWindow, NumbersThatShareAKeyStayApart) {
    dao::Database db = calls();
    db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('0', 'Z', 'Zero', 4), (' 102', 'S', 'Spaced', 2), "
               "('102 ', 'T', 'Trailing', 0)");
    db.Close();
    // No box at the fill: an unexpected one fails the test.
    Lokali *f = open();
    ASSERT_TRUE(f);
    f->resize(600, 900);
    QHash<QString, QString> keyOf; // stored number -> node key
    for (auto *n : f->Drvo1->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive)) {
        const QVariant v = n->data(0, kolvex::Nodes::ValueRole);
        if (v.isValid()) keyOf.insert(v.toString(), kolvex::Nodes::KeyOf(n));
    }
    ASSERT_EQ(keyOf.size(), 7);
    EXPECT_NE(keyOf.value("0"), "Lokali_0");
    EXPECT_EQ(QSet<QString>(keyOf.cbegin(), keyOf.cend()).size(), 7);
    // One of the three numbers 102 has the plain key, whichever came first.
    EXPECT_TRUE(node(f, "Lokali_102"));
    EXPECT_EQ(parentKey(f, keyOf.value("0")), "Sektori_4");
    EXPECT_EQ(parentKey(f, keyOf.value(" 102")), "Sektori_2");
    EXPECT_EQ(parentKey(f, keyOf.value("102 ")), "Lokali_0");
    EXPECT_EQ(node(f, "Lokali_0")->text(0), msg(552));

    // A click finds the row of the node, not another one of the same key.
    for (const QString &extensionNumber : {QString("0"), QString(" 102"), QString("102 ")}) {
        f->Drvo1_NodeClick(node(f, keyOf.value(extensionNumber)));
        EXPECT_EQ(f->DBGrid1->currentIndex().row(), gridRow(f, extensionNumber)) << extensionNumber.toStdString();
    }
    // A drop moves the row of the node dragged.
    drag(f, keyOf.value(" 102"), "Sektori_3");
    EXPECT_EQ(value("SELECT Sektor FROM Lokali WHERE Lokal = ' 102'"), "3");
    EXPECT_EQ(value("SELECT Sektor FROM Lokali WHERE Lokal = '102'"), "1");
    drag(f, keyOf.value("0"), "Lokali_0");
    EXPECT_EQ(value("SELECT Sektor FROM Lokali WHERE Lokal = '0'"), "0");
    // A renumbering writes the node's own row, trimmed, and the node takes
    // the key and value of the new number; a number equal to another once
    // trimmed is refused.
    {
        platform::ScriptedResponder answers;
        answers.thenOk();
        EXPECT_EQ(rename(f, keyOf.value("0"), "102"), -1);
        EXPECT_EQ(answers.texts(), QStringList{msg(602) + " <102>"});
    }
    QString shown = " 105 ";
    f->Drvo1->setCurrentItem(node(f, keyOf.value(" 102")));
    int cancel = 0;
    f->Drvo1_AfterLabelEdit(cancel, shown);
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(shown, "105");
    EXPECT_EQ(value("SELECT Kod FROM Lokali WHERE Lokal = '105'"), "S");
    EXPECT_EQ(value("SELECT Kod FROM Lokali WHERE Lokal = '102'"), "R2");
    ASSERT_TRUE(node(f, "Lokali_105"));
    EXPECT_EQ(node(f, "Lokali_105")->data(0, kolvex::Nodes::ValueRole).toString(), "105");
    EXPECT_EQ(rename(f, keyOf.value("0"), "0"), 0); // unchanged: nothing written
    EXPECT_EQ(value("SELECT Kod FROM Lokali WHERE Lokal = '0'"), "Z");

    // In the grid: a row whose number stays keeps its stored text when
    // another column is edited.
    EXPECT_TRUE(setCell(f, gridRow(f, "102 "), 2, "Desk"));
    EXPECT_EQ(value("SELECT Opis FROM Lokali WHERE Lokal = '102 '"), "Desk");
    // F5 shows the same nodes again, without a box.
    windowkeys::Click(f->Drvo1, Qt::Key_F5);
    EXPECT_TRUE(node(f, "Lokali_105"));
    EXPECT_EQ(parentKey(f, "Lokali_105"), "Sektori_3");
}

// Rows whose department or parent is gone (a file may hold some) show at
// the top, where they can be reached and moved.
TEST_F(LokaliWindow, RowsWithAMissingParentShowAtTheTopAndMove) {
    dao::Database db = calls();
    db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (5, 'Orphan', 99), (6, 'Below orphan', 5)");
    db.Execute("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('501', 'O', 77), ('601', 'B', 6)");
    db.Close();
    Lokali *f = open();
    ASSERT_TRUE(f);
    f->resize(600, 900);
    EXPECT_EQ(parentKey(f, "Sektori_5"), "Sektori_0");
    EXPECT_EQ(parentKey(f, "Sektori_6"), "Sektori_5");
    EXPECT_EQ(parentKey(f, "Lokali_601"), "Sektori_6");
    EXPECT_EQ(parentKey(f, "Lokali_501"), "Lokali_0");
    drag(f, "Sektori_5", "Sektori_1");
    EXPECT_EQ(value("SELECT Sopstvenik FROM Sektori WHERE Sifra = 5"), "1");
    EXPECT_EQ(parentKey(f, "Sektori_5"), "Sektori_1");
    EXPECT_EQ(parentKey(f, "Lokali_601"), "Sektori_6");
    drag(f, "Lokali_501", "Sektori_5");
    EXPECT_EQ(value("SELECT Sektor FROM Lokali WHERE Lokal = '501'"), "5");
}

// Every tree edit against rows changed meanwhile through another
// connection: nothing is written, a message says why (shown only once the
// window holds no transaction: another connection can write while it is
// up), and the tree is filled again where it showed what is no longer so.
TEST_F(LokaliWindow, EditsOfRowsChangedElsewhereAreRefused) {
    struct Case {
        const char *name;
        const char *elsewhere;            // SQL run on another connection
        std::function<void(Lokali *)> edit;
        long message;
        const char *check, *stored;       // a value that stayed as it was
        const char *gone;                 // a node the tree filled again no longer has
        QString named = QString();        // the value the message names
    };
    auto dropOf = [this](const char *from, const char *to) { return [=, this](Lokali *f) { drag(f, from, to); }; };
    auto renameOf = [this](const char *key, const char *text) {
        return [=, this](Lokali *f) { EXPECT_EQ(rename(f, key, text), -1); };
    };
    auto onNode = [this](const char *key, void (Lokali::*op)()) {
        return [=, this](Lokali *f) {
            f->Drvo1->setCurrentItem(node(f, key));
            (f->*op)();
        };
    };
    const Case cases[] = {
        {"extension onto a department gone", "DELETE FROM Sektori WHERE Sifra = 4", dropOf("Lokali_104", "Sektori_4"), 556,
         "SELECT Sektor FROM Lokali WHERE Lokal = '104'", "0", "Sektori_4"},
        {"extension gone", "DELETE FROM Lokali WHERE Lokal = '104'", dropOf("Lokali_104", "Sektori_4"), 558,
         "SELECT COUNT(*) FROM Lokali WHERE Sektor = 4", "0", "Lokali_104"},
        {"department onto a department gone", "DELETE FROM Sektori WHERE Sifra = 4", dropOf("Sektori_3", "Sektori_4"), 556,
         "SELECT Sopstvenik FROM Sektori WHERE Sifra = 3", "2", "Sektori_4"},
        {"department gone", "DELETE FROM Sektori WHERE Sifra = 3", dropOf("Sektori_3", "Sektori_4"), 556,
         "SELECT COUNT(*) FROM Sektori WHERE Sopstvenik = 4", "0", "Sektori_3"},
        {"department onto one moved below it", "UPDATE Sektori SET Sopstvenik = 2 WHERE Sifra = 4",
         dropOf("Sektori_1", "Sektori_4"), 559, "SELECT Sopstvenik FROM Sektori WHERE Sifra = 1", "0", ""},
        {"rename of a department gone", "DELETE FROM Sektori WHERE Sifra = 4", renameOf("Sektori_4", "Finansii"), 556,
         "SELECT COUNT(*) FROM Sektori WHERE Opis = 'Finansii'", "0", "Sektori_4"},
        {"renumber of an extension gone", "DELETE FROM Lokali WHERE Lokal = '104'", renameOf("Lokali_104", "900"), 558,
         "SELECT COUNT(*) FROM Lokali WHERE Lokal = '900'", "0", "Lokali_104"},
        {"renumber to a number added meanwhile", "INSERT INTO Lokali (Lokal, Sektor) VALUES ('900 ', 0)",
         renameOf("Lokali_104", " 900"), 602, "SELECT COUNT(*) FROM Lokali WHERE Lokal = '104'", "1", nullptr, " 900"},
        {"new department below one gone", "DELETE FROM Sektori WHERE Sifra = 4", onNode("Sektori_4", &Lokali::Kreiraj_Nov_Sektor),
         556, "SELECT COUNT(*) FROM Sektori", "3", "Sektori_4"},
        {"delete of a department gone", "DELETE FROM Sektori WHERE Sifra = 4", onNode("Sektori_4", &Lokali::Brisi_Sektor), 556,
         "SELECT COUNT(*) FROM Sektori", "3", "Sektori_4"},
        {"delete of a department filled meanwhile", "UPDATE Lokali SET Sektor = 4 WHERE Lokal = '104'",
         onNode("Sektori_4", &Lokali::Brisi_Sektor), 557, "SELECT COUNT(*) FROM Sektori WHERE Sifra = 4", "1", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lokali *f = open();
        ASSERT_TRUE(f);
        f->resize(600, 900);
        f->Drvo1->expandAll();
        {
            dao::Database db = calls();
            db.Execute(c.elsewhere);
            db.Close();
        }
        // The responder tries to write through its own connection while the
        // box is up.
        QStringList texts;
        bool free = false;
        const platform::Responder previous = platform::CurrentResponder();
        platform::SetResponder([&](const platform::Prompt &p) {
            texts << p.text;
            sqlite3 *other = nullptr;
            sqlite3_open_v2(CallDatabase::calls.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
            free = sqlite3_exec(other, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(other);
            return platform::Answer::Button(platform::vbOK);
        });
        const int generation = f->Nodes_().Generation();
        c.edit(f);
        platform::SetResponder(previous);
        EXPECT_EQ(texts, QStringList{msg(c.message) + (c.named.isNull() ? QString() : " <" + c.named + ">")});
        EXPECT_TRUE(free);
        EXPECT_EQ(value(c.check), c.stored);
        const bool refill = c.gone;
        EXPECT_EQ(QTest::qWaitFor([&] { return f->Nodes_().Generation() != generation; }, refill ? 2000 : 100), refill);
        // Filled again, the tree shows what is stored.
        if (refill && *c.gone) { EXPECT_FALSE(node(f, c.gone)); }
        if (c.message == 559) { EXPECT_EQ(parentKey(f, "Sektori_4"), "Sektori_2"); }
        qobject_cast<QMdiSubWindow *>(f->parentWidget())->close();
        QApplication::processEvents();
        // Back to the fixture's rows for the next case.
        dao::Database db = calls();
        db.Execute("DELETE FROM Sektori");
        db.Execute("DELETE FROM Lokali");
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Prodazba', 0), (2, 'Magacin', 1), "
                   "(3, 'Nabavka', 2), (4, 'Uprava', Null)");
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('101', 'R1', 'Reception', 1), "
                   "('102', 'R2', Null, 1), ('103', 'M1', Null, 2), ('104', Null, Null, 0)");
        db.Close();
    }
}

// The window over 2,000 extensions in 300 departments (30 at the top, each
// with nine below it), where a fill and a department's drop yield to the
// message loop many times: events posted before them arrive meanwhile.
class LokaliYields : public LokaliWindow {
protected:
    void SetUp() override {
        LokaliWindow::SetUp();
        dao::Database db = calls();
        db.Execute("DELETE FROM Lokali");
        db.Execute("DELETE FROM Sektori");
        db.BeginTrans();
        for (int s = 1; s <= 300; ++s) {
            const int parent = s <= 30 ? 0 : (s - 1) % 30 + 1;
            db.Execute(QString("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (%1, 'D%1', %2)").arg(s).arg(parent));
        }
        for (int l = 0; l < 2000; ++l)
            db.Execute(QString("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('%1', 'K%1', %2)").arg(1000 + l).arg(l % 300 + 1));
        db.CommitTrans();
        db.Close();
    }
    int nodes(Lokali *f) { return int(f->Drvo1->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size()); }
    static constexpr int kAllNodes = 1 + 2 + 300 + 2000;
    // Released into the grid through its window, posted now, delivered at
    // the next yield.
    static void postF5(Lokali *f) {
        f->DBGrid1->setFocus();
        QCoreApplication::postEvent(f->window()->windowHandle(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier));
    }
    static void postClose(Lokali *f) { QMetaObject::invokeMethod(f->parentWidget(), "close", Qt::QueuedConnection); }
    // A department's drop onto another by their keys.
    void dropOnto(Lokali *f, const QString &from, const QString &to) {
        f->Vlecen_Jazol = from;
        QTreeWidgetItem *d = node(f, to);
        f->Drvo1->scrollToItem(d);
        const QPoint p = f->Drvo1->visualItemRect(d).center();
        f->Drvo1_DragOver(platform::toTwips(p.x()), platform::toTwips(p.y()));
        f->Drvo1_DragDrop();
    }
    void expectEveryParentStored() {
        EXPECT_EQ(value("SELECT COUNT(*) FROM Sektori WHERE Sopstvenik <> 0 AND Sopstvenik NOT IN (SELECT Sifra FROM Sektori)"), "0");
    }
};

TEST_F(LokaliYields, ASecondRunDuringAFillOrADropIsRefused) {
    Lokali *f = open();
    ASSERT_TRUE(f);
    ASSERT_EQ(nodes(f), kAllNodes);
    // F5 works at its release: pressed before what comes during it is
    // posted, released as the work.
    const auto releaseF5 = [&] { windowkeys::Up(f->DBGrid1, Qt::Key_F5); };
    struct Case {
        const char *name;
        std::function<void()> during; // posted before the work begins
        std::function<void()> work;
        QStringList messages;
        bool f5 = false;
    };
    const Case cases[] = {
        {"F5 during F5", [&] { postF5(f); }, releaseF5, {msg(190)}, true},
        {"F5 during a drop", [&] { postF5(f); }, [&] { dropOnto(f, "Sektori_1", "Sektori_2"); }, {msg(190)}},
        {"a drop and a label edit during F5",
         [&] {
             // At the fill's first yield: a department and one of its
             // extensions are in the tree by then.
             QTimer::singleShot(0, f, [&] {
                 QString department, extension;
                 for (auto *n : f->Drvo1->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive)) {
                     const QString key = kolvex::Nodes::KeyOf(n);
                     if (key.startsWith("Sektori_") && key != "Sektori_0") department = key;
                     if (key.startsWith("Lokali_1")) extension = key;
                 }
                 ASSERT_FALSE(department.isEmpty() || extension.isEmpty());
                 f->Vlecen_Jazol = extension;
                 f->Drvo1_DragDrop();
                 EXPECT_EQ(rename(f, department, "x"), -1);
                 f->Drvo1->setCurrentItem(nullptr);
             });
         },
         releaseF5, {msg(190), msg(190)}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScriptedResponder answers;
        answers.thenOk(int(c.messages.size()));
        if (c.f5) windowkeys::Down(f->DBGrid1, Qt::Key_F5);
        c.during();
        c.work();
        EXPECT_EQ(answers.texts(), c.messages);
        EXPECT_FALSE(f->Busy());
        windowkeys::Click(f->DBGrid1, Qt::Key_F5);
        EXPECT_EQ(nodes(f), kAllNodes);
    }
    EXPECT_EQ(value("SELECT Sopstvenik FROM Sektori WHERE Sifra = 1"), "2");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Sektori WHERE Opis = 'x'"), "0");
    expectEveryParentStored();
}

// The close box while the tree fills or a department's drop puts its
// content back: the window goes, the program goes on, and the window
// opens again whole.
TEST_F(LokaliYields, TheCloseBoxDuringAFillOrADrop) {
    // F5 works at its release: pressed before the close is posted.
    struct Case {
        const char *name;
        std::function<void(Lokali *)> work;
        bool f5 = false;
    };
    const Case cases[] = {
        {"during F5", [](Lokali *f) { windowkeys::Up(f->DBGrid1, Qt::Key_F5); }, true},
        {"during F5 with a second F5 after it",
         [](Lokali *f) {
             postF5(f);
             windowkeys::Up(f->DBGrid1, Qt::Key_F5);
         },
         true},
        {"during a drop", [this](Lokali *f) { dropOnto(f, "Sektori_3", "Sektori_4"); }},
        {"during a drop with F5 after it",
         [this](Lokali *f) {
             postF5(f);
             dropOnto(f, "Sektori_4", "Sektori_5");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lokali *f = open();
        ASSERT_TRUE(f);
        QPointer<Lokali> window(f);
        platform::ScriptedResponder answers;
        answers.thenOk(QString(c.name).contains("F5 after") ? 1 : 0);
        if (c.f5) windowkeys::Down(f->DBGrid1, Qt::Key_F5);
        postClose(f);
        c.work(f);
        // Gone within the work, at one of its yields.
        EXPECT_FALSE(window);
        QTest::qWait(20);
        EXPECT_FALSE(Lokali::Opened());
        EXPECT_TRUE(g->slikaOpen->isEnabled());
        expectEveryParentStored();
        answers.clear();
        f = open();
        ASSERT_TRUE(f);
        EXPECT_EQ(nodes(f), kAllNodes);
        qobject_cast<QMdiSubWindow *>(f->parentWidget())->close();
        QApplication::processEvents();
    }
    EXPECT_EQ(value("SELECT Sopstvenik FROM Sektori WHERE Sifra = 3"), "4");
    EXPECT_EQ(value("SELECT Sopstvenik FROM Sektori WHERE Sifra = 4"), "5");
}

} // namespace
