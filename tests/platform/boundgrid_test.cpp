// The bound grid and combo over a generated call database, headless.
#include "calls_sample.h"
#include "common/windowkeys.h"
#include "platform/boundgrid.h"
#include "platform/forms.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr long kCalls = 2000;

class BoundGrid : public ::testing::Test {
protected:
    sample::CallFolder calls{kCalls};
    platform::DataControl data;
    platform::DBGrid grid;
    void SetUp() override {
        data.Database = calls.open();
        data.RecordSource = QString(sample::kCallList) + " ORDER BY Razgovori.Data, Razgovori.Vreme";
        data.Refresh();
        grid.setDataSource(&data);
        grid.resize(800, 400);
        grid.show();
    }
    QString cell(int row, const QString &field) const {
        return grid.model()->index(row, data.Recordset().FieldNames().indexOf(field)).data().toString();
    }
    int column(const QString &field) const { return int(data.Recordset().FieldNames().indexOf(field)); }
    long count(const QString &where) {
        return data.Database.OpenRecordset("SELECT count(*) AS n FROM Razgovori WHERE " + where).Value("n").toInt();
    }
};

TEST_F(BoundGrid, ShowsTheFirstScreenAndTheWholeResultWhenReached) {
    EXPECT_LT(grid.model()->rowCount(), kCalls); // not counted yet
    EXPECT_EQ(cell(0, "Indeks"), "1");
    EXPECT_EQ(cell(0, "Opis"), "Extension 100");
    grid.setCurrentIndex(grid.model()->index(0, 0));
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.model()->rowCount(), kCalls);
    EXPECT_EQ(grid.currentIndex().row(), kCalls - 1);
    EXPECT_EQ(cell(kCalls - 1, "Indeks"), QString::number(kCalls));
    // The current row is the data control's current record.
    EXPECT_EQ(data.Recordset().Value("Indeks").toInt(), kCalls);
    QSignalSpy moved(&data, &platform::DataControl::Reposition);
    grid.setCurrentIndex(grid.model()->index(20, 0));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(data.Recordset().AbsolutePosition(), 20);
    // Reading other rows leaves the record where it is.
    cell(1500, "Dialed");
    EXPECT_EQ(data.Recordset().AbsolutePosition(), 20);
}

// The keys of every grid, the bound grid's and a flex grid's: the arrows
// move within it, Tab and Shift+Tab leave it for the controls beside it.
TEST_F(BoundGrid, ArrowsMoveWithinAGridAndTabLeavesIt) {
    QWidget window;
    auto *before = new QLineEdit(&window);
    grid.setParent(&window);
    struct GiveBack {
        QWidget &grid;
        ~GiveBack() { grid.setParent(nullptr); } // the fixture's grid outlives the window
    } giveBack{grid};
    grid.show();
    QTableWidget *flex = platform::FlexGrid(3, 3, &window);
    auto *after = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QAbstractItemView *g : {static_cast<QAbstractItemView *>(&grid), static_cast<QAbstractItemView *>(flex)}) {
        SCOPED_TRACE(g == flex ? "flex grid" : "bound grid");
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, 0));
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right}) {
            QTest::keyPress(g, key);
            QTest::keyRelease(g, key);
        }
        EXPECT_EQ(g->currentIndex(), g->model()->index(1, 1));
        QTest::keyPress(g, Qt::Key_Tab);
        QTest::keyRelease(g, Qt::Key_Tab);
        EXPECT_FALSE(g->hasFocus());
        EXPECT_EQ(QApplication::focusWidget(), g == flex ? static_cast<QWidget *>(after) : flex);
        g->setFocus();
        QTest::keyPress(g, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyRelease(g, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), g == flex ? static_cast<QWidget *>(&grid) : before);
        EXPECT_EQ(g->currentIndex(), g->model()->index(1, 1));
    }
}

TEST_F(BoundGrid, ColumnsTakeCaptionsWidthsAlignmentAndFormats) {
    auto cena = grid.Columns(column("Cena"));
    cena.setCaption("Price");
    cena.setWidth(1500);
    cena.setNumberFormat("0.00");
    cena.setAlignment(platform::dbgCenter);
    EXPECT_EQ(grid.model()->headerData(column("Cena"), Qt::Horizontal).toString(), "Price");
    EXPECT_EQ(grid.columnWidth(column("Cena")), 100);
    EXPECT_EQ(cena.Width(), 1500);
    EXPECT_EQ(cell(1, "Cena"), "1.50");
    EXPECT_EQ(grid.model()->index(1, column("Cena")).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // General alignment: numbers right, text left.
    EXPECT_EQ(grid.model()->index(1, column("Traenje")).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(grid.model()->index(1, column("Dialed")).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    // Money is a number too, and is formatted from its exact digits.
    cena.setAlignment(platform::dbgGeneral);
    cena.setNumberFormat("#,##0.0000");
    const QModelIndex price = grid.model()->index(1, column("Cena"));
    EXPECT_EQ(price.data(Qt::EditRole).metaType(), QMetaType::fromType<platform::Currency>());
    EXPECT_EQ(price.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(cell(1, "Cena"), "1.5000");
    grid.Columns(column("Izvor")).setVisible(false);
    EXPECT_TRUE(grid.isColumnHidden(column("Izvor")));
    QFont head("Liberation Sans", 11);
    head.setBold(true);
    grid.setHeadFont(head);
    EXPECT_TRUE(grid.HeadFont().bold());
    grid.setCurrentIndex(grid.model()->index(3, column("Dialed")));
    EXPECT_EQ(grid.Columns(column("Dialed")).Text(), "02000003");
    EXPECT_THROW(grid.Columns(99), platform::RuntimeError);
}

TEST_F(BoundGrid, HeadClickAndTheCellUnderAPoint) {
    QSignalSpy heads(&grid, &platform::DBGrid::HeadClick);
    QHeaderView *header = grid.horizontalHeader();
    const int c = column("Dialed");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(c) + 5, 5));
    ASSERT_EQ(heads.count(), 1);
    EXPECT_EQ(heads[0][0].toInt(), c);

    grid.scrollTo(grid.model()->index(30, 0), QAbstractItemView::PositionAtTop);
    const QRect r = grid.visualRect(grid.model()->index(33, c));
    const QPoint inGrid = grid.viewport()->mapTo(&grid, r.center());
    EXPECT_EQ(grid.RowContaining(platform::toTwips(inGrid.y())), 3);
    EXPECT_EQ(grid.ColContaining(platform::toTwips(inGrid.x())), c);
    EXPECT_EQ(grid.RowContaining(platform::toTwips(2)), -1); // the headings
    // A real press on a cell tells the grid's own coordinates of that cell.
    QSignalSpy presses(&grid, &platform::DBGrid::MouseDown);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses[0][0].toInt(), 1);
    EXPECT_EQ(grid.RowContaining(presses[0][3].toInt()), 3);
    EXPECT_EQ(grid.ColContaining(presses[0][2].toInt()), c);
    grid.setRow(3);
    EXPECT_EQ(grid.currentIndex().row(), 33);
    EXPECT_EQ(grid.Row(), 3);
    grid.setCol(c);
    EXPECT_EQ(grid.Col(), c);
}

TEST_F(BoundGrid, EditsGoThroughTheRecordsetWhereAllowed) {
    QAbstractItemModel *m = grid.model();
    EXPECT_FALSE(m->setData(m->index(10, column("Traenje")), 999)); // read-only by default
    grid.setAllowUpdate(true);
    int before = 0, after = 0, cancelNext = 0;
    QObject::connect(&grid, &platform::DBGrid::BeforeUpdate, [&](int *cancel) {
        ++before;
        *cancel = cancelNext;
    });
    QObject::connect(&grid, &platform::DBGrid::AfterUpdate, [&] { ++after; });
    EXPECT_TRUE(m->setData(m->index(10, column("Traenje")), 999));
    EXPECT_EQ(cell(10, "Traenje"), "999");
    EXPECT_EQ(count("Indeks = 11 AND Traenje = 999"), 1);
    cancelNext = 1;
    EXPECT_FALSE(m->setData(m->index(12, column("Traenje")), 998));
    EXPECT_EQ(count("Traenje = 998"), 0);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1);
    cancelNext = 0;
    // A value the column cannot hold is told and not stored.
    platform::ScriptedResponder answers;
    answers.thenButton(platform::vbOK);
    EXPECT_FALSE(m->setData(m->index(12, column("Traenje")), QString("lots")));
    EXPECT_EQ(answers.texts(), QStringList{"Data type conversion error."});
    EXPECT_EQ(answers.unanswered(), 0);
    EXPECT_EQ(data.Recordset().EditMode(), dao::dbEditNone);

    // Adding on the new-row line, after the last record.
    grid.setAllowAddNew(true);
    ASSERT_EQ(m->rowCount(), kCalls + 1);
    EXPECT_EQ(m->headerData(kCalls, Qt::Vertical).toString(), "*");
    EXPECT_TRUE(m->setData(m->index(kCalls, column("Dialed")), QString("070999")));
    EXPECT_EQ(m->rowCount(), kCalls + 2);
    EXPECT_EQ(cell(kCalls, "Dialed"), "070999");
    EXPECT_EQ(count("Dialed = '070999'"), 1);

    // Deleting with the Delete key.
    grid.setAllowDelete(true);
    grid.setCurrentIndex(m->index(5, 0));
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(count("Indeks = 6"), 0);
    EXPECT_EQ(m->rowCount(), kCalls + 1);
    EXPECT_EQ(cell(5, "Indeks"), "7");
    EXPECT_EQ(cell(4, "Indeks"), "5");
}

// Cells walked with their editors (F2, then Tab from cell to cell, keys
// through the window) on a table of figures: a value passes whole, a
// fraction to its last digit; an editor left empty or blank in a column of
// figures stores Null, on a stored row and on the new-row line; no box.
TEST(BoundGridEditors, FiguresPassWholeAndAnEmptyEditorStoresNull) {
    QTemporaryDir folder;
    const QString file = sample::CreateFromSchema(
        folder.path(), "CREATE TABLE Zones (Broj TEXT(50), Sekundi DOUBLE, Pocetok INTEGER, Cena CURRENCY, Od DATE);");
    dao::Database db = dao::OpenDatabase(file, false, false, ";PWD=secret");
    db.Execute("INSERT INTO Zones VALUES ('-', 0.0345, NULL, 1.2345, NULL), ('00381', 1234567.891, 60, NULL, '2026-03-12')");
    platform::DataControl data;
    data.Database = db;
    data.RecordSource = "SELECT * FROM Zones";
    data.Refresh();
    QWidget window;
    platform::DBGrid grid(&window);
    grid.setDataSource(&data);
    grid.setAllowUpdate(true);
    grid.setAllowAddNew(true);
    grid.resize(700, 200);
    window.resize(720, 220);
    window.show();
    const auto rows = [&] {
        QStringList out;
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Zones", dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs.FieldCount(); ++i)
                row << (rs.Fields(i).IsNull() ? QStringLiteral("Null") : rs.Fields(i).Value().toString());
            out << row.join('|');
        }
        return out;
    };
    // The cells of a row walked: the first opened by F2 (or typed into on
    // the new-row line), the others reached by Tab, each given `typed`
    // (nothing: kept as it is), the last left by Tab too.
    const auto walk = [&](int row, const QStringList &typed) {
        grid.setCurrentIndex(grid.model()->index(row, 0));
        windowkeys::Click(&grid, Qt::Key_F2);
        for (int c = 0; c < typed.size(); ++c) {
            if (!typed[c].isNull()) {
                windowkeys::ClickFocused(&grid, Qt::Key_A, Qt::ControlModifier);
                windowkeys::ClickFocused(&grid, Qt::Key_Backspace);
                for (QChar ch : typed[c]) QTest::keyClick(window.windowHandle(), ch.toLatin1());
            }
            windowkeys::ClickFocused(&grid, Qt::Key_Tab);
        }
        QApplication::processEvents();
    };
    platform::ScriptedResponder noBox;
    const QStringList stored = {"-|0.0345|Null|1.2345|Null", "00381|1234567.891|60|Null|2026-03-12"};
    ASSERT_EQ(rows(), stored);
    walk(0, {{}, {}, {}, {}, {}});
    walk(1, {{}, {}, {}, {}, {}});
    EXPECT_EQ(rows(), stored);
    // Emptied and blanked, in each column of figures.
    walk(1, {{}, "", "  ", "", " "});
    EXPECT_EQ(rows(), QStringList({stored[0], "00381|Null|Null|Null|Null"}));
    // The new-row line: the cells not typed stay Null.
    walk(2, {"07", "", "5", "", "3/13/2026"});
    EXPECT_EQ(rows().value(2), "07|Null|5|Null|2026-03-13");
    EXPECT_EQ(noBox.texts(), QStringList());
}

TEST_F(BoundGrid, ComboShowsAFieldAndBindsAnother) {
    platform::DataControl extensionList;
    extensionList.Database = data.Database;
    extensionList.RecordSource = "SELECT Lokal, Opis FROM Lokali ORDER BY Lokal";
    extensionList.Refresh();
    platform::DBCombo combo;
    combo.setListField("Opis");
    combo.setBoundColumn("Lokal");
    combo.setRowSource(&extensionList);
    EXPECT_EQ(combo.count(), 50);
    EXPECT_EQ(combo.itemText(3), "Extension 103");
    combo.setCurrentIndex(7);
    EXPECT_EQ(combo.BoundText().toString(), "107");
    EXPECT_EQ(extensionList.Recordset().Value("Opis").toString(), "Extension 107");
    extensionList.RecordSource = "SELECT Lokal, Opis FROM Lokali WHERE Lokal < '110' ORDER BY Lokal";
    extensionList.Refresh();
    EXPECT_EQ(combo.count(), 10);
}

} // namespace
