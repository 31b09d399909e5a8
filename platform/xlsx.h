// The workbook writer: one worksheet of text cells written row by row into
// an .xlsx file, with cell fonts, column alignments and widths.
//
// The workbook is written to a hidden temporary file (".workbook-XXXXXX.xlsx",
// see wholefile.h) in a folder given at creation, the target's, in constant-memory
// mode (each finished row goes to a temporary file in that same folder, so
// memory stays flat whatever the number of rows), and at the end either
// SaveAs syncs it and renames it over the chosen path or Discard removes it;
// the target is never seen half written. A workbook that
// is destroyed unsaved is discarded: a cancelled export leaves no file.
//
//     platform::Workbook book(folder);                 // error 75 if it cannot be made
//     book.SetColumnAlignment(2, platform::Workbook::Right);
//     book.Write(2, 1, title, Workbook::CellFormat().Bold().Font("Arial", 14));
//     book.Write(7, 2, "0038923");                      // text: leading zeros stay
//     ...
//     book.SaveAs(path, true);                          // or book.Discard()
//
// Rows and columns are numbered from 1, as the spreadsheet's Cells(row,
// column) numbers them (column A is 1). Rows must be written in ascending
// order; the cells of one row in any order. Every value is a text cell.
//
// A cell's format is composed of its own font and alignment and its
// column's alignment: a cell with General alignment takes its column's, so
// a bold cell in a right-aligned column stays right-aligned. A column's
// alignment must be set before any cell of that column is written (cells
// take it when they are written); setting it later is error 5.
//
// Errors are thrown as platform::RuntimeError: 61 (disk full) for a full
// disk or a file-size limit, 70 (permission denied) for a folder that may
// not be written, 76 for a missing folder, 75 (path/file access error) when
// the temporary or the final file cannot be written or moved otherwise, 58 (file
// already exists) when SaveAs may not replace a file, 9 (subscript out of
// range) for a row or column beyond the sheet or a row above one already
// written, 5 for any other failure of the writer or a call after the end.
// All members are to be called from one thread.
#pragma once

#include "platform/errors.h"

#include <QString>
#include <memory>

namespace platform {

class Workbook {
public:
    // The sheet's limits.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    // The most characters a cell holds (UTF-16 code units): Write cuts a
    // longer text to it, its last character CutMark. A NUL is written as a
    // space.
    static constexpr int MaxCellText = 32767;
    static constexpr char16_t CutMark = u'~';
    // The width of a column that was not given one, in characters.
    static constexpr double DefaultColumnWidth = 8.43;

    // Horizontal alignments, numbered as the spreadsheet's alignment codes
    // (1 general, 2 left, 3 centre, 4 right), so a code converts directly.
    enum Alignment : int { General = 1, Left = 2, Centre = 3, Right = 4 };

    // A cell's own format. An empty font name and a size of 0 mean the
    // workbook's default font (Calibri 11). Built in a chain:
    // CellFormat().Bold().Font("Arial", 10).
    struct CellFormat {
        bool bold = false;
        Alignment alignment = General;
        QString fontName;
        double fontSize = 0;
        CellFormat &Bold(bool on = true) { bold = on; return *this; }
        CellFormat &Align(Alignment a) { alignment = a; return *this; }
        CellFormat &Font(const QString &name, double size) { fontName = name; fontSize = size; return *this; }
    };

    // Creates the workbook at a new hidden temporary file in folder (the
    // system's temporary folder when empty). Error 75 when the folder cannot
    // take the file. target, when known, is the file the user chose: the
    // name failures give (SaveAs's path otherwise), never the temporary one.
    explicit Workbook(const QString &folder = QString(), const QString &target = QString());
    ~Workbook(); // discards an unsaved workbook; never throws
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Writes text into cell (row, column); an empty text leaves the cell
    // blank unless it has a format. A text over MaxCellText is cut (above).
    void Write(int row, int column, const QString &text, const CellFormat &format);
    void Write(int row, int column, const QString &text); // a cell without a format of its own
    // The whole column's alignment (see above) and width in characters.
    void SetColumnAlignment(int column, Alignment alignment);
    void SetColumnWidth(int column, double width);

    // Finishes the workbook and moves it to path. An existing file at path
    // is replaced only when replaceExisting is true (error 58 otherwise, and
    // the workbook stays unsaved so another path may be tried). On success
    // the temporary files are gone and the workbook is closed.
    void SaveAs(const QString &path, bool replaceExisting);
    // Closes the workbook without writing it and removes its temporary files.
    void Discard();

    // The folder that holds the temporary files, and whether the workbook is
    // still open for writing.
    QString folder() const;
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
