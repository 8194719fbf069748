#pragma once
// The dispatch line format as the dispatch server reads it: one CP949 line per
// message, fields joined by "|", no empty field, the field count and formats of
// each message the store sends. Pure functions, so the rules are testable alone.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wire {

struct StoreLine {
    QString text;        // the line decoded from CP949, without its LF
    QStringList fields;  // cut at every "|", empty fields kept
    QStringList violations;
    bool validCp949 = true;
};

// Reads one line as received (the bytes before the LF). `storeId` and
// `terminalId` are those announced with CONN on this connection (empty before it).
StoreLine ReadStoreLine(const QByteArray &bytes, const QString &storeId, const QString &terminalId);

// Builds a line to send: fields joined by "|", CP949, LF at the end.
QByteArray BuildLine(const QStringList &fields);

// The message codes a store may send.
bool IsStoreCode(const QString &code);

} // namespace wire
