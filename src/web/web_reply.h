#pragma once
// Reading the JSON object an agency web server answers with.
//
// Every member is read as text: a JSON string unchanged, a number as its decimal text,
// null as empty text, true/false as "true"/"false", an array or object as its compact
// JSON. A member the reader expects but the reply lacks is a failure at that point; two
// forms are offered:
//   - text(), arraySize(), element() return std::nullopt for a missing member;
//   - require() and requireElement() throw MissingMember, for readers that take many
//     fields in a row inside one error guard.
// The judges below decide whether the server carried out the action.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

namespace web {

// A member (or array element) the reader needs is not in the reply.
class MissingMember : public std::runtime_error {
public:
    explicit MissingMember(const QString &name);
    const QString &member() const { return member_; }

private:
    QString member_;
};

// A JSON value as text, by the rules above.
QString JsonValueText(const QJsonValue &value);
// A JSON number as text: whole numbers as plain digits, others in the shortest form.
QString JsonNumberText(double value);

class WebReply {
public:
    WebReply() = default;
    explicit WebReply(QJsonObject object) : object_(std::move(object)) {}

    // The reply body decoded from UTF-8 (a leading byte-order mark is skipped) and parsed;
    // std::nullopt when it is not a JSON object (an HTML error page, an array, garbage).
    static std::optional<WebReply> parse(const QByteArray &body);

    bool has(const QString &name) const { return object_.contains(name); }
    std::optional<QString> text(const QString &name) const;
    QString textOr(const QString &name, const QString &fallback) const;
    QString require(const QString &name) const;

    // Number of elements of an array member; std::nullopt when missing or not an array.
    std::optional<int> arraySize(const QString &name) const;
    // Element i of an array member, read as an object; std::nullopt when the member is
    // missing, is not an array, has no element i, or that element is not an object.
    std::optional<WebReply> element(const QString &name, int index) const;
    WebReply requireElement(const QString &name, int index) const;

    const QJsonObject &object() const { return object_; }

private:
    QJsonObject object_;
};

// The rule of almost every action: "results" (trimmed) is "1" and TryToInt("records")
// is 1; "records" may come as a number or as text. A missing member is a refusal.
bool JudgeCommon(const WebReply &reply);

// The login: "results" (trimmed) is "1" and TryToInt("records") is 1 or more.
bool JudgeLogin(const WebReply &reply);

// The centre-info load: "results" and "records" are both exactly the text "1"
// (a number 1 reads as "1" too); no trimming.
bool JudgeCenterInfo(const WebReply &reply);

// TryToInt("records"); std::nullopt when missing or out of the 32-bit range.
std::optional<int> RecordsCount(const WebReply &reply);

} // namespace web
