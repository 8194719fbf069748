/*
 * Implements the message-box rules declared in message_rules.h without any widget. The mark,
 * colour and text functions turn a MessageLine into what the panel shows. BoxForType, IsOwnType
 * and PlanIncoming map message types and received codes to a box and to the actions a message sets
 * off. ReadMessageHistory checks the history reply and then reads both row arrays through
 * ReadRows, so either both boxes' lines come back or nothing does.
 */
#include "messaging/message_rules.h"

#include "core/numbers.h"

#include <exception>

QString MessageLineMark(MessageLineKind kind) {
    switch (kind) {
    case MessageLineKind::Own:
        return QString::fromUtf16(kOwnMark);
    case MessageLineKind::Received:
        return QString::fromUtf16(kReceivedMark);
    case MessageLineKind::Undelivered:
        return QStringLiteral("\u2716 "); // "✖ "
    }
    // Reached only for a value outside the enum, which gets no mark.
    return {};
}

QString MessageLineColour(MessageLineKind kind) {
    switch (kind) {
    case MessageLineKind::Own:
        return QStringLiteral("black");
    case MessageLineKind::Received:
        return QStringLiteral("blue");
    case MessageLineKind::Undelivered:
        return QStringLiteral("#c00000");
    }
    return {};
}

QString MessageLineText(const MessageLine &line) {
    // The three-argument arg fills all placeholders in one pass, so a "%1" inside the message text
    // is not substituted again. For example, Own with "03-14", "09:05", "hi" gives "◀ [03-14
    // 09:05] hi".
    QString s = MessageLineMark(line.kind) + QStringLiteral("[%1 %2] %3").arg(line.date, line.time, line.text);
    if (line.kind == MessageLineKind::Undelivered)
        s += QStringLiteral(" (미전송)");
    return s;
}

MessageLine MessageLineAt(MessageLineKind kind, const QDateTime &at, const QString &text) {
    // Uses a 24-hour clock ("HH") and a zero-padded month and day.
    return {kind, at.toString(QStringLiteral("MM-dd")), at.toString(QStringLiteral("HH:mm")), text};
}

QString CollapseEightBlanks(const QString &text) {
    QString s = text.trimmed();
    // Runs of eight are replaced from the left without rescanning, so 17 blanks become 3: two runs
    // of eight give one blank each, and the single leftover blank stays.
    s.replace(QString(8, QLatin1Char(' ')), QStringLiteral(" "));
    return s;
}

MessageBoxKind BoxForType(const QString &type) {
    // An empty or unknown type falls to the agency box.
    return type == QLatin1String("2") || type == QLatin1String("4") ? MessageBoxKind::Rider : MessageBoxKind::Agency;
}

bool IsOwnType(const QString &type) {
    return type == QLatin1String("3") || type == QLatin1String("4");
}

IncomingPlan PlanIncoming(const QString &code, const QString &flag) {
    IncomingPlan p;
    const bool normal = flag == QLatin1String("0");
    // TD2100 only feeds the delay label. It is never saved, placed in a box or brought to front,
    // though it can still sound.
    if (code == QLatin1String("TD2100")) {
        p.delay = true;
    } else {
        // Only the normal flag "0" is saved, while every code except TD2100 brings the window to
        // front. A code not listed here gets no box line.
        p.save = normal;
        p.bringToFront = true;
        // TD2001 reaches the agency box only with the normal flag, whereas TD1200 and TD1070 reach
        // it with any flag.
        if ((code == QLatin1String("TD2001") && normal) || code == QLatin1String("TD1200") ||
            code == QLatin1String("TD1070"))
            p.box = MessageBoxKind::Agency;
        else if (code == QLatin1String("TPHONE002_1")) {
            p.box = MessageBoxKind::Rider;
            p.acknowledge = true;
        }
    }
    p.sound = normal;
    return p;
}

namespace {

std::optional<QList<MessageLine>> ReadRows(const web::WebReply &reply, const QString &array, const QString &ownType) {
    QList<MessageLine> lines;
    // A missing array counts as zero rows and gives an empty list, not a failure.
    const int n = reply.arraySize(array).value_or(0);
    for (int i = 0; i < n; ++i) {
        const std::optional<web::WebReply> row = reply.element(array, i);
        // One unreadable row fails the whole array, so no partial history is returned.
        if (!row)
            return std::nullopt;
        const QString type = row->textOr(QStringLiteral("msgtype"), QString()).trimmed();
        const QString date = row->textOr(QStringLiteral("regdate"), QString()).trimmed();
        const QString time = row->textOr(QStringLiteral("regtime"), QString()).trimmed();
        // Only the box's own type is marked Own, so the other box's own type here reads as
        // Received. Strings shorter than the expected form give shorter or empty date and time
        // without failing.
        lines << MessageLine{type == ownType ? MessageLineKind::Own : MessageLineKind::Received, date.mid(5, 5),
                             time.left(5), row->textOr(QStringLiteral("msg"), QString()).trimmed()};
    }
    return lines;
}

} // namespace

std::optional<MessageHistory> ReadMessageHistory(const web::WebReply &reply) {
    if (reply.text(QStringLiteral("results")).value_or(QString()) != QLatin1String("1"))
        return std::nullopt;
    // A records value that is missing or not a number counts as zero and rejects the reply.
    if (TryToInt(reply.textOr(QStringLiteral("records"), QString())).value_or(0) <= 0)
        return std::nullopt;
    // "3" is the store's own type in the agency rows and "4" in the rider rows.
    std::optional<QList<MessageLine>> agency = ReadRows(reply, QStringLiteral("rows_delivery"), QStringLiteral("3"));
    std::optional<QList<MessageLine>> rider = ReadRows(reply, QStringLiteral("rows_sawon"), QStringLiteral("4"));
    if (!agency || !rider)
        return std::nullopt;
    return MessageHistory{*agency, *rider};
}
