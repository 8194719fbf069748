// The open-request list against agency-sim when "deliveryload" answers with an HTML page:
// the failure is said over the list and retried with a growing pause; once the server
// answers again, a retry loads the list and the note goes.

#include "orders/delivery_list_panel.h"
#include "support/sim_harness.h"
#include "core/clock.h"
#include "core/config.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "web/web_client.h"

#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ListLoadAgainstSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        web = std::make_unique<web::WebClient>(Config::load(sim.configFile), realClock);
        panelClock.setKoreanTime(QDateTime(QDate(2026, 12, 15), QTime(9, 41, 30)));
        panel = std::make_unique<DeliveryListPanel>(panelClock);
        panel->setWebClient(web.get());
        panel->setStore(QStringLiteral("demo"), QStringLiteral("gn01"));
    }
    bool htmlPages(bool on) {
        return sim.control(QStringLiteral("/_sim/web/fault"),
                           {{QStringLiteral("action"), QStringLiteral("deliveryload")},
                            {QStringLiteral("fault"), on ? QStringLiteral("html") : QStringLiteral("none")}});
    }
    qsizetype loadRequests() const {
        qsizetype n = 0;
        for (const QJsonObject &r : sim.journal())
            n += r.value(QStringLiteral("action")).toString() == QLatin1String("deliveryload") ? 1 : 0;
        return n;
    }
    QLabel *note() const { return panel->findChild<QLabel *>(QStringLiteral("lbl_delivery_load_failed")); }

    TempHome home;
    SimProcess sim;
    Clock realClock; // the request key must be today's for the sim
    ManualClock panelClock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<web::WebClient> web;
    std::unique_ptr<DeliveryListPanel> panel;
};

TEST_F(ListLoadAgainstSim, FailureIsSaidAndRetriedUntilTheListLoads) {
    panel->setRetryDelays(50, 200);
    ASSERT_TRUE(note());
    ASSERT_TRUE(htmlPages(true));
    QCoro::waitFor(panel->LoadDeliveryList(QString()));

    // The list is empty (its one blank row is no order), and the note over it says why,
    // since when, and that it retries.
    ASSERT_LE(panel->model().rowCount(), 1);
    if (panel->model().rowCount() == 1) {
        EXPECT_TRUE(panel->model().cell(0, DeliveryList::ColSaleNo).isEmpty());
    }
    EXPECT_TRUE(panel->loadFailed());
    EXPECT_FALSE(note()->isHidden());
    const QString text = QStringLiteral("목록을 불러오지 못했습니다 (09:41부터). 다시 시도합니다.");
    EXPECT_EQ(note()->text(), text);
    EXPECT_EQ(note()->accessibleName(), text);

    // Still failing: the retries go on, and the time stays that of the first failure.
    panelClock.advanceMs(5 * 60 * 1000);
    const qsizetype before = loadRequests();
    ASSERT_TRUE(WaitUntil([&] { return loadRequests() >= before + 2; }));
    EXPECT_TRUE(panel->loadFailed());
    EXPECT_EQ(note()->text(), text);

    // The server answers again: the next retry loads the list and the note goes.
    QSignalSpy loaded(panel.get(), &DeliveryListPanel::loaded);
    ASSERT_TRUE(htmlPages(false));
    ASSERT_TRUE(WaitUntil([&] { return !panel->loadFailed(); }));
    EXPECT_TRUE(note()->isHidden());
    EXPECT_GE(loaded.count(), 1);
    EXPECT_EQ(panel->retryPauseMs(), 0); // no retry is left waiting
    const qsizetype after = loadRequests();
    QCoro::waitFor(panel->LoadDeliveryList(QString())); // an ordinary reload
    EXPECT_EQ(loadRequests(), after + 1);
    EXPECT_FALSE(panel->loadFailed());
}

TEST_F(ListLoadAgainstSim, RetryPausesDoubleUpToOneMinute) {
    ASSERT_TRUE(htmlPages(true));
    EXPECT_EQ(panel->retryPauseMs(), 0);
    QList<int> pauses;
    for (int i = 0; i < 6; ++i) {
        QCoro::waitFor(panel->LoadDeliveryList(QString()));
        ASSERT_TRUE(panel->loadFailed());
        pauses << panel->retryPauseMs();
    }
    EXPECT_EQ(pauses, (QList<int>{5000, 10000, 20000, 40000, 60000, 60000}));
    // A load that succeeds ends the retries and starts the pauses over.
    ASSERT_TRUE(htmlPages(false));
    QCoro::waitFor(panel->LoadDeliveryList(QString()));
    EXPECT_FALSE(panel->loadFailed());
    EXPECT_EQ(panel->retryPauseMs(), 0);
    ASSERT_TRUE(htmlPages(true));
    QCoro::waitFor(panel->LoadDeliveryList(QString()));
    EXPECT_EQ(panel->retryPauseMs(), DeliveryListPanel::kFirstRetryMs);
}

} // namespace
