/*
 * Text and system helpers shared by the store code. They clean and split protocol text, parse and
 * format numbers held as strings, cut text to a CP949 byte budget, convert region names, filter
 * passwords, list local IPv4 addresses and collect file names. The number functions build on each
 * other: NumericText keeps the sign, digits and points, IntegerPart and DigitsOnly narrow that,
 * and the converters and FormatThousands work on the result. No state is kept beyond the two
 * static region lists.
 */
#include "store/GlobalModule.h"

#include "store/cp949.h"

#include <QDirIterator>
#include <QLocale>
#include <QNetworkInterface>

#include <algorithm>

// text_ keeps the offending text as given, alongside the message.
ConversionError::ConversionError(const QString &text)
    : std::runtime_error("number out of range: " + text.toStdString()), text_(text) {}

namespace {

bool isAsciiDigit(QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }

// Trims blanks and every control character (anything up to U+0020) at both ends.
QString trimControls(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    // "\t ab \r\n" gives "ab"; a text made only of control characters ends up empty.
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

// The remaining characters keep their order; chars is used as a set.
QString removeChars(const QString &text, QStringView chars) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (!chars.contains(ch))
            out.append(ch);
    }
    return out;
}

// Groups a string of digits by thousands: "1234567" -> "1,234,567".
QString groupThousands(const QString &digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before position i when the number of digits left from i is a multiple of
        // three. For "1234567", n is 7, so commas come before i 1 and i 4.
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

// CP949 byte length of one character (a surrogate pair counts as one character).
int charBytes(QStringView ch) {
    // ASCII takes the one-byte fast path; any other character is measured by encoding it.
    if (ch.size() == 1 && ch.at(0).unicode() < 0x80)
        return 1;
    return static_cast<int>(cp949::encode(ch.toString()).size());
}

} // namespace

QString ReplacePlaceholder(const QString &text, const QString &name, const QString &value) {
    // An empty name leaves the text as it is; otherwise every case-sensitive occurrence is
    // replaced.
    if (name.isEmpty())
        return text;
    QString out = text;
    out.replace(name, value, Qt::CaseSensitive);
    return out;
}

QString StripProtocolChars(const QString &text) {
    return removeChars(text, u"&|^*$#+");
}

QString StripFieldSeparators(const QString &text, const QString &fallback) {
    const QString out = removeChars(text, u"&|^");
    // Only & | ^ are removed here. When nothing is left, fallback is returned, so "|&" gives
    // fallback.
    return out.isEmpty() ? fallback : out;
}

QString TrimCharLeft(const QString &text, QChar ch) {
    qsizetype i = 0;
    // With '0', "000120" gives "120" and "000" gives an empty string.
    while (i < text.size() && text.at(i) == ch)
        ++i;
    return text.mid(i);
}

QString TrimCharRight(const QString &text, QChar ch) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == ch)
        --end;
    return text.left(end);
}

QString TextBefore(const QString &text, const QString &separator) {
    // An empty separator means ":". Text that begins with the separator has nothing before it.
    // Text without the separator comes back whole and trimmed. "name: value" gives "name".
    const QString sep = separator.isEmpty() ? QStringLiteral(":") : separator;
    if (text.isEmpty() || text.startsWith(sep))
        return {};
    const qsizetype at = text.indexOf(sep);
    return (at < 0 ? text : text.left(at)).trimmed();
}

QString TextAfter(const QString &text, const QString &separator) {
    const QString sep = separator.isEmpty() ? QStringLiteral(":") : separator;
    // Here only text equal to the separator is empty. "name: value" gives "value", "abc:" gives an
    // empty string, and text without the separator comes back whole.
    if (text.isEmpty() || text == sep)
        return {};
    const qsizetype at = text.indexOf(sep);
    return (at < 0 ? text : text.mid(at + sep.size())).trimmed();
}

QString SplitField(const QString &text, QChar separator, int index) {
    if (index < 0)
        return {};
    // Fields are cut at the separator, CR, LF and NUL outside quotes. Empty fields are not
    // counted, so with ',' the field "b" in "a,,b" is index 1. A quote opens at " or ' and closes
    // only at the same mark. The quote marks stay in the field, and an unclosed quote runs to the
    // end of the text.
    int count = 0;
    QString field;
    QChar quote;
    const auto isCut = [separator](QChar ch) {
        return ch == separator || ch == QLatin1Char('\r') || ch == QLatin1Char('\n') ||
               ch.unicode() == 0;
    };
    for (QChar ch : text) {
        if (quote.isNull() && isCut(ch)) {
            if (!field.isEmpty()) {
                if (count == index)
                    return trimControls(field);
                ++count;
                field.clear();
            }
            continue;
        }
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            if (quote.isNull())
                quote = ch;
            else if (quote == ch)
                quote = QChar();
        }
        field.append(ch);
    }
    // The last field has no cut after it, so it is checked here.
    if (!field.isEmpty() && count == index)
        return trimControls(field);
    return {};
}

QString CopyWholeChars(const QString &text, int n) {
    if (n <= 0)
        return {};
    // n is a CP949 byte budget. The whole text comes back when twice its UTF-16 length, or its
    // CP949 byte length, is within n.
    if (text.size() * 2 <= n || cp949::byteLength(text) <= n)
        return text;
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and taken as one character, so it is never split.
        const qsizetype width =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2 : 1;
        const int bytes = charBytes(QStringView(text).mid(i, width));
        // The loop stops at the first character that would overrun the budget, so a double-byte
        // character is never cut. "가나다" with n 5 takes 2 and 2 bytes; the third character would
        // make 6, so the result is "가나".
        if (used + bytes > n)
            break;
        used += bytes;
        i += width;
    }
    return text.left(i);
}

QString DigitsOnly(const QString &text) {
    const QString t = text.trimmed();
    QString out;
    // A minus is kept only at the front, and every other non-digit is dropped. " -1,234원" gives
    // "-1234", and a lone "-" gives an empty string.
    if (t.startsWith(QLatin1Char('-')))
        out.append(QLatin1Char('-'));
    for (QChar ch : t) {
        if (isAsciiDigit(ch))
            out.append(ch);
    }
    return out == QLatin1String("-") ? QString() : out;
}

QString NumericText(const QString &text) {
    const QString t = text.trimmed();
    QString out;
    if (t.startsWith(QLatin1Char('-')))
        out.append(QLatin1Char('-'));
    int points = 0;
    for (QChar ch : t) {
        if (isAsciiDigit(ch)) {
            out.append(ch);
        } else if (ch == QLatin1Char('.')) {
            ++points;
            out.append(ch);
        }
    }
    // More than one point, or a result with no digit, gives an empty string. "1.2.3" and "-." come
    // back empty, while "-.5" stays.
    if (points > 1 || out == QLatin1String(".") || out == QLatin1String("-.") ||
        out == QLatin1String("-"))
        return {};
    return out;
}

QString IntegerPart(const QString &text) {
    const QString n = NumericText(text);
    const qsizetype point = n.indexOf(QLatin1Char('.'));
    // The point and everything after it go: "12.75" gives "12", and ".5" gives an empty string.
    return point < 0 ? n : n.left(point);
}

QString DigitsOrDefault(const QString &text, const QString &fallback) {
    // "-3.9" gives "-3"; ".5" leaves nothing and gives fallback.
    const QString d = DigitsOnly(IntegerPart(text));
    return d.isEmpty() ? fallback : d;
}

QString NumberOrDefault(const QString &text, const QString &fallback) {
    const QString n = NumericText(text);
    return n.isEmpty() ? fallback : n;
}

std::optional<int> TryToInt(const QString &text) {
    bool ok = false;
    // Text without digits reads as 0. toInt fails on a value outside int, as "99999999999", and
    // that gives nothing.
    const int value = DigitsOrDefault(text, QStringLiteral("0")).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

int ToIntSafe(const QString &text) {
    const std::optional<int> value = TryToInt(text);
    // Unlike TryToInt, an out-of-range number throws here instead of returning nothing.
    if (!value)
        throw ConversionError(text);
    return *value;
}

double ToFloatTruncated(const QString &text, int places) {
    const QString n = NumberOrDefault(text, QStringLiteral("0"));
    const bool negative = n.startsWith(QLatin1Char('-'));
    const QString body = negative ? n.mid(1) : n;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? body : body.left(point);
    // Decimals are cut to places digits, not rounded, and a negative places keeps none. "3.149"
    // with 2 gives 3.14.
    const QString decimals = point < 0 ? QString() : body.mid(point + 1).left(std::max(places, 0));
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString normal = (negative ? QStringLiteral("-") : QString()) + whole;
    if (!decimals.isEmpty())
        normal += QLatin1Char('.') + decimals;
    bool ok = false;
    // The C locale makes '.' the decimal point whatever the system locale is.
    const double value = QLocale::c().toDouble(normal, &ok);
    return ok ? value : 0.0;
}

QString FormatThousands(const QString &text) {
    const QString n = NumericText(text);
    const bool negative = n.startsWith(QLatin1Char('-'));
    const QString body = negative ? n.mid(1) : n;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? body : body.left(point);
    const QString decimals = point < 0 ? QString() : body.mid(point + 1);
    // Leading zeros go before grouping, and decimals keep their digits as typed. "-0012345.60"
    // gives "-12,345.60".
    whole = TrimCharLeft(whole, QLatin1Char('0'));
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // A value that is zero drops its minus, so "-0.00" gives "0.00". An empty or non-numeric text
    // gives "0".
    const bool nonZero = whole != QLatin1String("0") ||
                         std::any_of(decimals.cbegin(), decimals.cend(),
                                     [](QChar ch) { return ch != QLatin1Char('0'); });
    QString out = (negative && nonZero ? QStringLiteral("-") : QString()) + groupThousands(whole);
    if (!decimals.isEmpty())
        out += QLatin1Char('.') + decimals;
    return out;
}

QString FormatDay(const QString &withDashes, const QDateTime &moment) {
    // Any non-empty withDashes selects the dashed form; only emptiness is tested.
    return moment.toString(withDashes.isEmpty() ? QStringLiteral("yyyyMMdd")
                                                : QStringLiteral("yyyy-MM-dd"));
}

QString FormatClock(const QDateTime &moment) {
    return moment.toString(QStringLiteral("HH:mm:ss"));
}

QString FormatStamp(const QDateTime &moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

const QStringList &RegionShortNames() {
    // Short and full names share positions, so the index found in one list picks the name in the
    // other. This order sets the numbers that ConvertRegionName returns.
    static const QStringList names = {
        QStringLiteral("서울"), QStringLiteral("인천"), QStringLiteral("대전"),
        QStringLiteral("대구"), QStringLiteral("부산"), QStringLiteral("울산"),
        QStringLiteral("광주"), QStringLiteral("세종"), QStringLiteral("강원"),
        QStringLiteral("경기"), QStringLiteral("경남"), QStringLiteral("경북"),
        QStringLiteral("전남"), QStringLiteral("전북"), QStringLiteral("제주"),
        QStringLiteral("충남"), QStringLiteral("충북"),
    };
    return names;
}

const QStringList &RegionFullNames() {
    static const QStringList names = {
        QStringLiteral("서울특별시"), QStringLiteral("인천광역시"),
        QStringLiteral("대전광역시"), QStringLiteral("대구광역시"),
        QStringLiteral("부산광역시"), QStringLiteral("울산광역시"),
        QStringLiteral("광주광역시"), QStringLiteral("세종특별자치시"),
        QStringLiteral("강원도"),     QStringLiteral("경기도"),
        QStringLiteral("경상남도"),   QStringLiteral("경상북도"),
        QStringLiteral("전라남도"),   QStringLiteral("전라북도"),
        QStringLiteral("제주특별자치도"), QStringLiteral("충청남도"),
        QStringLiteral("충청북도"),
    };
    return names;
}

QString ConvertRegionName(const QString &text, const QString &direction) {
    // Blank text returns an empty string, without the "|-1" suffix.
    if (text.trimmed().isEmpty())
        return {};
    // Direction "1" turns a full name into a short one; any other value goes the other way. The
    // first list entry contained anywhere in the text wins, and the result is that name, a bar and
    // its index. Text holding "부산광역시" with "1" gives "부산|4". Without a match, the text comes back
    // with "|-1".
    const bool toShort = direction == QLatin1String("1");
    const QStringList &search = toShort ? RegionFullNames() : RegionShortNames();
    const QStringList &result = toShort ? RegionShortNames() : RegionFullNames();
    for (qsizetype row = 0; row < search.size(); ++row) {
        if (text.contains(search.at(row)))
            return result.at(row) + QLatin1Char('|') + QString::number(row);
    }
    return text + QStringLiteral("|-1");
}

QString KeepPasswordChars(const QString &text) {
    QString out;
    // Only lowercase a to z, digits and ! # $ * @ ^ survive: "Ab1!%" gives "b1!".
    for (QChar ch : text) {
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || isAsciiDigit(ch) ||
            QStringView(u"!#$*@^").contains(ch))
            out.append(ch);
    }
    return out;
}

bool PasswordHasAllKinds(const QString &text) {
    bool special = false;
    bool letter = false;
    bool digit = false;
    // Uppercase letters do not count as letters here, matching KeepPasswordChars.
    for (QChar ch : text) {
        special = special || QStringView(u"!#$*@^").contains(ch);
        letter = letter || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'));
        digit = digit || isAsciiDigit(ch);
    }
    return special && letter && digit;
}

QStringList LocalAddresses() {
    QStringList outside;
    QStringList loopback;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        // Interfaces that are down are skipped, and of the rest only IPv4 addresses are kept.
        if (!iface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const bool isLoopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            (isLoopback || ip.isLoopback() ? loopback : outside).append(ip.toString());
        }
    }
    outside.removeDuplicates();
    loopback.removeDuplicates();
    // Outside addresses come first and loopback ones after, each group without duplicates.
    return outside + loopback;
}

void FindFiles(const QString &folder, const QString &mask, QStringList &list,
               bool withFolder, bool recursive) {
    // "*.*" means every file, as on the desktop, including names without a point.
    const QString pattern =
        (mask.isEmpty() || mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
    // Hidden files are included; folders themselves are not listed.
    QDirIterator it(folder, QStringList{pattern}, QDir::Files | QDir::Hidden,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QStringList found;
    while (it.hasNext()) {
        it.next();
        found.append(withFolder ? it.filePath() : it.fileName());
    }
    // Only this call's names are sorted; entries already in list keep their place in front.
    found.sort();
    list.append(found);
}
