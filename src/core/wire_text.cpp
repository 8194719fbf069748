/*
 * Cleans and cuts text for the dispatch wire: reserved characters are removed, one field is picked
 * out of a line, and text is shortened to a CP949 byte budget. The helpers step over QChar units,
 * except CopyWholeChars, which keeps surrogate pairs whole and measures each character through the
 * cp949 encoder.
 */
#include "core/wire_text.h"

#include "core/cp949.h"

namespace {

// Trims blanks and every control character (anything up to U+0020) at both ends.
QString TrimControls(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

QString RemoveChars(const QString &text, QStringView chars) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (!chars.contains(ch))
            out.append(ch);
    }
    return out;
}

// CP949 byte length of one character (a surrogate pair counts as one character).
int CharBytes(QStringView ch) {
    // ASCII takes one byte without running the encoder.
    if (ch.size() == 1 && ch.at(0).unicode() < 0x80)
        return 1;
    return static_cast<int>(cp949::Encode(ch.toString()).size());
}

} // namespace

QString ReplacePlaceholder(const QString &text, const QString &name, const QString &value) {
    if (name.isEmpty())
        return text;
    QString out = text;
    out.replace(name, value, Qt::CaseSensitive);
    return out;
}

QString StripProtocolChars(const QString &text) {
    return RemoveChars(text, u"&|^*$#+");
}

QString StripFieldSeparators(const QString &text, const QString &fallback) {
    const QString out = RemoveChars(text, u"&|^");
    return out.isEmpty() ? fallback : out;
}

QString TrimCharLeft(const QString &text, QChar ch) {
    qsizetype i = 0;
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
    const QString sep = separator.isEmpty() ? QStringLiteral(":") : separator;
    // Starting with the separator gives empty even when text follows: ":abc" gives empty, while
    // "abc" without a colon gives "abc".
    if (text.isEmpty() || text.startsWith(sep))
        return {};
    const qsizetype at = text.indexOf(sep);
    return (at < 0 ? text : text.left(at)).trimmed();
}

QString TextAfter(const QString &text, const QString &separator) {
    const QString sep = separator.isEmpty() ? QStringLiteral(":") : separator;
    // Only the bare separator gives empty here; ":abc" gives "abc", and "abc:" gives empty after
    // the cut.
    if (text.isEmpty() || text == sep)
        return {};
    const qsizetype at = text.indexOf(sep);
    return (at < 0 ? text : text.mid(at + sep.size())).trimmed();
}

QString SplitField(const QString &text, QChar separator, int index) {
    if (index < 0)
        return {};
    int count = 0;
    QString field;
    QChar quote;
    const auto isCut = [separator](QChar ch) {
        return ch == separator || ch == QLatin1Char('\r') || ch == QLatin1Char('\n') ||
               ch.unicode() == 0;
    };
    for (QChar ch : text) {
        // A cut with nothing gathered just skips, so separators in a row never make a field: in
        // "a,,b" the second comma finds the field empty, and "b" becomes field 1.
        if (quote.isNull() && isCut(ch)) {
            if (!field.isEmpty()) {
                if (count == index)
                    return TrimControls(field);
                ++count;
                field.clear();
            }
            continue;
        }
        // The other kind of quote inside an open quote is plain text; a quote that is never closed
        // keeps every later separator from cutting.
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
        return TrimControls(field);
    return {};
}

QString CopyWholeChars(const QString &text, int n) {
    if (n <= 0)
        return {};
    // Shortcuts before the walk: at two bytes per UTF-16 unit the text already fits, or its whole
    // CP949 length does.
    if (text.size() * 2 <= n || cp949::ByteLength(text) <= n)
        return text;
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2 : 1;
        const int bytes = CharBytes(QStringView(text).mid(i, width));
        // With n = 5 and "ab가나" (1, 1, 2, 2 bytes), 가 brings used to 4 and 나 would make 6, so
        // "ab가" is returned.
        if (used + bytes > n)
            break;
        used += bytes;
        i += width;
    }
    return text.left(i);
}
