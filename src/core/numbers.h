#pragma once
// Reading numbers out of texts typed by staff or sent by the servers.

#include <QString>

#include <optional>

// Trimmed text reduced to its digits, a leading "-" kept; a lone "-" gives empty.
QString DigitsOnly(const QString &text);

// Trimmed text reduced to digits and points, a leading "-" kept; empty when more than
// one point is left or when the result is ".", "-" or "-.".
QString NumericText(const QString &text);

// NumericText of the text, cut before its point.
QString IntegerPart(const QString &text);

// DigitsOnly of IntegerPart of the text; the fallback when that is empty.
QString DigitsOrDefault(const QString &text, const QString &fallback);

// NumericText of the text; the fallback when that is empty.
QString NumberOrDefault(const QString &text, const QString &fallback);

// The one reader of whole numbers: the number of DigitsOrDefault(text, "0") as a signed
// 32-bit integer, or nothing when it does not fit. The caller says what a number that
// does not fit means where it reads one (usually 0, or the work is skipped and logged).
std::optional<int> TryToInt(const QString &text);

// The log line of a number that does not fit: "number out of range: <text>".
QString OutOfRangeText(const QString &text);

// The number of NumberOrDefault(text, "0") with every digit after the first `places`
// decimals dropped (not rounded). The cut is made on the text, so 1.15 with two
// places stays 1.15.
double ToFloatTruncated(const QString &text, int places);
