#pragma once
// The body of every agency web request: an ordered list of name/value items encoded as
// application/x-www-form-urlencoded. Values are converted to UTF-8 first; a blank becomes
// "+", and every byte other than ASCII letters, digits, "-", "_", "." and "*" becomes
// "%" followed by two upper-case hexadecimal digits.

#include <QByteArray>
#include <QList>
#include <QString>

namespace web {

struct FormItem {
    QString name;
    QString value;
    bool operator==(const FormItem &) const = default;
};

using FormItems = QList<FormItem>;

// One name or value, escaped.
QByteArray encodeFormComponent(const QString &text);

// name=value pairs joined by "&", in item order.
QByteArray encodeForm(const FormItems &items);

} // namespace web
