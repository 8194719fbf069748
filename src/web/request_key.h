#pragma once
// The request key (item "key2" of every agency web request) and the trace number of the
// safe-number service: the Korean date as the eight-digit number YYYYMMDD plus an addend
// agreed with the servers, in decimal without leading zeros.

#include <QDate>
#include <QString>

class Clock;
class Config;

// Date number plus addend; empty for an invalid date.
QString DateKey(const QDate &date, qint64 addend);

// The request key of a date, and of today (Korean time, corrected by the server offset).
QString RequestKey(const QDate &date, const Config &config);
QString RequestKey(const Clock &clock, const Config &config);

// The safe-number trace number of a date, and of today.
QString TraceNumber(const QDate &date, const Config &config);
QString TraceNumber(const Clock &clock, const Config &config);
