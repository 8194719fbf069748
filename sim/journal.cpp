/*
 * Stamps each record with the clock's time and its kind, counts its violations, writes it as one
 * compact JSON line when a file is open, flushing after each record, and keeps it in memory.
 */
#include "journal.h"

#include "core/clock.h"

#include <QJsonArray>
#include <QJsonDocument>

bool Journal::open(const QString &file) {
    file_.setFileName(file);
    return file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void Journal::write(const QString &kind, QJsonObject record, const QStringList &violations) {
    record.insert(QStringLiteral("time"), clock_.now().toString(Qt::ISODateWithMs));
    record.insert(QStringLiteral("kind"), kind);
    if (!violations.isEmpty()) {
        record.insert(QStringLiteral("violations"), QJsonArray::fromStringList(violations));
        violations_ += violations.size();
    }
    if (file_.isOpen()) {
        file_.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
        file_.write("\n");
        file_.flush();
    }
    records_.append(record);
    // Drops the oldest record, so at most 5000 stay in memory; violationCount still counts every
    // record's violations.
    if (records_.size() > 5000)
        records_.removeFirst();
}
