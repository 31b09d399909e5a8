// Column widths as wide as what they show: the widest values of each kind
// of figure, the sharing of a layout's widths, and a table view fitted over
// its rows, looked at by the layout checker.
#include "common/layout_check.h"
#include "platform/boundgrid.h"
#include "platform/format.h"
#include "platform/gridheader.h"
#include "platform/viewwidths.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using platform::Figure;

TEST(GridWidths, WidestFiguresComeFromTheTypeAndTheRegionalForm) {
    platform::ResetRegional();
    const struct {
        const char *name;
        Figure figure;
        QString widest; // the longest text among them
    } cases[] = {
        {"short date", Figure::Date(), "12/28/2000"},
        {"long time", Figure::Time(), "12:58:58 PM"},
        {"long", Figure::Whole(), "-2147483648"},
        {"integer", Figure::Whole(Figure::Integer), "-32768"},
        {"money", Figure::Amount("#,###,###,##0.00"), "-922,337,203,685,477.58"},
        {"yes/no", Figure::Truth(), "False"},
        {"digits", Figure::OfDigits(15), "000000000000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList texts = platform::WidestFigures(c.figure);
        EXPECT_TRUE(texts.contains(c.widest)) << texts.join(" | ").toStdString();
        EXPECT_EQ(platform::LongestText(texts), c.widest.size());
    }
    EXPECT_TRUE(platform::WidestFigures(Figure::Text()).isEmpty());
    // A short date with month names: the longest month counts.
    platform::RegionalSettings named;
    named.shortDate = "d MMMM yyyy";
    platform::SetRegional(named);
    EXPECT_EQ(platform::LongestText(platform::WidestFigures(Figure::Date())), QString("28 September 2000").size());
    platform::ResetRegional();
}

TEST(GridWidths, ColumnsAreAsWideAsWhatTheyShowAndTextsGiveWay) {
    using platform::ColumnNeed;
    const ColumnNeed f40{40, 40, true}, f90{90, 90, true}, t60{60, 30, false}, t200{200, 50, false};
    const struct {
        const char *name;
        QVector<int> given;
        QVector<ColumnNeed> needs;
        int budget;
        QVector<int> widths;
    } cases[] = {
        // 40 + 60 + 200 of 400: the 100 left go to the texts as given (1:3).
        {"naturals fit, the rest to the texts", {100, 100, 300}, {f40, t60, t200}, 400, {40, 85, 275}},
        {"naturals fit, no text: the rest to every column", {100, 300}, {f40, f90}, 400, {40 + 68, 90 + 202}},
        {"a figure never narrower than its widest value", {10, 390}, {f90, t200}, 400, {90, 310}},
        // 130 for the texts: each its least (30, 50), the 50 left shared 1:1.
        {"no room: the texts share what the figures leave", {100, 100, 100}, {f40, t60, t200}, 170, {40, 55, 75}},
        // 160 for the texts: 30 and 50, the 80 left 4:1; the first takes 30
        // up to its natural width, the rest goes to the second.
        {"what a text cannot take goes to the others", {100, 400, 100}, {f40, t60, t200}, 200, {40, 60, 100}},
        {"texts down to their least, then it scrolls", {100, 100, 100}, {f90, t60, t200}, 100, {90, 30, 50}},
        {"a budget beyond the layout adds nothing", {50, 50}, {f40, t60}, 10000, {40, 60}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::FitWidths(c.given, c.needs, c.budget), c.widths);
    }
}

// A table of long values: dates, times, money, a 15-digit number and a
// 9-digit code, each right-aligned as figures are, and a long name.
class FittedTable : public ::testing::Test {
protected:
    QStandardItemModel model{0, 6};
    QWidget window;
    QTableView view{&window};
    const Figure figures[6] = {Figure::Date(), Figure::Time(), Figure::Amount("#,###,###,##0.00"), Figure::OfDigits(15),
                               Figure::OfDigits(9), Figure::Text()};

    void SetUp() override {
        model.setHorizontalHeaderLabels({"Date", "Time", "Amount", "Dialled number", "Code", "Name"});
        view.setModel(&model);
        window.setGeometry(30, 30, 740, 240);
        view.setGeometry(10, 10, 700, 200);
        window.show();
    }
    void TearDown() override { platform::ResetRegional(); }

    void addRow(const QStringList &cells) {
        QList<QStandardItem *> items;
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QStandardItem(cells[c]);
            // As a whole number, as bound models give it.
            if (figures[c].isFigure()) item->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
            items << item;
        }
        model.appendRow(items);
    }
    // Shares of a narrow layout, then the fit.
    void layOut() {
        for (int c = 0; c < 6; ++c) view.setColumnWidth(c, 60);
        view.setColumnWidth(5, 300);
        platform::FitColumns(&view, [this](int c) { return figures[c]; });
        QApplication::processEvents();
    }
};

TEST_F(FittedTable, FiguresAndHeadingsShowWholeInEitherRegionalForm) {
    platform::RegionalSettings named;
    named.shortDate = "dd MMMM yyyy";
    named.longTime = "HH:mm:ss";
    for (const platform::RegionalSettings &regional : {platform::RegionalSettings(), named}) {
        SCOPED_TRACE(regional.shortDate.toStdString());
        platform::SetRegional(regional);
        model.removeRows(0, model.rowCount());
        for (const QTime t : {QTime(12, 0), QTime(11, 0), QTime(23, 59, 59)})
            addRow({platform::FormatShortDate(QDate(2026, 9, 28)), platform::FormatLongTime(t), "9,876,543.21",
                    "389701234567890", "123456789", QString(60, 'W')});
        layOut();
        EXPECT_EQ(layout_check::Faults(&window), QStringList());
        // The name gave way, down to its first twelve characters at the least.
        EXPECT_LT(view.columnWidth(5), 300);
        EXPECT_GE(view.columnWidth(5), platform::CellWidth(&view, view.font(), QString(12, 'W') + QChar(0x2026)));
        // The figures as wide as their widest value, no wider.
        EXPECT_EQ(view.columnWidth(3), std::max(view.horizontalHeader()->sectionSizeHint(3),
                                                platform::CellWidth(&view, view.font(), "389701234567890")));
    }
}

TEST_F(FittedTable, ShortValuesMakeNarrowFiguresAndTheRoomGoesToTheText) {
    addRow({"1/2/2026", "1:00:00 AM", "1.50", "201", "12", "Reception"});
    layOut();
    EXPECT_EQ(layout_check::Faults(&window), QStringList());
    // "Dialled number" is wider than "201": the heading sets that column.
    EXPECT_EQ(view.columnWidth(3), view.horizontalHeader()->sectionSizeHint(3));
    int total = 0;
    for (int c = 0; c < 6; ++c) total += view.columnWidth(c);
    EXPECT_EQ(total, 600); // what the figures leave went to the name
    EXPECT_GT(view.columnWidth(5), platform::CellWidth(&view, view.font(), "Reception"));
}

// A heading wider than its values takes a second line, broken between
// words, rather than widen its column; the header is two lines high while
// one is broken, and one line again once every heading has its room.
TEST_F(FittedTable, HeadingsTakeASecondLineRatherThanWidenTheirColumns) {
    auto *header = new platform::GridHeader(&view);
    view.setHorizontalHeader(header);
    header->show(); // a header set on a shown view
    addRow({"1/2/2026", "1:00:00 AM", "1.50", "201", "12", "Reception"});
    layOut();
    const int oneLine = header->sizeHint().height();
    const QFontMetrics fm(header->font());
    header->setBreaks(true);
    EXPECT_EQ(header->BrokenHeading(3), "Dialled\nnumber");
    EXPECT_EQ(header->BrokenHeading(0), ""); // one word
    layOut();
    QApplication::processEvents();
    // "Dialled number" on two lines: its column as wide as the wider line
    // needs.
    const int broken = view.columnWidth(3);
    EXPECT_LT(broken, fm.horizontalAdvance("Dialled number"));
    EXPECT_GE(broken, std::max(fm.horizontalAdvance("Dialled"), fm.horizontalAdvance("number")));
    EXPECT_TRUE(header->ShownBroken(3));
    EXPECT_GE(header->height(), oneLine + fm.lineSpacing());
    EXPECT_EQ(layout_check::Faults(&window), QStringList());
    // Room for the whole heading: one line again.
    view.setColumnWidth(3, header->sectionSizeHint(3) + fm.horizontalAdvance("Dialled number"));
    QApplication::processEvents();
    EXPECT_FALSE(header->ShownBroken(3));
    EXPECT_EQ(header->height(), oneLine);
}

TEST_F(FittedTable, AColumnWithoutAHeadingKeepsItsWidth) {
    model.setHorizontalHeaderItem(5, new QStandardItem(QString()));
    addRow({"1/1/2026", "1:00:00 AM", "1.00", "1", "1", ""});
    layOut();
    EXPECT_EQ(view.columnWidth(5), 300);
}

} // namespace
