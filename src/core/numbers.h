#pragma once
// Reading numbers out of texts typed by staff or sent by the servers.

#include <QString>

#include <optional>
#include <stdexcept>

// Raised by ToIntSafe when a number does not fit a signed 32-bit integer. Event
// handlers run under a guard that catches it (as std::exception) and skips their work.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &text);
    const QString &text() const { return text_; }

private:
    QString text_;
};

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

// The number of DigitsOrDefault(text, "0") as a signed 32-bit integer, or nothing
// when it does not fit.
std::optional<int> TryToInt(const QString &text);

// As TryToInt, but a number out of range throws ConversionError for the caller's guard.
int ToIntSafe(const QString &text);

// The number of NumberOrDefault(text, "0") with every digit after the first `places`
// decimals dropped (not rounded). The cut is made on the text, so 1.15 with two
// places stays 1.15.
double ToFloatTruncated(const QString &text, int places);
