#pragma once
// The two kinds of file every export offers (a CSV file, an Excel workbook) and how the
// name chosen in the save dialog picks one.

#include <QString>

enum class ExportFormat { Csv, Workbook };

struct ExportTarget {
    QString path;
    ExportFormat format = ExportFormat::Csv;
};

// The save dialog's file types: CSV first (the default), then the workbook.
QString ExportFileFilter();
// The workbook's entry of that filter.
QString WorkbookFileFilter();

// The file written for the chosen name: a name ending in ".xlsx" is a workbook and one
// ending in ".csv" a CSV file (in any case); another name gets ".xlsx" appended when the
// workbook's file type was chosen, else ".csv" (as every export has always done).
ExportTarget ExportTargetFor(const QString &chosen, const QString &selectedFilter);
