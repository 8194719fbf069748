#pragma once
// The requests that were saved at the order web server but that the dispatch server has
// not yet answered for. A request handed to the dispatch link waits here for its
// "TD1020"/"TD1021"; when the link would not take it, or no answer comes in time, it is
// shown as not dispatched (in the list and the status bar) until the store sends it
// again with its own sale number — never as a second saved order.

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class OrderDispatchPort;

class PendingDispatches : public QObject {
    Q_OBJECT
public:
    // How long the dispatch server may take to answer a handed-over request.
    static constexpr int kDefaultAnswerTimeoutMs = 60000;

    // The port must outlive the tracker.
    explicit PendingDispatches(OrderDispatchPort &port, QObject *parent = nullptr);

    void setAnswerTimeoutMs(int ms) { answerTimeoutMs_ = ms; }

    // A saved request was handed to the dispatch link as `line`.
    void handedOver(const QString &saleno, const QString &line);
    // A saved request the dispatch link could not take.
    void notHandedOver(const QString &saleno, const QString &line);
    // The dispatch server answered for the request: it is no longer pending.
    void answered(const QString &saleno);
    // Sends the request again with its own sale number. False when it is not pending or
    // the link would not take it (it then stays not dispatched).
    bool resend(const QString &saleno);

    bool isPending(const QString &saleno) const { return entries_.contains(saleno); }
    // The requests shown as not dispatched.
    QSet<QString> undispatched() const;
    // The status bar's text; empty when every request was answered for.
    QString statusText() const;

signals:
    // A request became not dispatched, was answered for or was sent again.
    void changed();

private:
    struct Entry {
        QString line;
        bool handedOver = false;
        QDeadlineTimer deadline;
    };
    void armCheck();
    void onCheck();

    OrderDispatchPort &port_;
    QHash<QString, Entry> entries_;
    QTimer check_;
    int answerTimeoutMs_ = kDefaultAnswerTimeoutMs;
};
