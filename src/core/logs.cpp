/*
 * Appends UTF-8 entries to the security and info logs, stamping each with LogNow(), which reads
 * the clock set by SetLogClock or a default Clock when none is set. Both writers go through
 * AppendBytes. WriteInfoLog builds the encoded entry first and lets RotateInfoLog shift the
 * numbered generations before appending. PruneSecurityLogs deletes monthly files by comparing
 * their four-digit prefix with a limit month.
 */
#include "core/logs.h"

#include "core/clock.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

namespace {

const Clock *g_clock = nullptr;

constexpr qint64 kDefaultInfoLogLimit = 4 * 1024 * 1024;
qint64 g_infoLogLimit = kDefaultInfoLogLimit;

QString Stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void AppendBytes(const QString &file, const QByteArray &bytes) {
    Paths::EnsureDir(QFileInfo(file).absolutePath());
    QFile f(file);
    // The permissions apply only when the file is created; a failed open loses the entry without
    // any report.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, QFile::ReadOwner | QFile::WriteOwner))
        return;
    f.write(bytes);
}

// Moves Info.log to Info.log.1 (and each older one a place up) once the next entry
// would take it past the limit. A failed rename is left alone: the entry is appended.
void RotateInfoLog(const QString &file, qint64 incoming) {
    const QFileInfo info(file);
    if (!info.exists() || info.size() + incoming <= g_infoLogLimit)
        return;
    const auto generation = [&file](int n) { return file + QLatin1Char('.') + QString::number(n); };
    // The oldest generation is removed first to free its name, and the loop runs downward so each
    // rename targets a name just vacated: .2 becomes .3 before .1 becomes .2.
    QFile::remove(generation(kInfoLogGenerations));
    for (int n = kInfoLogGenerations - 1; n >= 1; --n)
        if (QFileInfo::exists(generation(n)))
            QFile::rename(generation(n), generation(n + 1));
    QFile::rename(file, generation(1));
}

} // namespace

void SetLogClock(const Clock *clock) { g_clock = clock; }

QDateTime LogNow() {
    if (g_clock)
        return g_clock->now();
    static const Clock systemClock;
    return systemClock.now();
}

QString SecurityLogFile(const QDate &day) {
    return Paths::FdbDir() + QLatin1Char('/') + day.toString(QStringLiteral("yyMM")) +
           QStringLiteral("_so_security.log");
}

void WriteSecurityLog(const QString &event, const QString &storeid, const QString &localip) {
    const QDateTime now = LogNow();
    AppendBytes(SecurityLogFile(now.date()),
                (Stamp(now) + QLatin1Char(',') + event + QLatin1Char(',') + storeid + QLatin1Char(',') + localip +
                 QLatin1Char('\n'))
                    .toUtf8());
}

void SetInfoLogLimit(qint64 bytes) { g_infoLogLimit = bytes > 0 ? bytes : kDefaultInfoLogLimit; }

void WriteInfoLog(const QString &text) {
    const QString file = Paths::InfoLogFile();
    const QByteArray entry = (Stamp(LogNow()) + QLatin1Char('\n') + text + QLatin1Char('\n')).toUtf8();
    // Rotation runs before the append and is measured in the UTF-8 bytes actually written, so the
    // new entry opens the fresh Info.log.
    RotateInfoLog(file, entry.size());
    AppendBytes(file, entry);
}

void PruneSecurityLogs(const QDate &today) {
    const QDate limitDay = today.addMonths(-36);
    const int limit = limitDay.toString(QStringLiteral("yyMM")).toInt();
    QDir dir(Paths::FdbDir());
    const QStringList files =
        dir.entryList({QStringLiteral("*_so_security.log")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : files) {
        if (name.size() < 4)
            continue;
        bool allDigits = true;
        for (int i = 0; i < 4; ++i)
            allDigits = allDigits && name.at(i).isDigit() && name.at(i).unicode() < 128;
        if (!allDigits)
            continue;
        if (name.left(4).toInt() < limit)
            dir.remove(name);
    }
}
