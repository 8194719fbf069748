#pragma once
// The agency's dispatch server: a TCP server speaking LF-terminated CP949 lines with
// "|"-separated fields. It answers the store's requests, moves each dispatched order
// through its life on its own clock (rider, set off, delivered, card record), sends
// the agency's now-and-then messages, and sends a report again until the store
// acknowledges it. Every line in and out goes to the journal.

#include "behaviour.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>

class AgencyState;
class Journal;
class QTcpSocket;

class DispatchServer : public QObject {
    Q_OBJECT
public:
    DispatchServer(AgencyState &state, Behaviour &behaviour, Journal &journal, QObject *parent = nullptr);
    ~DispatchServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return server_.serverPort(); }

    // Sends a raw line (without LF) to every connected store; returns how many got it.
    int sendRaw(const QString &line);
    // How long a store has to acknowledge a rider's message unless told otherwise.
    static constexpr int kRiderAckBoundMs = 5000;

    // A rider's message to every store ("TPHONE002_1"); each store must acknowledge it with
    // "TPHONE002_2" for that phone within the bound, or the journal records a violation.
    int sendRiderMessage(const QString &phone, const QString &text, int ackBoundMs);
    int riderAcksOutstanding() const { return int(riderAcks_.size()); }
    // Drops every store connection.
    int closeConnections();
    // Moves a dispatched order at once to rider assigned (2) or set off (3), sending the
    // store the lines a rider's progress sends; returns false when there is no such order
    // at the dispatch server, its store is away, or it is already further on.
    bool moveOrderTo(const QString &saleno, int status, QString *why);
    int connectionCount() const { return sessions_.size(); }

    // Seeds the random choices (rider, door payment, extras) for reproducible runs.
    void seedRandom(quint32 seed) { random_.seed(seed); }

private:
    struct Session {
        QPointer<QTcpSocket> socket;
        QByteArray pending;
        QString storeId;
        QString terminalId;
    };

    void onNewConnection();
    void onReadyRead(Session *s);
    void handleLine(Session *s, const QByteArray &bytes);
    void answer(Session *s, const QString &forCode, const QStringList &fields);
    void send(Session *s, const QStringList &fields);
    Session *sessionFor(const QString &storeId);

    void onConn(Session *s, const QStringList &f);
    void onPrecheck(Session *s, const QStringList &f);
    void onFeeRequest(Session *s, const QStringList &f);
    void onAddressRequest(Session *s, const QStringList &f);
    void onDispatch(Session *s, const QStringList &f, bool wellFormed);
    void onAcknowledgement(Session *s, const QString &code, const QStringList &f);
    void sendCounters(Session *s);
    // Every rider's message goes out through here, which notes the acknowledgement it
    // expects: a journal violation then always means the store failed to give it.
    bool sendRiderMessageTo(Session *s, const QString &phone, const QString &text, int ackBoundMs);

    void tick();
    void advance(Session *s, QJsonObject &d, qint64 nowMs);
    void report(Session *s, QJsonObject &d, const QStringList &fields, const QString &ackCode, qint64 nowMs);
    void agencyExtras(Session *s, qint64 nowMs);

    AgencyState &state_;
    Behaviour &behaviour_;
    Journal &journal_;
    QTcpServer server_;
    QList<Session *> sessions_;
    QTimer ticker_;
    QRandomGenerator random_;
    qint64 nextAgencyEventMs_ = 0;
    struct RiderAck {
        QString storeId;
        QString phone;
        qint64 dueMs = 0;
    };
    QList<RiderAck> riderAcks_;
    void checkRiderAcks(qint64 nowMs);
};
