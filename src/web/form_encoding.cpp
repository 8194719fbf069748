/*
 * Turns text into application/x-www-form-urlencoded bytes. PercentEncodePlus escapes one string's
 * UTF-8, EncodeFormComponent fixes the kept characters and upper-case hex, and EncodeForm joins
 * name=value pairs with "&".
 */
#include "web/form_encoding.h"

namespace web {

QByteArray PercentEncodePlus(const QString &text, QByteArrayView keep, bool lowerCaseHex) {
    static constexpr char kUpper[] = "0123456789ABCDEF";
    static constexpr char kLower[] = "0123456789abcdef";
    const char *hex = lowerCaseHex ? kLower : kUpper;
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    // The loop runs over UTF-8 bytes, so a non-ASCII character becomes several escapes, e.g. "é"
    // gives "%C3%A9".
    for (const char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || keep.contains(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            // The cast keeps bytes above 0x7F from going negative, so b >> 4 indexes 0 to 15.
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0x0F]);
        }
    }
    return out;
}

QByteArray EncodeFormComponent(const QString &text) { return PercentEncodePlus(text, "-_.*", false); }

QByteArray EncodeForm(const FormItems &items) {
    QByteArray body;
    bool first = true;
    for (const FormItem &item : items) {
        if (!first)
            body.append('&');
        first = false;
        body.append(EncodeFormComponent(item.name));
        body.append('=');
        body.append(EncodeFormComponent(item.value));
    }
    return body;
}

} // namespace web
