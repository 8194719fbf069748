#pragma once
// Text helpers for the dispatch wire and the servers' fields: reserved characters, field
// splitting and cutting to a CP949 byte length.

#include <QString>

// Every occurrence of name replaced by value (case-sensitive). An empty name changes nothing.
QString ReplacePlaceholder(const QString &text, const QString &name, const QString &value);

// Without any of & | ^ * $ # + (the characters the dispatch wire reserves).
QString StripProtocolChars(const QString &text);

// Without any of & | ^; the fallback when nothing is left.
QString StripFieldSeparators(const QString &text, const QString &fallback);

// Without the run of ch at the start / at the end.
QString TrimCharLeft(const QString &text, QChar ch);

QString TrimCharRight(const QString &text, QChar ch);

// The trimmed text before the first separator; the whole trimmed text when there is
// no separator; empty when the text is empty or starts with the separator.
// An empty separator means ":".
QString TextBefore(const QString &text, const QString &separator = QStringLiteral(":"));

// The trimmed text after the first separator; the whole trimmed text when there is
// no separator; empty when the text is empty or is the separator alone.
QString TextAfter(const QString &text, const QString &separator = QStringLiteral(":"));

// Field `index` (from 0) of the text, trimmed of blanks and control characters; empty
// when there is no such field (or index < 0). Fields are cut at the separator and at
// every CR, LF and NUL; a separator inside a pair of single or double quotes does not
// cut (the quotes stay in the field). Empty fields are not counted, so field 1 of
// "a,,b" is "b".
QString SplitField(const QString &text, QChar separator, int index);

// The leading part of the text that fits in n CP949 bytes without splitting a
// double-byte character: n bytes, or n - 1 when byte n would open a double-byte
// character. The whole text when it fits.
QString CopyWholeChars(const QString &text, int n);
