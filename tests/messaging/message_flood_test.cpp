// A flood of agency and rider messages over a real dispatch link: 5,000 distinct messages
// of 64 KiB each from a server on loopback. What waits, what the boxes keep, the "msgsave"
// posts in flight and the memory stay within their bounds; the loop drains; every rider
// message shown is acknowledged. Equal messages are not merged.

#include "core/clock.h"
#include "core/config.h"
#include "core/cp949.h"
#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_handler.h"
#include "dispatch/fake_windows.h"
#include "messaging/delivery_labels.h"
#include "messaging/message_center.h"
#include "messaging/message_panel.h"
#include "messaging/sound_player.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RecordingSounds : public SoundPlayer {
public:
    QStringList played;
    void PlayEventSound(const QString &set) override { played << set; }
};

// The window side: messages go to the center the way the main window hands them over.
class MessageWindows : public FakeWindows {
public:
    MessageCenter *center = nullptr;
    void ShowIncomingMessage(const QString &code, const QString &text, const QString &flag,
                             const QString &phone) override {
        QueueIncomingMessage(center, code, text, flag, phone);
    }
};

// A dispatch server that, once the program has connected, writes the lines given, keeping
// no more than 1 MiB queued at a time; it counts the rider acknowledgements it reads.
class FloodingServer {
public:
    explicit FloodingServer(QList<QByteArray> lines) : lines_(std::move(lines)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                peer_ = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    while (s->canReadLine())
                        if (s->readLine().startsWith("TPHONE002_2|"))
                            ++acks_;
                });
                QObject::connect(s, &QTcpSocket::bytesWritten, [this] { more(); });
                more();
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    bool allSent() const { return next_ == lines_.size(); }
    int acks() const { return acks_; }

private:
    void more() {
        while (peer_ && next_ < lines_.size() && peer_->bytesToWrite() < 1024 * 1024)
            peer_->write(lines_.at(next_++));
    }
    QTcpServer server_;
    QTcpSocket *peer_ = nullptr;
    QList<QByteArray> lines_;
    qsizetype next_ = 0;
    int acks_ = 0;
};

qint64 ResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

struct Flood {
    ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(3, 0), QTimeZone::utc())};
    MessagePanel panel;
    DeliveryStateLabel label;
    RecordingSounds sounds;
    MessageWindows windows;
    DispatchController controller{clock, nullptr};
    DispatchLineHandler handler{controller, clock, windows, nullptr, false};
    std::unique_ptr<MessageCenter> center;
    int postsInFlight = 0;
    int mostInFlight = 0;
    int posted = 0;
    int acksSent = 0;

    Flood() {
        MessageCenterPorts ports;
        // A save answers after a few milliseconds, as a server on the same machine would.
        ports.post = [this](web::WebRequest) -> QCoro::Task<web::WebResult> {
            ++posted;
            mostInFlight = std::max(mostInFlight, ++postsInFlight);
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(2);
            co_await timer;
            --postsInFlight;
            web::WebResult result;
            result.ok = true;
            co_return result;
        };
        ports.send = [this](const QString &line) {
            acksSent += line.startsWith(QLatin1String("TPHONE002_2|")) ? 1 : 0;
            return controller.send(line);
        };
        center = std::make_unique<MessageCenter>(clock, panel, label, sounds, std::move(ports));
        center->setStore({"st01", "gn01", "맛집"});
        windows.center = center.get();
        controller.setHandler(&handler);
    }
    // The saves still on their way end before the ports they use go.
    ~Flood() {
        WaitUntil([this] { return center->savesInFlight() == 0 && center->savesWaiting() == 0; });
    }
    void connectTo(quint16 port) {
        DispatchSession s;
        s.identity.storeid = QStringLiteral("st01");
        s.identity.terminalid = QStringLiteral("st01-pc");
        s.identity.centerip = QStringLiteral("dispatch.invalid");
        s.schedule = ServiceSchedule{ServiceDays::everyDay(), QTime(0, 0), QTime(0, 0)};
        Config config;
        config.setEndpoint(QStringLiteral("dispatch"), 4040, QStringLiteral("127.0.0.1:%1").arg(port));
        controller.setSession(s, config);
        controller.start();
    }
};

TEST(MessageFlood, FiveThousandLongMessagesStayWithinTheirBounds) {
    TempHome home;
    constexpr int kMessages = 5000;
    const qsizetype textBytes = 64 * 1024 - 64;
    QList<QByteArray> lines;
    int riderMessages = 0;
    for (int i = 0; i < kMessages; ++i) {
        QByteArray text = "m" + QByteArray::number(i) + ' ';
        text += QByteArray(textBytes - text.size(), 'x');
        const bool rider = i % 2 == 1;
        riderMessages += rider ? 1 : 0;
        lines << (rider ? "TPHONE002_1|0105555" + QByteArray::number(1000 + i % 9000) + '|' + text + '\n'
                        : "TD2001|" + text + '\n');
    }
    FloodingServer server(lines);
    Flood flood;

    const qint64 before = ResidentBytes();
    qint64 peak = before;
    qsizetype mostWaiting = 0, mostWaitingChars = 0, mostSavesWaiting = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        peak = std::max(peak, ResidentBytes());
        mostWaiting = std::max(mostWaiting, flood.center->incomingWaiting());
        mostWaitingChars = std::max(mostWaitingChars, flood.center->incomingWaitingChars());
        mostSavesWaiting = std::max(mostSavesWaiting, flood.center->savesWaiting());
    });
    sampler.start(20);
    flood.connectTo(server.port());

    // Drains: the newest message of each kind shown (the bounds never drop the newest line, and
    // "all written" on the server's side does not mean all read on the program's side yet),
    // nothing left waiting, every save done.
    const auto newestShown = [&](MessageBoxKind box, int number) {
        const QList<MessageLine> &kept = flood.panel.entries(box);
        return !kept.isEmpty() && kept.last().text.startsWith(QStringLiteral("m%1 ").arg(number));
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            return server.allSent() && newestShown(MessageBoxKind::Agency, kMessages - 2) &&
                   newestShown(MessageBoxKind::Rider, kMessages - 1) && !flood.controller.inbox().busy() &&
                   flood.center->incomingWaiting() == 0 && flood.center->savesInFlight() == 0 &&
                   flood.center->savesWaiting() == 0;
        },
        240000));
    sampler.stop();

    EXPECT_LE(mostWaiting, DispatchInbox::kMaxPending);
    EXPECT_LE(mostWaitingChars, DispatchInbox::kMaxPendingChars);
    EXPECT_LE(mostSavesWaiting, MessageCenter::kMaxSavesWaiting);
    EXPECT_LE(flood.mostInFlight, MessageCenter::kMaxSavesInFlight);
    EXPECT_GT(flood.posted, 0);
    for (const MessageBoxKind box : {MessageBoxKind::Agency, MessageBoxKind::Rider}) {
        const QList<MessageLine> &kept = flood.panel.entries(box);
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_LE(kept.size(), MessagePanel::kMaxBoxLines);
        qsizetype chars = 0;
        for (const MessageLine &l : kept)
            chars += l.text.size();
        EXPECT_LE(chars, MessagePanel::kMaxBoxChars);
        EXPECT_EQ(flood.panel.lines(box).size(), kept.size()); // the box shows what the list keeps
    }
    // One burst, one sound.
    EXPECT_EQ(flood.sounds.played, QStringList{QStringLiteral("delivery_message")});
    // Every rider message shown was acknowledged over the link (those dropped unshown were not).
    EXPECT_GT(flood.acksSent, 0);
    EXPECT_LE(flood.acksSent, riderMessages);
    EXPECT_TRUE(WaitUntil([&] { return server.acks() == flood.acksSent; })) << server.acks() << " of " << flood.acksSent;
    EXPECT_EQ(flood.acksSent + flood.center->incomingDropped() >= riderMessages, true);
#if !defined(__SANITIZE_ADDRESS__)
    // Far below what the flood's text alone would take (320 MiB of bytes, twice that as text).
    EXPECT_LT(peak - before, 200LL * 1024 * 1024) << (peak - before) / (1024 * 1024) << " MiB";
#endif
    flood.controller.shutdown();
}

// A rider who sends the same text twice sees it twice and is acknowledged twice, even when
// the second arrives while the first still waits.
TEST(MessageFlood, AnEqualMessageTwiceIsShownAndAcknowledgedTwice) {
    TempHome home;
    const QByteArray rider = cp949::Encode(QStringLiteral("TPHONE002_1|01055556666|네\n"));
    const QByteArray agency = cp949::Encode(QStringLiteral("TD2001|네\n"));
    FloodingServer server({rider, rider, agency, agency});
    Flood flood;
    flood.connectTo(server.port());
    ASSERT_TRUE(WaitUntil([&] {
        return flood.panel.entries(MessageBoxKind::Rider).size() == 2 &&
               flood.panel.entries(MessageBoxKind::Agency).size() == 2 && server.acks() == 2;
    }));
    EXPECT_EQ(flood.panel.lines(MessageBoxKind::Rider).size(), 2);
    EXPECT_EQ(flood.panel.lines(MessageBoxKind::Agency).size(), 2);
    flood.controller.shutdown();
}

} // namespace
