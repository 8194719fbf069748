#pragma once
// The workbook module as the program loads it with QPluginLoader: the libxlsxwriter
// workbook behind the WorkbookSheet interface (core/workbook_writer.h says what a workbook
// holds and how it reaches its file). The only code that links libxlsxwriter.

#include "core/workbook_writer.h"

#include <QObject>

// A workbook of one sheet in libxlsxwriter's constant-memory mode, made in an owner-only
// temporary file beside `path` and renamed over it by commit().
std::unique_ptr<WorkbookSheet> CreateXlsxWorkbook(const QString &path, const QString &sheetName,
                                                  const QList<WorkbookColumn> &columns);

class XlsxWorkbookModule : public QObject, public WorkbookSheetFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENBYPC_WORKBOOK_SHEET_FACTORY_IID)
    Q_INTERFACES(WorkbookSheetFactory)
public:
    using QObject::QObject;
    std::unique_ptr<WorkbookSheet> createWorkbook(const QString &path, const QString &sheetName,
                                                  const QList<WorkbookColumn> &columns) override;
};
