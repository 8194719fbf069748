#include "history/history_export.h"

#include "core/csv_cells.h"
#include "history/history_rules.h"

#include <QDir>
#include <QSaveFile>

namespace history {

QString DefaultExportName(const QString &folder, ExportPage page, const QDate &first, const QDate &last) {
    const QString title = page == ExportPage::Completed ? QStringLiteral(" 배달대행처리현황.csv")
                                                        : QStringLiteral(" 배달대행 예치금현황.csv");
    return QDir(folder).filePath(ShortDate(first) + QLatin1Char('~') + ShortDate(last) + title);
}

QString WithCsvExtension(const QString &chosen) {
    return chosen.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".csv");
}

QString WriteCsvFile(const QString &path, const QList<QStringList> &lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray out("\xEF\xBB\xBF");
    for (const QStringList &line : lines)
        out += CsvLine(line).toUtf8() + "\r\n";
    if (file.write(out) != out.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace history
