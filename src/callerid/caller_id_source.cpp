/*
 * Formats call text and emits a status only when it changes.
 */
#include "callerid/caller_id_source.h"


QString CallerIdSource::makeCidMsg(int line, const QString &number) {
    const QChar digit = QLatin1Char(static_cast<char>('0' + qBound(0, line, 9)));
    return QString(digit) + QStringLiteral("  ") + number.left(kNumberWidth).leftJustified(kNumberWidth);
}

void CallerIdSource::setStatus(const QString &text) {
    if (text == status_)
        return;
    status_ = text;
    emit statusChanged(text);
}
