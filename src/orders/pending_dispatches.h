#pragma once
// The requests that were saved at the order web server but that the dispatch server has
// not yet answered for. A request handed to the dispatch link waits here for its
// "TD1020"/"TD1021"; when the link would not take it, or no answer comes in time, it is
// shown as not dispatched (in the list and the status bar) until the store sends it
// again with its own sale number — never as a second saved order.
//
// With the tables given, every such request is also kept in the Setup rows from just before
// its save is posted until the dispatch server answers for it. A program killed in between
// finds them at its next start: once the open-request list has loaded, one whose row is
// still saved and not taken up (status "0") is shown as not dispatched, and any other (taken
// up already, or never saved) is forgotten.

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class OrderDispatchPort;

class PendingDispatches : public QObject {
    Q_OBJECT
public:
    // How long the dispatch server may take to answer a handed-over request.
    static constexpr int kDefaultAnswerTimeoutMs = 60000;

    // The port must outlive the tracker.
    explicit PendingDispatches(OrderDispatchPort &port, QObject *parent = nullptr);

    void setAnswerTimeoutMs(int ms) { answerTimeoutMs_ = ms; }

    // Keeps the requests in the Setup rows of `db` from now on.
    void setTables(QSqlDatabase db) { db_ = std::move(db); }
    // A request's save is about to be posted: kept (not shown) until it is handed over,
    // not handed over, or not saved.
    void saving(const QString &saleno, const QString &line);
    // The save was refused or failed: the request is forgotten.
    void notSaved(const QString &saleno);
    // At start: takes up the requests an earlier run kept; they wait for the list.
    void restoreKept();
    // A list load has put its rows in: each restored request whose row has status "0" is
    // shown as not dispatched, every other restored request is forgotten. `statusOf`
    // gives a sale number's status, or nothing when the list has no such row.
    void reconcile(const std::function<std::optional<QString>(const QString &)> &statusOf);
    // Restored requests still waiting for a list load.
    int restoredCount() const { return int(restored_.size()); }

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
    void keep(const QString &saleno, const QString &line);
    void forget(const QString &saleno);

    OrderDispatchPort &port_;
    QHash<QString, Entry> entries_;
    QHash<QString, QString> restored_; // sale number -> line, from an earlier run
    QSqlDatabase db_;
    QTimer check_;
    int answerTimeoutMs_ = kDefaultAnswerTimeoutMs;
};
