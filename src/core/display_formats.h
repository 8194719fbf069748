#pragma once
// How amounts, days and times are shown and written.

#include <QDateTime>
#include <QString>

// The integer part grouped by thousands ("#,##0"), followed by the text's point and
// decimals when it has decimals; "0" for a text without a number.
QString FormatThousands(const QString &text);

// "YYYY-MM-DD" when the switch text is not empty, else "YYYYMMDD".
QString FormatDay(const QString &withDashes, const QDateTime &moment);

// "HH:NN:SS"
QString FormatClock(const QDateTime &moment);

// "YYYY-MM-DD HH:NN:SS"
QString FormatStamp(const QDateTime &moment);
