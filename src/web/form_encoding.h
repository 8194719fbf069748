#pragma once
// The body of every agency web request: an ordered list of name/value items encoded as
// application/x-www-form-urlencoded. Values are converted to UTF-8 first; a blank becomes
// "+", and every byte other than ASCII letters, digits, "-", "_", "." and "*" becomes
// "%" followed by two upper-case hexadecimal digits.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace web {

struct FormItem {
    QString name;
    QString value;
    bool operator==(const FormItem &) const = default;
};

using FormItems = QList<FormItem>;

// The UTF-8 of the text with ASCII letters, digits and the bytes of `keep` as they are, a
// blank as "+" and every other byte as "%" and two hexadecimal digits.
QByteArray PercentEncodePlus(const QString &text, QByteArrayView keep, bool lowerCaseHex);

// One name or value, escaped.
QByteArray EncodeFormComponent(const QString &text);

// name=value pairs joined by "&", in item order.
QByteArray EncodeForm(const FormItems &items);

} // namespace web
