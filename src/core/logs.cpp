#include "core/logs.h"

#include "core/clock.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

namespace {

const Clock *g_clock = nullptr;

QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void appendUtf8(const QString &file, const QString &text) {
    Paths::ensureDir(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(text.toUtf8());
}

} // namespace

void setLogClock(const Clock *clock) { g_clock = clock; }

QDateTime logNow() {
    if (g_clock)
        return g_clock->now();
    static const Clock systemClock;
    return systemClock.now();
}

QString securityLogFile(const QDate &day) {
    return Paths::fdbDir() + QLatin1Char('/') + day.toString(QStringLiteral("yyMM")) +
           QStringLiteral("_so_security.log");
}

void WriteSecurityLog(const QString &event, const QString &storeid, const QString &localip) {
    const QDateTime now = logNow();
    appendUtf8(securityLogFile(now.date()),
               stamp(now) + QLatin1Char(',') + event + QLatin1Char(',') + storeid +
                   QLatin1Char(',') + localip + QLatin1Char('\n'));
}

void WriteInfoLog(const QString &text) {
    appendUtf8(Paths::infoLogFile(), stamp(logNow()) + QLatin1Char('\n') + text + QLatin1Char('\n'));
}

void PruneSecurityLogs(const QDate &today) {
    const QDate limitDay = today.addMonths(-36);
    const int limit = limitDay.toString(QStringLiteral("yyMM")).toInt();
    QDir dir(Paths::fdbDir());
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
