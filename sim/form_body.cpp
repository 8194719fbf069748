/*
 * Decodes URL-encoded form bodies into an ordered list of name/value items and checks them.
 * DecodeFormBody splits on "&" and "=", and DecodePart turns each piece into UTF-8 text while
 * noting bad encodings. ItemValue and HasItem look items up by name, CheckItemOrder compares the
 * names with the list expected, and RequestKeyFor computes the day's key.
 */
#include "form_body.h"

#include <QStringDecoder>

namespace {

// "+" becomes a blank before percent decoding, so an encoded "%2B" stays a literal "+". The
// problem text shows the undecoded piece after that replacement.
QString DecodePart(QByteArray raw, QStringList *problems) {
    raw.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError() && problems)
        problems->append(QStringLiteral("not UTF-8: %1").arg(QString::fromLatin1(raw)));
    return text;
}

} // namespace

FormItems DecodeFormBody(const QByteArray &body, QStringList *problems) {
    FormItems items;
    if (body.isEmpty())
        return items;
    // Empty pairs, as in "a=1&&b=2", are skipped. A pair without "=" becomes an item with an empty
    // value.
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        FormItem item;
        item.name = DecodePart(eq < 0 ? pair : pair.left(eq), problems);
        // Only the first "=" splits the pair, so "k=a=b" gives the value "a=b".
        item.value = eq < 0 ? QString() : DecodePart(pair.mid(eq + 1), problems);
        items.append(item);
    }
    return items;
}

// With duplicate names only the first item counts.
QString ItemValue(const FormItems &items, const QString &name) {
    for (const FormItem &i : items)
        if (i.name == name)
            return i.value;
    return {};
}

bool HasItem(const FormItems &items, const QString &name) {
    for (const FormItem &i : items)
        if (i.name == name)
            return true;
    return false;
}

QString RequestKeyFor(const QDate &day, qint64 addend) {
    // year*10000 + month*100 + day, so month 3 day 5 contributes 305, and the addend is then added
    // to the whole number.
    const qint64 date = day.year() * 10000LL + day.month() * 100 + day.day();
    return QString::number(date + addend);
}

// Returns no violations only when the names match `expected` exactly, in order and count.
QStringList CheckItemOrder(const FormItems &items, const QStringList &expected) {
    QStringList got;
    for (const FormItem &i : items)
        got << i.name;
    if (got == expected)
        return {};
    QStringList v;
    for (const QString &name : expected)
        if (!got.contains(name))
            v << QStringLiteral("item %1 missing").arg(name);
    for (const QString &name : got)
        if (!expected.contains(name))
            v << QStringLiteral("unexpected item %1").arg(name);
    // Reached when both sets of names agree and only the order or repetitions differ; for example,
    // a duplicated expected name gives this message.
    if (v.isEmpty())
        v << QStringLiteral("items out of order: got %1, expected %2")
                 .arg(got.join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
    return v;
}
