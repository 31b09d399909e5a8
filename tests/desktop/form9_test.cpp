// The call-row deletion grid: opened by the administration gate, it shows
// every stored call row under its headings, deletes the rows chosen and
// nothing else, and closes by its button or Esc.
#include "desktop/shell/form8.h"
#include "shell_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace kolvex;
using shell_fixture::Modals;

class DeletionGrid : public shell_fixture::Shell {
protected:
    void SetUp() override {
        Shell::SetUp();
        dao::Database db = calls();
        db.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Tip, Cena) VALUES "
                   "('2026-03-02', '09:15:00', '101', '02', '025551234', 65, 'O', 12.5)");
        db.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Tip, Cena) VALUES "
                   "('2026-03-02', '10:40:00', '102', '07', '070123456', 300, 'O', 48)");
        db.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Tip, Cena) VALUES "
                   "('2026-03-03', '11:05:00', '103', '', '300', 20, 'I', 0)");
        db.Close();
    }
    QStringList storedDialled() {
        QStringList out;
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT Dialed FROM Razgovori ORDER BY Dialed");
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value("Dialed").toString();
        return out;
    }
    static QStringList shownColumn(Form9 *g, int column) {
        QStringList out;
        const auto *m = g->DBGrid1->boundModel();
        for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, column), Qt::EditRole).toString();
        return out;
    }
};

// The gate opens the grid only for a name and a password it takes; the
// grid shows the call rows under their headings and closes by its button or
// by Esc, and the gate's OK returns once it has closed.
TEST_F(DeletionGrid, TheGateOpensTheGridWhichShowsTheCallRowsAndCloses) {
    const struct {
        const char *name, *password;
        bool opens;
        std::function<void(Form9 *)> close;
    } cases[] = {
        {"Galin", "Rosvita", true, [](Form9 *g) { g->Command2->click(); }},
        {"Galin", "Rosvita", true, [](Form9 *g) { QTest::keyClick(g->DBGrid1, Qt::Key_Escape); }},
        {"Galin", "rosvita", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password + (c.opens ? " opens" : " refused"));
        QStringList title, button, headings, dialled, sources, prices;
        bool visible = false, editable = true;
        Modals m;
        if (c.opens)
            m.then([&](QDialog *d) {
                auto *g = static_cast<Form9 *>(d);
                visible = g->isVisible();
                title << g->windowTitle();
                button << g->Command2->text();
                for (int i = 0; i < g->DBGrid1->ColumnCount(); ++i) headings << g->DBGrid1->Columns(i).Caption();
                dialled = shownColumn(g, 4);
                sources = shownColumn(g, 2);
                prices = shownColumn(g, 7);
                const auto *model = g->DBGrid1->boundModel();
                editable = model->flags(model->index(0, 4)) & Qt::ItemIsEditable;
                c.close(g);
            });
        platform::ScriptedResponder answers;
        if (!c.opens) answers.thenOk();
        Form8 gate;
        gate.Form_Load();
        gate.show();
        gate.Text16->setText(c.name);
        gate.Text1->setText(c.password);
        gate.Command1->click();
        EXPECT_FALSE(gate.isVisible());
        EXPECT_EQ(m.seen, c.opens ? QStringList({"Form9"}) : QStringList());
        EXPECT_EQ(gate.result(), c.opens ? QDialog::Accepted : QDialog::Rejected);
        if (!c.opens) {
            ASSERT_EQ(answers.prompts().size(), 1);
            EXPECT_EQ(answers.texts(), QStringList({msg(94)}));
            continue;
        }
        EXPECT_TRUE(visible);
        EXPECT_EQ(title, QStringList({msg(220)}));
        EXPECT_EQ(button, QStringList({msg(221)}));
        EXPECT_EQ(headings, (QStringList{msg(222), msg(223), msg(224), msg(225), msg(226), msg(227), msg(228), "Cena"}));
        EXPECT_EQ(dialled, (QStringList{"025551234", "070123456", "300"}));
        EXPECT_EQ(sources, (QStringList{"101", "102", "103"}));
        EXPECT_EQ(prices.size(), 3);
        EXPECT_EQ(prices.value(0).toDouble(), 12.5);
        EXPECT_FALSE(editable);
        EXPECT_EQ(storedDialled(), (QStringList{"025551234", "070123456", "300"})); // looking deletes nothing
    }
}

// Delete takes the selected rows out of the call table at once, and only
// those; the rows left stay shown.
TEST_F(DeletionGrid, DeleteRemovesTheSelectedRowsOnly) {
    Form9 g;
    g.Form_Load();
    g.show();
    ASSERT_EQ(shownColumn(&g, 4), (QStringList{"025551234", "070123456", "300"}));
    auto *selection = g.DBGrid1->selectionModel();
    const auto *model = g.DBGrid1->boundModel();
    selection->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(g.DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(storedDialled(), QStringList({"070123456"}));
    EXPECT_EQ(shownColumn(&g, 4), QStringList({"070123456"}));
}

} // namespace
