#include "web/form_encoding.h"

namespace web {

namespace {

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '*';
}

} // namespace

QByteArray encodeFormComponent(const QString &text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(kHex[b >> 4]);
            out.append(kHex[b & 0x0F]);
        }
    }
    return out;
}

QByteArray encodeForm(const FormItems &items) {
    QByteArray body;
    bool first = true;
    for (const FormItem &item : items) {
        if (!first)
            body.append('&');
        first = false;
        body.append(encodeFormComponent(item.name));
        body.append('=');
        body.append(encodeFormComponent(item.value));
    }
    return body;
}

} // namespace web
