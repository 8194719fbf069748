// Messages and notices through the assembled main window against agency-sim: the agency's
// message, a rider's message and its acknowledgement, the delay label, the payment-change
// notice of a delivered request, a message typed and sent, and one the link did not take.

#include "order_form_fixture.h"

#include "messaging/delivery_labels.h"
#include "messaging/message_panel.h"
#include "messaging/sound_player.h"
#include "orders/delivery_list_panel.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Before each login the fixture replaces the Setup rows for the main form and the delivery sounds,
// so every test starts from the same settings; the helpers read the agency message box and the
// "msgsave" web requests the sim journalled.
class MessagesEndToEnd : public OrderFormEndToEnd {
protected:
    // The window comes forward on a message, and sounds are on.
    void beforeLogin() override {
        QSqlQuery q(session->tables().database());
        // The old rows are deleted first so the inserts do not stand beside whatever rows the
        // tables already held for those keys.
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Setup WHERE key1 IN ('myinfo', 'delivery') "
                                          "AND key2 IN ('mainform', 'sound')")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Setup (key1, key2, value1, value2, value3, value4, value5, "
                                          "value6) VALUES ('myinfo', 'mainform', '1', '0', '0', '0', '0', '1')")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(
            QStringLiteral("INSERT INTO Setup (key1, key2, int1, int2, int3) VALUES ('delivery', 'sound', 1, 3, 0)")))
            << q.lastError().text().toStdString();
    }

    MessagePanel *panel() { return w().findChild<MessagePanel *>(); }
    QStringList agencyLines() { return panel()->lines(MessageBoxKind::Agency); }
    // Agency lines carry a prefix (a direction mark and a bracketed part) before the message, so
    // the text is matched at the end of the line.
    bool agencyShows(const QString &text) {
        for (const QString &line : agencyLines())
            if (line.endsWith(text))
                return true;
        return false;
    }
    DispatchController *link() { return w().findChild<DispatchController *>(); }
    // Keeps the "msgsave" requests whose param31 is exactly this text, which lets a test count how
    // many times one message was saved.
    QList<QJsonObject> savedWith(const QString &text) {
        QList<QJsonObject> out;
        for (const QJsonObject &e : JournalOf(sim, QStringLiteral("msgsave")))
            if (JournalItem(e, QStringLiteral("param31")) == text)
                out << e;
        return out;
    }
};

TEST_F(MessagesEndToEnd, AnAgencyMessageIsShownSavedSoundedAndBringsTheWindowBack) {
    auto *sounds = w().findChild<SoundModuleOutput *>();
    ASSERT_TRUE(sounds);
    // The spy records every sound the window starts; the played file's name is checked below for
    // "delivery_message".
    QSignalSpy played(sounds, &SoundModuleOutput::started);
    // Minimized first, so the window state checked below proves that the message brought the
    // window back.
    w().showMinimized();
    QApplication::processEvents();
    // The markup in the text checks that a received message is shown literally, not rendered.
    const QString text = QStringLiteral("오늘 비가 와서 배차가 늦습니다 <b>주의</b>");
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/message/agency"), {{"text", text}}));
    ASSERT_TRUE(WaitUntil([&] { return agencyShows(text); }, 15000)) << agencyLines().join('\n').toStdString();

    const MessageLine line = panel()->entries(MessageBoxKind::Agency).last();
    EXPECT_EQ(line.kind, MessageLineKind::Received);
    EXPECT_TRUE(agencyLines().last().startsWith(QStringLiteral("▶ [")));
    EXPECT_TRUE(find<QTextEdit>("edt_delivery_msg")->toHtml().contains(QStringLiteral("#0000ff")));
    EXPECT_TRUE(agencyLines().last().contains(QStringLiteral("<b>주의</b>"))); // shown as text
    EXPECT_TRUE(find<QWidget>("pnl_message")->isVisible());
    EXPECT_FALSE(find<QPushButton>("btn_messageshow")->isEnabled());
    EXPECT_FALSE(w().windowState() & Qt::WindowMinimized);
    // The window is brought back without being left on top of other windows.
    EXPECT_FALSE(w().windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(WaitUntil([&] { return savedWith(text).size() == 1; }, 15000));
    // A received agency message is saved with key3 "TD2001" and the store's ID in param1.
    EXPECT_EQ(JournalItem(savedWith(text)[0], QStringLiteral("key3")), QStringLiteral("TD2001"));
    EXPECT_EQ(JournalItem(savedWith(text)[0], QStringLiteral("param1")), QStringLiteral("demo"));
    bool sounded = false;
    for (const QList<QVariant> &p : played)
        sounded = sounded || p.value(0).toString().contains(QStringLiteral("delivery_message"));
    EXPECT_TRUE(sounded);

    // The panel's own close control closes it; the button opens it again.
    QTest::mouseClick(find<QToolButton>("btn_messagex"), Qt::LeftButton);
    EXPECT_FALSE(find<QWidget>("pnl_message")->isVisible());
    EXPECT_TRUE(find<QPushButton>("btn_messageshow")->isEnabled());
    QTest::mouseClick(find<QPushButton>("btn_messageshow"), Qt::LeftButton);
    EXPECT_TRUE(find<QWidget>("pnl_message")->isVisible());
}

TEST_F(MessagesEndToEnd, ARiderMessageIsShownAndAcknowledged) {
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/message/rider"),
                            {{"phone", "01055556666"}, {"text", "5분 뒤 도착합니다"}, {"ack_ms", "8000"}}));
    // On a rider's message the store sends a "TPHONE002_2" line with its store ID and the rider's
    // phone, checked field by field below.
    ASSERT_TRUE(WaitUntil([&] { return !LinesIn(sim, QStringLiteral("TPHONE002_2")).isEmpty(); }, 15000));
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TPHONE002_2")).value(0),
              (QStringList{"TPHONE002_2", "demo", "01055556666"}));
    ASSERT_TRUE(WaitUntil([&] { return !panel()->lines(MessageBoxKind::Rider).isEmpty(); }, 5000));
    EXPECT_TRUE(panel()->lines(MessageBoxKind::Rider).last().endsWith(QStringLiteral("5분 뒤 도착합니다")));
    // Each violation the sim noted is reported as a separate failure, so all of them show at once.
    for (const QString &v : JournalViolations(sim))
        ADD_FAILURE() << v.toStdString();
}

TEST_F(MessagesEndToEnd, ADelayTurnsTheLabelRedAndBlinkingUntilItEnds) {
    auto *label = w().findChild<DeliveryStateLabel *>();
    ASSERT_TRUE(label);
    // A delay of 15 minutes turns the label; sending 0 minutes below ends it and restores the
    // plain label.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/message/delay"), {{"minutes", "15"}}));
    ASSERT_TRUE(WaitUntil([&] { return label->delayed(); }, 15000));
    EXPECT_EQ(label->text(), QStringLiteral("15분\n지연상황"));
    EXPECT_TRUE(label->blinking());
    EXPECT_TRUE(label->styleSheet().contains(QLatin1String(DeliveryStateLabel::kDelayColour)));
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/message/delay"), {{"minutes", "0"}}));
    ASSERT_TRUE(WaitUntil([&] { return !label->delayed(); }, 15000));
    EXPECT_EQ(label->text(), QStringLiteral("배달대행상황"));
    EXPECT_FALSE(label->blinking());
    EXPECT_TRUE(JournalOf(sim, QStringLiteral("msgsave")).isEmpty()); // a delay is not saved
}

TEST_F(MessagesEndToEnd, ACashOrderPaidByCardAtTheDoorShowsThePaymentNotice) {
    // Door payment "C" makes the sim report a different payment at the door from the cash order,
    // and the short rider steps let it arrive within the 40-second wait.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"), {{"assign_ms", "500"},
                                                             {"start_ms", "500"},
                                                             {"deliver_ms", "500"},
                                                             {"ack_ms", "8000"},
                                                             {"extras", "0"},
                                                             {"door_payment", "C"}}));
    QTest::mouseClick(find("txt_tel1"), Qt::LeftButton);
    QTest::keyClicks(find("txt_tel1"), QStringLiteral("010-2222-3333"));
    QTest::mouseClick(find("txt_price1"), Qt::LeftButton);
    QTest::keyClicks(find("txt_price1"), QStringLiteral("15000"));
    pickBuildingAndWaitForTheFee();
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    // Only the end of the notice is matched because the amount sits in the middle; the next check
    // finds it there as "15,000" with digit grouping.
    ASSERT_TRUE(
        WaitUntil([&] { return agencyShows(QStringLiteral(" 원] 현금에서 카드결제로 변경되었습니다.")); }, 40000))
        << agencyLines().join('\n').toStdString();
    EXPECT_TRUE(agencyLines().last().contains(QStringLiteral("[주문금액:15,000 원]")));
    // The payment notice is saved with key3 "TD1070".
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const QJsonObject &e : JournalOf(sim, QStringLiteral("msgsave")))
                if (JournalItem(e, QStringLiteral("key3")) == QLatin1String("TD1070"))
                    return true;
            return false;
        },
        15000));
}

TEST_F(MessagesEndToEnd, ATypedMessageReachesTheAgencyAndIsSaved) {
    // The agency's notice is in the notice box after login, and it opened the panel.
    EXPECT_TRUE(find<QPlainTextEdit>("txt_center_note2")->toPlainText().contains(QStringLiteral("우천 시 배달이")));
    EXPECT_FALSE(find<QPlainTextEdit>("txt_center_note2")->toPlainText().contains(QStringLiteral("<br>")));
    EXPECT_TRUE(find<QWidget>("pnl_message")->isVisible());
    EXPECT_FALSE(find<QPushButton>("btn_messageshow")->isEnabled());
    auto *selector = find<QComboBox>("cbx_sendmessage");
    // The ready-made texts follow an empty first entry, in the order of their numbers.
    EXPECT_EQ(panel()->texts(), (QStringList{"", "벨 누르지 마세요", "전화 주세요", "문 앞에 두세요"}));
    // The "#" typed here is gone from both the dispatch line and the saved text: "포장 #2개 추가요" goes
    // out as "포장 2개 추가요".
    selector->setEditText(QStringLiteral("포장 #2개 추가요"));
    QTest::mouseClick(find<QPushButton>("btn_messagesend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !LinesIn(sim, QStringLiteral("TD2001")).isEmpty(); }, 15000));
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD2001")).value(0), (QStringList{"TD2001", "demo", "포장 2개 추가요"}));
    ASSERT_TRUE(WaitUntil([&] { return savedWith(QStringLiteral("포장 2개 추가요")).size() == 1; }, 15000));
    const QJsonObject saved = savedWith(QStringLiteral("포장 2개 추가요"))[0];
    // A message the store sends is saved with key3 "3", where a received agency message carried
    // "TD2001".
    EXPECT_EQ(JournalItem(saved, QStringLiteral("key3")), QStringLiteral("3"));
    EXPECT_EQ(JournalItem(saved, QStringLiteral("param4")), QStringLiteral("gn01")); // the demo store's centre
    EXPECT_EQ(JournalItem(saved, QStringLiteral("param21")), QString());
    EXPECT_TRUE(WaitUntil([&] { return !JournalOf(sim, QStringLiteral("ctod")).isEmpty(); }, 15000));
    // Sent lines begin with "◀ [" where received ones begin with "▶ ["; the selector is emptied
    // after a send.
    EXPECT_TRUE(agencyLines().last().startsWith(QStringLiteral("◀ [")));
    EXPECT_EQ(selector->currentText(), QString());
    EXPECT_TRUE(session->boxes().calls().isEmpty());

    // "가져오기" reads the history back from the web server.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/message/history"), {{"type", "1"}, {"text", "지난 공지"}}));
    QTest::mouseClick(find<QPushButton>("btn_messageload"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return agencyShows(QStringLiteral("지난 공지")); }, 15000));
    EXPECT_TRUE(agencyShows(QStringLiteral("포장 2개 추가요")));
}

TEST_F(MessagesEndToEnd, AMessageTheLinkDidNotTakeIsMarkedAndSentAgainWithOneClick) {
    QTest::mouseClick(find<QPushButton>("btn_messageshow"), Qt::LeftButton);
    // The sim closes the dispatch link, so the message below is sent while the link is down.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/close")));
    ASSERT_TRUE(WaitUntil([&] { return !link()->isUp(); }, 15000));
    const QString text = QStringLiteral("연결 끊긴 뒤 보낸 메세지");
    find<QComboBox>("cbx_sendmessage")->setEditText(text);
    QTest::mouseClick(find<QPushButton>("btn_messagesend"), Qt::LeftButton);
    // Sending on a closed link shows a message box and keeps the line, marked undelivered with
    // "(미전송)", instead of dropping it.
    ASSERT_FALSE(session->boxes().calls().isEmpty());
    EXPECT_EQ(session->boxes().last().caption, QStringLiteral("메세지전송"));
    EXPECT_EQ(panel()->entries(MessageBoxKind::Agency).last().kind, MessageLineKind::Undelivered);
    EXPECT_TRUE(agencyLines().last().contains(QStringLiteral("(미전송)")));
    auto *resend = find<QPushButton>("btn_messageresend");

    // The link comes back by itself; the resend button is only enabled once it is up, so both are
    // awaited, for up to 30 seconds.
    ASSERT_TRUE(WaitUntil([&] { return link()->isUp() && resend->isEnabled(); }, 30000));
    EXPECT_TRUE(savedWith(text).isEmpty()); // never saved as sent
    QTest::mouseClick(resend, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !LinesIn(sim, QStringLiteral("TD2001")).isEmpty(); }, 15000));
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD2001")).value(0).value(2), text);
    ASSERT_TRUE(WaitUntil([&] { return savedWith(text).size() == 1; }, 15000));
    EXPECT_TRUE(agencyLines().last().startsWith(QStringLiteral("◀ [")));
    // After a successful resend the button is hidden again.
    EXPECT_TRUE(resend->isHidden());
}

} // namespace
