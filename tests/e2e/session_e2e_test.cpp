// The store session against agency-sim, through the real main window and login window:
// a store the agency has no position for is geocoded at login and the order side gets
// that position; network failures are told in Korean; with the servers down the store
// logs in from its stored copy and the status bar says since when the dispatch link is
// down; and a PC whose date is wrong is told so.

#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/password_verifier.h"
#include "dispatch/dispatch_controller.h"
#include "main_session.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "core/settings_rows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList BoxTexts(const FakeMessageBoxPresenter &boxes) {
    QStringList out;
    for (const MessageBoxRequest &r : boxes.calls())
        out << r.caption + QLatin1Char('|') + r.text;
    return out;
}

// Types the ID and password into the login window and presses Enter; waits until the
// attempt is over (the window stays) or the window has closed.
bool TypeAndLogin(LoginDialog *login, const QString &id, const QString &pass) {
    QSignalSpy attempt(login, &LoginDialog::attemptFinished);
    QSignalSpy finished(login, &QDialog::finished);
    auto *txtId = login->findChild<QLineEdit *>(QStringLiteral("txt_id"));
    auto *txtPass = login->findChild<QLineEdit *>(QStringLiteral("txt_pass"));
    if (!txtId || !txtPass)
        return false;
    txtId->clear();
    QTest::keyClicks(txtId, id);
    QTest::keyClick(txtId, Qt::Key_Return);
    txtPass->clear();
    QTest::keyClicks(txtPass, pass);
    QTest::keyClick(txtPass, Qt::Key_Return);
    return WaitUntil([&] { return attempt.count() > 0 || finished.count() > 0; }, 30000);
}

TEST(SessionEndToEnd, AStoreWithoutAPositionIsGeocodedAtLogin) {
    for (const bool known : {false, true}) {
        SimProcess sim;
        ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
        ASSERT_TRUE(sim.control(QStringLiteral("/_sim/store"),
                                {{QStringLiteral("position"), known ? QStringLiteral("1") : QStringLiteral("0")}}));
        MainSession session(sim);
        ASSERT_TRUE(session.login()) << known;
        MainWindow &w = session.window();

        const StorePosition position = w.session().profile.position;
        EXPECT_GT(position.x.toDouble(), 1000.0) << known << " " << position.x.toStdString();
        EXPECT_GT(position.y.toDouble(), 1000.0) << known << " " << position.y.toStdString();
        // The position is kept, and the order entry and the submission work with it.
        const auto row = ReadStorePosition(session.tables().database());
        ASSERT_TRUE(row.has_value()) << known;
        EXPECT_EQ(row->x, position.x) << known;
        EXPECT_EQ(row->y, position.y) << known;
        EXPECT_EQ(w.orderEntry().settings().position.x, position.x) << known;
        EXPECT_EQ(w.orderEntry().settings().position.y, position.y) << known;
        EXPECT_EQ(w.submission().store().info.profile.position.x, position.x) << known;
        EXPECT_EQ(w.submission().store().info.profile.position.y, position.y) << known;

        // The address is asked for only when the agency had no position, after the
        // dispatch connection was started and before the centre information.
        const auto lookups = JournalOf(sim, QStringLiteral("geocode"));
        if (known) {
            EXPECT_TRUE(lookups.isEmpty());
        } else {
            ASSERT_EQ(lookups.size(), 1);
            const QString query = JournalItem(lookups.first(), QStringLiteral("q"));
            EXPECT_TRUE(query.startsWith(w.session().profile.addr1.trimmed())) << query.toStdString();
            EXPECT_TRUE(query.endsWith(QStringLiteral(" 736-1"))) << query.toStdString();
        }
        const QStringList &trace = w.cycleTrace();
        EXPECT_LT(trace.indexOf(QStringLiteral("dispatch connect")), trace.indexOf(QStringLiteral("store position")));
        EXPECT_LT(trace.indexOf(QStringLiteral("store position")), trace.indexOf(QStringLiteral("center info")));
        EXPECT_TRUE(session.boxes().calls().isEmpty()) << BoxTexts(session.boxes()).join(';').toStdString();
        session.close();
        EXPECT_TRUE(sim.stop());
    }
}

TEST(SessionEndToEnd, TheDepositCaptionAndAmountBothAskForTheBalance) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    MainSession session(sim);
    ASSERT_TRUE(session.login());
    MainWindow &w = session.window();
    // The login's own requests (the first connection and the first keep-alive pass).
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1090")).size() >= 2; }, 10000));
    QTest::qWait(200);
    const qsizetype before = LinesIn(sim, QStringLiteral("TD1090")).size();

    auto *caption = w.findChild<QLabel *>(QStringLiteral("lbl_delivery_money_caption"));
    auto *amount = w.findChild<QLabel *>(QStringLiteral("lbl_delivery_money"));
    ASSERT_TRUE(caption && amount);
    EXPECT_EQ(caption->text(), QStringLiteral("예치금잔액:"));
    EXPECT_FALSE(caption->accessibleName().isEmpty());
    EXPECT_FALSE(amount->accessibleName().isEmpty());
    qsizetype expected = before;
    for (QLabel *label : {caption, amount}) {
        QTest::mouseClick(label, Qt::LeftButton);
        ++expected;
        EXPECT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1090")).size() >= expected; }, 5000))
            << label->objectName().toStdString();
    }
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1090")).last(), (QStringList{QStringLiteral("TD1090"), QStringLiteral("demo")}));
    session.close();
    EXPECT_TRUE(sim.stop());
}

TEST(SessionEndToEnd, WithTheServersDownTheStoredCopyLetsTheStoreInAndTheLinkSaysItIsDown) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    MainSession session(sim);
    // A store that logged in before: its stored copy, with the agency's dispatch host.
    const QSqlDatabase db = session.tables().database();
    EnsureLoginRows(db);
    StoreUserRow user;
    user.loginId = QStringLiteral("demo");
    user.verifier = PasswordVerifier::Make(QStringLiteral("demo1234!"));
    user.company = QStringLiteral("고향집 역삼점");
    user.addr1 = QStringLiteral("서울특별시 강남구 역삼동");
    user.addr2 = QStringLiteral("736-1");
    ASSERT_TRUE(WriteStoreUserRow(db, user));
    AgencyRow agency;
    agency.centerId = QStringLiteral("gn01");
    agency.centerIp = QStringLiteral("127.0.0.1");
    agency.serviceFrom = QStringLiteral("23:59");
    agency.serviceTo = QStringLiteral("23:59");
    ASSERT_TRUE(WriteAgencyRow(db, agency));
    ASSERT_TRUE(WriteStorePosition(db, QStringLiteral("314000.5"), QStringLiteral("545000.25")));
    // Every server of the agency is down.
    ASSERT_TRUE(sim.stop());

    MainWindow &w = session.window();
    QSignalSpy started(&w, &MainWindow::startupFinished);
    LoginDialog *login = session.waitForLoginWindow();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(TypeAndLogin(login, QStringLiteral("demo"), QStringLiteral("demo1234!")));
    ASSERT_TRUE(started.count() > 0 || started.wait(20000));
    EXPECT_TRUE(started.first().first().toBool());
    EXPECT_EQ(w.session().outcome, LoginOutcome::Accepted);

    // What failed is told in Korean, never in the network's own English.
    const QStringList shown = BoxTexts(session.boxes());
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("인터넷 에러|인터넷 연결이 되지 않았습니다.\n정상이용을 위하여 인터넷 점검을 해주세요."),
                         QStringLiteral("사용인증|서버에 연결할 수 없습니다 (연결 거부)."),
                     }))
        << shown.join(';').toStdString();

    // The dispatch link never came up: the status bar says so, since when, and that it
    // is being retried.
    auto *status = w.findChild<QLabel *>(QStringLiteral("StatusBar1_panel2"));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return w.dispatch().downSince().isValid() && !status->text().isEmpty(); }, 15000))
        << status->text().toStdString();
    const QString since = w.dispatch().downSince().toTimeZone(Clock::korea()).toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(status->text(), QStringLiteral("배차서버 연결 끊김 · %1부터 · 재연결 시도 중").arg(since));
    EXPECT_FALSE(w.dispatch().isUp());
    // Further failed attempts keep the moment of the first.
    const QDateTime first = w.dispatch().downSince();
    QSignalSpy failed(&w.dispatch().link(), &DispatchLink::connectFailed);
    ASSERT_TRUE(failed.wait(15000));
    EXPECT_EQ(w.dispatch().downSince(), first);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("배차서버 연결 끊김 · %1부터").arg(since)));
}

TEST(SessionEndToEnd, ALoginServerThatDoesNotAnswerIsToldInKorean) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"),
                            {{QStringLiteral("action"), QStringLiteral("companyload")},
                             {QStringLiteral("fault"), QStringLiteral("silent")}}));
    MainSession session(sim);
    LoginDialog *login = session.waitForLoginWindow();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(TypeAndLogin(login, QStringLiteral("demo"), QStringLiteral("demo1234!")));
    // No stored copy either: the offline login refuses after the time-out is told.
    EXPECT_EQ(BoxTexts(session.boxes()), (QStringList{QStringLiteral("사용인증|서버 응답 시간이 초과되었습니다."),
                                                      QStringLiteral("사용인증|아이디 또는 비밀번호를 확인하세요.")}));
    EXPECT_EQ(session.window().session().outcome, LoginOutcome::None);
    EXPECT_TRUE(login->isVisible());
    QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("btn_cancel")), Qt::LeftButton);
    EXPECT_TRUE(sim.stop());
}

TEST(SessionEndToEnd, APcWhoseDateIsWrongIsToldToCheckIt) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    MainSession session(sim);
    session.clock().setShiftSecs(-24 * 3600); // the PC is a day behind
    LoginDialog *login = session.waitForLoginWindow();
    ASSERT_NE(login, nullptr);

    // A refused login: the wrong PC date is the reason given, not the server's message.
    ASSERT_TRUE(TypeAndLogin(login, QStringLiteral("demo"), QStringLiteral("wrong")));
    EXPECT_EQ(BoxTexts(session.boxes()), QStringList{QStringLiteral("사용인증|컴퓨터 날짜 확인 후 사용하세요.")});

    // With the PC's date right, the server's own message.
    session.clock().setShiftSecs(0);
    session.boxes().clear();
    ASSERT_TRUE(TypeAndLogin(login, QStringLiteral("demo"), QStringLiteral("wrong")));
    EXPECT_EQ(BoxTexts(session.boxes()),
              QStringList{QStringLiteral("사용인증|아이디 또는 비밀번호가 일치하지 않습니다.")});
    QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("btn_cancel")), Qt::LeftButton);
    EXPECT_TRUE(sim.stop());
}

} // namespace
