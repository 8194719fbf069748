#pragma once
// Framing of the dispatch wire: LF-terminated CP949 lines whose fields are joined by "|".
// The splitter is a pure function so that it can be tested (and fuzzed) without a socket.

#include <QByteArray>
#include <QString>
#include <QStringList>

// One complete received line: its text (without the line end) and its non-empty fields.
struct DispatchLine {
    QString text;
    QStringList fields;

    QString code() const { return fields.isEmpty() ? QString() : fields.first(); }
};

namespace DispatchFraming {

// Splits one line (without LF) into its fields:
//  - fields are cut at "|"; a CR also ends a field;
//  - a part enclosed in apostrophes or double quotes is not cut at "|" (the marks stay);
//  - blanks at the start of a field are dropped;
//  - empty fields are dropped, so field numbers count only the non-empty ones.
QStringList SplitFields(const QString &line);

// Decodes one CP949 line (without LF) and splits it.
DispatchLine DecodeLine(const QByteArray &bytes);

// Encodes an outgoing line (which already ends with LF) for the wire.
QByteArray EncodeLine(const QString &text);

} // namespace DispatchFraming

// Collects received bytes and hands out the complete lines in order. Text without a line
// end stays here until its LF arrives; it is dropped by clear() (the connection closed) and
// when it grows past the longest line the server is allowed to send.
class DispatchLineBuffer {
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    // Appends bytes and returns the lines they completed (LF removed).
    QList<QByteArray> append(const QByteArray &bytes);
    void clear() { pending_.clear(); }
    qsizetype pendingBytes() const { return pending_.size(); }

private:
    QByteArray pending_;
    bool discarding_ = false; // inside an over-long line, until its LF
};
