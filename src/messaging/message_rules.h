#pragma once
// The rules of the store's message boxes, apart from any widget: how a line reads, which
// box and mark a message type or received code takes, what a received message sets off,
// and how the history reply is read.

#include "web/web_reply.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The two boxes of the message panel.
enum class MessageBoxKind { Agency, Rider };

// Direction marks: the store's own message and a received one.
inline constexpr char16_t kOwnMark[] = u"\u25C0 ";      // "◀ "
inline constexpr char16_t kReceivedMark[] = u"\u25B6 "; // "▶ "

// How one line is shown.
enum class MessageLineKind {
    Own,         // "◀ ", black
    Received,    // "▶ ", blue
    Undelivered, // the store's message the dispatch link did not take: its own mark and colour
};

struct MessageLine {
    MessageLineKind kind = MessageLineKind::Received;
    QString date; // "MM-DD"
    QString time; // "HH:NN"
    QString text;
    bool operator==(const MessageLine &) const = default;
};

// The mark a line starts with.
QString MessageLineMark(MessageLineKind kind);
// The colour of a line (a CSS colour name).
QString MessageLineColour(MessageLineKind kind);
// Mark, then "[MM-DD HH:NN] text"; an undelivered line ends in " (미전송)".
QString MessageLineText(const MessageLine &line);
// A line stamped with the given time.
MessageLine MessageLineAt(MessageLineKind kind, const QDateTime &at, const QString &text);

// The text trimmed, then every run of eight blanks (taken from the left, not overlapping)
// replaced by one blank.
QString CollapseEightBlanks(const QString &text);

// A saved message type: "1"/"3" the agency box, "2"/"4" the rider box; "3" and "4" are the
// store's own. Any other type (a received dispatch code) goes to the agency box as received.
MessageBoxKind BoxForType(const QString &type);
bool IsOwnType(const QString &type);

// What a received message ("TD2001", "TD1200", "TD2100", "TPHONE002_1", "TD1070") sets off.
struct IncomingPlan {
    bool save = false;                 // msgsave on the web server
    bool bringToFront = false;         // when the window switch is on
    std::optional<MessageBoxKind> box; // a line in this box, and the panel shown
    bool acknowledge = false;          // TPHONE002_2 back to the dispatch server
    bool delay = false;                // the delay label takes the text
    bool sound = false;                // the message sound (when sounds are on)
};
IncomingPlan PlanIncoming(const QString &code, const QString &flag);

// The history reply of "deliverymsg2": both boxes' lines in order, or nothing when the
// reply is not a success with records (the boxes are then left as they are). A row's
// date is characters 6 to 10 of "regdate", its time the first five of "regtime".
struct MessageHistory {
    QList<MessageLine> agency;
    QList<MessageLine> rider;
};
std::optional<MessageHistory> ReadMessageHistory(const web::WebReply &reply);
