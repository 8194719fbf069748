/*
 * Routes every HTTP request of the simulator's plain and TLS fronts. WebRouter::route decodes
 * query and form-body items and sends /_sim/ paths to the loopback-only control switches, agency
 * paths to WebActions and other known paths to PublicServices. It then applies any web fault rule
 * from Behaviour and writes one journal record with every violation it collected. The control
 * switches change shared state in AgencyState, Behaviour, DispatchServer, WebActions and
 * PublicServices, which those servers read on their next request or line. HttpFront takes each
 * request from the Qt server, asks the router for an outcome, and either answers at once or holds
 * the connection on a timer to answer late or drop it.
 */
#include "web_front.h"

#include "agency_state.h"
#include "behaviour.h"
#include "dispatch_server.h"
#include "journal.h"
#include "public_services.h"
#include "web_actions.h"

#include <QHttpServerRequest>

#include <algorithm>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// How long a request told to stay silent is held before its connection is dropped:
// longer than any time-out of the program's requests.
constexpr int kSilentHoldMs = 120000;
// How long /_sim/call waits for the program's socket; it is local, so this is generous.
constexpr int kCallConnectMs = 2000;

// Linear, case-insensitive search that returns the first matching header's value, or an empty
// array when the header is absent, so a startsWith test on a missing header is false.
QByteArray Header(const QHttpServerRequest &r, const QByteArray &name) {
    for (const auto &h : r.headers())
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Sets *ok to whether the name is known; when it is false, callers must ignore the returned value,
// which is then only QHash's default-constructed one.
WebFault FaultByName(const QString &name, bool *ok) {
    static const QHash<QString, WebFault> names{
        {QStringLiteral("none"), WebFault::None},       {QStringLiteral("http500"), WebFault::Http500},
        {QStringLiteral("html"), WebFault::Html},       {QStringLiteral("badjson"), WebFault::BadJson},
        {QStringLiteral("results0"), WebFault::Results0}, {QStringLiteral("silent"), WebFault::Silent},
        {QStringLiteral("late"), WebFault::Late}};
    *ok = names.contains(name);
    return names.value(name);
}

// The status follows ok (200 or 400), and callers may still override it, as route does with 403
// for a request that is not from loopback.
WebReply ControlReply(bool ok, const QString &text, QJsonObject extra = {}) {
    extra.insert(QStringLiteral("ok"), ok);
    if (!text.isEmpty())
        extra.insert(QStringLiteral("text"), text);
    WebReply r = WebReply::fromJson(extra);
    r.status = ok ? 200 : 400;
    r.json = false;
    return r;
}

// The reply carries only its Content-Type header; reply.status is cast straight to a StatusCode,
// so it must hold a real HTTP status.
void WriteReply(QHttpServerResponder &responder, const WebReply &reply) {
    responder.write(reply.body, {{QByteArrayLiteral("Content-Type"), reply.contentType}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
}

} // namespace

WebRouter::WebRouter(AgencyState &state, Behaviour &behaviour, Journal &journal, DispatchServer &dispatch,
                     WebActions &actions, PublicServices &services)
    : state_(state), behaviour_(behaviour), journal_(journal), dispatch_(dispatch), actions_(actions),
      services_(services) {}

// Query items come first and, for a POST, body items are appended after them. A GET's body is
// never decoded. Violations gather from decoding, method, content type, unknown path and the reply
// itself, and all of them end up in the single journal record.
WebRouter::Outcome WebRouter::route(const QHttpServerRequest &request, bool tls) {
    const QString path = request.url().path();
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    QStringList violations;
    // The query is taken fully encoded so that DecodeFormBody does the same percent-decoding for
    // it as for a form body.
    FormItems items = DecodeFormBody(request.url().query(QUrl::FullyEncoded).toUtf8(), &violations);
    if (post) {
        // The content type is checked only when there is a body, so an empty POST without the
        // header is no violation.
        if (!request.body().isEmpty()
            && !Header(request, "Content-Type").startsWith("application/x-www-form-urlencoded"))
            violations << QStringLiteral("body is not application/x-www-form-urlencoded");
        items += DecodeFormBody(request.body(), &violations);
    }

    Outcome out;
    QString name;
    // Control paths are tested first, so a /_sim/ path never reaches WebActions or PublicServices,
    // whatever their handlesPath would say.
    if (path.startsWith(QLatin1String("/_sim/"))) {
        // The switches are for tests and demos on this machine only.
        const bool local = request.remoteAddress().isLoopback();
        // A refused remote caller still gets the name "control", so the request is journalled but
        // never looked up for a fault rule.
        out.reply = local ? control(path, items) : ControlReply(false, QStringLiteral("control from loopback only"));
        if (!local)
            out.reply.status = 403;
        name = QStringLiteral("control");
    } else if (actions_.handlesPath(path)) {
        // A non-POST agency action is still answered normally; it is only recorded as a violation.
        if (!post)
            violations << QStringLiteral("agency action not sent as POST");
        out.reply = actions_.handle(path, items, &name);
    } else if (services_.handlesPath(path)) {
        out.reply = services_.handle(path, items, &name);
    } else {
        // An unknown path leaves name empty, so the fault lookup below runs with an empty action
        // name.
        out.reply = WebReply::text("<html><body><h1>404 Not Found</h1></body></html>", "text/html", 404);
        violations << QStringLiteral("no such path");
    }
    // The reply's own violations follow the request's, in that order, in the journal record.
    violations += out.reply.violations;

    // Passwords never reach the journal: the login's and the password change's password
    // items are journalled as a mark that something was sent.
    const bool login = name == QLatin1String("companyload");
    const bool passwordChange = name == QLatin1String("companypassedit");
    QJsonArray pairs;
    for (const FormItem &i : items) {
        const bool secret = (login && i.name == QLatin1String("param2")) ||
                            (passwordChange && (i.name == QLatin1String("param2") || i.name == QLatin1String("param11") ||
                                                i.name == QLatin1String("param12")));
        // A secret that was sent is journalled as "(password)", and an empty one stays empty, so
        // the journal still shows whether a password was sent at all.
        pairs.append(QJsonArray{i.name, secret ? (i.value.isEmpty() ? QString() : QStringLiteral("(password)")) : i.value});
    }
    QJsonObject rec{{QStringLiteral("port"), tls ? QStringLiteral("tls") : QStringLiteral("plain")},
                    {QStringLiteral("method"), post ? QStringLiteral("POST") : QStringLiteral("GET")},
                    {QStringLiteral("path"), path},
                    {QStringLiteral("action"), name},
                    {QStringLiteral("items"), pairs}};

    // Every request except a control one asks Behaviour for a rule under its action name,
    // including 404 requests with an empty name. Control switches can therefore never be faulted.
    const WebRule rule = name == QLatin1String("control") ? WebRule{} : behaviour_.takeWebRule(name);
    // A fault replaces or alters the reply only after its violations were collected, so the
    // journal lists the violations of the real answer, not of the faulted one.
    switch (rule.fault) {
    case WebFault::None:
        break;
    case WebFault::Http500:
        out.reply = WebReply::text("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html", 500);
        break;
    case WebFault::Html:
        out.reply = WebReply::text(QStringLiteral("<html><head><title>점검 안내</title></head><body>"
                                                  "<h1>서버 점검 중입니다.</h1></body></html>").toUtf8(),
                                   "text/html; charset=utf-8");
        break;
    // The body stops in the middle of an object, so any JSON parser fails on it, while the content
    // type still claims JSON.
    case WebFault::BadJson:
        out.reply = WebReply::text("{\"results\":\"1\",\"records\":1,\"rows\":[{\"saleno\":", 
                                   "application/json; charset=utf-8");
        break;
    // The real reply is parsed again; when it is not a JSON object (an HTML 404, for example), the
    // object is empty and the body becomes just {"results":"0"}. An existing upper-case RESULT
    // member is overwritten in its own spelling; otherwise a lower-case results is set. The status
    // is left as it was.
    case WebFault::Results0: {
        QJsonObject o = QJsonDocument::fromJson(out.reply.body).object();
        if (o.contains(QStringLiteral("RESULT")))
            o.insert(QStringLiteral("RESULT"), QStringLiteral("0"));
        else
            o.insert(QStringLiteral("results"), QStringLiteral("0"));
        out.reply.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
        out.reply.contentType = "application/json; charset=utf-8";
        break;
    }
    // The reply is kept but never written: HttpFront holds the connection for kSilentHoldMs and
    // then aborts it, and the journal records status 0.
    case WebFault::Silent:
        out.silent = true;
        break;
    // The delay comes from the rule; HttpFront answers at once when it is 0 or less, so a late
    // fault set without delay_ms answers as usual.
    case WebFault::Late:
        out.delayMs = rule.delayMs;
        break;
    }
    // The fault is journalled as its enum's integer value.
    if (rule.fault != WebFault::None)
        rec.insert(QStringLiteral("fault"), static_cast<int>(rule.fault));
    // A silent request is journalled with status 0 because no status line is ever sent for it.
    rec.insert(QStringLiteral("status"), out.silent ? 0 : out.reply.status);
    journal_.write(QStringLiteral("http"), rec, violations);
    return out;
}

// Returned unchanged by /_sim/help as plain text; nothing parses it, so the paths and items it
// lists must be kept in line with control and messageControl by hand.
QString WebRouter::controlHelp() {
    return QStringLiteral(
        "Control interface (plain HTTP port; items as query or form body):\n"
        "  /_sim/state                       JSON summary: balance, orders, connections, rider messages\n"
        "                                    not yet acknowledged, violations\n"
        "  /_sim/precheck mode=M             TD1000 answer: accept | closed (N,D) | unregistered (N,X)\n"
        "                                    | self (C) | busy (P)\n"
        "  /_sim/store prepaid=0|1 balance=N prepaid store and deposit balance\n"
        "              position=0|1          the store's position on record (0: the login\n"
        "                                    reply carries \"0\" coordinates)\n"
        "  /_sim/dispatch/code code=C silent=1 | swallow=1 | delay_ms=N | clear=1\n"
        "                                    leave the answer to a store code out, lose the line\n"
        "                                    altogether, or send the answer late\n"
        "  /_sim/dispatch/close              drop every store connection\n"
        "  /_sim/dispatch/send line=L        send a raw line (e.g. TD9999) to every store\n"
        "  /_sim/message/agency text=T       the agency's message (TD2001) to every store\n"
        "  /_sim/message/rider phone=P text=T [ack_ms=N]\n"
        "                                    a rider's message (TPHONE002_1); a store that does not\n"
        "                                    answer TPHONE002_2 within N ms (5000) is a violation\n"
        "  /_sim/message/delay minutes=N     the agency's delay (TD2100); 0 ends it\n"
        "  /_sim/message/timechange saleno=S time=T [text=X] [silent=1]\n"
        "                                    the agency changed a request's time (TD1200)\n"
        "  /_sim/message/history type=1..4 text=T [rider=P]\n"
        "                                    a stored message for the history (deliverymsg2)\n"
        "  /_sim/web/fault action=A fault=F [count=N] [delay_ms=N]\n"
        "                                    A: a key1 action, clock, geocode, roadsearch, safenumber,\n"
        "                                    safenumber_fallback, map, update, support\n"
        "                                    F: none | http500 | html | badjson | results0 | silent | late\n"
        "  /_sim/history days=N per_day=N   the seeded past of the history server (default 90 days\n"
        "                                    of 150 deliveries; days=0 turns it off). Make its reply\n"
        "                                    slow, HTML or broken with /_sim/web/fault\n"
        "                                    action=deliverymasterload fault=late|html|badjson\n"
        "  /_sim/riders [assign_ms=N] [start_ms=N] [deliver_ms=N] [ack_ms=N] [max_resends=N]\n"
        "               [extras=0|1] [assign_message=PERCENT] [door_payment=K|C|A|same] [speed=F]\n"
        "                                    order life timings (scaled by speed), random extras,\n"
        "                                    how often (of 100, 15) an assigned rider messages the\n"
        "                                    store with extras on (acknowledged like /_sim/message/rider),\n"
        "                                    payment type reported at the door\n"
        "  /_sim/callerid socket=PATH        the program's caller-ID socket (the written client\n"
        "                                    configuration sets one beside itself)\n"
        "  /_sim/update mode=M               the update server: none (no new version) | new | tampered\n"
        "                                    (archive differs) | badsig (wrong key) | short (download\n"
        "                                    stops half-way) | down (503) | expired (validity ended)\n"
        "                                    | replay (a lower sequence number)\n"
        "  /_sim/order/status saleno=S status=2|3\n"
        "                                    move a dispatched order at once to rider assigned (2) or\n"
        "                                    set off (3), with the lines the rider's progress sends\n"
        "  /_sim/order/sample                 an open request of the store, shown by the program's\n"
        "                                    next list load (after its login)\n"
        "  /_sim/call number=N [block=B] [line=L]\n"
        "                                    ring a call into the program through that socket\n");
}

// Reached from control for every /_sim/message/ path. Each successful dispatch reply reports, as
// "sent", the integer that the DispatchServer call returned.
WebReply WebRouter::messageControl(const QString &path, const FormItems &items) {
    auto has = [&](const char *n) { return HasItem(items, QLatin1String(n)); };
    auto val = [&](const char *n) { return ItemValue(items, QLatin1String(n)); };
    auto sent = [](int n) { return ControlReply(true, {}, {{QStringLiteral("sent"), n}}); };
    if (path == QLatin1String("/_sim/message/agency")) {
        if (val("text").isEmpty())
            return ControlReply(false, QStringLiteral("text is required"));
        return sent(dispatch_.sendRaw(QStringLiteral("TD2001|") + val("text")));
    }
    if (path == QLatin1String("/_sim/message/rider")) {
        if (val("text").isEmpty() || val("phone").isEmpty())
            return ControlReply(false, QStringLiteral("phone and text are required"));
        // ack_ms below 0 becomes 0, and a non-numeric value also gives 0 through toInt; without
        // the item, DispatchServer's own bound is used.
        const int bound = has("ack_ms") ? qMax(0, val("ack_ms").toInt()) : DispatchServer::kRiderAckBoundMs;
        return sent(dispatch_.sendRiderMessage(val("phone"), val("text"), bound));
    }
    if (path == QLatin1String("/_sim/message/delay")) {
        bool ok = false;
        // An empty or non-numeric value fails the ok check; 0 is accepted and, as the help text
        // says, ends the delay.
        const int minutes = val("minutes").toInt(&ok);
        if (!ok || minutes < 0)
            return ControlReply(false, QStringLiteral("minutes (0 or more) is required"));
        return sent(dispatch_.sendRaw(QStringLiteral("TD2100|%1").arg(minutes)));
    }
    if (path == QLatin1String("/_sim/message/timechange")) {
        if (val("saleno").isEmpty() || val("time").isEmpty())
            return ControlReply(false, QStringLiteral("saleno and time are required"));
        // The default text is used only when the item is absent, so text= with no value sends an
        // empty text. For example, saleno=S1 time=1230 silent=1 builds "TD1200|<text>|S1|1230|1".
        const QString text = has("text") ? val("text") : QStringLiteral("도착시간이 변경되었습니다.");
        QString line = QStringLiteral("TD1200|%1|%2|%3").arg(text, val("saleno"), val("time"));
        if (val("silent") == QLatin1String("1"))
            line += QStringLiteral("|1");
        return sent(dispatch_.sendRaw(line));
    }
    if (path == QLatin1String("/_sim/message/history")) {
        const QString type = val("type");
        // The size check matters: "12" would pass the contains test, because "1234" contains it,
        // so only a single character 1 to 4 is accepted.
        if (type.size() != 1 || !QStringLiteral("1234").contains(type) || val("text").isEmpty())
            return ControlReply(false, QStringLiteral("type (1 to 4) and text are required"));
        // History messages are only stored in AgencyState for the history server to hand out;
        // nothing is sent to the dispatch connections. The rider may be empty.
        state_.addMessage(type, val("text"), val("rider"));
        return ControlReply(true, {});
    }
    return ControlReply(false, QStringLiteral("unknown control path; see /_sim/help"));
}

// Paths are matched exactly, except the /_sim/message/ prefix, which hands the rest to
// messageControl. An unmatched path falls through to the 400 at the end.
WebReply WebRouter::control(const QString &path, const FormItems &items) {
    auto has = [&](const char *n) { return HasItem(items, QLatin1String(n)); };
    auto val = [&](const char *n) { return ItemValue(items, QLatin1String(n)); };

    if (path == QLatin1String("/_sim/help"))
        return WebReply::text(controlHelp().toUtf8(), "text/plain; charset=utf-8");
    if (path == QLatin1String("/_sim/state")) {
        QJsonArray orders, dispatches;
        for (const QJsonObject &o : state_.orders())
            orders.append(o);
        for (const QJsonObject &d : state_.dispatches())
            dispatches.append(d);
        // The balance is sent as a string, so a qint64 beyond a double's exact range survives the
        // JSON number type.
        return ControlReply(true, {}, {{QStringLiteral("balance"), QString::number(state_.balance())},
                                       {QStringLiteral("prepaid"), state_.prepaid()},
                                       {QStringLiteral("orders"), orders},
                                       {QStringLiteral("dispatches"), dispatches},
                                       {QStringLiteral("messages"), state_.messages()},
                                       {QStringLiteral("connections"), dispatch_.connectionCount()},
                                       {QStringLiteral("rider_acks_outstanding"), dispatch_.riderAcksOutstanding()},
                                       {QStringLiteral("violations"), journal_.violationCount()}});
    }
    if (path == QLatin1String("/_sim/precheck")) {
        static const QHash<QString, PrecheckMode> modes{
            {QStringLiteral("accept"), PrecheckMode::Accept}, {QStringLiteral("closed"), PrecheckMode::Closed},
            {QStringLiteral("unregistered"), PrecheckMode::Unregistered},
            {QStringLiteral("self"), PrecheckMode::SelfHandle}, {QStringLiteral("busy"), PrecheckMode::Busy}};
        // A missing or unknown mode leaves the current precheck mode untouched.
        if (!modes.contains(val("mode")))
            return ControlReply(false, QStringLiteral("mode must be accept, closed, unregistered, self or busy"));
        behaviour_.precheck = modes.value(val("mode"));
        return ControlReply(true, {});
    }
    if (path == QLatin1String("/_sim/store")) {
        // Each item is applied independently and in this order, so with a bad balance the prepaid
        // and position changes stay applied while the reply is 400.
        if (has("prepaid"))
            state_.setPrepaid(val("prepaid") == QLatin1String("1"));
        if (has("position"))
            state_.setPositionKnown(val("position") == QLatin1String("1"));
        if (has("balance")) {
            bool ok = false;
            const qint64 b = val("balance").toLongLong(&ok);
            if (!ok)
                return ControlReply(false, QStringLiteral("balance must be a number"));
            state_.setBalance(b);
        }
        return ControlReply(true, {});
    }
    if (path == QLatin1String("/_sim/dispatch/code")) {
        const QString code = val("code");
        // Only CONN or codes beginning with TD or TPHONE are accepted. An empty code passes this
        // test and is refused by the next one.
        if (!code.isEmpty() && code != QLatin1String("CONN") && !code.startsWith(QLatin1String("TD"))
            && !code.startsWith(QLatin1String("TPHONE")))
            return ControlReply(false, QStringLiteral("unknown code"));
        if (code.isEmpty())
            return ControlReply(false, QStringLiteral("code is required"));
        // clear removes the code's rule whatever other items were sent.
        if (has("clear")) {
            behaviour_.codes.remove(code);
            return ControlReply(true, {});
        }
        // A new rule replaces any earlier one for the same code; missing items become false, and a
        // missing or non-numeric delay_ms becomes 0.
        CodeRule rule;
        rule.silent = val("silent") == QLatin1String("1");
        rule.swallow = val("swallow") == QLatin1String("1");
        rule.delayMs = val("delay_ms").toInt();
        behaviour_.codes.insert(code, rule);
        return ControlReply(true, {});
    }
    if (path == QLatin1String("/_sim/dispatch/close"))
        return ControlReply(true, {}, {{QStringLiteral("closed"), dispatch_.closeConnections()}});
    if (path == QLatin1String("/_sim/dispatch/send")) {
        if (val("line").isEmpty())
            return ControlReply(false, QStringLiteral("line is required"));
        return ControlReply(true, {}, {{QStringLiteral("sent"), dispatch_.sendRaw(val("line"))}});
    }
    if (path.startsWith(QLatin1String("/_sim/message/")))
        return messageControl(path, items);
    if (path == QLatin1String("/_sim/web/fault")) {
        bool ok = false;
        WebRule rule;
        rule.fault = FaultByName(val("fault"), &ok);
        if (!ok || val("action").isEmpty())
            return ControlReply(false, QStringLiteral("action and fault (none, http500, html, badjson, results0, "
                                                      "silent, late) are required"));
        // Without count the rule gets remaining -1; a non-numeric count gives 0. The action name
        // is not checked against any list, so a misspelt action installs a rule that no request
        // ever takes.
        rule.remaining = has("count") ? val("count").toInt() : -1;
        rule.delayMs = val("delay_ms").toInt();
        // Setting fault=none removes the action's rule instead of storing a None rule.
        if (rule.fault == WebFault::None)
            behaviour_.web.remove(val("action"));
        else
            behaviour_.web.insert(val("action"), rule);
        return ControlReply(true, {});
    }
    if (path == QLatin1String("/_sim/history")) {
        // The current seed is the starting point, so an item left out keeps its value. The values
        // are clamped; for example, days=1000 becomes 400, and the reply echoes the clamped
        // numbers.
        HistorySeedSettings seed = actions_.historySeed();
        if (has("days"))
            seed.days = std::clamp(val("days").toInt(), 0, 400);
        if (has("per_day"))
            seed.perDay = std::clamp(val("per_day").toInt(), 0, 2000);
        actions_.setHistorySeed(seed);
        return ControlReply(true, {}, {{QStringLiteral("days"), seed.days}, {QStringLiteral("per_day"), seed.perDay}});
    }
    if (path == QLatin1String("/_sim/riders")) {
        RiderTimings &t = behaviour_.timings;
        // Pointers into the timings let the five integer items be parsed the same way: a negative
        // or non-numeric value becomes 0, and an absent item keeps its value.
        const QList<QPair<const char *, int *>> numbers{{"assign_ms", &t.assignMs}, {"start_ms", &t.startMs},
                                                        {"deliver_ms", &t.deliverMs}, {"ack_ms", &t.ackMs},
                                                        {"max_resends", &t.maxResends}};
        for (const auto &n : numbers)
            if (has(n.first))
                *n.second = qMax(0, val(n.first).toInt());
        if (has("extras"))
            behaviour_.extras = val("extras") == QLatin1String("1");
        // Clamped to 0 to 100; for example, assign_message=250 stores 100.
        if (has("assign_message"))
            behaviour_.assignMessagePercent = qBound(0, val("assign_message").toInt(), 100);
        if (has("door_payment")) {
            const QString p = val("door_payment");
            if (p != QLatin1String("K") && p != QLatin1String("C") && p != QLatin1String("A")
                && p != QLatin1String("same"))
                return ControlReply(false, QStringLiteral("door_payment must be K, C, A or same"));
            // "same" is stored as an empty string. A refusal here or for speed comes after the
            // timings and extras were already changed, and those changes stay.
            behaviour_.doorPayment = p == QLatin1String("same") ? QString() : p;
        }
        if (has("speed")) {
            const double s = val("speed").toDouble();
            if (s <= 0)
                return ControlReply(false, QStringLiteral("speed must be above 0"));
            behaviour_.speed = s;
        }
        return ControlReply(true, {});
    }
    if (path == QLatin1String("/_sim/callerid")) {
        if (val("socket").isEmpty())
            return ControlReply(false, QStringLiteral("socket is required"));
        // The path is only stored; ringCall connects to it afresh for each call.
        behaviour_.callerIdSocket = val("socket");
        return ControlReply(true, {});
    }
    if (path == QLatin1String("/_sim/update")) {
        UpdateFeed::Mode mode;
        // An unknown or missing mode leaves the update feed's mode as it was; on success the reply
        // carries the feed's newVersion.
        if (!UpdateFeed::modeByName(ItemValue(items, QStringLiteral("mode")), mode))
            return ControlReply(
                false, QStringLiteral("mode must be none, new, tampered, badsig, short, down, expired or replay"));
        services_.updateFeed().setMode(mode);
        return ControlReply(true, {}, {{QStringLiteral("version"), services_.updateFeed().newVersion()}});
    }
    if (path == QLatin1String("/_sim/order/status")) {
        QString why;
        // A missing or non-numeric status reaches moveOrderTo as 0, and any refusal's reason from
        // it is passed back as the reply text.
        if (!dispatch_.moveOrderTo(val("saleno"), val("status").toInt(), &why))
            return ControlReply(false, why);
        return ControlReply(true, {});
    }
    if (path == QLatin1String("/_sim/order/sample"))
        return ControlReply(true, {}, {{QStringLiteral("saleno"), actions_.putSampleOrder()}});
    // block and line default to "0" only when absent; given but empty, they fail ringCall's
    // patterns.
    if (path == QLatin1String("/_sim/call"))
        return ringCall(val("number"), has("block") ? val("block") : QStringLiteral("0"),
                        has("line") ? val("line") : QStringLiteral("0"));
    return ControlReply(false, QStringLiteral("unknown control path; see /_sim/help"));
}

// Checks all three values against fixed patterns, then connects to the local socket, writes one
// line and disconnects. Each wait can block this thread for up to kCallConnectMs. For example,
// number=0212345678 block=3 line=1 writes "3 1 0212345678\n".
WebReply WebRouter::ringCall(const QString &number, const QString &block, const QString &line) {
    static const QRegularExpression numberForm(QStringLiteral("^[0-9+\\-().]{1,20}$"));
    static const QRegularExpression blockForm(QStringLiteral("^[0-9]{1,5}$"));
    static const QRegularExpression lineForm(QStringLiteral("^[0-9]$"));
    if (!numberForm.match(number).hasMatch())
        return ControlReply(false, QStringLiteral("number must be 1 to 20 digits or + - ( ) . signs"));
    // The pattern admits up to five digits, so 99999 matches; the number check caps the block at
    // 32767.
    if (!blockForm.match(block).hasMatch() || block.toInt() > 32767 || !lineForm.match(line).hasMatch())
        return ControlReply(false, QStringLiteral("block must be 0 to 32767 and line 0 to 9"));
    if (behaviour_.callerIdSocket.isEmpty())
        return ControlReply(false, QStringLiteral("no caller-ID socket known; set it with /_sim/callerid"));
    QLocalSocket socket;
    socket.connectToServer(behaviour_.callerIdSocket);
    if (!socket.waitForConnected(kCallConnectMs))
        return ControlReply(false, QStringLiteral("cannot reach the caller-ID socket: %1").arg(socket.errorString()));
    socket.write(QStringLiteral("%1 %2 %3\n").arg(block, line, number).toUtf8());
    // A write that already left the buffer makes waitForBytesWritten wait for nothing, so an empty
    // write buffer also counts as written.
    const bool written = socket.waitForBytesWritten(kCallConnectMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    // Waiting is needed only when the disconnect did not finish at once.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kCallConnectMs);
    if (!written)
        return ControlReply(false, QStringLiteral("the call could not be written"));
    // Only calls that were written reach the journal as an event.
    journal_.event(QStringLiteral("call %1 on block %2 line %3").arg(number, block, line));
    return ControlReply(true, {});
}

HttpFront::HttpFront(WebRouter &router, bool tls, QObject *parent)
    : QAbstractHttpServer(parent), router_(router), tls_(tls) {}

HttpFront::~HttpFront() = default;

// Always returns true, so every request is answered by this handler. A silent outcome is held
// without a reply, a late one is held with its reply, and every other outcome is written at once.
bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    const WebRouter::Outcome out = router_.route(request, tls_);
    if (out.silent) {
        hold(nextId_++, request, socket, kSilentHoldMs, nullptr);
    } else if (out.delayMs > 0) {
        hold(nextId_++, request, socket, out.delayMs, &out.reply);
    } else {
        QHttpServerResponder responder = makeResponder(request, socket);
        WriteReply(responder, out.reply);
    }
    return true;
}

// Answers with a bare 404 status without a body, unlike the HTML 404 that route builds.
void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

// The responder is made at once because the request is not kept, and each held entry is found by
// its id. The entry is removed either when the client disconnects or when the timer fires,
// whichever comes first.
void HttpFront::hold(int id, const QHttpServerRequest &request, QTcpSocket *socket, int releaseAfterMs,
                     const WebReply *replyLater) {
    auto held = std::make_shared<Held>();
    held->socket = socket;
    held->responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    held_.insert(id, held);
    // A client that gives up first: forget the answer while its socket still exists.
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { held_.remove(id); });
    const bool answer = replyLater != nullptr;
    // The reply is copied into the timer's lambda because replyLater points into the caller's
    // Outcome, which no longer exists once handleRequest returns.
    const WebReply reply = answer ? *replyLater : WebReply();
    QTimer::singleShot(releaseAfterMs, this, [this, id, answer, reply] {
        const std::shared_ptr<Held> h = held_.take(id);
        // Nothing is left to do when the client already disconnected (its entry was removed) or
        // its socket no longer exists.
        if (!h || !h->socket)
            return;
        // A late answer is written only to a socket that is still connected. A silent hold, or a
        // socket in any other state, is aborted instead, so the client sees the connection drop
        // without an answer.
        if (answer && h->socket->state() == QAbstractSocket::ConnectedState)
            WriteReply(*h->responder, reply);
        else
            h->socket->abort();
    });
}
