/*
 * Turns the dispatch wire into lines and fields. DispatchLineBuffer cuts received bytes at LF,
 * DecodeLine decodes each CP949 line and SplitFields cuts its fields, while EncodeLine only
 * encodes outgoing text.
 */
#include "dispatch/dispatch_framing.h"

#include "core/cp949.h"

namespace DispatchFraming {

QStringList SplitFields(const QString &line) {
    QStringList fields;
    QString current;
    QChar quote; // the open quotation mark, or null outside quotes
    bool atFieldStart = true;

    // Ending a field also drops any open quote, so an unbalanced quote lasts only to the next CR
    // or the end of the line.
    const auto endField = [&] {
        if (!current.isEmpty())
            fields.append(current);
        current.clear();
        quote = QChar();
        atFieldStart = true;
    };

    for (const QChar ch : line) {
        if (ch == QLatin1Char('\r')) {
            endField();
            continue;
        }
        if (ch == QLatin1Char('|') && quote.isNull()) {
            endField();
            continue;
        }
        if (atFieldStart && (ch == QLatin1Char(' ') || ch == QLatin1Char('\t')))
            continue;
        atFieldStart = false;
        // A quote mark of the other kind inside an open quote is kept as plain text; e.g. 'a|b'|c
        // gives the two fields 'a|b' and c.
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            if (quote.isNull())
                quote = ch;
            else if (quote == ch)
                quote = QChar();
        }
        current.append(ch);
    }
    endField();
    return fields;
}

DispatchLine DecodeLine(const QByteArray &bytes) {
    DispatchLine line;
    line.text = cp949::Decode(bytes);
    line.fields = SplitFields(line.text);
    return line;
}

QByteArray EncodeLine(const QString &text) { return cp949::Encode(text); }

} // namespace DispatchFraming

// pending_ carries a line's start across calls until its LF arrives. Once pending text passes
// kMaxLineBytes it is dropped, and discarding_ skips bytes up to the next LF, so an over-long
// line's tail is never handed out as a line.
QList<QByteArray> DispatchLineBuffer::append(const QByteArray &bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            if (!discarding_) {
                pending_.append(bytes.constData() + start, bytes.size() - start);
                if (pending_.size() > kMaxLineBytes) {
                    pending_.clear();
                    discarding_ = true;
                }
            }
            break;
        }
        if (discarding_) {
            discarding_ = false;
        } else {
            pending_.append(bytes.constData() + start, lf - start);
            // A line that arrives whole within one chunk never passed the pending check above, so
            // it is measured here.
            if (pending_.size() <= kMaxLineBytes)
                lines.append(pending_);
        }
        pending_.clear();
        start = lf + 1;
    }
    return lines;
}
