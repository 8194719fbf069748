/*
 * Builds the save dialog's file-type list and turns the chosen name and selected type into the
 * path and format to write.
 */
#include "core/export_target.h"

QString WorkbookFileFilter() {
    return QStringLiteral("Excel 통합 문서 (*.xlsx)");
}

QString ExportFileFilter() {
    return QStringLiteral("CSV (*.csv);;") + WorkbookFileFilter();
}

ExportTarget ExportTargetFor(const QString &chosen, const QString &selectedFilter) {
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return {chosen, ExportFormat::Workbook};
    if (chosen.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return {chosen, ExportFormat::Csv};
    // A bare name such as "report" becomes "report.xlsx" only with the workbook type selected; any
    // other selection gives "report.csv".
    if (selectedFilter == WorkbookFileFilter())
        return {chosen + QStringLiteral(".xlsx"), ExportFormat::Workbook};
    return {chosen + QStringLiteral(".csv"), ExportFormat::Csv};
}
