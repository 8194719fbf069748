#include "core/workbook_writer.h"

#include "core/logs.h"
#include "core/program_modules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

const char *const kWorkbookModuleFileName = "quenbypc-workbook.so";

namespace {

struct WorkbookModule {
    QString file; // empty: beside the program
    WorkbookSheetFactory *factory = nullptr;
};

WorkbookModule &LoadWorkbookModule() {
    static WorkbookModule module;
    return module;
}

// The module's factory, loaded on first use and kept for the run (the loader is never
// unloaded); null, with a line in the log, where no candidate is a usable module.
WorkbookSheetFactory *LoadFactory() {
    WorkbookModule &module = LoadWorkbookModule();
    if (module.factory)
        return module.factory;
    const QStringList candidates = module.file.isEmpty()
                                       ? ProgramModuleCandidates(QCoreApplication::applicationDirPath(),
                                                                 QString::fromLatin1(kWorkbookModuleFileName))
                                       : QStringList{module.file};
    for (const QString &file : candidates) {
        if (!QFileInfo(file).isFile())
            continue;
        QPluginLoader loader(file);
        auto *factory = qobject_cast<WorkbookSheetFactory *>(loader.instance());
        if (!factory) {
            WriteInfoLog(
                QStringLiteral("WorkbookWriter: workbook module not usable: %1 %2").arg(file, loader.errorString()));
            continue;
        }
        module.factory = factory;
        return factory;
    }
    WriteInfoLog(
        QStringLiteral("WorkbookWriter: no workbook module among %1").arg(candidates.join(QStringLiteral(", "))));
    return nullptr;
}

} // namespace

void SetWorkbookModuleFile(const QString &file) {
    WorkbookModule &module = LoadWorkbookModule();
    if (module.file == file)
        return;
    module.file = file;
    module.factory = nullptr;
}

bool WorkbookModuleLoaded() {
    return LoadWorkbookModule().factory != nullptr;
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
    return sheet_ ? sheet_->errorString() : error_;
}

bool WorkbookWriter::addRow(const QStringList &cells, bool bold) {
    return sheet_ && sheet_->addRow(cells, bold);
}

bool WorkbookWriter::commit() {
    return sheet_ && sheet_->commit();
}
