// agency-sim rings calls into the program through its caller-ID socket.

#include "callerid/caller_id_source.h"
#include "callerid/socket_caller_id.h"
#include "core/config.h"
#include "support/sim_harness.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(SimCallerIdCall, ACallControlRingsThroughTheSocketTheClientConfigurationNames) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const Config config = Config::load(sim.configFile);
    ASSERT_EQ(config.callerIdSource(), QStringLiteral("socket"));
    ASSERT_FALSE(config.callerIdSocket().isEmpty());

    // Nobody listens yet: the sim says so.
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/call"), {{QStringLiteral("number"), QStringLiteral("01012345678")}}));

    SocketCallerId source(config.callerIdSocket());
    source.start();
    ASSERT_TRUE(source.isListening());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);

    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/call"), {{QStringLiteral("number"), QStringLiteral("01012345678")}}));
    // The control request runs an event loop of its own: the call may already be in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 1; }, 5000));
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(0, QStringLiteral("01012345678")));
    EXPECT_EQ(calls[0][1].value<qint16>(), 0);

    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/call"), {{QStringLiteral("number"), QStringLiteral("010-9876-5432")},
                                                           {QStringLiteral("block"), QStringLiteral("1")},
                                                           {QStringLiteral("line"), QStringLiteral("2")}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 5000));
    // The source hands the number on as its digits.
    EXPECT_EQ(calls[1][0].toString(), CallerIdSource::makeCidMsg(2, QStringLiteral("01098765432")));
    EXPECT_EQ(calls[1][1].value<qint16>(), 1);

    // What the socket would refuse is refused by the sim already.
    for (const Items &bad : {Items{{QStringLiteral("number"), QStringLiteral("010 1234")}},
                             Items{{QStringLiteral("number"), QString()}},
                             Items{{QStringLiteral("number"), QStringLiteral("01012345678")},
                                   {QStringLiteral("line"), QStringLiteral("10")}}})
        EXPECT_FALSE(sim.control(QStringLiteral("/_sim/call"), bad));

    // Another socket can be named through the control interface.
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/callerid")));
    EXPECT_TRUE(sim.control(QStringLiteral("/_sim/callerid"), {{QStringLiteral("socket"), source.path()}}));
    EXPECT_TRUE(sim.stop());
    EXPECT_EQ(calls.size(), 2);
}

} // namespace
