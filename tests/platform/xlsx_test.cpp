// The workbook writer: what a written workbook holds as a spreadsheet reader
// sees it (text values, fonts, composed alignments, widths), that a workbook
// which is not saved leaves nothing behind, that an existing file is
// replaced only when asked, and that files which cannot be written and
// cells out of order are errors, not crashes.
#include "platform/xlsx.h"
#include "common/file_faults.h"
#include "common/workbook_reader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using platform::Workbook;
using Format = platform::Workbook::CellFormat;

namespace {

using workbook_reader::haveOpenpyxl;
using workbook_reader::readBack;

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The files this process has open in folder, deleted ones included (the
// constant-memory row files are unlinked as soon as they are made).
int openFilesIn(const QString &folder) {
    int n = 0;
    for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().startsWith(folder + "/"))
            ++n;
    return n;
}

using file_faults::errorOf;

// The export's layout in small: titles in column A, a right-aligned price
// column B whose caption, total and footer cells are bold, a general column
// C with a width, and a left-aligned column D.
TEST(Workbook, WritesTextCellsWithTheirFontsAndComposedAlignments) {
    if (!haveOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed: the written workbook cannot be read back";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Pregled 1.xlsx");
    {
        Workbook book(dir.path());
        book.Write(2, 1, "Report of calls", Format().Bold().Font("Arial", 14));
        book.Write(4, 1, "Header", Format().Bold().Font("Arial", 10));
        book.SetColumnAlignment(2, Workbook::Right);
        book.SetColumnAlignment(3, Workbook::General);
        book.SetColumnAlignment(4, Workbook::Left);
        book.SetColumnWidth(3, 21.5);
        book.Write(6, 2, "Price", Format().Bold());
        book.Write(6, 3, "Dialled", Format().Bold());
        book.Write(6, 4, "Name", Format().Bold());
        book.Write(7, 2, "12.5");
        book.Write(7, 3, "0038923456789");
        book.Write(7, 4, "Скопје – Центар");
        book.Write(8, 2, "");      // an empty value: a blank cell
        book.Write(8, 3, "007");
        book.Write(8, 4, "1/2/2026");
        book.Write(10, 2, "Total 12.50 MKD", Format().Bold().Font("Arial", 10));
        book.Write(12, 2, "left in a right column", Format().Align(Workbook::Left));
        book.Write(13, 3, "centred", Format().Bold().Align(Workbook::Centre));
        book.SaveAs(path, false);
        EXPECT_FALSE(book.isOpen());
    }
    EXPECT_EQ(entries(dir.path()), QStringList{"Pregled 1.xlsx"}) << "no temporary file stays beside the workbook";
    const auto sheet = readBack(path);
    ASSERT_TRUE(sheet);

    struct Expected {
        const char *cell, *value;
        bool bold;
        const char *align, *font;
        double size;
    };
    const Expected expected[] = {
        {"A2", "Report of calls", true, "general", "Arial", 14},
        {"A4", "Header", true, "general", "Arial", 10},
        {"B6", "Price", true, "right", "Calibri", 11},
        {"C6", "Dialled", true, "general", "Calibri", 11},
        {"D6", "Name", true, "left", "Calibri", 11},
        {"B7", "12.5", false, "right", "Calibri", 11},
        {"C7", "0038923456789", false, "general", "Calibri", 11},
        {"D7", "Скопје – Центар", false, "left", "Calibri", 11},
        {"C8", "007", false, "general", "Calibri", 11},
        {"D8", "1/2/2026", false, "left", "Calibri", 11},
        {"B10", "Total 12.50 MKD", true, "right", "Arial", 10},
        {"B12", "left in a right column", false, "left", "Calibri", 11},
        {"C13", "centred", true, "center", "Calibri", 11},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.cell);
        const QJsonObject c = sheet->cell(e.cell);
        ASSERT_FALSE(c.isEmpty()) << "cell missing";
        EXPECT_EQ(c.value("value").toString(), QString::fromUtf8(e.value));
        EXPECT_EQ(c.value("type").toString(), "s") << "every value is a text cell";
        EXPECT_EQ(c.value("bold").toBool(), e.bold);
        EXPECT_EQ(c.value("align").toString(), e.align);
        EXPECT_EQ(c.value("font").toString(), e.font);
        EXPECT_DOUBLE_EQ(c.value("size").toDouble(), e.size);
    }
    EXPECT_FALSE(sheet->cells.contains("B8")) << "an empty text leaves the cell empty";
    EXPECT_EQ(sheet->cells.size(), qsizetype(std::size(expected)));
    // Stored widths carry the cell padding: 5 pixels of 7 to a character.
    EXPECT_NEAR((sheet->widths.value("C").toDouble() * 7 - 5) / 7, 21.5, 0.1);
}

TEST(Workbook, LeavesNoFileWhenDiscardedOrDestroyedUnsaved) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool explicitDiscard : {true, false}) {
        SCOPED_TRACE(explicitDiscard ? "Discard" : "destroyed");
        {
            Workbook book(dir.path());
            for (int row = 1; row <= 3000; ++row)
                for (int column = 1; column <= 16; ++column)
                    book.Write(row, column, QString("%1-%2").arg(row).arg(column));
            EXPECT_GE(openFilesIn(dir.path()), 1) << "the rows go to a temporary file in the workbook's folder";
            EXPECT_EQ(entries(dir.path()).size(), 1) << "one hidden file while the workbook is open";
            if (explicitDiscard) {
                book.Discard();
                EXPECT_FALSE(book.isOpen());
                const auto e = errorOf([&] { book.Write(3001, 1, "late"); });
                ASSERT_TRUE(e);
                EXPECT_EQ(e->Number, platform::errInvalidCall);
            }
        }
        EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(", ").toStdString();
        EXPECT_EQ(openFilesIn(dir.path()), 0);
    }
}

TEST(Workbook, ReplacesAnExistingFileOnlyWhenAllowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("calls.xlsx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    Workbook book(dir.path());
    book.Write(1, 1, "new");
    const auto refused = errorOf([&] { book.SaveAs(path, false); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Number, 58);
    EXPECT_TRUE(refused->Description.contains("calls.xlsx")) << refused->Description.toStdString();
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old content");
    }
    book.SaveAs(path, true);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.read(2), "PK") << "a zip package replaced the old file";
    EXPECT_EQ(entries(dir.path()), QStringList{"calls.xlsx"});
}

// A folder that cannot take the workbook is an error at its creation; a
// target that cannot be written is an error of SaveAs after which the
// finished workbook can still be saved elsewhere or discarded.
TEST(Workbook, FilesThatCannotBeWrittenAreErrors) {
    struct Case {
        const char *what, *folder;
        long number;
    };
    const Case cases[] = {
        {"a folder of the kernel", "/proc", platform::errPathFileAccess},
        {"a missing folder", "/nonexistent-folder/sub", platform::errPathNotFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = errorOf([&] { Workbook book(c.folder); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Number, c.number);
        EXPECT_TRUE(e->Description.contains(c.folder)) << e->Description.toStdString();
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Workbook book(dir.path());
    book.Write(1, 1, "kept");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = errorOf([&] { book.SaveAs(QString(c.folder) + "/calls.xlsx", true); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Number, c.number);
    }
    book.SaveAs(dir.filePath("calls.xlsx"), false);
    EXPECT_EQ(entries(dir.path()), QStringList{"calls.xlsx"});
}

// A text longer than a cell holds is cut to the limit, its last character
// the cut mark (never half a surrogate pair); a NUL is a space.
TEST(Workbook, CutsATextTooLongForACellAndWritesANulAsASpace) {
    if (!workbook_reader::haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int limit = Workbook::MaxCellText;
    const QString emoji = QString::fromUtf8("\U0001F600");
    const struct {
        QString text, read;
    } cases[] = {
        {QString(40000, 'a'), QString(limit - 1, 'a') + Workbook::CutMark},
        {QString(limit, 'b'), QString(limit, 'b')},
        {QString(limit - 2, 'c') + emoji + "c", QString(limit - 2, 'c') + Workbook::CutMark},
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), QStringLiteral("ab cd")},
    };
    Workbook book(dir.path());
    int row = 0;
    for (const auto &c : cases) book.Write(++row, 1, c.text);
    book.SaveAs(dir.filePath("long.xlsx"), false);
    const auto s = workbook_reader::readBack(dir.filePath("long.xlsx"));
    ASSERT_TRUE(s);
    row = 0;
    for (const auto &c : cases) {
        const QString read = s->cell(QStringLiteral("A%1").arg(++row)).value("value").toString();
        EXPECT_EQ(read.size(), c.read.size()) << row;
        EXPECT_EQ(read, c.read) << row;
    }
}

TEST(Workbook, RefusesCellsOutOfTheSheetOrOutOfOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Workbook book(dir.path());
    book.Write(5, 2, "first");
    struct Case {
        const char *what;
        std::function<void()> call;
        long number;
    };
    const Case cases[] = {
        {"row 0", [&] { book.Write(0, 1, "x"); }, 9},
        {"column 0", [&] { book.Write(6, 0, "x"); }, 9},
        {"past the last row", [&] { book.Write(Workbook::MaxRows + 1, 1, "x"); }, 9},
        {"past the last column", [&] { book.Write(6, Workbook::MaxColumns + 1, "x"); }, 9},
        {"a row above one written", [&] { book.Write(4, 1, "x"); }, 9},
        {"alignment after the column's cells", [&] { book.SetColumnAlignment(2, Workbook::Right); }, 5},
        {"a width past 255", [&] { book.SetColumnWidth(3, 300); }, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = errorOf(c.call);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Number, c.number);
    }
    // The same row, the last row and the last column still take cells.
    book.Write(5, 1, "same row");
    book.SetColumnAlignment(2, Workbook::General); // unchanged: no error
    book.Write(Workbook::MaxRows, Workbook::MaxColumns, "last");
    book.SaveAs(dir.filePath("edges.xlsx"), false);
    EXPECT_TRUE(QFile::exists(dir.filePath("edges.xlsx")));
}

} // namespace
