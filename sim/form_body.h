#pragma once
// Form bodies (application/x-www-form-urlencoded, UTF-8, "+" for blanks) as the
// agency's web servers read them, the request key they check, and the check of
// which items came in which order.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct FormItem {
    QString name;
    QString value;
};
using FormItems = QList<FormItem>;

// Items in body order. A name or value that is not valid UTF-8 is reported in
// `problems` and decoded with replacement characters.
FormItems DecodeFormBody(const QByteArray &body, QStringList *problems = nullptr);

// The value of the first item with that name; empty when absent.
QString ItemValue(const FormItems &items, const QString &name);
bool HasItem(const FormItems &items, const QString &name);

// The request key of a day: YYYYMMDD read as a number plus the agreed addend.
QString RequestKeyFor(const QDate &day, qint64 addend);

// Violations when the item names are not exactly `expected`, in that order.
QStringList CheckItemOrder(const FormItems &items, const QStringList &expected);
