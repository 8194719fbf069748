/*
 * Loads the workbook module's factory on demand into one process-wide state, and lets
 * WorkbookWriter forward each call to the sheet that factory makes. Without a sheet, every call
 * returns false and errorString gives the install message set in the constructor.
 */
#include "core/workbook_writer.h"

#include "core/logs.h"
#include "core/program_modules.h"

const char *const kWorkbookModuleFileName = "quenbypc-workbook.so";

namespace {

struct WorkbookModule {
    QString file; // empty: beside the program
    WorkbookSheetFactory *factory = nullptr;
};

WorkbookModule &WorkbookModuleState() {
    static WorkbookModule module;
    return module;
}

// The module's factory, loaded on first use and kept for the run; null, with a line in the
// log, where no candidate is a usable module.
WorkbookSheetFactory *LoadFactory() {
    WorkbookModule &module = WorkbookModuleState();
    // Retried on every call while null, so each writer after a failed load tries the candidates
    // again.
    if (!module.factory)
        module.factory = LoadModule<WorkbookSheetFactory>(
            ModuleFilesToTry(module.file, QString::fromLatin1(kWorkbookModuleFileName)),
            QStringLiteral("WorkbookWriter"), QStringLiteral("workbook"));
    return module.factory;
}

} // namespace

void SetWorkbookModuleFile(const QString &file) {
    WorkbookModule &module = WorkbookModuleState();
    // The same file keeps the loaded factory; a different one drops the pointer, so the next
    // LoadFactory loads from the new candidates.
    if (module.file == file)
        return;
    module.file = file;
    module.factory = nullptr;
}

bool WorkbookModuleLoaded() {
    return WorkbookModuleState().factory != nullptr;
}

WorkbookWriter::WorkbookWriter(const QString &path, const QString &sheetName, QList<WorkbookColumn> columns) {
    if (WorkbookSheetFactory *factory = LoadFactory())
        sheet_ = factory->createWorkbook(path, sheetName, columns);
    if (!sheet_)
        error_ = QStringLiteral("엑셀 파일을 만드는 구성 요소(%1)를 찾지 못했습니다. 프로그램을 다시 설치해 주십시오.")
                     .arg(QString::fromLatin1(kWorkbookModuleFileName));
}

WorkbookWriter::~WorkbookWriter() = default;

bool WorkbookWriter::ok() const {
    return sheet_ && sheet_->ok();
}

QString WorkbookWriter::errorString() const {
    // Once a sheet exists, its own error wins; error_ only explains a missing sheet.
    return sheet_ ? sheet_->errorString() : error_;
}

bool WorkbookWriter::addRow(const QStringList &cells, bool bold) {
    return sheet_ && sheet_->addRow(cells, bold);
}

bool WorkbookWriter::commit() {
    return sheet_ && sheet_->commit();
}
