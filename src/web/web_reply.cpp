/*
 * Turns a reply body into a JSON object and reads its members as text. text() is the one lookup;
 * textOr(), require(), element() and requireElement() add a fallback, a MissingMember throw or a
 * step into an array on top of it. RecordsCount and the three judges read "results" and "records"
 * through text(), so a JSON number 1 and the string "1" count alike. The judges differ only in
 * trimming and in how many records they accept.
 */
#include "web/web_reply.h"

#include "core/numbers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace web {

MissingMember::MissingMember(const QString &name)
    : std::runtime_error("reply lacks member " + name.toStdString()), member_(name) {}

QString JsonValueText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    // Numbers go through JsonNumberText, so a JSON 3 reads "3" and 1e15 reads as its full digits
    // rather than an exponent form.
    case QJsonValue::Double: return JsonNumberText(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // A null member reads as empty text, so text() gives "" for it rather than std::nullopt; only
    // an absent member counts as missing.
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    }
    return QString();
}

QString JsonNumberText(double d) {
    // Whole numbers as plain digits (no exponent, no ".0") as long as a double holds
    // them exactly; anything else in the shortest form that reads back the same.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

std::optional<WebReply> WebReply::parse(const QByteArray &body) {
    QByteArray data = body;
    // The byte-order mark is removed from a copy, so the JSON reader starts at the first JSON
    // character.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // A parse error and a top-level array both give std::nullopt.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return WebReply(doc.object());
}

std::optional<QString> WebReply::text(const QString &name) const {
    const auto it = object_.constFind(name);
    if (it == object_.constEnd())
        return std::nullopt;
    return JsonValueText(it.value());
}

QString WebReply::textOr(const QString &name, const QString &fallback) const {
    // The fallback applies only when the member is absent; a null member still gives empty text.
    return text(name).value_or(fallback);
}

QString WebReply::require(const QString &name) const {
    auto value = text(name);
    if (!value)
        throw MissingMember(name);
    return *value;
}

std::optional<int> WebReply::arraySize(const QString &name) const {
    const QJsonValue v = object_.value(name);
    if (!v.isArray())
        return std::nullopt;
    return static_cast<int>(v.toArray().size());
}

std::optional<WebReply> WebReply::element(const QString &name, int index) const {
    const QJsonValue v = object_.value(name);
    if (!v.isArray() || index < 0)
        return std::nullopt;
    const QJsonArray array = v.toArray();
    // A negative index, an index past the end, or an element that is a number or string rather
    // than an object all give std::nullopt.
    if (index >= array.size() || !array.at(index).isObject())
        return std::nullopt;
    return WebReply(array.at(index).toObject());
}

WebReply WebReply::requireElement(const QString &name, int index) const {
    auto e = element(name, index);
    if (!e)
        throw MissingMember(name + QLatin1Char('[') + QString::number(index) + QLatin1Char(']'));
    return *e;
}

std::optional<int> RecordsCount(const WebReply &reply) {
    const auto records = reply.text(QStringLiteral("records"));
    if (!records)
        return std::nullopt;
    return TryToInt(*records);
}

namespace {

bool ResultsIsOne(const WebReply &reply) {
    const auto results = reply.text(QStringLiteral("results"));
    // The value is trimmed, so " 1" and "1\n" count as success here.
    return results && results->trimmed() == QLatin1String("1");
}

} // namespace

bool JudgeCommon(const WebReply &reply) {
    const auto records = RecordsCount(reply);
    // records must be exactly 1, so a reply with records 2 fails here but passes JudgeLogin.
    return ResultsIsOne(reply) && records && *records == 1;
}

bool JudgeLogin(const WebReply &reply) {
    const auto records = RecordsCount(reply);
    return ResultsIsOne(reply) && records && *records >= 1;
}

bool JudgeCenterInfo(const WebReply &reply) {
    // This compares std::optional<QString> with "1", so a missing member is nullopt and fails.
    // Nothing is trimmed, so " 1" fails here although JudgeCommon accepts it.
    return reply.text(QStringLiteral("results")) == QStringLiteral("1") &&
           reply.text(QStringLiteral("records")) == QStringLiteral("1");
}

} // namespace web
