// The main window and its caller-ID source: without one the call panel says so; with one
// its state is in the status bar.

#include "app/main_window.h"
#include "callerid/caller_id_source.h"
#include "offline_app.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CallerIdStatusTest : public ::testing::Test, protected OfflineApp {};

TEST_F(CallerIdStatusTest, WithoutADeviceTheCallPanelSaysNoneIsSetUp) {
    auto w = makeWindow(QSize(1366, 728));
    auto *panel = w->findChild<QGroupBox *>(QStringLiteral("pnl_calllist"));
    ASSERT_NE(panel, nullptr);
    auto *none = panel->findChild<QLabel *>(QStringLiteral("lbl_callerid_none"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisibleTo(w.get()));
    EXPECT_EQ(none->text(), QStringLiteral("발신자 표시 장치가 설정되어 있지 않습니다."));
    EXPECT_EQ(none->accessibleName(), none->text());
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lbl_callerid_status")), nullptr);
    finish(std::move(w));
}

struct SourceCase {
    const char *source;
    const char *port;
    const char *statusPart; // what the status bar says soon after the start
};

TEST_F(CallerIdStatusTest, AConfiguredSourceShowsItsStateInTheStatusBar) {
    const SourceCase cases[] = {
        {"socket", "", "발신자 표시 소켓 대기 중"},
        {"modem", "no-such-modem", "열 수 없습니다"},
    };
    for (const SourceCase &c : cases) {
        config.setCallerIdSource(QLatin1String(c.source));
        config.setCallerIdPort(home.file(QLatin1String(c.port)));
        auto w = makeWindow(QSize(1366, 728));
        auto *status = w->statusBar()->findChild<QLabel *>(QStringLiteral("lbl_callerid_status"));
        ASSERT_NE(status, nullptr) << c.source;
        EXPECT_TRUE(status->text().contains(QString::fromUtf8(c.statusPart))) << status->text().toStdString();
        EXPECT_FALSE(status->accessibleName().isEmpty());
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lbl_callerid_none")), nullptr);
        if (QByteArray(c.source) == "socket") {
            EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("callerid.sock"))));
        }
        finish(std::move(w));
    }
}

TEST_F(CallerIdStatusTest, ASecondWindowSaysTheSocketIsInUseAndLeavesItToTheFirst) {
    config.setCallerIdSource(QStringLiteral("socket"));
    auto first = makeWindow(QSize(1366, 728));
    // A second copy on the same working folder (one at its login window, or with several
    // copies allowed) builds its own source on the same socket.
    auto second = makeWindow(QSize(1366, 728));
    auto *status = second->statusBar()->findChild<QLabel *>(QStringLiteral("lbl_callerid_status"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QStringLiteral("다른 프로그램이 쓰고 있어"))) << status->text().toStdString();
    auto *firstStatus = first->statusBar()->findChild<QLabel *>(QStringLiteral("lbl_callerid_status"));
    EXPECT_TRUE(firstStatus->text().contains(QStringLiteral("대기 중")));
    finish(std::move(second));
    // The second copy's end leaves the first copy's socket where it is.
    const QString socket = home.file(QStringLiteral("callerid.sock"));
    EXPECT_TRUE(QFile::exists(socket));
    finish(std::move(first));
    EXPECT_FALSE(QFile::exists(socket));
}

} // namespace
