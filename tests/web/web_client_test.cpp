// The web client against loopback servers: the action table, the headers of each
// profile, the body as the server decodes it, replies and failures, the time-out, the
// error handler versus the error box, TLS trust, and the port rules.

#include "core/clock.h"
#include "core/config.h"
#include "support/fake_message_box.h"
#include "core/paths.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"
#include "web/web_actions.h"
#include "web/web_client.h"
#include "web/web_notices.h"

#include <QDir>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace web;

namespace {

const QString kPath = QStringLiteral("/appdata/quenbypc/quenbypcedit2.php");

// Builds an order-server action on the form-post path, with the profile, port and time-out as each
// test needs them.
WebAction TestAction(ClientProfile profile, int port = 80, int timeoutMs = 5000) {
    WebAction a;
    a.key1 = QStringLiteral("deliverycancel");
    a.path = kPath;
    a.server = ServerRole::Order;
    a.profile = profile;
    a.port = port;
    a.timeoutMs = timeoutMs;
    return a;
}

class WebClientTest : public ::testing::Test {
protected:
    // A fixed clock at 10:00 Seoul time on 14 December 2026 with addend 1000 makes every key2
    // 20262214. The ".invalid" host never resolves, so only routed requests reach a server.
    WebClientTest() : clock_(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Clock::korea())) {
        config_.setHost(QStringLiteral("order"), QStringLiteral("order.invalid"));
        config_.setRequestKeyAddend(1000);
    }

    // A fresh client for each call; waitFor spins the event loop, which lets the loopback server
    // on this thread answer while the test waits.
    WebResult run(const WebRequest &request) {
        WebClient client(config_, clock_);
        return QCoro::waitFor(client.post(request));
    }

    // Sends the order server's port-80 requests to the plain loopback server.
    void routeToServer() { config_.setEndpoint(QStringLiteral("order"), 80, server_.hostPort()); }

    // Declared first and so destroyed last: logs and files written under it stay in place until
    // every other member is gone.
    TempHome home_;
    ManualClock clock_;
    Config config_;
    FakeMessageBoxPresenter boxes_;
    // Declared last and so destroyed first, closing the listener before the client's config and
    // clock go.
    LoopbackHttpServer server_;
};

TEST(WebActionsTest, TableEntries) {
    const struct {
        const char *key1;
        const char *path;
        ServerRole server;
        ClientProfile profile;
        int port;
        int timeoutMs;
    } cases[] = {
        {"companyload", "/appdata/quenbypc/quenbypcload.asp", ServerRole::Maker, ClientProfile::FormPost, 80, 7000},
        {"centerinfo", "/app.quenbypc/app.quenbypc.load.php", ServerRole::Order, ClientProfile::FormPost, 45626, 5000},
        {"companypassedit", "/appdata/quenbypc/quenbypcedit.asp", ServerRole::Maker, ClientProfile::FormPost, 443, 5000},
        {"jibunchangelist", "/appdata/_public/addaddrload.asp", ServerRole::Maker, ClientProfile::HttpSingle, 80, 8000},
        {"deliverysave", "/appdata/quenbypc/quenbypcedit2.php", ServerRole::Order, ClientProfile::HttpNamed, 80, 7000},
        {"deliverysuccess", "/appdata/quenbypc/quenbypcedit2.php", ServerRole::Order, ClientProfile::HttpSingle, 80, 5000},
        {"deliverycardlog2", "/appdata/quenbypc/quenbypcedit2.php", ServerRole::Order, ClientProfile::FormPost, 80, 15000},
        {"ctod", "/app.gcm/app.gcm.php", ServerRole::Order, ClientProfile::HttpSingle, 80, 5000},
        {"deliverymasterload", "/app.delivery.tarvex/store/app.store.load.php", ServerRole::History, ClientProfile::HttpNamed, 80, 10000},
    };
    // Each row is looked up by its key1 name and compared field by field, with the port taken for
    // a non-secure login.
    for (const auto &c : cases) {
        const std::optional<Action> named = ActionNamed(QString::fromUtf8(c.key1));
        ASSERT_TRUE(named.has_value()) << c.key1;
        const WebAction *a = &ActionOf(*named);
        EXPECT_EQ(a->key1, QString::fromUtf8(c.key1));
        EXPECT_EQ(a->path, QString::fromUtf8(c.path)) << c.key1;
        EXPECT_EQ(a->server, c.server) << c.key1;
        EXPECT_EQ(a->profile, c.profile) << c.key1;
        EXPECT_EQ(a->portFor(false), c.port) << c.key1;
        EXPECT_EQ(a->timeoutMs, c.timeoutMs) << c.key1;
    }
    // Unknown and empty names must not resolve to any action.
    EXPECT_FALSE(ActionNamed(QStringLiteral("nosuchaction")).has_value());
    EXPECT_FALSE(ActionNamed(QString()).has_value());
    // The test expects 26 entries with 26 distinct key1 names.
    EXPECT_EQ(AllActions().size(), 26u);
    QSet<QString> keys;
    for (const WebAction &a : AllActions())
        keys.insert(a.key1);
    EXPECT_EQ(keys.size(), 26);
    EXPECT_EQ(kActionCount, 26);
    // Round trip: each enum value's row names back to the same value.
    for (int i = 0; i < kActionCount; ++i) // every constant names its own row
        EXPECT_EQ(ActionNamed(ActionOf(Action(i)).key1), std::optional<Action>(Action(i))) << i;

    // The clock check is the one action without a key1, and it is not found through ActionNamed.
    const WebAction &check = ClockCheckAction();
    EXPECT_TRUE(check.key1.isEmpty());
    EXPECT_EQ(check.path, QStringLiteral("/api/naver/jibun.php"));
    EXPECT_EQ(check.port, 80);
    EXPECT_EQ(check.timeoutMs, 5000);
}

TEST(WebActionsTest, LoginPortFollowsSecureLogin) {
    const WebAction *login = &ActionOf(Action::CompanyLoad);
    // Only the login action changes its port with secure login: 443 when secure, 80 when not.
    EXPECT_EQ(login->portFor(true), 443);
    EXPECT_EQ(login->withSecure(true).port, 443);
    EXPECT_EQ(login->withSecure(false).port, 80);
    // Actions without a secure variant keep their port.
    const WebAction *center = &ActionOf(Action::CenterInfo);
    EXPECT_EQ(center->withSecure(true).port, 45626);
}

TEST_F(WebClientTest, ProfilesSendTheirHeaders) {
    routeToServer();
    const struct {
        ClientProfile profile;
        QByteArray userAgent;
        // An empty expected value only rules out the HttpNamed Accept header, since the other
        // profiles may still send some Accept.
        QByteArray accept;        // empty: not "text/html, */*"
        QByteArray cacheControl;  // empty: not sent
    } cases[] = {
        {ClientProfile::FormPost, "WebPost", "", ""},
        {ClientProfile::HttpNamed,
         "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0", "text/html, */*", ""},
        {ClientProfile::HttpSingle,
         "Mozilla/5.0 (MSIE 6.0; Windows NT 5.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0", "", "no-cache"},
    };
    // Every profile must post form-urlencoded to the same path; only the user agent, Accept and
    // Cache-Control differ.
    for (const auto &c : cases) {
        // Counts before each run, because all cases share one server and its list of recorded
        // requests.
        const qsizetype before = server_.requests().size();
        WebRequest request{TestAction(c.profile), {}, {}, {}};
        const WebResult result = run(request);
        EXPECT_TRUE(result.ok) << result.errorText.toStdString();
        ASSERT_EQ(server_.requests().size(), before + 1);
        const RecordedRequest &seen = server_.requests().last();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.path, kPath.toUtf8());
        EXPECT_EQ(seen.headers.value("content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(seen.headers.value("user-agent"), c.userAgent);
        EXPECT_EQ(seen.headers.value("cache-control"), c.cacheControl);
        if (!c.accept.isEmpty()) {
            EXPECT_EQ(seen.headers.value("accept"), c.accept);
        } else {
            EXPECT_NE(seen.headers.value("accept"), "text/html, */*");
        }
    }
}

TEST_F(WebClientTest, ItemsReachTheServerUnchanged) {
    routeToServer();
    // The values hold '&', '=', '+' and '%', which must be escaped so the server's decoding gives
    // back exactly these strings, plus Korean text and an empty value.
    const FormItems items{{QStringLiteral("param1"), QStringLiteral("store01")},
                          {QStringLiteral("param3"), QStringLiteral("a&b=c+d%20e")},
                          {QStringLiteral("param11"), QStringLiteral("서울특별시 중구 태평로1가")},
                          {QStringLiteral("param4"), QString()}};
    const WebResult result = run({TestAction(ClientProfile::HttpSingle), items, {}, {}});
    ASSERT_TRUE(result.received);
    ASSERT_EQ(server_.requests().size(), 1);

    // The client puts key1 (the action name) and key2 (the request key, 20262214 here) before the
    // caller's items, in that order.
    QList<QPair<QString, QString>> expected{{QStringLiteral("key1"), QStringLiteral("deliverycancel")},
                                            {QStringLiteral("key2"), QStringLiteral("20262214")}};
    for (const FormItem &item : items)
        expected.append({item.name, item.value});
    EXPECT_EQ(server_.requests().first().formItems(), expected);
    // Blanks travel as "+", Korean as UTF-8 bytes.
    EXPECT_TRUE(server_.requests().first().body.contains(
        "param11=%EC%84%9C%EC%9A%B8%ED%8A%B9%EB%B3%84%EC%8B%9C+%EC%A4%91%EA%B5%AC+"));
}

TEST_F(WebClientTest, ClockCheckCarriesNoKey1) {
    routeToServer();
    // Only key2 and the caller's one item should arrive, since the clock check has an empty key1.
    WebRequest request{ClockCheckAction(), {{QStringLiteral("param2"), QStringLiteral("31")}}, {}, {}};
    run(request);
    ASSERT_EQ(server_.requests().size(), 1);
    const auto items = server_.requests().first().formItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, QStringLiteral("key2"));
    EXPECT_EQ(server_.requests().first().path, "/api/naver/jibun.php");
}

TEST_F(WebClientTest, RepliesAreReadAndJudged) {
    routeToServer();
    const struct {
        const char *name;
        int status;
        QByteArray body;
        bool ok;
        WebFailure failure;
    } cases[] = {
        {"json", 200, R"({"results":"1","records":1,"rows":[{"company":"한빛식당"}]})", true, WebFailure::None},
        {"html_error_page", 500, "<html><body>Internal Server Error</body></html>", false, WebFailure::NotJson},
        {"html_not_found", 404, "<html>Not Found</html>", false, WebFailure::NotJson},
    };
    for (const auto &c : cases) {
        // The content type is "text/html" in every case, so judging goes by the body's bytes: the
        // JSON case still succeeds.
        server_.setReply({c.status, c.body, "text/html", {}, false});
        const WebResult result = run({TestAction(ClientProfile::FormPost), {}, {}, {}});
        EXPECT_TRUE(result.received) << c.name;
        EXPECT_EQ(result.ok, c.ok) << c.name;
        // A parsed reply exists only when the body was valid JSON, and the raw body and HTTP
        // status are kept either way.
        EXPECT_EQ(result.reply.has_value(), c.ok) << c.name;
        EXPECT_EQ(result.failure, c.failure) << c.name;
        EXPECT_EQ(result.httpStatus, c.status) << c.name;
        EXPECT_EQ(result.body, c.body) << c.name;
    }
    // A reply that is not JSON ends the action without any message.
    EXPECT_TRUE(boxes_.calls().isEmpty());
}

TEST_F(WebClientTest, RawBodyIsLeftToTheCaller) {
    routeToServer();
    const struct {
        const char *name;
        int status;
        QByteArray body;
    } cases[] = {
        {"json", 200, R"({"results":"1","records":1,"rows":[{"company":"한빛식당"}]})"},
        {"html_error_page", 500, "<html><body>Internal Server Error</body></html>"},
    };
    for (const auto &c : cases) {
        server_.setReply({c.status, c.body, "text/html", {}, false});
        WebRequest request{TestAction(ClientProfile::FormPost), {}, {}, {}};
        // With keepRawBody the client skips JSON judging, so even a 500 HTML page counts as ok,
        // and no parsed reply is made.
        request.keepRawBody = true;
        const WebResult result = run(request);
        EXPECT_TRUE(result.received) << c.name;
        EXPECT_TRUE(result.ok) << c.name;
        EXPECT_FALSE(result.reply.has_value()) << c.name;
        EXPECT_EQ(result.failure, WebFailure::None) << c.name;
        EXPECT_EQ(result.httpStatus, c.status) << c.name;
        EXPECT_EQ(result.body, c.body) << c.name;
    }
    // A failure below HTTP is still one.
    config_.setEndpoint(QStringLiteral("order"), 80, QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()));
    WebRequest refused{TestAction(ClientProfile::FormPost), {}, {}, {}};
    refused.keepRawBody = true;
    const WebResult result = run(refused);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.received);
    EXPECT_EQ(result.failure, WebFailure::Network);
}

TEST_F(WebClientTest, JsonReplyGivesItsMembers) {
    routeToServer();
    server_.setReply({200, R"({"results":"1","records":"1","rows":[{"center_webserver":"log.example"}]})",
                      "application/json", {}, false});
    const WebResult result = run({TestAction(ClientProfile::FormPost), {}, {}, {}});
    ASSERT_TRUE(result.ok);
    // JudgeCommon inspects the parsed reply's common fields, and rows[0] then gives its member by
    // name.
    EXPECT_TRUE(JudgeCommon(*result.reply));
    EXPECT_EQ(result.reply->requireElement(QStringLiteral("rows"), 0).require(QStringLiteral("center_webserver")),
              QStringLiteral("log.example"));
}

TEST_F(WebClientTest, TimeOutBoundsTheRequest) {
    routeToServer();
    // The silent reply makes the server record the request and never answer, so only the 300 ms
    // time-out can end it.
    server_.setReply({200, "{}", "application/json", {}, true});
    QList<int> codes;
    WebRequest request{TestAction(ClientProfile::FormPost, 80, 300), {}, {},
                       [&codes](const QString &, int code) { codes.append(code); }};
    const WebResult result = run(request);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.received);
    EXPECT_EQ(result.failure, WebFailure::Timeout);
    EXPECT_EQ(result.errorCode, QNetworkReply::TimeoutError);
    // The error handler is called exactly once, with the time-out code.
    EXPECT_EQ(codes, QList<int>{QNetworkReply::TimeoutError});
    EXPECT_EQ(server_.requests().size(), 1);  // it did reach the server
    EXPECT_TRUE(boxes_.calls().isEmpty());
}

TEST_F(WebClientTest, NetworkFailureGoesToTheHandlerAndNeverToABox) {
    // A port that was just released refuses connections, which gives a connection-refused failure
    // every time.
    config_.setEndpoint(QStringLiteral("order"), 80,
                        QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()));
    const struct {
        const char *name;
        ClientProfile profile;
        bool withHandler;
        int handlerCalls;
        int boxes;
    } cases[] = {
        {"form_post_with_handler", ClientProfile::FormPost, true, 1, 0},
        {"form_post_without_handler", ClientProfile::FormPost, false, 0, 0},
        {"http_client_is_silent", ClientProfile::HttpSingle, false, 0, 0},
        {"http_client_ignores_handler", ClientProfile::HttpNamed, true, 0, 0},
    };
    // Only the form-post profile with a handler calls it; the HTTP profiles never do, even when
    // given one, and no case opens a box.
    for (const auto &c : cases) {
        boxes_.clear();
        int calls = 0;
        QString handlerText;
        WebRequest request{TestAction(c.profile), {{QStringLiteral("param2"), QStringLiteral("secret")}}, {}, {}};
        if (c.withHandler)
            request.onError = [&](const QString &text, int) {
                ++calls;
                handlerText = text;
            };
        const WebResult result = run(request);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.failure, WebFailure::Network) << c.name;
        EXPECT_EQ(result.errorCode, QNetworkReply::ConnectionRefusedError) << c.name;
        EXPECT_FALSE(result.errorText.isEmpty()) << c.name;
        EXPECT_EQ(calls, c.handlerCalls) << c.name;
        if (calls > 0) {
            EXPECT_EQ(handlerText, result.errorText) << c.name;
        }
        ASSERT_EQ(boxes_.calls().size(), c.boxes) << c.name;
        // The Korean text is fixed by failure kind and code, whatever the profile.
        EXPECT_EQ(FailureMessage(result.failure, result.errorCode),
                  QStringLiteral("서버에 연결할 수 없습니다 (연결 거부).")) << c.name;
    }
    // Every failure is logged by action, never with the request's values.
    QFile log(Paths::InfoLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // One line per case names the action, four in all, and the form value "secret" appears in
    // none.
    EXPECT_EQ(logged.count("deliverycancel"), 4);
    EXPECT_FALSE(logged.contains("secret"));
}

TEST_F(WebClientTest, FailureTextNamesTheKindAndHostOnly) {
    const quint16 port = UnusedLoopbackPort();
    config_.setEndpoint(QStringLiteral("order"), 80, QStringLiteral("127.0.0.1:%1").arg(port));
    QString handlerText;
    WebRequest request{TestAction(ClientProfile::FormPost),
                       {{QStringLiteral("param2"), QStringLiteral("secret")}},
                       {},
                       [&handlerText](const QString &text, int) { handlerText = text; }};
    const WebResult result = run(request);
    // The failure text holds the error name and the host only, without the port or any form value.
    EXPECT_EQ(result.errorText, QStringLiteral("ConnectionRefusedError from 127.0.0.1"));
    EXPECT_EQ(handlerText, result.errorText);
    QFile log(Paths::InfoLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // The log line carries the numeric error code in parentheses before the same text.
    EXPECT_TRUE(logged.contains(QStringLiteral("failed (%1): ConnectionRefusedError from 127.0.0.1")
                                    .arg(int(QNetworkReply::ConnectionRefusedError))))
        << logged.toStdString();
    // Neither the form's values nor the address asked for with its port.
    EXPECT_FALSE(logged.contains(QStringLiteral("secret")));
    EXPECT_FALSE(logged.contains(QString::number(port)));
}

TEST_F(WebClientTest, RedirectsAreNotFollowedAndCookiesNotKept) {
    routeToServer();
    // The 302 carries both a Location header and a cookie, so one reply tests both rules.
    server_.setReply({302, "", "text/html",
                      {{"Location", "/elsewhere"}, {"Set-Cookie", "ASPSESSIONID=abc; path=/"}}, false});
    const WebResult first = run({TestAction(ClientProfile::HttpNamed), {}, {}, {}});
    EXPECT_TRUE(first.received);
    EXPECT_EQ(first.httpStatus, 302);
    EXPECT_FALSE(first.ok);
    // Following the Location would have left a second recorded request here.
    ASSERT_EQ(server_.requests().size(), 1);  // the redirect was not followed

    // One client for both posts: a kept cookie from the first reply would show up in the second
    // request.
    WebClient client(config_, clock_);
    QCoro::waitFor(client.post({TestAction(ClientProfile::HttpNamed), {}, {}, {}}));
    QCoro::waitFor(client.post({TestAction(ClientProfile::HttpNamed), {}, {}, {}}));
    // Three in all: one from the first run and two from this client.
    ASSERT_EQ(server_.requests().size(), 3);
    // Headers are recorded in lower case, so "cookie" is the name to look for.
    EXPECT_FALSE(server_.requests().last().headers.contains("cookie"));
}

TEST_F(WebClientTest, PortRules) {
    // A maker host is needed for the login case, which goes to the maker server.
    config_.setHost(QStringLiteral("maker"), QStringLiteral("maker.example"));
    WebClient client(config_, clock_);
    const struct {
        const char *name;
        WebAction action;
        QString host;
        QString expectedHost;
        int port;
        bool tls;
    } cases[] = {
        {"zero_is_80", TestAction(ClientProfile::FormPost, 0), {}, "order.invalid", 80, false},
        {"tls_443", TestAction(ClientProfile::FormPost, 443), {}, "order.invalid", 443, true},
        {"tls_45626", TestAction(ClientProfile::FormPost, 45626), {}, "order.invalid", 45626, true},
        {"plain_8080", TestAction(ClientProfile::FormPost, 8080), {}, "order.invalid", 8080, false},
        {"http_always_80", TestAction(ClientProfile::HttpSingle, 443), {}, "order.invalid", 80, false},
        {"login_secure", ActionOf(Action::CompanyLoad).withSecure(true), {}, "maker.example", 443, true},
        {"history_host", ActionOf(Action::CallMoneySubLoad), "log.example", "log.example", 80, false},
    };
    // endpointFor only resolves host, port and TLS, without sending anything. By the cases: port 0
    // means 80, 443 and 45626 use TLS, an HttpSingle action always uses plain 80, and a host given
    // in the request replaces the role's host.
    for (const auto &c : cases) {
        const Endpoint e = client.endpointFor({c.action, {}, c.host, {}});
        EXPECT_EQ(e.host, c.expectedHost) << c.name;
        EXPECT_EQ(e.port, c.port) << c.name;
        EXPECT_EQ(e.tls, c.tls) << c.name;
    }
}

TEST_F(WebClientTest, PortZeroReachesThePlainPort80Mapping) {
    routeToServer();
    // Port 0 must resolve to the same port-80 mapping that routeToServer set up, so the request
    // reaches the loopback server.
    const WebResult result = run({TestAction(ClientProfile::FormPost, 0), {}, {}, {}});
    EXPECT_TRUE(result.ok) << result.errorText.toStdString();
    EXPECT_EQ(server_.requests().size(), 1);
}

// Certificates made with openssl in the test's folder: a test CA with a server
// certificate for 127.0.0.1, and a self-signed certificate nobody trusts.
class WebClientTlsTest : public WebClientTest {
protected:
    // Runs openssl in the temporary home, so relative file names land there; a non-zero exit or a
    // 30 s stall fails the test and shows stderr.
    bool openssl(const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(home_.path());
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            ADD_FAILURE() << "openssl " << args.join(' ').toStdString() << ": "
                          << p.readAllStandardError().toStdString();
            return false;
        }
        return true;
    }

    bool makeCertificates() {
        // Every key is a P-256 elliptic-curve key without a passphrase, matching the EC key type
        // that LoopbackHttpServer loads.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile ext(home_.file(QStringLiteral("server.ext")));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        ext.close();
        // Builds four files: a CA, a server key and request, the server certificate signed by that
        // CA, and a self-signed "rogue" certificate with the same name. All are valid for two
        // days.
        return openssl(QStringList{"req", "-x509"} + ec +
                       QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Test CA",
                                   "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                   "keyUsage=critical,keyCertSign,cRLSign"}) &&
               openssl(QStringList{"req"} + ec +
                       QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) &&
               openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}) &&
               openssl(QStringList{"req", "-x509"} + ec +
                       QStringList{"-keyout", "rogue.key", "-out", "rogue.pem", "-days", "2", "-subj",
                                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    }

    // Trusts only ca.pem and maps the TLS port 45626 to the given server, so the result depends
    // only on which certificate that server presents.
    WebResult postTo(const LoopbackHttpServer &tlsServer, int timeoutMs = 5000) {
        config_.setCaFile(home_.file(QStringLiteral("ca.pem")));
        config_.setEndpoint(QStringLiteral("order"), 45626, tlsServer.hostPort());
        // The fourth member is a do-nothing error handler.
        return run({TestAction(ClientProfile::FormPost, 45626, timeoutMs), {}, {}, {[](const QString &, int) {}}});
    }
};

TEST_F(WebClientTlsTest, TrustStoreDecides) {
    ASSERT_TRUE(makeCertificates());
    const struct {
        const char *name;
        const char *cert;
        const char *key;
        bool ok;
    } cases[] = {
        {"signed_by_test_ca", "server.pem", "server.key", true},
        {"untrusted_self_signed", "rogue.pem", "rogue.key", false},
    };
    for (const auto &c : cases) {
        boxes_.clear();
        // A new server per case, serving that case's certificate and key.
        LoopbackHttpServer tlsServer(home_.file(QString::fromUtf8(c.cert)), home_.file(QString::fromUtf8(c.key)));
        ASSERT_TRUE(tlsServer.isListening()) << c.name;
        const WebResult result = postTo(tlsServer);
        EXPECT_EQ(result.ok, c.ok) << c.name << ": " << result.errorText.toStdString();
        // A failed handshake never hands the connection to accept(), so the untrusted case records
        // no request.
        EXPECT_EQ(tlsServer.requests().size(), c.ok ? 1 : 0) << c.name;
        if (!c.ok) {
            EXPECT_EQ(result.failure, WebFailure::Network) << c.name;
            EXPECT_EQ(result.errorCode, QNetworkReply::SslHandshakeFailedError) << c.name;
        }
    }
}

TEST_F(WebClientTlsTest, TlsPortNeverSpeaksPlainHttp) {
    // A plain server on the mapped TLS port sees a TLS hello, never an HTTP request.
    const WebResult result = postTo(server_, 1000);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.failure, WebFailure::None);
    EXPECT_TRUE(server_.requests().isEmpty());
}

} // namespace

// Fixes the Korean message for each failure kind and network error code. None gives an empty text,
// and a time-out gives the same text with or without its code.
TEST(WebFailureMessage, SaysInKoreanWhatFailed) {
    const struct {
        WebFailure failure;
        int code;
        const char *text;
    } cases[] = {
        {WebFailure::None, 0, ""},
        {WebFailure::Timeout, QNetworkReply::TimeoutError, "서버 응답 시간이 초과되었습니다."},
        {WebFailure::Timeout, 0, "서버 응답 시간이 초과되었습니다."},
        {WebFailure::NotJson, 0, "서버의 응답을 읽을 수 없습니다."},
        {WebFailure::Network, QNetworkReply::ConnectionRefusedError, "서버에 연결할 수 없습니다 (연결 거부)."},
        {WebFailure::Network, QNetworkReply::HostNotFoundError,
         "서버 주소를 찾을 수 없습니다. 인터넷 연결을 확인하세요."},
        {WebFailure::Network, QNetworkReply::RemoteHostClosedError, "서버가 연결을 끊었습니다."},
        {WebFailure::Network, QNetworkReply::SslHandshakeFailedError,
         "서버와 보안 연결을 맺을 수 없습니다 (인증서 확인 실패)."},
        {WebFailure::Network, QNetworkReply::TemporaryNetworkFailureError,
         "네트워크에 연결되어 있지 않습니다. 인터넷 연결을 확인하세요."},
        {WebFailure::Network, QNetworkReply::ProxyNotFoundError, "프록시 서버를 통해 연결할 수 없습니다."},
        {WebFailure::Network, QNetworkReply::ProtocolFailure, "서버와 통신할 수 없습니다 (네트워크 오류 399)."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FailureMessage(c.failure, c.code), QString::fromUtf8(c.text)) << int(c.failure) << " " << c.code;
}
