/*
 * Runs the agency side of the store link: a QTcpServer accepts store connections, each kept as a
 * Session that buffers bytes until LF and hands every complete line to handleLine. handleLine
 * journals the line and dispatches on its first field to a handler that answers through answer(),
 * which applies the per-code silent or delay rule before send() writes it. Dispatched orders live
 * as JSON objects in AgencyState, and a 100 ms timer walks each one through accepted, assigned,
 * started and reported (plus card for door card payments) while its store is connected. Reports
 * carry an "await" record and are sent again until the matching acknowledgement arrives or the
 * resend budget runs out.
 */
#include "dispatch_server.h"

#include "agency_state.h"
#include "dispatch_wire.h"
#include "journal.h"
#include "katec.h"
#include "core/clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTcpSocket>

namespace {

// JSON keys shared by every dispatch record: its current stage, when that stage began in epoch ms
// (the timer measures stage waits from it), and the outstanding report awaiting acknowledgement.
const QString kStage = QStringLiteral("stage");
const QString kSince = QStringLiteral("since");
const QString kAwait = QStringLiteral("await");

// Real wall time in ms, used for stage and acknowledgement timing; the simulated clock in
// AgencyState is used only for the timestamps sent to the store.
qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QString Str(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); }

QString Stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Fee by distance band, in won, and the greatest distance the agency accepts.
constexpr int kDistanceLimit = 5000;
// Bands are inclusive at the top: 1000 m gives 3000, 1001 m gives 3500, 3000 m gives 4500. Zero or
// negative distances fall in the first band.
int FeeForDistance(double metres) {
    if (metres <= 1000)
        return 3000;
    if (metres <= 1500)
        return 3500;
    if (metres <= 2000)
        return 4000;
    if (metres <= 3000)
        return 4500;
    // Beyond 3000 m each started kilometre adds 500 for whole-metre distances: 3200 m gives
    // (200+999)/1000 = 1, so 5000; 4001 m gives 2000/1000 = 2, so 5500. The limit above is not
    // checked here, only reported to the store.
    return 4500 + 500 * static_cast<int>((metres - 3000 + 999) / 1000);
}

// Maps the order's card type to the door payment letter reported on delivery; any type other than
// "02" or "03", including empty, gives "K".
QString DoorPaymentFor(const QString &cardType) {
    if (cardType == QLatin1String("02"))
        return QStringLiteral("C");
    if (cardType == QLatin1String("03"))
        return QStringLiteral("A");
    return QStringLiteral("K");
}

} // namespace

// The random generator is securely seeded unless seedRandom is called later; the ticker drives
// every timed step of the simulation.
DispatchServer::DispatchServer(AgencyState &state, Behaviour &behaviour, Journal &journal, QObject *parent)
    : QObject(parent), state_(state), behaviour_(behaviour), journal_(journal),
      random_(QRandomGenerator::securelySeeded()) {
    connect(&server_, &QTcpServer::newConnection, this, &DispatchServer::onNewConnection);
    connect(&ticker_, &QTimer::timeout, this, &DispatchServer::tick);
    // Every 100 ms tick() advances orders, expires rider acknowledgements and sends agency extras,
    // so all stage timings have at least this granularity.
    ticker_.start(100);
}

// Disconnecting this from each socket first stops the disconnected lambda from running on sessions
// already deleted here when the sockets are destroyed afterwards.
DispatchServer::~DispatchServer() {
    for (Session *s : sessions_) {
        if (s->socket)
            s->socket->disconnect(this);
        delete s;
    }
}

bool DispatchServer::listen(const QHostAddress &address, quint16 port) { return server_.listen(address, port); }

void DispatchServer::onNewConnection() {
    // Drains every pending connection in one signal, since several may queue before the slot runs.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        auto *s = new Session;
        s->socket = socket;
        sessions_.append(s);
        connect(socket, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(socket, &QTcpSocket::disconnected, this, [this, s] {
            // A partial line left without LF when the store leaves is journaled as a violation, in
            // hex because it may not be complete text.
            if (!s->pending.isEmpty())
                journal_.write(QStringLiteral("dispatch-in"),
                               {{QStringLiteral("line"), QString::fromLatin1(s->pending.toHex())}},
                               {QStringLiteral("text without LF at disconnect")});
            journal_.event(QStringLiteral("store %1 disconnected").arg(s->storeId));
            sessions_.removeOne(s);
            if (s->socket)
                s->socket->deleteLater();
            delete s;
        });
        journal_.event(QStringLiteral("store connection opened"));
    }
}

// Bytes accumulate in pending across reads; only complete LF-terminated lines are handled and the
// remainder waits for the next read.
void DispatchServer::onReadyRead(Session *s) {
    if (!s->socket)
        return;
    s->pending += s->socket->readAll();
    int nl;
    while ((nl = s->pending.indexOf('\n')) >= 0) {
        const QByteArray line = s->pending.left(nl);
        s->pending.remove(0, nl + 1);
        handleLine(s, line);
        // Handling a line can end the connection (a refused CONN disconnects), and the
        // disconnected handler deletes the session, so s must not be used once it has left
        // sessions_.
        if (!sessions_.contains(s))
            return;
    }
}

// Returns the first connected session registered under the store id; a disconnected or
// unidentified session never matches, so orders of an absent store are skipped.
DispatchServer::Session *DispatchServer::sessionFor(const QString &storeId) {
    for (Session *s : sessions_)
        if (s->storeId == storeId && s->socket && s->socket->state() == QAbstractSocket::ConnectedState)
            return s;
    return nullptr;
}

// Every incoming line is journaled before anything else, with its violations and, when it is not
// valid CP949, the raw bytes in hex.
void DispatchServer::handleLine(Session *s, const QByteArray &bytes) {
    const wire::StoreLine line = wire::ReadStoreLine(bytes, s->storeId, s->terminalId);
    QJsonObject rec{{QStringLiteral("line"), line.text}};
    if (!line.validCp949)
        rec.insert(QStringLiteral("hex"), QString::fromLatin1(bytes.toHex()));
    if (!s->storeId.isEmpty())
        rec.insert(QStringLiteral("store"), s->storeId);
    journal_.write(QStringLiteral("dispatch-in"), rec, line.violations);

    const QStringList &f = line.fields;
    const QString code = f.value(0);
    // A swallowed code skips its handler entirely, so no state changes and no answer; compare
    // answer(), where a silent rule drops only the reply.
    if (behaviour_.codes.value(code).swallow) {
        journal_.event(QStringLiteral("%1 swallowed (told to lose it)").arg(code));
        return;
    }
    // CONN is the only code handled before the session has a store id; any other line from an
    // unidentified session is journaled and otherwise ignored.
    if (code == QLatin1String("CONN"))
        onConn(s, f);
    else if (s->storeId.isEmpty())
        return; // nothing is answered before the store has said who it is
    else if (code == QLatin1String("TD1090"))
        answer(s, code, {QStringLiteral("TD1090"), QString::number(state_.balance())});
    else if (code == QLatin1String("TD3000"))
        answer(s, code, {QStringLiteral("TD3000"),
                         state_.clock().now().toString(QStringLiteral("yyyy-MM-dd:HH:mm:ss"))});
    else if (code == QLatin1String("TD1006"))
        onAddressRequest(s, f);
    else if (code == QLatin1String("TD7004"))
        onFeeRequest(s, f);
    else if (code == QLatin1String("TD1000"))
        onPrecheck(s, f);
    else if (code == QLatin1String("TD1010"))
        onDispatch(s, f, line.violations.isEmpty());
    else if (code == QLatin1String("TD1003")) {
        journal_.event(QStringLiteral("message from store %1 to rider %2: %3").arg(s->storeId, f.value(2), f.value(3)));
        answer(s, code, {QStringLiteral("TPHONE1003_1"), QStringLiteral("Y")});
    }
    else if (code == QLatin1String("TD1070") || code == QLatin1String("TD1050")
             || code == QLatin1String("TD3071") || code == QLatin1String("TD3072")
             || code == QLatin1String("TD3073") || code == QLatin1String("TPHONE002_2"))
        onAcknowledgement(s, code, f);
    // TD4001, TD4002 and TD2001 are taken note of (journal) and need no answer.
}

// All request replies go through here so the behaviour's per-code rule (looked up by the request's
// code, not the reply's) can suppress or delay them.
void DispatchServer::answer(Session *s, const QString &forCode, const QStringList &fields) {
    const CodeRule rule = behaviour_.codes.value(forCode);
    if (rule.silent) {
        journal_.event(QStringLiteral("no answer to %1 (told to stay silent)").arg(forCode));
        return;
    }
    // A delayed reply holds only a guarded socket pointer, not the session: when the timer fires
    // it sends to whichever session still owns that socket, and sends nothing if the socket is
    // gone.
    if (rule.delayMs > 0) {
        QPointer<QTcpSocket> socket = s->socket;
        QTimer::singleShot(rule.delayMs, this, [this, socket, fields] {
            for (Session *x : sessions_)
                if (x->socket == socket && socket)
                    send(x, fields);
        });
        return;
    }
    send(s, fields);
}

// Writes nothing and journals nothing unless the socket is connected, so the journal's outgoing
// lines are only those actually written.
void DispatchServer::send(Session *s, const QStringList &fields) {
    if (!s->socket || s->socket->state() != QAbstractSocket::ConnectedState)
        return;
    s->socket->write(wire::BuildLine(fields));
    journal_.write(QStringLiteral("dispatch-out"), {{QStringLiteral("line"), fields.join(QLatin1Char('|'))}});
}

// The text is sent as one field, so any "|" in it reaches the store as written; returns the number
// of connected sessions it went to, identified or not.
int DispatchServer::sendRaw(const QString &line) {
    int n = 0;
    for (Session *s : sessions_) {
        if (!s->socket || s->socket->state() != QAbstractSocket::ConnectedState)
            continue;
        s->socket->write(wire::BuildLine({line}));
        journal_.write(QStringLiteral("dispatch-out"), {{QStringLiteral("line"), line}});
        ++n;
    }
    return n;
}

int DispatchServer::sendRiderMessage(const QString &phone, const QString &text, int ackBoundMs) {
    int n = 0;
    for (Session *s : sessions_)
        n += sendRiderMessageTo(s, phone, text, ackBoundMs) ? 1 : 0;
    return n;
}

// Only identified, connected stores get the message; each one sent adds a pending acknowledgement
// due ackBoundMs from now in real time.
bool DispatchServer::sendRiderMessageTo(Session *s, const QString &phone, const QString &text, int ackBoundMs) {
    if (!s->socket || s->socket->state() != QAbstractSocket::ConnectedState || s->storeId.isEmpty())
        return false;
    send(s, {QStringLiteral("TPHONE002_1"), phone, text});
    riderAcks_ << RiderAck{s->storeId, phone, NowMs() + ackBoundMs};
    return true;
}

// Walks backwards so removeAt does not skip the entry that slides into the removed slot; each
// overdue entry is journaled as a violation once and dropped.
void DispatchServer::checkRiderAcks(qint64 now) {
    for (qsizetype i = riderAcks_.size() - 1; i >= 0; --i) {
        if (now < riderAcks_[i].dueMs)
            continue;
        journal_.write(QStringLiteral("event"), {{QStringLiteral("text"), QStringLiteral("acknowledgement")}},
                       {QStringLiteral("rider message from %1 to store %2 never acknowledged with TPHONE002_2")
                            .arg(riderAcks_[i].phone, riderAcks_[i].storeId)});
        riderAcks_.removeAt(i);
    }
}

// Iterates a copy because disconnectFromHost may emit disconnected at once, whose handler removes
// the session from sessions_; the count returned is of sessions present before closing.
int DispatchServer::closeConnections() {
    const QList<Session *> all = sessions_;
    for (Session *s : all)
        if (s->socket)
            s->socket->disconnectFromHost();
    journal_.event(QStringLiteral("closed %1 store connection(s)").arg(all.size()));
    return all.size();
}

// A store is accepted only if AgencyState knows its id and its terminal is the id followed by
// "-pc"; otherwise the connection is dropped without an answer.
void DispatchServer::onConn(Session *s, const QStringList &f) {
    const QString id = f.value(1);
    const QString terminal = f.value(2);
    if (!state_.isStore(id) || terminal != id + QStringLiteral("-pc")) {
        journal_.write(QStringLiteral("event"), {{QStringLiteral("text"), QStringLiteral("CONN refused")}},
                       {QStringLiteral("CONN for unknown store \"%1\" or terminal \"%2\"").arg(id, terminal)});
        if (s->socket)
            s->socket->disconnectFromHost();
        return;
    }
    s->storeId = id;
    s->terminalId = terminal;
    answer(s, QStringLiteral("CONN"), {QStringLiteral("TD1002"), QStringLiteral("1"), QStringLiteral("1"),
                                       QStringLiteral("1")});
    sendCounters(s);
}

// Counts this store's orders: waiting is those still accepted, running is accepted, assigned or
// started. Two accepted and one started give running 3, waiting 2.
void DispatchServer::sendCounters(Session *s) {
    int running = 0, waiting = 0;
    for (const QJsonObject &d : state_.dispatches()) {
        const QString stage = d.value(kStage).toString();
        if (d.value(QStringLiteral("storeid")).toString() != s->storeId)
            continue;
        if (stage == QLatin1String("accepted"))
            ++waiting;
        if (stage == QLatin1String("accepted") || stage == QLatin1String("assigned")
            || stage == QLatin1String("started"))
            ++running;
    }
    // Sent under the CONN rule, so a silent or delayed CONN also silences or delays every counters
    // update, including those after dispatch changes.
    answer(s, QStringLiteral("CONN"), {QStringLiteral("TD3011"), s->storeId, QStringLiteral("0"),
                                       QString::number(running), QString::number(waiting)});
}

void DispatchServer::onPrecheck(Session *s, const QStringList &) {
    const QString balance = QString::number(state_.balance());
    const QString prepaid = state_.prepaid() ? QStringLiteral("1") : QStringLiteral("0");
    const QString code = QStringLiteral("TD1000");
    // The behaviour's precheck mode decides the reply: the refusal modes send "N" with a reason
    // letter, the others send "Y" with the balance, a mode letter and the prepaid flag.
    switch (behaviour_.precheck) {
    case PrecheckMode::Closed:
        answer(s, code, {code, QStringLiteral("N"), QStringLiteral("D")});
        break;
    case PrecheckMode::Unregistered:
        answer(s, code, {code, QStringLiteral("N"), QStringLiteral("X")});
        break;
    case PrecheckMode::SelfHandle:
        answer(s, code, {code, QStringLiteral("Y"), balance, QStringLiteral("C"), QStringLiteral("0"),
                         QStringLiteral("0"), QStringLiteral("0"), prepaid});
        break;
    case PrecheckMode::Busy:
        answer(s, code, {code, QStringLiteral("Y"), balance, QStringLiteral("P"), QStringLiteral("0"),
                         QStringLiteral("0"), QStringLiteral("0"), prepaid});
        break;
    case PrecheckMode::Accept:
        answer(s, code, {code, QStringLiteral("Y"), balance, QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("0"), QStringLiteral("0"), prepaid});
        break;
    }
}

// The distance is taken from the fifth field; a missing or non-numeric value reads as 0 and gets
// the lowest fee.
void DispatchServer::onFeeRequest(Session *s, const QStringList &f) {
    const double metres = f.value(4).toDouble();
    answer(s, QStringLiteral("TD7004"), {QStringLiteral("TD7005"), s->storeId,
                                         QString::number(FeeForDistance(metres)),
                                         QString::number(kDistanceLimit)});
}

// Looks the address up as a listed lot first, then as an area; if neither matches, coordinates "0"
// and "0" are returned.
void DispatchServer::onAddressRequest(Session *s, const QStringList &f) {
    QString x = QStringLiteral("0"), y = QStringLiteral("0");
    const SeedData &seed = state_.seed();
    if (const Lot *lot = seed.findLot(f.value(3), f.value(4))) {
        const KatecPoint p = Wgs84ToKatec(lot->lat, lot->lng);
        x = QString::number(p.x, 'f', 2);
        y = QString::number(p.y, 'f', 2);
    } else if (const Area *area = seed.areaByText(f.value(3))) {
        // A lot the agency does not list: the centre of its area.
        const KatecPoint p = Wgs84ToKatec(area->lat, area->lng);
        x = QString::number(p.x, 'f', 2);
        y = QString::number(p.y, 'f', 2);
    }
    answer(s, QStringLiteral("TD1006"), {QStringLiteral("TD1006"), x, y});
}

// Handles new orders, cancellations and resent edited orders, told apart by field 10 and by
// whether the sale number is already dispatched.
void DispatchServer::onDispatch(Session *s, const QStringList &f, bool wellFormed) {
    const QString code = QStringLiteral("TD1010");
    const QString saleno = f.value(2);
    const bool cancel = f.value(10) == QLatin1String("4");
    // A line with any wire violation, or with no sale number, is refused with TD1020 "no", using
    // "0" in place of an empty sale number.
    if (!wellFormed || saleno.isEmpty()) {
        answer(s, code, {QStringLiteral("TD1020"), saleno.isEmpty() ? QStringLiteral("0") : saleno,
                         QStringLiteral("no")});
        return;
    }
    if (cancel) {
        if (!state_.hasDispatch(saleno)) {
            answer(s, code, {QStringLiteral("TD1020"), saleno, QStringLiteral("no"), QStringLiteral("4")});
            return;
        }
        QJsonObject d = state_.dispatch(saleno);
        const QString stage = d.value(kStage).toString();
        // Cancelling an already cancelled order is answered "ok" again; orders already reported,
        // in card or done cannot be cancelled.
        if (stage != QLatin1String("accepted") && stage != QLatin1String("assigned")
            && stage != QLatin1String("started") && stage != QLatin1String("cancelled")) {
            answer(s, code, {QStringLiteral("TD1020"), saleno, QStringLiteral("no"), QStringLiteral("4")});
            return;
        }
        d.insert(kStage, QStringLiteral("cancelled"));
        d.insert(kSince, NowMs());
        // When the reply would be suppressed or delayed, the cancellation is stored and answered
        // without an await record, so no resend of TD1020 follows; otherwise it goes out as a
        // report awaiting TD1070.
        if (behaviour_.codes.value(code).silent || behaviour_.codes.value(code).delayMs > 0) {
            state_.putDispatch(d);
            answer(s, code, {QStringLiteral("TD1020"), saleno, QStringLiteral("ok"), QStringLiteral("4")});
        } else {
            report(s, d, {QStringLiteral("TD1020"), saleno, QStringLiteral("ok"), QStringLiteral("4")},
                   QStringLiteral("TD1070"), NowMs());
        }
        sendCounters(s);
        return;
    }
    if (state_.hasDispatch(saleno)) {
        QJsonObject order = state_.order(saleno);
        // A sale number seen again is a duplicate unless its order carries the edit_pending flag;
        // duplicates are refused with TD1021.
        if (!order.value(QStringLiteral("edit_pending")).toBool()) {
            answer(s, code, {QStringLiteral("TD1021"), saleno, QStringLiteral("no")});
            return;
        }
        // The store changed the order ("deliveryedit") and sends it again: the same order
        // with its new details, not a second one.
        order.remove(QStringLiteral("edit_pending"));
        state_.putOrder(order);
        QJsonObject d = state_.dispatch(saleno);
        // Pairs each stored key with its field index in TD1010; the same indexes build a new
        // dispatch below, so the two must stay in step.
        const QList<QPair<const char *, int>> changed{{"price", 15}, {"cardtype", 16}, {"arrival", 18}, {"fee", 19},
                                                      {"addr1", 21}, {"addr2", 22}, {"addr3", 23}, {"distance", 24}};
        for (const auto &c : changed)
            d.insert(QLatin1String(c.first), f.value(c.second));
        state_.putDispatch(d);
        journal_.event(QStringLiteral("TD1010 for changed order %1 taken as the same order").arg(saleno));
        answer(s, code, {QStringLiteral("TD1020"), saleno, QStringLiteral("ok")});
        sendCounters(s);
        return;
    }
    // A new order starts in accepted, with since set to now so the assign wait starts at receipt.
    const qint64 now = NowMs();
    QJsonObject d{{QStringLiteral("saleno"), saleno},
                  {QStringLiteral("storeid"), s->storeId},
                  {kStage, QStringLiteral("accepted")},
                  {kSince, now},
                  {QStringLiteral("requested"), f.value(3)},
                  {QStringLiteral("accepted_at"), Stamp(state_.clock().now())},
                  {QStringLiteral("price"), f.value(15)},
                  {QStringLiteral("cardtype"), f.value(16)},
                  {QStringLiteral("arrival"), f.value(18)},
                  {QStringLiteral("fee"), f.value(19)},
                  {QStringLiteral("addr1"), f.value(21)},
                  {QStringLiteral("addr2"), f.value(22)},
                  {QStringLiteral("addr3"), f.value(23)},
                  {QStringLiteral("distance"), f.value(24)}};
    state_.putDispatch(d);
    answer(s, code, {QStringLiteral("TD1020"), saleno, QStringLiteral("ok")});
    sendCounters(s);
}

// Matches an acknowledgement to what was sent: rider-message acks by store and phone, report acks
// by sale number and the code the await record expects.
void DispatchServer::onAcknowledgement(Session *s, const QString &code, const QStringList &f) {
    if (code == QLatin1String("TPHONE002_2")) {
        const QString phone = f.value(2).trimmed();
        // Only the first matching pending ack is cleared, so two messages to the same rider need
        // two acknowledgements.
        for (qsizetype i = 0; i < riderAcks_.size(); ++i) {
            if (riderAcks_[i].storeId == s->storeId && riderAcks_[i].phone == phone) {
                riderAcks_.removeAt(i);
                journal_.event(QStringLiteral("TPHONE002_2 for rider %1 acknowledged").arg(phone));
                return;
            }
        }
        journal_.write(QStringLiteral("event"), {{QStringLiteral("text"), QStringLiteral("acknowledgement")}},
                       {QStringLiteral("TPHONE002_2 for rider %1 acknowledges no message").arg(phone)});
        return;
    }
    const QString saleno = f.value(2);
    if (!state_.hasDispatch(saleno)) {
        journal_.write(QStringLiteral("event"), {{QStringLiteral("text"), QStringLiteral("acknowledgement")}},
                       {QStringLiteral("%1 acknowledges unknown sale number %2").arg(code, saleno)});
        return;
    }
    QJsonObject d = state_.dispatch(saleno);
    const QJsonObject await = d.value(kAwait).toObject();
    // An acknowledgement whose code differs from the outstanding one, or that arrives with nothing
    // outstanding, changes nothing and is journaled.
    if (await.value(QStringLiteral("code")).toString() != code) {
        journal_.write(QStringLiteral("event"), {{QStringLiteral("text"), QStringLiteral("acknowledgement")}},
                       {QStringLiteral("%1 for %2 acknowledges nothing outstanding").arg(code, saleno)});
        return;
    }
    // TD3073 must also name the approval number sent with it, stored as the await record's key.
    if (code == QLatin1String("TD3073") && f.value(3) != await.value(QStringLiteral("key")).toString()) {
        journal_.write(QStringLiteral("event"), {{QStringLiteral("text"), QStringLiteral("acknowledgement")}},
                       {QStringLiteral("TD3073 for %1 names approval %2").arg(saleno, f.value(3))});
        return;
    }
    d.remove(kAwait);
    d.insert(QStringLiteral("acknowledged"), code);
    journal_.event(QStringLiteral("%1 for %2 acknowledged").arg(code, saleno));
    const QString stage = d.value(kStage).toString();
    // Acknowledging the delivery report finishes the order unless the door payment was "C", which
    // moves it to card and sends the approval record that needs its own acknowledgement.
    if (stage == QLatin1String("reported")) {
        if (d.value(QStringLiteral("door")).toString() == QLatin1String("C")) {
            // A card payment at the door: its approval record follows.
            const QDateTime now = state_.clock().now();
            // An eight-digit approval number from 30000000 to 89999999.
            const QString approval = QString::number(30000000 + random_.bounded(60000000));
            d.insert(kStage, QStringLiteral("card"));
            report(s, d,
                   {QStringLiteral("TD3073"), s->storeId, saleno, approval,
                    Str(d, "price").isEmpty() ? QStringLiteral("0") : Str(d, "price"),
                    now.toString(QStringLiteral("yyMMddHHmmss")), QStringLiteral("KB국민카드"),
                    QStringLiteral("00")},
                   QStringLiteral("TD3073"), NowMs());
            // report() has already stored the await record without the key, so it is read back,
            // given the key and stored again.
            QJsonObject a = d.value(kAwait).toObject();
            a.insert(QStringLiteral("key"), approval);
            d.insert(kAwait, a);
            state_.putDispatch(d);
            return;
        }
        d.insert(kStage, QStringLiteral("done"));
    } else if (stage == QLatin1String("card")) {
        d.insert(kStage, QStringLiteral("done"));
    }
    state_.putDispatch(d);
}

// Stores the order with an await record holding the exact fields, the send time and tries = 1,
// then sends; advance() resends from that record until the expected code acknowledges it.
void DispatchServer::report(Session *s, QJsonObject &d, const QStringList &fields, const QString &ackCode,
                            qint64 now) {
    QJsonObject await{{QStringLiteral("code"), ackCode},
                      {QStringLiteral("line"), QJsonArray::fromStringList(fields)},
                      {QStringLiteral("at"), now},
                      {QStringLiteral("tries"), 1}};
    d.insert(kAwait, await);
    state_.putDispatch(d);
    send(s, fields);
}

// Both loops run on every tick; orders of absent stores keep their stage and since, so they may
// take several steps in quick succession once their store is back.
void DispatchServer::tick() {
    const qint64 now = NowMs();
    checkRiderAcks(now);
    // Each order is a copy; advance() stores its changes through putDispatch.
    for (QJsonObject d : state_.dispatches()) {
        Session *s = sessionFor(d.value(QStringLiteral("storeid")).toString());
        if (!s)
            continue; // the order waits while its store is away
        advance(s, d, now);
    }
    // agencyExtras shares a single schedule, so each due event reaches only the first identified
    // session visited.
    for (Session *s : sessions_)
        if (!s->storeId.isEmpty())
            agencyExtras(s, now);
}

// Takes at most one step per call: either a pending resend or one stage transition, each only
// after its scaled wait since the stage began.
void DispatchServer::advance(Session *s, QJsonObject &d, qint64 now) {
    const QString saleno = Str(d, "saleno");
    const QString stage = d.value(kStage).toString();
    const qint64 since = static_cast<qint64>(d.value(kSince).toDouble());
    const RiderTimings &t = behaviour_.timings;

    // While a report awaits acknowledgement the order cannot move to a later stage.
    if (d.contains(kAwait)) {
        QJsonObject await = d.value(kAwait).toObject();
        const qint64 at = static_cast<qint64>(await.value(QStringLiteral("at")).toDouble());
        if (now - at < behaviour_.scaled(t.ackMs))
            return;
        const int tries = await.value(QStringLiteral("tries")).toInt();
        // Tries counts sends, so with maxResends 2 the report goes out three times, and on the
        // next expiry the order is marked done without acknowledgement.
        if (tries > t.maxResends) {
            journal_.event(QStringLiteral("%1 for %2 never acknowledged; giving up")
                               .arg(await.value(QStringLiteral("code")).toString(), saleno));
            d.remove(kAwait);
            d.insert(kStage, QStringLiteral("done"));
            state_.putDispatch(d);
            return;
        }
        // The resend repeats the stored fields exactly, so a TD3073 keeps the approval number the
        // store must name.
        QStringList fields;
        for (const QJsonValue &v : await.value(QStringLiteral("line")).toArray())
            fields << v.toString();
        await.insert(QStringLiteral("at"), now);
        await.insert(QStringLiteral("tries"), tries + 1);
        d.insert(kAwait, await);
        state_.putDispatch(d);
        journal_.event(QStringLiteral("sending %1 for %2 again (not acknowledged)").arg(fields.value(0), saleno));
        send(s, fields);
        return;
    }

    // Stage timestamps come from the simulated clock, while stage waits use real ms.
    const QDateTime wall = state_.clock().now();
    if (stage == QLatin1String("accepted") && now - since >= behaviour_.scaled(t.assignMs)) {
        const QList<Rider> &riders = state_.seed().riders;
        // The rider is drawn uniformly from the seed's riders; with extras on, a share of
        // assignments set by assignMessagePercent also send a rider message that needs
        // acknowledging.
        const Rider &r = riders.at(random_.bounded(riders.size()));
        d.insert(QStringLiteral("rider"), r.phone);
        d.insert(QStringLiteral("rider_name"), r.name);
        d.insert(QStringLiteral("assigned_at"), Stamp(wall));
        d.insert(kStage, QStringLiteral("assigned"));
        d.insert(kSince, now);
        state_.putDispatch(d);
        send(s, {QStringLiteral("TD2200"), saleno, r.phone, r.name});
        sendCounters(s);
        if (behaviour_.extras && static_cast<int>(random_.bounded(100)) < behaviour_.assignMessagePercent)
            sendRiderMessageTo(s, r.phone, QStringLiteral("%1 기사입니다. 지금 픽업하러 가겠습니다.").arg(r.name),
                               kRiderAckBoundMs);
    } else if (stage == QLatin1String("assigned") && now - since >= behaviour_.scaled(t.startMs)) {
        d.insert(QStringLiteral("started_at"), Stamp(wall));
        d.insert(kStage, QStringLiteral("started"));
        d.insert(kSince, now);
        state_.putDispatch(d);
        send(s, {QStringLiteral("T030"), saleno, Str(d, "rider"), QStringLiteral("1")});
        sendCounters(s);
        if (behaviour_.extras && random_.bounded(100) < 10)
            send(s, {QStringLiteral("TD5001"), s->storeId, saleno, Str(d, "addr1"), Str(d, "addr2"),
                     Str(d, "addr3") + QStringLiteral(" 후문"), QStringLiteral("0")});
        if (behaviour_.extras && random_.bounded(100) < 10)
            send(s, {QStringLiteral("TD1200"), QStringLiteral("도착시간이 10분 늦어집니다."), saleno,
                     Stamp(wall.addSecs(20 * 60))});
    } else if (stage == QLatin1String("started") && now - since >= behaviour_.scaled(t.deliverMs)) {
        // The door payment comes from the card type unless the behaviour fixes it; with extras,
        // one in five deliveries switches between "K" and "C", and an "A" switches to "K".
        QString door = DoorPaymentFor(Str(d, "cardtype"));
        if (!behaviour_.doorPayment.isEmpty())
            door = behaviour_.doorPayment;
        else if (behaviour_.extras && random_.bounded(100) < 20)
            door = door == QLatin1String("K") ? QStringLiteral("C") : QStringLiteral("K");
        // A "C" door payment reports with TD3072, any other with TD3071; the acknowledgement must
        // use the same code.
        const QString code = door == QLatin1String("C") ? QStringLiteral("TD3072") : QStringLiteral("TD3071");
        d.insert(QStringLiteral("door"), door);
        d.insert(QStringLiteral("delivered_at"), Stamp(wall));
        d.insert(kStage, QStringLiteral("reported"));
        d.insert(kSince, now);
        // Empty amounts and addresses are sent as "0"; rider and timestamp fields are sent as
        // stored, empty or not.
        auto orZero = [](const QString &v) { return v.isEmpty() ? QStringLiteral("0") : v; };
        const QStringList fields{code, s->storeId, saleno, orZero(Str(d, "price")), orZero(Str(d, "fee")),
                                 orZero(Str(d, "cardtype")), Str(d, "rider"), Str(d, "rider_name"),
                                 Str(d, "accepted_at"), Str(d, "assigned_at"), Str(d, "started_at"),
                                 Str(d, "delivered_at"), orZero(Str(d, "addr1")), orZero(Str(d, "addr2")),
                                 orZero(Str(d, "addr3")), orZero(Str(d, "distance")), QStringLiteral("0"),
                                 QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("0"), QStringLiteral("0"),
                                 state_.seed().store.row.value(QStringLiteral("centerid")), door};
        // The agency charges its fee, with the night surcharge the completed list shows, to the
        // deposit when the delivery is done.
        const qint64 night =
            AgencyState::nightSurcharge(state_.order(saleno).value(QStringLiteral("datetime1")).toString());
        // The fee plus the night surcharge is taken from the deposit once, at the moment the
        // delivery is reported, not when it is acknowledged.
        state_.addMovement(-(Str(d, "fee").toLongLong() + night), QStringLiteral("배달대행료"),
                           state_.seed().store.row.value(QStringLiteral("company")), saleno);
        report(s, d, fields, code, now);
        sendCounters(s);
    }
}

// The first call only schedules; after that, once the scaled five minutes pass, one of three
// messages is chosen at random and the next event is scheduled.
void DispatchServer::agencyExtras(Session *s, qint64 now) {
    if (!behaviour_.extras)
        return;
    if (nextAgencyEventMs_ == 0) {
        nextAgencyEventMs_ = now + behaviour_.scaled(5 * 60 * 1000);
        return;
    }
    if (now < nextAgencyEventMs_)
        return;
    nextAgencyEventMs_ = now + behaviour_.scaled(5 * 60 * 1000);
    switch (random_.bounded(3)) {
    case 0:
        send(s, {QStringLiteral("TD2100"), QString::number(random_.bounded(3) * 10)});
        break;
    case 1:
        send(s, {QStringLiteral("TD2001"), QStringLiteral("주문이 몰려 배차가 조금 늦어지고 있습니다. 양해 바랍니다.")});
        break;
    default:
        send(s, {QStringLiteral("TD1090"), QString::number(state_.balance())});
        break;
    }
}

// Status 2 means assigned and 3 means started; any other value, an unknown sale number or an
// absent store fails with the reason written to why when it is given.
bool DispatchServer::moveOrderTo(const QString &saleno, int status, QString *why) {
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (status != 2 && status != 3)
        return fail(QStringLiteral("status must be 2 or 3"));
    if (!state_.hasDispatch(saleno))
        return fail(QStringLiteral("no dispatched order %1").arg(saleno));
    QJsonObject d = state_.dispatch(saleno);
    Session *s = sessionFor(d.value(QStringLiteral("storeid")).toString());
    if (!s)
        return fail(QStringLiteral("the store of %1 is not connected").arg(saleno));
    const qint64 now = NowMs();
    // Each step of advance() waits out its stage's time since `since`; a `since` of 0 has
    // waited long enough, so every call takes exactly one step.
    for (int guard = 0; guard < 2; ++guard) {
        // Stages after started (reported, card, done, cancelled) rank 9, so they always count as
        // further on and fail.
        const QString stage = d.value(kStage).toString();
        const int reached = stage == QLatin1String("accepted") ? 1
                            : stage == QLatin1String("assigned") ? 2
                            : stage == QLatin1String("started")  ? 3
                                                                 : 9;
        if (reached == status)
            return true;
        if (reached > status)
            return fail(QStringLiteral("order %1 is already at stage %2").arg(saleno, stage));
        // Dropping the await record and zeroing since makes advance() take its next stage step at
        // once; from accepted, two passes reach started for status 3.
        d.remove(kAwait);
        d.insert(kSince, 0);
        advance(s, d, now);
        // advance() stores its change, so the order is read back before the next pass or the final
        // check.
        d = state_.dispatch(saleno);
    }
    // Confirms the target was reached after the two passes.
    return d.value(kStage).toString() == (status == 2 ? QLatin1String("assigned") : QLatin1String("started"));
}
