// Reply bodies from every server are read with a size cap: a reply that announces a body
// over the cap is refused before its body comes, and one that streams past the cap is cut
// off while it streams. Both end as a failure the caller sees, with nothing kept of the body.

#include "addresses/road_search.h"
#include "customers/safe_number.h"
#include "core/clock.h"
#include "core/config.h"
#include "support/temp_home.h"
#include "web/reply_limit.h"
#include "web/web_client.h"
#include "web/web_notices.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace web;

namespace {

// Answers every request with 200 and a body of `total` bytes, written piece by piece as the
// connection takes them (no Content-Length, the end of the body is the end of the
// connection), or announces `announced` bytes in Content-Length and then sends nothing.
class FloodServer : public QObject {
public:
    explicit FloodServer(qint64 total, qint64 announced = -1) : total_(total), announced_(announced) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection())
                serve(s);
        });
    }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    qint64 sent() const { return sent_; }
    qint64 total() const { return total_; }

private:
    struct Connection {
        QByteArray request;
        bool started = false;
        qint64 sent = 0;
    };

    void serve(QTcpSocket *s) {
        s->setParent(this);
        auto c = std::make_shared<Connection>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, c] {
            c->request += s->readAll();
            if (c->started || !c->request.contains("\r\n\r\n"))
                return;
            c->started = true;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
            if (announced_ >= 0)
                head += "Content-Length: " + QByteArray::number(announced_) + "\r\n\r\n";
            else
                head += "Connection: close\r\n\r\n";
            s->write(head);
            if (announced_ < 0)
                more(s, *c);
        });
        connect(s, &QTcpSocket::bytesWritten, s, [this, s, c] {
            if (announced_ < 0 && c->started && s->bytesToWrite() == 0)
                more(s, *c);
        });
    }
    void more(QTcpSocket *s, Connection &c) {
        if (s->state() != QAbstractSocket::ConnectedState)
            return;
        if (c.sent >= total_) {
            s->disconnectFromHost();
            return;
        }
        const qint64 n = std::min<qint64>(kPiece, total_ - c.sent);
        s->write(QByteArray(n, 'x'));
        c.sent += n;
        sent_ = std::max(sent_, c.sent);
    }

    static constexpr qint64 kPiece = 64 * 1024;
    QTcpServer server_;
    qint64 total_;
    qint64 announced_;
    qint64 sent_ = 0; // the most any one connection was sent
};

// Well past the cap and past anything the loopback connection buffers between the two ends,
// so that a client that read it all would be seen.
constexpr qint64 kFlood = kMaxReplyBytes + 32 * 1024 * 1024;

WebAction OrderAction() {
    WebAction a;
    a.key1 = QStringLiteral("deliveryload");
    a.path = QStringLiteral("/appdata/quenbypc/quenbypcload.php");
    a.server = ServerRole::Order;
    a.profile = ClientProfile::FormPost;
    a.port = 80;
    a.timeoutMs = 20000;
    return a;
}

WebResult PostTo(const FloodServer &server) {
    const ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Clock::korea()));
    Config config;
    config.setEndpoint(QStringLiteral("order"), 80, server.hostPort());
    WebClient client(config, clock);
    return QCoro::waitFor(client.post({OrderAction(), {}, {}, {}}));
}

TEST(ReplyLimit, WebReplyAnnouncingMoreThanTheCapIsRefusedBeforeItsBody) {
    TempHome home;
    FloodServer server(0, kMaxReplyBytes + 1); // announces, then sends nothing: only the header can tell
    const WebResult result = PostTo(server);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.received);
    EXPECT_EQ(result.failure, WebFailure::TooLarge);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_FALSE(FailureMessage(result.failure, result.errorCode).isEmpty());
}

TEST(ReplyLimit, WebReplyStreamingPastTheCapIsCutOff) {
    TempHome home;
    FloodServer server(kFlood);
    const WebResult result = PostTo(server);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.received);
    EXPECT_EQ(result.failure, WebFailure::TooLarge);
    EXPECT_TRUE(result.body.isEmpty());
    // The client stopped the transfer instead of reading the flood to its end.
    EXPECT_LT(server.sent(), server.total());
}

TEST(ReplyLimit, WebReplyAtTheCapIsRead) {
    TempHome home;
    FloodServer server(kMaxReplyBytes);
    const WebResult result = PostTo(server);
    EXPECT_TRUE(result.received);
    EXPECT_EQ(result.body.size(), kMaxReplyBytes);
    EXPECT_EQ(result.failure, WebFailure::NotJson); // read in full, judged as any other reply
}

TEST(ReplyLimit, RoadSearchReplyStreamingPastTheCapGivesNoAddresses) {
    TempHome home;
    FloodServer server(kFlood);
    Config config;
    config.setEndpoint(QStringLiteral("roadsearch"), 80, server.hostPort());
    RoadAddressClient client(config);
    const QStringList found =
        QCoro::waitFor(client.QueryRoadAddress(QStringLiteral("서울특별시"), QStringLiteral("테헤란로")));
    EXPECT_TRUE(found.isEmpty());
    EXPECT_LT(server.sent(), server.total());
}

TEST(ReplyLimit, CountsEveryPieceAgainstTheCap) {
    // The cap itself, on a small scale: what a reply may hold and where it stops.
    TempHome home;
    FloodServer server(300);
    QNetworkAccessManager manager;
    for (const qint64 cap : {qint64(300), qint64(299)}) {
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://%1/").arg(server.hostPort()))));
        auto *limit = new ReplyLimit(reply, cap);
        ASSERT_TRUE(QCoro::waitFor(qCoro(reply).waitForFinished()));
        EXPECT_EQ(limit->oversize(), cap < 300) << cap;
        EXPECT_EQ(limit->take().size(), cap < 300 ? 0 : 300) << cap;
        reply->deleteLater();
    }
}

} // namespace

TEST(ReplyLimit, SafeNumberReplyStreamingPastTheCapGivesNoNumber) {
    TempHome home;
    FloodServer server(kFlood);
    const ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Clock::korea()));
    Config config;
    config.setEndpoint(QStringLiteral("safenumber"), safenumber::kPrimaryPort, server.hostPort());
    SafeNumberService service(config, clock);
    const QString number = QCoro::waitFor(
        service.AssignSafeNumber(QStringLiteral("01012345678"), QStringLiteral("food"), QString(), QString()));
    EXPECT_TRUE(number.isEmpty());
    EXPECT_LT(server.sent(), server.total());
}
