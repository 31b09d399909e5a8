// The workbook writer on libxlsxwriter (see xlsx.h).
#include "platform/xlsx.h"

#include "platform/errors.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The run-time error for a failure of the library.
[[noreturn]] void raiseWriterError(lxw_error error, const QString &path) {
    const QString text = QString::fromLatin1(lxw_strerror(error));
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        Raise(errPathFileAccess, ErrorText(errPathFileAccess) + QStringLiteral(": ") + QDir::toNativeSeparators(path) +
                                     QStringLiteral(" (") + text + QLatin1Char(')'));
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        Raise(9, ErrorText(9) + QStringLiteral(" (") + text + QLatin1Char(')'));
    default:
        Raise(errInvalidCall, ErrorText(errInvalidCall) + QStringLiteral(" (") + text + QLatin1Char(')'));
    }
}

// The cause of a failure of the library that writes files: the errno of
// the write that failed when it tells one (a full disk, a file-size limit, a
// refused permission), else the free space of the folder.
int writeFailure(int err, const QString &folder) {
    switch (err) {
    case ENOSPC: case EFBIG: case EDQUOT: case EACCES: case EPERM: case EROFS: return err;
    default: break;
    }
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0)
        return ENOSPC;
    return 0;
}

// A text as a cell can hold it: a NUL (which would end it) a space, and a
// text longer than a cell takes cut to the limit, its last character the
// cut mark (never half a surrogate pair).
QString CellText(const QString &text) {
    if (text.size() <= Workbook::MaxCellText && !text.contains(QChar(0)))
        return text;
    QString t = text;
    t.replace(QChar(0), QLatin1Char(' '));
    if (t.size() > Workbook::MaxCellText) {
        qsizetype keep = Workbook::MaxCellText - 1;
        if (t[keep - 1].isHighSurrogate())
            --keep;
        t.truncate(keep);
        t += Workbook::CutMark;
    }
    return t;
}

using FormatKey = std::tuple<bool, int, QString, double>;

struct ColumnState {
    Workbook::Alignment alignment = Workbook::General;
    double width = Workbook::DefaultColumnWidth;
    bool written = false;
};

} // namespace

struct Workbook::Impl {
    QString folder;
    std::unique_ptr<WholeFile> file; // the workbook's own file until it is saved
    QString tempPath;
    QString target; // the file the user chose, when known: the name messages give
    QByteArray tmpdir; // kept alive for the library
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    bool finished = false; // the temporary file holds the whole workbook
    int lastRow = 0;
    std::map<FormatKey, lxw_format *> formats;
    std::vector<ColumnState> columns;

    lxw_format *format(bool bold, Alignment alignment, const QString &fontName, double fontSize) {
        if (!bold && alignment == General && fontName.isEmpty() && fontSize <= 0)
            return nullptr;
        const FormatKey key{bold, alignment, fontName, fontSize};
        const auto it = formats.find(key);
        if (it != formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(book);
        if (!f)
            raiseWriterError(LXW_ERROR_MEMORY_MALLOC_FAILED, named());
        if (bold)
            format_set_bold(f);
        switch (alignment) {
        case Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case Centre: format_set_align(f, LXW_ALIGN_CENTER); break;
        case Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case General: break;
        }
        if (!fontName.isEmpty())
            format_set_font_name(f, fontName.toUtf8().constData());
        if (fontSize > 0)
            format_set_font_size(f, fontSize);
        formats.emplace(key, f);
        return f;
    }

    // The name a failure gives: the chosen file, else the folder (never the
    // temporary name).
    QString named() const { return target.isEmpty() ? folder : target; }

    void requireOpen() const {
        if (!book)
            Raise(errInvalidCall, QStringLiteral("The workbook is already closed"));
    }

    ColumnState &column(int c) {
        if (c < 1 || c > MaxColumns)
            Raise(9, ErrorText(9) + QStringLiteral(" (column ") + QString::number(c) + QLatin1Char(')'));
        if (columns.size() < size_t(c))
            columns.resize(c);
        return columns[c - 1];
    }

    void applyColumn(int c) {
        const ColumnState &col = columns[c - 1];
        const lxw_error e = worksheet_set_column(sheet, lxw_col_t(c - 1), lxw_col_t(c - 1), col.width,
                                                 format(false, col.alignment, QString(), 0));
        if (e != LXW_NO_ERROR)
            raiseWriterError(e, named());
    }

    // Frees the library's workbook without writing it and removes the
    // temporary file; never throws.
    void discard() noexcept {
        if (book) {
            // The library closes the sheet's row file only when it writes
            // the workbook: close it here, which frees its (unlinked) space.
            if (sheet && sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
            lxw_workbook_free(book);
            book = nullptr;
            sheet = nullptr;
        }
        file.reset();
        tempPath.clear();
        finished = false;
        formats.clear();
    }
};

Workbook::Workbook(const QString &folder, const QString &target) : d(std::make_unique<Impl>()) {
    d->folder = QDir::cleanPath(folder.isEmpty() ? QDir::tempPath() : folder);
    d->target = target.isEmpty() ? QString() : ChosenPath(target);
    d->file = std::make_unique<WholeFile>(d->folder, QStringLiteral(".workbook-"), QStringLiteral(".xlsx"), d->target);
    d->tempPath = d->file->tempPath();

    d->tmpdir = QFile::encodeName(d->folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tmpdir.data();
    options.use_zip64 = LXW_TRUE; // a million rows of text pass the 4 GB of plain zip
    d->book = workbook_new_opt(QFile::encodeName(d->tempPath).constData(), &options);
    if (d->book)
        d->sheet = workbook_add_worksheet(d->book, nullptr);
    if (!d->sheet) {
        d->discard();
        RaiseFileError(EACCES, d->named(), d->folder);
    }
}

Workbook::~Workbook() { d->discard(); }

void Workbook::Write(int row, int column, const QString &text, const CellFormat &format) {
    d->requireOpen();
    if (row < 1 || row > MaxRows)
        Raise(9, ErrorText(9) + QStringLiteral(" (row ") + QString::number(row) + QLatin1Char(')'));
    if (row < d->lastRow)
        Raise(9, ErrorText(9) + QStringLiteral(" (row ") + QString::number(row) + QStringLiteral(" after row ") +
                     QString::number(d->lastRow) + QLatin1Char(')'));
    ColumnState &col = d->column(column);
    lxw_format *f = d->format(format.bold, format.alignment != General ? format.alignment : col.alignment,
                              format.fontName, format.fontSize);
    const QByteArray utf8 = CellText(text).toUtf8();
    const lxw_error e = worksheet_write_string(d->sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), utf8.constData(), f);
    if (e != LXW_NO_ERROR)
        raiseWriterError(e, d->named());
    d->lastRow = row;
    col.written = true;
}

void Workbook::Write(int row, int column, const QString &text) { Write(row, column, text, CellFormat()); }

void Workbook::SetColumnAlignment(int column, Alignment alignment) {
    d->requireOpen();
    ColumnState &col = d->column(column);
    if (col.alignment == alignment)
        return;
    if (col.written)
        Raise(errInvalidCall, QStringLiteral("The alignment of column ") + QString::number(column) +
                                  QStringLiteral(" is set after cells of it were written"));
    col.alignment = alignment;
    d->applyColumn(column);
}

void Workbook::SetColumnWidth(int column, double width) {
    d->requireOpen();
    if (width < 0 || width > 255)
        Raise(errInvalidCall, QStringLiteral("Column width ") + QString::number(width) + QStringLiteral(" out of range"));
    d->column(column).width = width;
    d->applyColumn(column);
}

void Workbook::SaveAs(const QString &path, bool replaceExisting) {
    if (!d->book && !d->finished)
        Raise(errInvalidCall, QStringLiteral("The workbook is already closed"));
    const QString target = ChosenPath(path);
    if (!replaceExisting && !ExistingFiles({target}).isEmpty())
        Raise(58, ErrorText(58) + QStringLiteral(": ") + QDir::toNativeSeparators(target));
    d->target = target;
    if (!d->finished) {
        errno = 0;
        const lxw_error e = workbook_close(d->book); // frees the workbook whatever the outcome
        const int err = errno;
        d->book = nullptr;
        d->sheet = nullptr;
        d->formats.clear();
        if (e != LXW_NO_ERROR) {
            d->discard();
            if (const int cause = writeFailure(err, d->folder))
                RaiseFileError(cause, target, d->folder);
            raiseWriterError(e, target);
        }
        d->finished = true;
    }
    d->file->Commit(target, replaceExisting); // 58 keeps the finished workbook for another path
    d->file.reset();
    d->tempPath.clear();
    d->finished = false;
}

void Workbook::Discard() { d->discard(); }

QString Workbook::folder() const { return d->folder; }

bool Workbook::isOpen() const { return d->book != nullptr; }

} // namespace platform
