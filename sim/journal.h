#pragma once
// The record of everything agency-sim receives and sends, one JSON object per line,
// for tests to assert on. Each record has "time" (Korean time, ISO form) and "kind":
//   "dispatch-in"  a line from a store: "line" (decoded), "hex" when not valid CP949
//   "dispatch-out" a line sent to a store: "line"
//   "http"         a request: "port" ("plain"/"tls"), "method", "path", "items"
//                  ([name, value] pairs in order)
//   "event"        something the sim did on its own: "text"
// Any record may carry "violations": texts naming what the real server would refuse.

#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class Clock;

class Journal {
public:
    explicit Journal(const Clock &clock) : clock_(clock) {}

    // Appends to the file (created when missing). Without a file the journal only
    // keeps the records in memory.
    bool open(const QString &file);

    void write(const QString &kind, QJsonObject record, const QStringList &violations = {});
    void event(const QString &text) { write(QStringLiteral("event"), {{QStringLiteral("text"), text}}); }

    // Records kept in memory (the most recent 5000).
    const QList<QJsonObject> &records() const { return records_; }
    int violationCount() const { return violations_; }

private:
    const Clock &clock_;
    QFile file_;
    QList<QJsonObject> records_;
    int violations_ = 0;
};
