#pragma once
// The program's two local logs, both UTF-8 text files that are appended to and closed
// at once; a failure to write is swallowed so logging never disturbs the caller.
//
//   security log  <fdb>/YYMM_so_security.log, one file per month, lines
//                 "YYYY-MM-DD HH:NN:SS,<event>,<storeid>,<localip>"
//   info log      <fdb>/Info.log, each entry a stamp line then the text line; when it
//                 reaches its size limit (4 MiB) it becomes Info.log.1 (the older ones
//                 move up to .2 and .3, the oldest is dropped), so it never fills the disk
//
// Both are owner-only files (0600).
//
// The time comes from the log clock: the program sets its own Clock (with the
// server offset) at start; until then, and after SetLogClock(nullptr), it is the
// machine's Korean time.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <exception>

class Clock;

// The clock the logs read; the caller keeps it alive while it is set.
void SetLogClock(const Clock *clock);
// The current time of the log clock.
QDateTime LogNow();

// The size at which the info log is rotated; 0 or less restores the 4 MiB default.
void SetInfoLogLimit(qint64 bytes);
// The number of rotated info logs kept beside Info.log.
constexpr int kInfoLogGenerations = 3;

void WriteSecurityLog(const QString &event, const QString &storeid, const QString &localip);
void WriteInfoLog(const QString &text);

// Runs a handler under the guard of the windows' event handlers: an error is written to the
// information log with the tag, and the handler's remaining work is skipped.
template <typename Fn>
void RunGuarded(const char *tag, Fn &&fn) {
    try {
        fn();
    } catch (const std::exception &e) {
        WriteInfoLog(QLatin1String(tag) + QString::fromLocal8Bit(e.what()));
    }
}

// The security log file of the month of `day`.
QString SecurityLogFile(const QDate &day);

// Deletes the security logs whose name starts with a YYMM earlier than the month
// 36 months before `today`. Files whose name does not start with four digits stay.
void PruneSecurityLogs(const QDate &today);
