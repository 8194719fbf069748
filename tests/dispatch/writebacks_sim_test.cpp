// One whole order life against agency-sim: the controller connects (CONN, TD1090), the
// handler and the write-backs answer what the dispatch server reports, and the order server
// receives sendsuccess, sawonsave, deliverystart and deliverysuccess in that order, with the
// sounds of each step and the acknowledgement of the completion.

#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_handler.h"
#include "dispatch/dispatch_writebacks.h"
#include "fake_windows.h"
#include "core/clock.h"
#include "core/config.h"
#include "support/sim_harness.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {


// The main window's side, reduced to what this order life shows.
class ListAndEffects : public WriteBackList, public WriteBackSounds, public WriteBackAlerts, public OpenRequestSource {
public:
    // Rows served through openRequests, filled after the order is saved.
    QList<OpenRequestRow> rows;
    // Sound sets and code:text messages in arrival order. Alerts also land in sounds with an
    // alert: prefix, so any alert breaks the sound sequence check.
    QStringList sounds, messages;
    int reloads = 0;
    QList<OpenRequestRow> openRequests() const override { return rows; }
    // The customer number lookup answers 0 for every input.
    QString customerNumber(const QString &) const override { return QStringLiteral("0"); }
    QCoro::Task<> LoadDeliveryList(const QString &) override {
        ++reloads;
        co_return;
    }
    void ShowIncomingMessage(const QString &code, const QString &text, const QString &) override {
        messages << code + QLatin1Char(':') + text;
    }
    void PlayEventSound(const QString &set) override { sounds << set; }
    void showServerAlert(const QString &title, const QString &, int) override { sounds << "alert:" + title; }
};

// Journal records keep form items as [name, value] arrays. Returns the value of the first matching
// name, or an empty string if none matches.
QString Item(const QJsonObject &record, const QString &name) {
    for (const QJsonValue &pair : record.value(QStringLiteral("items")).toArray())
        if (pair.toArray().at(0).toString() == name)
            return pair.toArray().at(1).toString();
    return {};
}

TEST(WriteBacksAgainstSim, WholeOrderLifeIsWrittenBackInOrderAndAcknowledged) {
    TempHome home;
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    // Riders assign, start and deliver 200 ms apart, with no extra events and door payment C, so
    // every step fits in the 30 s wait below.
    ASSERT_TRUE(sim.control("/_sim/riders", {{"assign_ms", "200"}, {"start_ms", "200"}, {"deliver_ms", "200"},
                                              {"ack_ms", "60000"}, {"extras", "0"}, {"door_payment", "C"}}));

    const Config config = Config::load(sim.configFile);
    Clock clock;
    web::WebClient client(config, clock);
    ListAndEffects list;
    FakeWindows windows;
    DispatchController controller(clock, &list);
    StoreIdentity store;
    store.storeid = QStringLiteral("demo");
    store.centerid = QStringLiteral("gn01");
    // The runner posts through the shared web client and sends lines through the controller. The
    // list object serves as list, sounds and alerts, and the last argument is null.
    DispatchWriteBackRunner runner(store,
                                   DispatchWriteBackRunner::posterFor(client),
                                   [&](const QString &line) { return controller.send(line); }, list, list, list,
                                   nullptr);
    DispatchLineHandler handler(controller, clock, windows, &runner, false);
    // The handler is registered before start so the first answers reach it.
    controller.setHandler(&handler);
    // Every day has 00:00 as both start and end; the rules tests show that equal times hold back
    // only that single instant.
    ServiceSchedule allDays{ServiceDays::everyDay(), QTime(0, 0), QTime(0, 0)};
    DispatchSession session;
    session.identity = store;
    session.identity.terminalid = QStringLiteral("demo-pc");
    session.identity.centerip = QStringLiteral("127.0.0.1");
    session.schedule = allDays;
    controller.setSession(session, config);
    controller.start();
    // The balance window shows that CONN and TD1090 went out and were answered within ten seconds.
    ASSERT_TRUE(WaitUntil([&] { return windows.count("balance") > 0; }, 10000)) << "no TD1090 answer";

    // The request as the order submission leaves it: saved at the order server, then sent.
    const QDateTime now = clock.now();
    // The sale number and both stamps come from one now, so they agree; arrival is 1200 s, twenty
    // minutes, later.
    const QString saleno = now.toString(QStringLiteral("yyMMddHHmmss"));
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString arrival = now.addSecs(1200).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    web::FormItems save{{"param1", "demo"}, {"param3", saleno}, {"param4", "gn01"}, {"param5", "0"},
                        {"param6", stamp}, {"param7", arrival}, {"param8", "고향집 역삼점"}, {"param9", "02-555-1234"},
                        {"param10", ""}, {"param11", "서울 강남구 역삼동"}, {"param12", "736-1"},
                        {"param13", "1층 고향집"}, {"param14", "23000"}, {"param15", "0"}, {"param16", "0"},
                        {"param17", "01"}, {"param18", ""}, {"param19", "05041230001"},
                        {"param20", "010-2222-3333"}, {"param21", "서울 강남구 역삼동"}, {"param22", "600"},
                        {"param23", "101동 1203호"}, {"param24", "315100"}, {"param25", "544500"},
                        {"param31", "문 앞"}, {"param32", "280"}, {"param33", arrival.mid(11)},
                        {"param34", "5000"}, {"param35", "3000"}, {"param36", "테헤란로"}, {"param37", "152"}};
    const web::WebResult saved = QCoro::waitFor(client.post({web::ActionOf(web::Action::DeliverySave), save, {}, {}}));
    ASSERT_TRUE(saved.ok && web::JudgeCommon(*saved.reply)) << saved.body.toStdString();
    // Mirrors the saved request so the rules and handler see an open row for this sale number.
    list.rows = {{saleno, QStringLiteral("0"), arrival, stamp, {}, QStringLiteral("23,000"), QStringLiteral("01")}};

    // Built by hand in the same 31-field TD1010 layout as the DispatchOrder tests.
    const QString line = QStringList{"TD1010", "demo", saleno, stamp, "고향집 역삼점", "02-555-1234",
                                     "서울 강남구 역삼동", "736-1", "1층 고향집", "demo-pc", "1", "1", "문 앞", "77", "3",
                                     "23000", "01", "문 앞", stamp, "3000", "05041230001", "서울 강남구 역삼동", "600",
                                     "101동 1203호", "280", "314987", "544750", "315100", "544500", "테헤란로", "152"}
                             .join(QLatin1Char('|'))
        + QLatin1Char('\n');
    ASSERT_TRUE(controller.send(line));

    // dispatch-in records are lines the sim received from this client. The wait ends once the
    // client's TD3071 or TD3072 acknowledgement for this sale arrives.
    const auto ackSeen = [&] {
        for (const QJsonObject &r : sim.journal()) {
            const QString l = r.value(QStringLiteral("line")).toString();
            if (r.value(QStringLiteral("kind")).toString() == QLatin1String("dispatch-in")
                && (l.startsWith(QStringLiteral("TD3071|demo|") + saleno)
                    || l.startsWith(QStringLiteral("TD3072|demo|") + saleno)))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil(ackSeen, 30000)) << "no completion acknowledgement";

    QStringList actions, received;
    QString doneCode, ackCode;
    for (const QJsonObject &r : sim.journal()) {
        const QString kind = r.value(QStringLiteral("kind")).toString();
        // Keeps this sale's order-server actions except the test's own deliverysave and any
        // deliverycardlog2, and requires each to have no violations.
        if (kind == QLatin1String("http") && Item(r, "param3") == saleno && Item(r, "key1") != QLatin1String("deliverysave")
            && Item(r, "key1") != QLatin1String("deliverycardlog2")) {
            actions << Item(r, "key1");
            EXPECT_TRUE(r.value(QStringLiteral("violations")).toArray().isEmpty())
                << QJsonDocument(r).toJson().toStdString();
        }
        const QString l = r.value(QStringLiteral("line")).toString();
        // doneCode is the completion code the sim sent and ackCode the one the client returned;
        // they must match.
        if (kind == QLatin1String("dispatch-out") && l.contains(saleno) && (l.startsWith("TD3071") || l.startsWith("TD3072")))
            doneCode = l.left(6);
        if (kind == QLatin1String("dispatch-in") && l.contains(QStringLiteral("|demo|") + saleno) && l.startsWith("TD307"))
            ackCode = l.left(6);
        if (kind == QLatin1String("dispatch-in"))
            received << l.section(QLatin1Char('|'), 0, 0);
    }
    EXPECT_EQ(actions, (QStringList{"sendsuccess", "sawonsave", "deliverystart", "deliverysuccess"}));
    EXPECT_EQ(received.mid(0, 2), (QStringList{"CONN", "TD1090"}));
    EXPECT_FALSE(doneCode.isEmpty());
    EXPECT_EQ(ackCode, doneCode);
    // The sounds, the single TD1070 message and four reloads fix how each step of the order life
    // was handled.
    EXPECT_EQ(list.sounds, (QStringList{"delivery_order", "officeman_complete", "officeman_start", "delivery_complete"}));
    EXPECT_EQ(list.messages,
              QStringList{QStringLiteral("TD1070:[주문금액:23,000 원] 현금에서 카드결제로 변경되었습니다.")});
    EXPECT_EQ(list.reloads, 4);
    // Stops the controller while the sim still runs.
    controller.shutdown();
}

} // namespace
