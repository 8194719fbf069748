#pragma once
// The small shared helpers every part of the program uses on texts, numbers, times,
// region names, passwords and files. Texts are QString; where a rule counts bytes it
// counts CP949 bytes (a Hangul syllable is two).

#include <QDateTime>
#include <QString>
#include <QStringList>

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

// --- texts ---------------------------------------------------------------------------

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

// --- numbers -------------------------------------------------------------------------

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

// The integer part grouped by thousands ("#,##0"), followed by the text's point and
// decimals when it has decimals; "0" for a text without a number.
QString FormatThousands(const QString &text);

// --- times ---------------------------------------------------------------------------

// "YYYY-MM-DD" when the switch text is not empty, else "YYYYMMDD".
QString FormatDay(const QString &withDashes, const QDateTime &moment);
// "HH:NN:SS"
QString FormatClock(const QDateTime &moment);
// "YYYY-MM-DD HH:NN:SS"
QString FormatStamp(const QDateTime &moment);

// --- region names --------------------------------------------------------------------

// The 17 provinces and metropolitan cities of Korea, short and full names, row by row.
const QStringList &RegionShortNames();
const QStringList &RegionFullNames();

// Direction "1": the first full name (in table order) found in the text gives its short
// name; any other direction: the first short name found gives its full name. The result
// is name + "|" + row (0..16); text + "|-1" without a hit; empty for a blank text.
QString ConvertRegionName(const QString &text, const QString &direction);

// --- passwords -----------------------------------------------------------------------

// The text reduced to a-z, 0-9 and ! # $ * @ ^ (capitals are dropped).
QString KeepPasswordChars(const QString &text);

// True when the text holds one of ! # $ * @ ^, a letter a-z and a digit.
bool PasswordHasAllKinds(const QString &text);

// --- machine -------------------------------------------------------------------------

// The PC's IPv4 addresses as dotted text, those of its network interfaces that are up
// and not loopback first; 127.0.0.1 only when there is no other.
QStringList LocalAddresses();

// Appends to `list` the names of the files in `folder` matching `mask` (wildcards, not
// case-sensitive), and of its subfolders when `recursive`. With `withFolder` each
// entry is the full path, else the file name alone. Entries are added sorted.
void FindFiles(const QString &folder, const QString &mask, QStringList &list,
               bool withFolder, bool recursive);
