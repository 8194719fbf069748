#pragma once
// Reads an exported workbook back the way a spreadsheet program would, with Debian's
// python3-openpyxl (installed by scripts/setup, for the system's python3: another python3
// earlier on the PATH may lack it). A missing python3 or openpyxl fails the test, never
// skips it.
//
// The result: "sheet" (its title), "freeze" (the top-left cell of the scrolling part),
// "widths" (column letter: width), "formulas" (how many cells of the sheet's XML hold a
// formula) and "rows": per row, per cell {"t": openpyxl's type ("s" text, "n" number,
// "d" date-time), "v": the value as text (a date-time as "YYYY-MM-DDTHH:MM:SS"), "f": the
// number format, "b": bold}. "error" says why the file could not be read.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

inline QJsonObject ReadWorkbook(const QString &path) {
    static const char *script = R"PY(
import json, sys, zipfile, re
import openpyxl
path = sys.argv[1]
book = openpyxl.load_workbook(path)
ws = book.worksheets[0]
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if v is None:
            text = ""
        elif hasattr(v, "isoformat"):
            text = v.isoformat()
        elif isinstance(v, float) and v.is_integer():
            text = str(int(v))
        else:
            text = str(v)
        cells.append({"t": c.data_type, "v": text, "f": c.number_format, "b": bool(c.font and c.font.b)})
    rows.append(cells)
xml = zipfile.ZipFile(path).read("xl/worksheets/sheet1.xml").decode("utf-8")
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
print(json.dumps({"sheet": ws.title, "freeze": ws.freeze_panes, "rows": rows, "widths": widths,
                  "formulas": len(re.findall(r"<f[ >]", xml)), "sheets": len(book.worksheets)}))
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForStarted(10000))
        return {{QStringLiteral("error"), QStringLiteral("python3 did not start: ") + python.errorString()}};
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError())}};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &parseError);
    if (!doc.isObject())
        return {{QStringLiteral("error"), parseError.errorString()}};
    return doc.object();
}
