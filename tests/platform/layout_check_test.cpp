// The layout checker finds what a person would see wrong in small windows
// built for the purpose, and nothing in a window laid out well.
#include "common/layout_check.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A shown window of 300x200 on the screen, built by the case.
std::unique_ptr<QWidget> window(const std::function<void(QWidget *)> &build) {
    // The window is built by the case before it is shown, so the checker sees each control where
    // the case placed it.
    auto w = std::make_unique<QWidget>();
    w->setGeometry(20, 40, 300, 200);
    build(w.get());
    w->show();
    // Pending show and layout events run here, so the checker measures the geometry as shown.
    QApplication::processEvents();
    return w;
}

// The object name set here is the name the checker's messages use, as in "Label1: overlaps
// Label2"; the geometry is in the parent's coordinates.
template <class W> W *at(QWidget *parent, const char *name, int x, int y, int width, int height) {
    auto *w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

// A scroll area over the window with content twice as wide, a button at
// its right.
void wideContent(QWidget *w, Qt::ScrollBarPolicy horizontal) {
    // The area fills the 300x200 window while its content is 600 wide, so the button at x 450 to
    // 550 is only in view after scrolling sideways.
    auto *area = at<QScrollArea>(w, "Scroll", 0, 0, 300, 200);
    area->setHorizontalScrollBarPolicy(horizontal);
    auto *content = new QWidget;
    content->resize(600, 150);
    at<QPushButton>(content, "Command1", 450, 10, 100, 30)->setText("OK");
    area->setWidget(content);
}

// One string serves both for the substring search across all faults and for the failure message.
QString joined(const QStringList &faults) { return faults.join('\n'); }

struct Case {
    const char *what;
    std::function<void(QWidget *)> build;
    // An empty fault means the case must find no fault at all; otherwise it is matched as a
    // substring of the joined list.
    const char *fault; // a part of the one fault expected, "" for none
};

TEST(LayoutCheck, FindsEachKindOfFaultAndNothingElse) {
    // Example: Command1 at 250,10 with a width of 100 ends at x 350, past the window's width of
    // 300, which gives the "outside" fault.
    const Case cases[] = {
        {"well laid out",
         [](QWidget *w) {
             at<QLabel>(w, "Label1", 10, 10, 200, 20)->setText("Department");
             at<QPushButton>(w, "Command1", 10, 40, 100, 30)->setText("OK");
             at<QCheckBox>(w, "Check1", 10, 80, 200, 20)->setText("Outgoing calls");
         },
         ""},
        {"label cut",
         [](QWidget *w) { at<QLabel>(w, "Label1", 10, 10, 40, 20)->setText("A rather long department name"); },
         "Label1: text \"A rather long department name\" needs"},
        {"label too low for its font",
         [](QWidget *w) { at<QLabel>(w, "Label1", 10, 10, 200, 6)->setText("Department"); }, "Label1: text"},
        {"word-wrapped label taller than its place",
         [](QWidget *w) {
             auto *l = at<QLabel>(w, "Label1", 10, 10, 60, 20);
             l->setWordWrap(true);
             l->setText("one two three four five six seven");
         },
         "Label1: text"},
        {"button cut", [](QWidget *w) { at<QPushButton>(w, "Command1", 10, 10, 30, 30)->setText("Search now"); },
         "Command1: text \"Search now\""},
        {"check box text cut", [](QWidget *w) { at<QCheckBox>(w, "Check1", 10, 10, 40, 20)->setText("Outgoing"); },
         "Check1: text \"Outgoing\""},
        {"date box without room for its date",
         [](QWidget *w) { at<QDateEdit>(w, "DTPicker1", 10, 10, 40, 24)->setDate(QDate(2026, 12, 14)); },
         "DTPicker1: text"},
        {"tab caption cut",
         [](QWidget *w) {
             auto *t = at<QTabWidget>(w, "TabStrip1", 10, 10, 80, 100);
             t->addTab(new QWidget, "Local and incoming");
             t->addTab(new QWidget, "Conditions");
         },
         "tab \"Local and incoming\""},
        {"overlap",
         [](QWidget *w) {
             // Label1 covers x 10 to 110 and y 10 to 30, and Label2 covers x 60 to 160 and y 15 to
             // 35. Their intersection starts at 60,15 and is 50x15, which is the text the fault
             // must contain.
             at<QLabel>(w, "Label1", 10, 10, 100, 20)->setText("One");
             at<QLabel>(w, "Label2", 60, 15, 100, 20)->setText("Two");
         },
         "Label1: overlaps Label2 by 60,15 50x15"},
        {"outside the window", [](QWidget *w) { at<QPushButton>(w, "Command1", 250, 10, 100, 30)->setText("OK"); },
         "Command1: at 250,10 100x30 outside"},
        {"scroll area content reached by scrolling", [](QWidget *w) { wideContent(w, Qt::ScrollBarAsNeeded); }, ""},
        {"scroll area content no bar reaches", [](QWidget *w) { wideContent(w, Qt::ScrollBarAlwaysOff); }, "outside"},
        {"figure cell and heading narrower than their text",
         [](QWidget *w) {
             // Only the heading fault for Price is looked for, by substring; any other faults of
             // this grid do not fail the case.
             auto *model = new QStandardItemModel(2, 2, w);
             model->setHorizontalHeaderLabels({"Name", "Price"});
             model->setData(model->index(0, 0), "A long text cut by design and marked");
             model->setData(model->index(0, 1), 9876543.21);
             model->setData(model->index(1, 1), 1.5);
             auto *t = at<QTableView>(w, "DBGrid1", 0, 0, 300, 200);
             t->setModel(model);
             t->setColumnWidth(0, 60);
             // A column of 30 is too narrow for the heading "Price".
             t->setColumnWidth(1, 30);
         },
         "DBGrid1: heading \"Price\""},
    };
    for (const Case &c : cases) {
        auto w = window(c.build);
        const QStringList faults = layout_check::Faults(w.get());
        // Cases that expect no fault require an empty list; the others only need their fault's
        // text to appear somewhere in the list.
        if (QString(c.fault).isEmpty()) {
            EXPECT_TRUE(faults.isEmpty()) << c.what << ":\n" << joined(faults).toStdString();
        } else {
            EXPECT_TRUE(joined(faults).contains(c.fault)) << c.what << ":\n" << joined(faults).toStdString();
        }
    }
}

// The long text in column N, 100 wide, must not be reported, because exactly five faults are
// expected and none of them names N.
TEST(LayoutCheck, FigureCellsAreMeasuredAndTextCellsMayBeCutDownToTwelveCharacters) {
    auto w = window([](QWidget *w) {
        auto *model = new QStandardItemModel(2, 5, w);
        model->setHorizontalHeaderLabels({"N", "P", "Q", "R", "T"});
        // Cut by design and marked, its first twelve characters shown.
        model->setData(model->index(0, 0), "A long text cut by design and marked");
        // Figures known by their alignment (kept as a number or as the
        // flags), and one by its type.
        model->setData(model->index(0, 1), "9,876,543.21");
        // The alignment is stored as a plain int here and as a Qt::Alignment value in column Q;
        // both must mark the cell as a figure.
        model->setData(model->index(0, 1), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
        model->setData(model->index(0, 2), "USD 9,876,543.21");
        model->setData(model->index(0, 2), QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)),
                       Qt::TextAlignmentRole);
        // "Outgoing" has eight characters and is cut in a column of 40. Its fault reads "shows"
        // rather than "needs".
        model->setData(model->index(0, 4), "Outgoing"); // a short text cut
        // Stored as a number, this value marks the cell as a figure by its type, and the message
        // shows it with grouping as "12,345,678".
        model->setData(model->index(1, 1), 12345678);
        model->setData(model->index(1, 3), "11:00:00 PM"); // a time as text
        auto *t = at<QTableView>(w, "DBGrid1", 0, 0, 300, 200);
        t->setModel(model);
        t->setColumnWidth(0, 100);
        for (int c = 1; c < 5; ++c) t->setColumnWidth(c, 40);
    });
    // The assertion stops the test before the indexed checks below could read past the list.
    const QStringList faults = layout_check::Faults(w.get());
    ASSERT_EQ(faults.size(), 5) << joined(faults).toStdString();
    // Column by column.
    EXPECT_TRUE(faults[0].startsWith("DBGrid1: cell \"9,876,543.21\" (row 1, \"P\") needs")) << faults[0].toStdString();
    EXPECT_TRUE(faults[1].startsWith("DBGrid1: cell \"12,345,678\" (row 2, \"P\") needs")) << faults[1].toStdString();
    EXPECT_TRUE(faults[2].startsWith("DBGrid1: cell \"USD 9,876,543.21\" (row 1, \"Q\") needs")) << faults[2].toStdString();
    EXPECT_TRUE(faults[3].startsWith("DBGrid1: cell \"11:00:00 PM\" (row 2, \"R\") needs")) << faults[3].toStdString();
    EXPECT_TRUE(faults[4].startsWith("DBGrid1: cell \"Outgoing\" (row 1, \"T\") shows")) << faults[4].toStdString();
}

// What the view shows counts: a tree's node wider than its pane is cut at
// the pane's edge, however wide its column; a table that scrolls sideways
// shows each column whole as scrolling brings it into sight.
TEST(LayoutCheck, CellsAreMeasuredByWhatTheViewShows) {
    // The tree's column is sized to its contents, so it can be wider than the 120-pixel pane; the
    // text still counts as cut at the pane's edge.
    auto w = window([](QWidget *w) {
        auto *tree = at<QTreeWidget>(w, "Drvo1", 0, 0, 120, 150);
        tree->setHeaderHidden(true);
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"Sales and marketing department"}));
        auto *model = new QStandardItemModel(1, 6, w);
        model->setHorizontalHeaderLabels({"A", "B", "C", "D", "E", "F"});
        for (int c = 0; c < 6; ++c) model->setData(model->index(0, c), "12,345.67");
        // The table shows 160 pixels of six 90-pixel columns; scrolling sideways shows each column
        // whole, so none of its cells may be reported.
        auto *t = at<QTableView>(w, "DBGrid1", 130, 0, 160, 150);
        t->setModel(model);
        for (int c = 0; c < 6; ++c) t->setColumnWidth(c, 90);
    });
    const QStringList faults = layout_check::Faults(w.get());
    // Exactly one fault is expected: the tree node's, cut after "Sales and ma".
    ASSERT_EQ(faults.size(), 1) << joined(faults).toStdString();
    EXPECT_TRUE(faults[0].startsWith("Drvo1: cell \"Sales and ma")) << faults[0].toStdString();
}

// The label in the first subwindow is 20 wide, too narrow for "Department". Form2 at 500,300 with
// size 300x200 reaches 800,500, beyond the 600x400 area.
TEST(LayoutCheck, MdiChildrenAreWindowsInsideTheArea) {
    QWidget main;
    main.setGeometry(0, 30, 600, 400);
    auto *area = at<QMdiArea>(&main, "MdiArea", 0, 0, 600, 400);
    auto *inside = area->addSubWindow(new QWidget);
    inside->setGeometry(10, 10, 200, 150);
    auto *label = at<QLabel>(inside->widget(), "Label1", 5, 5, 20, 20);
    label->setText("Department");
    auto *outside = area->addSubWindow(new QWidget);
    outside->setObjectName("Form2");
    outside->setGeometry(500, 300, 300, 200);
    main.show();
    QApplication::processEvents();
    const QString faults = joined(layout_check::Faults(&main));
    EXPECT_TRUE(faults.contains("Label1: text \"Department\" needs")) << faults.toStdString();
    EXPECT_TRUE(faults.contains("Form2: at 500,300 300x200 outside")) << faults.toStdString();
    // Neither subwindow nor anything in them may be reported as overlapping.
    EXPECT_FALSE(faults.contains("overlaps")) << faults.toStdString();
}

} // namespace
