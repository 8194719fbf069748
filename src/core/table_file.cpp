/*
 * Judges a table file by cheap looks before it is opened: whether it exists, its size, then the
 * first 100 bytes of its SQLite header, checking the magic text, the page size and, when no log is
 * pending, whether the file is as long as the header's page count says. Setting a file aside
 * renames it and its log companions to a time-stamped name that is not yet taken.
 */
#include "core/table_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Anything shorter is reported as Short, which callers treat like a missing file, not as damage.
constexpr qint64 kMinimumSize = 128;
constexpr int kHeaderSize = 100;

// Reads four bytes from `at` as a big-endian unsigned number, the byte order of the header; the
// caller keeps at+3 inside the 100 bytes read.
quint32 BigEndian32(const QByteArray &b, int at) {
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
           (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
}

} // namespace

TableFileCheck InspectTableFile(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {TableFileState::Missing, QStringLiteral("missing file")};
    if (info.isDir())
        return {TableFileState::Unreadable, QStringLiteral("a folder stands in place of the file")};
    if (info.size() < kMinimumSize)
        return {TableFileState::Short, QStringLiteral("file shorter than 128 bytes")};

    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {TableFileState::Unreadable, QStringLiteral("file cannot be read")};
    const QByteArray header = f.read(kHeaderSize);
    // The magic text is 16 bytes including its closing NUL; a read of fewer than 100 bytes also
    // counts as not a database.
    if (header.size() < kHeaderSize || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return {TableFileState::Damaged, QStringLiteral("not a database file")};

    // Bytes 16 and 17 hold the page size big-endian; 65536 does not fit in two bytes, so it is
    // written as 1.
    quint32 pageSize = (quint32(quint8(header[16])) << 8) | quint32(quint8(header[17]));
    if (pageSize == 1)
        pageSize = 65536;
    // Only a power of two from 512 up passes: 4096 & 4095 is 0, while 3000 & 2999 is not.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return {TableFileState::Damaged, QStringLiteral("bad page size in the database header")};

    // The page count in the header is trustworthy only when its validity stamp matches.
    // Pages still in a write-ahead log may legitimately be missing from the file, so
    // the length is judged only when there is no log to recover from.
    const quint32 changeCounter = BigEndian32(header, 24);
    const quint32 pageCount = BigEndian32(header, 28);
    const quint32 validFor = BigEndian32(header, 92);
    const QFileInfo wal(path + QStringLiteral("-wal"));
    // An empty log holds nothing to recover, so it counts as no log.
    const bool hasLog = wal.exists() && wal.size() > 0;
    // Example: 10 pages of 4096 bytes need 40960 bytes, so a 40000-byte file with a matching stamp
    // and no log is cut short; a page count of 0 or a stale stamp skips the test.
    if (!hasLog && pageCount > 0 && changeCounter == validFor &&
        info.size() < qint64(pageCount) * qint64(pageSize))
        return {TableFileState::Damaged, QStringLiteral("database file cut short")};

    return {TableFileState::Usable, QString()};
}

QString SetAsideTableFile(const QString &path, const QString &kind, const QDateTime &now) {
    const QString base = path + QLatin1Char('.') + kind + QLatin1Char('-') +
                         now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // When the base name is taken, base-2, base-3 and so on are tried; a name whose "-wal" exists
    // is passed over too, so the companions never land on another set-aside file's log.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // Only the main file's rename decides the result; a companion that fails to move is not
    // reported.
    if (!QFile::rename(path, target))
        return QString();
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    return target;
}
