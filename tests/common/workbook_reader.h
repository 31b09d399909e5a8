// Reads a written workbook back as a spreadsheet reader sees it, with
// Debian's python and openpyxl: every cell of the first sheet that has a
// value or is bold, keyed by its name ("B7"), with its value, type, bold,
// horizontal alignment, font name and size; and the widths of the columns
// that have one.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <optional>

namespace workbook_reader {

// Debian's python with openpyxl (python3 on PATH may be another one).
inline const QString kPython = QStringLiteral("/usr/bin/python3");

inline bool haveOpenpyxl() {
    static const bool have = [] {
        QProcess p;
        p.start(kPython, {"-c", "import openpyxl"});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return have;
}

struct SheetRead {
    QJsonObject cells;
    QJsonObject widths;
    QJsonObject cell(const QString &name) const { return cells.value(name).toObject(); }
};

// Fails the test and gives nothing when the file cannot be read.
inline std::optional<SheetRead> readBack(const QString &path) {
    static const char *script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.font.b:
            continue
        cells[c.coordinate] = {"value": c.value, "type": c.data_type, "bold": bool(c.font.b),
                               "align": c.alignment.horizontal or "general",
                               "font": c.font.name, "size": float(c.font.sz)}
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
print(json.dumps({"cells": cells, "widths": widths}))
)";
    QProcess p;
    p.start(kPython, {"-c", script, path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "reading " << path.toStdString() << " back failed: " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return SheetRead{o.value("cells").toObject(), o.value("widths").toObject()};
}

} // namespace workbook_reader
