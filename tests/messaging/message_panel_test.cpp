// The message rules (line format, marks, the eight-blank rule, what a received code sets
// off, the history reply), the message panel's controls and the message center's steps
// over fake ports.

#include "core/clock.h"
#include "messaging/delivery_labels.h"
#include "messaging/message_center.h"
#include "messaging/message_panel.h"
#include "messaging/message_rules.h"
#include "messaging/sound_player.h"

#include "support/unnamed_controls.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimeZone>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

// ---- rules --------------------------------------------------------------------------

TEST(MessageRules, EightBlanksCollapseFromTheLeftWithoutOverlap) {
    // Eight blanks is the run length the rule collapses. A run of exactly eight becomes one blank,
    // seven are left alone, and surrounding blanks are trimmed, as the first case shows.
    const QString b8(8, QLatin1Char(' '));
    // Each pair is an input and its expected output. Nine blanks give "a  b": the first eight
    // become one and the ninth stays, so two remain. An empty string stays empty.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("  배달 지연  "), QStringLiteral("배달 지연")},
        {QStringLiteral("a") + b8 + QStringLiteral("b"), QStringLiteral("a b")},
        {QStringLiteral("a") + QString(7, QLatin1Char(' ')) + QStringLiteral("b"),
         QStringLiteral("a") + QString(7, QLatin1Char(' ')) + QStringLiteral("b")},
        // Nine blanks: eight become one, the ninth stays.
        {QStringLiteral("a") + QString(9, QLatin1Char(' ')) + QStringLiteral("b"), QStringLiteral("a  b")},
        // Sixteen: two runs, two blanks; the result is not collapsed again.
        {QStringLiteral("a") + b8 + b8 + QStringLiteral("b"), QStringLiteral("a  b")},
        {QString(), QString()},
    };
    // The input is streamed into the failure message, so a failing case names the text that broke.
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CollapseEightBlanks(in), out) << in.toStdString();
}

// Each line kind carries its own mark, a "[MM-dd HH:mm]" stamp and a colour; undelivered lines
// also end with a "(미전송)" suffix.
TEST(MessageRules, LineFormatMarksAndColours) {
    struct Case {
        MessageLineKind kind;
        QString text, colour;
    };
    const QList<Case> cases{
        {MessageLineKind::Own, QStringLiteral("◀ [03-07 09:05] 안녕"), QStringLiteral("black")},
        {MessageLineKind::Received, QStringLiteral("▶ [03-07 09:05] 안녕"), QStringLiteral("blue")},
        {MessageLineKind::Undelivered, QStringLiteral("✖ [03-07 09:05] 안녕 (미전송)"), QStringLiteral("#c00000")},
    };
    // The seconds are dropped, not rounded: 09:05:59 is shown as "09:05", not "09:06".
    const QDateTime at(QDate(2026, 3, 7), QTime(9, 5, 59));
    for (const Case &c : cases) {
        const MessageLine line = MessageLineAt(c.kind, at, QStringLiteral("안녕"));
        EXPECT_EQ(MessageLineText(line), c.text);
        EXPECT_EQ(MessageLineColour(c.kind), c.colour);
    }
}

// The single-digit types are history codes: "1" and "2" are received lines in the agency and rider
// boxes, and "3" and "4" are the store's own lines in those boxes. Dispatch codes such as TD2001
// and TD1070 go to the agency box as received lines.
TEST(MessageRules, TypesGoToTheirBoxWithTheirMark) {
    const QList<std::tuple<QString, MessageBoxKind, bool>> cases{
        {"1", MessageBoxKind::Agency, false},      {"2", MessageBoxKind::Rider, false},
        {"3", MessageBoxKind::Agency, true},       {"4", MessageBoxKind::Rider, true},
        {"TD2001", MessageBoxKind::Agency, false}, {"TD1070", MessageBoxKind::Agency, false},
    };
    for (const auto &[type, box, own] : cases) {
        EXPECT_EQ(BoxForType(type), box) << type.toStdString();
        EXPECT_EQ(IsOwnType(type), own) << type.toStdString();
    }
}

// Each row gives the plan expected for a code and flag. Flag "1" on TD2001 turns off every effect.
// On TD2100 (the delay) flag "1" only silences the sound. Only the rider code TPHONE002_1 asks for
// an acknowledgement.
TEST(MessageRules, WhatAReceivedCodeSetsOff) {
    using B = std::optional<MessageBoxKind>;
    struct Case {
        QString code, flag;
        bool save, front;
        B box;
        bool ack, delay, sound;
    };
    const QList<Case> cases{
        {"TD2001", "0", true, true, MessageBoxKind::Agency, false, false, true},
        {"TD2001", "1", false, true, B{}, false, false, false},
        {"TD1200", "0", true, true, MessageBoxKind::Agency, false, false, true},
        {"TD1070", "0", true, true, MessageBoxKind::Agency, false, false, true},
        {"TPHONE002_1", "0", true, true, MessageBoxKind::Rider, true, false, true},
        {"TD2100", "0", false, false, B{}, false, true, true},
        {"TD2100", "1", false, false, B{}, false, true, false},
    };
    // SCOPED_TRACE labels any failure in this pass with its "code/flag", so a failing row can be
    // found.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString() + "/" + c.flag.toStdString());
        const IncomingPlan p = PlanIncoming(c.code, c.flag);
        EXPECT_EQ(p.save, c.save);
        EXPECT_EQ(p.bringToFront, c.front);
        // The two optionals are compared directly, so an expected empty box only matches a plan
        // that names no box.
        EXPECT_TRUE(p.box == c.box);
        EXPECT_EQ(p.acknowledge, c.ack);
        EXPECT_EQ(p.delay, c.delay);
        EXPECT_EQ(p.sound, c.sound);
    }
}

// Builds one history row with the four fields the history reader takes: type, date, time and text.
QJsonObject MakeRow(const QString &type, const QString &date, const QString &time, const QString &msg) {
    return {{"msgtype", type}, {"regdate", date}, {"regtime", time}, {"msg", msg}};
}

// rows_delivery fills the agency box and rows_sawon fills the rider box. Padded dates and texts
// are trimmed, so " 2026-03-07 " becomes "03-07". Times lose their seconds. "records" is not
// checked against the row count: "3" with four rows still reads every row.
TEST(MessageRules, HistoryReplyFillsBothBoxesOrLeavesThem) {
    const QJsonObject good{
        {"results", "1"},
        {"records", "3"},
        {"rows_delivery",
         QJsonArray{MakeRow("3", " 2026-03-07 ", "09:05:33", " 보냄 "), MakeRow("1", "2026-03-08", "10:00:00", "받음")}},
        {"rows_sawon",
         QJsonArray{MakeRow("4", "2026-03-07", "11:11:11", "기사님께"), MakeRow("2", "2026-03-07", "11:12:00", "네")}},
    };
    // WebReply wraps the JSON object as the server's answer that ReadMessageHistory reads.
    const std::optional<MessageHistory> h = ReadMessageHistory(web::WebReply(good));
    ASSERT_TRUE(h);
    ASSERT_EQ(h->agency.size(), 2);
    EXPECT_EQ(MessageLineText(h->agency[0]), QStringLiteral("◀ [03-07 09:05] 보냄"));
    EXPECT_EQ(MessageLineText(h->agency[1]), QStringLiteral("▶ [03-08 10:00] 받음"));
    ASSERT_EQ(h->rider.size(), 2);
    EXPECT_EQ(h->rider[0].kind, MessageLineKind::Own);
    EXPECT_EQ(h->rider[1].kind, MessageLineKind::Received);

    // "4" is the store's own only in the rider box, "3" only in the agency box.
    QJsonObject crossed = good;
    // The own type is tied to its box. A "4" among the agency rows and a "3" among the rider rows
    // are both read as received lines.
    crossed["rows_delivery"] = QJsonArray{MakeRow("4", "2026-03-07", "09:05:33", "x")};
    crossed["rows_sawon"] = QJsonArray{MakeRow("3", "2026-03-07", "09:05:33", "y")};
    const std::optional<MessageHistory> c = ReadMessageHistory(web::WebReply(crossed));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->agency[0].kind, MessageLineKind::Received);
    EXPECT_EQ(c->rider[0].kind, MessageLineKind::Received);

    // A reply is refused as a whole, giving no history at all, in each of these cases: results
    // other than "1", zero or non-numeric records, or a row that is not an object.
    for (const QJsonObject &bad :
         {QJsonObject{{"results", "0"}, {"records", "3"}}, QJsonObject{{"results", "1"}, {"records", "0"}},
          QJsonObject{{"results", "1"}, {"records", "x"}},
          QJsonObject{{"results", "1"}, {"records", "1"}, {"rows_delivery", QJsonArray{1}}}})
        EXPECT_FALSE(ReadMessageHistory(web::WebReply(bad)));
}

// ---- panel --------------------------------------------------------------------------

template <typename T> T *Control(QWidget &w, const char *name) {
    // findChild looks controls up by object name. The names checked here are the ones the panel's
    // controls carry.
    T *c = w.findChild<T *>(QLatin1String(name));
    // A missing control fails the test with its name, but null is still returned. Callers that go
    // on to use it check it with ASSERT_TRUE first.
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Every button's accessible name must equal its visible text. Each box must carry a spoken label.
// Finally no control in the panel may be left without an accessible name.
TEST(MessagePanelWidget, ControlsCarryTheirNamesTextsAndAccessibleNames) {
    MessagePanel panel;
    const QList<std::pair<const char *, QString>> buttons{
        {"btn_messagesend", "메세지전송"}, {"btn_messageload", "가져오기"}, {"btn_messageclose", "메세지닫기"}};
    for (const auto &[name, text] : buttons) {
        auto *b = Control<QPushButton>(panel, name);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), text);
        EXPECT_EQ(b->accessibleName(), text);
    }
    for (const auto &[name, label] : QList<std::pair<const char *, QString>>{{"edt_delivery_msg", "대행사 메세지"},
                                                                             {"edt_sawon_msg", "배달직원 메세지"},
                                                                             {"txt_center_note2", "공지사항"}}) {
        auto *w = Control<QWidget>(panel, name);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->accessibleName(), label);
    }
    EXPECT_FALSE(Control<QComboBox>(panel, "cbx_sendmessage")->accessibleName().isEmpty());
    EXPECT_FALSE(Control<QToolButton>(panel, "btn_messagex")->accessibleName().isEmpty());
    EXPECT_EQ(UnnamedControls(&panel), QStringList()); // the selector's text field included
}

// Each closer is tried in its own open-and-close round, so either control alone must close the
// panel.
TEST(MessagePanelWidget, OwnCloseControlAndCloseButtonBothClose) {
    MessagePanel panel;
    QSignalSpy changed(&panel, &MessagePanel::openChanged);
    for (const char *closer : {"btn_messagex", "btn_messageclose"}) {
        panel.openPanel();
        EXPECT_TRUE(panel.isOpen());
        Control<QAbstractButton>(panel, closer)->click();
        EXPECT_FALSE(panel.isOpen()) << closer;
    }
    // Two rounds give four openChanged signals: open, close, open, close. The first carries true
    // and the second false.
    ASSERT_EQ(changed.size(), 4);
    EXPECT_TRUE(changed[0][0].toBool());
    EXPECT_FALSE(changed[1][0].toBool());
}

// setTexts puts an empty entry first, so the selector starts blank. typedText reports whatever the
// selector shows, picked or typed. Return in its line edit asks for a send.
TEST(MessagePanelWidget, TextsFollowAnEmptyFirstEntryAndTypedTextResets) {
    MessagePanel panel;
    panel.setTexts({"1번", "10번", "2번"});
    // The texts keep the order they were given: "10번" stays before "2번".
    EXPECT_EQ(panel.texts(), (QStringList{"", "1번", "10번", "2번"}));
    auto *selector = Control<QComboBox>(panel, "cbx_sendmessage");
    EXPECT_EQ(selector->currentIndex(), 0);
    selector->setCurrentIndex(2);
    EXPECT_EQ(panel.typedText(), QStringLiteral("10번"));
    selector->setEditText(QStringLiteral("직접 입력"));
    EXPECT_EQ(panel.typedText(), QStringLiteral("직접 입력"));
    QSignalSpy send(&panel, &MessagePanel::sendRequested);
    QTest::keyClick(selector->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(send.size(), 1);
    panel.clearTyped();
    EXPECT_EQ(panel.typedText(), QString());
}

TEST(MessagePanelWidget, LinesGoToTheirBoxAndTheBoxScrollsToTheEnd) {
    // The fixed size and show() give the box real geometry. Only then can 60 lines overflow and
    // give the scroll bar a range.
    MessagePanel panel;
    panel.resize(500, 300);
    panel.show();
    for (int i = 0; i < 60; ++i)
        panel.addLine(MessageBoxKind::Agency,
                      {MessageLineKind::Received, "03-07", "09:05", QStringLiteral("줄 %1").arg(i)});
    // The markup in this text must come back literally from lines().
    panel.addLine(MessageBoxKind::Rider, {MessageLineKind::Own, "03-07", "09:06", "<i>기사</i>"});
    EXPECT_EQ(panel.lines(MessageBoxKind::Agency).size(), 60);
    EXPECT_EQ(panel.lines(MessageBoxKind::Agency).last(), QStringLiteral("▶ [03-07 09:05] 줄 59"));
    // A server's text is shown as text, never read as markup; each line in its colour.
    EXPECT_EQ(panel.lines(MessageBoxKind::Rider), QStringList{QStringLiteral("◀ [03-07 09:06] <i>기사</i>")});
    // The last agency line is received, so it is blue. The rider box's only line is the store's
    // own, so it is black, matching MessageLineColour.
    auto *agencyBox = Control<QTextEdit>(panel, "edt_delivery_msg");
    EXPECT_EQ(agencyBox->document()->lastBlock().begin().fragment().charFormat().foreground().color(),
              QColor(Qt::blue));
    EXPECT_EQ(Control<QTextEdit>(panel, "edt_sawon_msg")
                  ->document()
                  ->firstBlock()
                  .begin()
                  .fragment()
                  .charFormat()
                  .foreground()
                  .color(),
              QColor(Qt::black));
    // A maximum above zero proves the box overflowed. A value at the maximum proves it scrolled to
    // the newest line.
    QScrollBar *bar = Control<QTextEdit>(panel, "edt_delivery_msg")->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // A history load replaces both boxes.
    panel.loadHistory(
        {{{MessageLineKind::Own, "03-01", "08:00", "a"}, {MessageLineKind::Received, "03-01", "08:01", "b"}}, {}});
    // loadHistory takes the agency list first and the rider list second. The 60 earlier lines are
    // gone, and the empty rider list empties that box.
    EXPECT_EQ(panel.lines(MessageBoxKind::Agency),
              (QStringList{QStringLiteral("◀ [03-01 08:00] a"), QStringLiteral("▶ [03-01 08:01] b")}));
    EXPECT_TRUE(panel.lines(MessageBoxKind::Rider).isEmpty());
}

// ---- center -------------------------------------------------------------------------

class RecordingSounds : public SoundPlayer {
public:
    QStringList played;
    void PlayEventSound(const QString &set) override { played << set; }
};

// Fake ports for the center. They record every line sent, every post made and every window event,
// and a switch can make the link fail.
struct Ports {
    QStringList sent;
    // While false, send refuses every line and records nothing, as a down link would.
    bool linkUp = true;
    QList<web::WebRequest> posts;
    // Each entry is "front", "alert:title|text|ms" or "box:caption|text", in the order the center
    // asked for them.
    QStringList events; // front, alert:..., box:...
    QJsonObject historyReply;

    // The lambdas capture this, so this Ports must outlive the center that holds them.
    MessageCenterPorts make() {
        MessageCenterPorts p;
        // The coroutine has no co_await, so each post is recorded and answered before the center's
        // call returns. The tests can check posts right away.
        p.post = [this](web::WebRequest r) -> QCoro::Task<web::WebResult> {
            posts << r;
            web::WebResult result;
            result.ok = true;
            // History loads ("deliverymsg2") get the reply the test set. Every other post gets a
            // plain success.
            result.reply = web::WebReply(r.action.key1 == QLatin1String("deliverymsg2")
                                             ? historyReply
                                             : QJsonObject{{"results", "1"}, {"records", "1"}});
            co_return result;
        };
        p.send = [this](const QString &line) {
            if (!linkUp)
                return false;
            sent << line;
            return true;
        };
        p.bringToFront = [this] { events << QStringLiteral("front"); };
        p.alert = [this](const QString &t, const QString &x, int ms) {
            events << QStringLiteral("alert:%1|%2|%3").arg(t, x).arg(ms);
        };
        p.infoBox = [this](const QString &c, const QString &x) { events << QStringLiteral("box:%1|%2").arg(c, x); };
        return p;
    }
    // Collects the first form item of each post with the given key1. For "msgsave" that is the
    // key3 type, such as "TD1070", "3" or "4".
    QStringList postedTypes(const QString &key1) const {
        QStringList out;
        for (const web::WebRequest &r : posts)
            if (r.action.key1 == key1)
                out << r.items.value(0).value;
        return out;
    }
};

// Joins the form items as name=value pairs with "&", unencoded and in the order posted, so
// expectations also check the order.
QString ItemsOf(const web::WebRequest &r) {
    QStringList out;
    for (const web::FormItem &i : r.items)
        out << i.name + QLatin1Char('=') + i.value;
    return out.join(QLatin1Char('&'));
}

struct Center {
    // Every line stamp expected below reads "09:05" because of this clock.
    ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(0, 5), QTimeZone::utc())}; // 09:05 in Korea
    MessagePanel panel;
    DeliveryStateLabel label;
    RecordingSounds sounds;
    // Ports is declared before the center, so it is built first and destroyed last, outliving the
    // lambdas the center keeps.
    Ports ports;
    MessageCenter center{clock, panel, label, sounds, ports.make()};
    // "st01" goes out as param1 and "gn01" as param4. The name "맛집" appears as param21 in the
    // "ctod" post.
    Center() { center.setStore({"st01", "gn01", "맛집"}); }
};

// With the switch on, an agency message asks for the window to come to the front and opens the
// panel. It is also saved and shown with its blanks collapsed.
TEST(MessageCenterSteps, AgencyMessageIsSavedShownInBlueOpensThePanelAndSounds) {
    Center c;
    c.center.setShowOnMessage(true);
    // The text is trimmed and its eight blanks collapse, giving "오늘 휴무". That is the text both
    // saved and shown.
    c.center.ShowIncomingMessage("TD2001", "  오늘" + QString(8, ' ') + "휴무  ", "0");
    ASSERT_EQ(c.ports.posts.size(), 1);
    EXPECT_EQ(c.ports.posts[0].action.key1, QStringLiteral("msgsave"));
    // param21 is empty because an agency message carries no phone number.
    EXPECT_EQ(ItemsOf(c.ports.posts[0]),
              QStringLiteral("key3=TD2001&param1=st01&param4=gn01&param21=&param31=오늘 휴무"));
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Agency), QStringList{QStringLiteral("▶ [03-07 09:05] 오늘 휴무")});
    EXPECT_EQ(c.panel.entries(MessageBoxKind::Agency).value(0).kind, MessageLineKind::Received);
    EXPECT_TRUE(c.panel.isOpen());
    EXPECT_EQ(c.ports.events, QStringList{"front"});
    EXPECT_EQ(c.sounds.played, QStringList{"delivery_message"});
    // Agency messages are never acknowledged over the link.
    EXPECT_TRUE(c.ports.sent.isEmpty());
}

// The switch is off by default: the line is still shown, but nothing asks for the window to come
// forward.
TEST(MessageCenterSteps, BringToFrontOnlyWithTheSwitch) {
    Center c;
    c.center.ShowIncomingMessage("TD1200", "시간 변경", "0");
    EXPECT_TRUE(c.ports.events.isEmpty());
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Agency).size(), 1);
}

TEST(MessageCenterSteps, RiderMessageGoesToTheRiderBoxAndIsAcknowledged) {
    Center c;
    // The phone is trimmed for the acknowledgement line, but saved as received in param21.
    c.center.ShowIncomingMessage("TPHONE002_1", "도착했어요", "0", " 01012345678 ");
    EXPECT_EQ(c.ports.sent, QStringList{"TPHONE002_2|st01|01012345678\n"});
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Rider), QStringList{QStringLiteral("▶ [03-07 09:05] 도착했어요")});
    EXPECT_TRUE(c.panel.lines(MessageBoxKind::Agency).isEmpty());
    ASSERT_EQ(c.ports.posts.size(), 1);
    EXPECT_TRUE(ItemsOf(c.ports.posts[0]).contains(QStringLiteral("key3=TPHONE002_1&")));
    EXPECT_TRUE(ItemsOf(c.ports.posts[0]).contains(QStringLiteral("param21= 01012345678 ")));
}

// While the link is down, each acknowledgement waits, including the two equal ones. They go out
// only when the send port works again.
TEST(MessageCenterSteps, AnAcknowledgementTheLinkDidNotTakeGoesOutWhenItIsBack) {
    Center c;
    c.ports.linkUp = false;
    c.center.setLinkUp(false);
    c.center.ShowIncomingMessage("TPHONE002_1", "네", "0", "01012345678");
    c.center.ShowIncomingMessage("TPHONE002_1", "네", "0", "01012345678");
    c.center.ShowIncomingMessage("TPHONE002_1", "곧 가요", "0", "01098765432");
    EXPECT_TRUE(c.ports.sent.isEmpty());
    EXPECT_EQ(c.center.unsentAcknowledgements(), 3);
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Rider).size(), 3);

    // Still down: nothing goes, nothing is lost.
    c.center.setLinkUp(true);
    // The center is told the link is up, but the port still refuses, so all three stay waiting.
    EXPECT_EQ(c.center.unsentAcknowledgements(), 3);
    // Back: each message is acknowledged once, in the order received.
    c.ports.linkUp = true;
    c.center.setLinkUp(true);
    // The order is the order received, and the two equal acknowledgements both go out.
    EXPECT_EQ(c.ports.sent, (QStringList{"TPHONE002_2|st01|01012345678\n", "TPHONE002_2|st01|01012345678\n",
                                         "TPHONE002_2|st01|01098765432\n"}));
    EXPECT_EQ(c.center.unsentAcknowledgements(), 0);
    // A second up-notice finds nothing waiting and sends nothing.
    c.center.setLinkUp(true);
    EXPECT_EQ(c.ports.sent.size(), 3);

    // The waiting acknowledgements are bounded: the oldest go first.
    c.ports.linkUp = false;
    // Five more than the bound arrive, so the five oldest are dropped.
    for (int i = 0; i < MessageCenter::kMaxUnsentAcks + 5; ++i)
        c.center.ShowIncomingMessage("TPHONE002_1", QStringLiteral("메세지 %1").arg(i), "0",
                                     QStringLiteral("010%1").arg(10000000 + i));
    EXPECT_EQ(c.center.unsentAcknowledgements(), MessageCenter::kMaxUnsentAcks);
    c.ports.linkUp = true;
    c.center.setLinkUp(true);
    EXPECT_EQ(c.ports.sent.size(), 3 + MessageCenter::kMaxUnsentAcks);
    // The last line sent is the newest message's: with a bound of N, that is number N + 4.
    EXPECT_EQ(c.ports.sent.last(), QStringLiteral("TPHONE002_2|st01|010%1\n").arg(10000000 + MessageCenter::kMaxUnsentAcks + 4));
}

// A delay changes only the state label and plays the sound. It saves nothing, adds no line and
// leaves the panel closed. "15" becomes "15분\n지연상황" in the delay colour, blinking.
TEST(MessageCenterSteps, DelayTurnsTheLabelRedAndBlinkingAndZeroRestoresIt) {
    Center c;
    c.center.ShowIncomingMessage("TD2100", "15", "0");
    EXPECT_EQ(c.label.text(), QStringLiteral("15분\n지연상황"));
    EXPECT_TRUE(c.label.blinking());
    EXPECT_TRUE(c.label.styleSheet().contains(QLatin1String(DeliveryStateLabel::kDelayColour)));
    EXPECT_TRUE(c.ports.posts.isEmpty());
    EXPECT_TRUE(c.panel.lines(MessageBoxKind::Agency).isEmpty());
    EXPECT_FALSE(c.panel.isOpen());
    EXPECT_EQ(c.sounds.played, QStringList{"delivery_message"});

    c.center.ShowIncomingMessage("TD2100", "0", "1"); // a silent change
    EXPECT_EQ(c.label.text(), QStringLiteral("배달대행상황"));
    EXPECT_FALSE(c.label.blinking());
    EXPECT_TRUE(c.label.styleSheet().contains(QStringLiteral("white")));
    // Flag "1" made the reset silent, so the single earlier sound is all there is.
    EXPECT_EQ(c.sounds.played.size(), 1);

    c.center.ShowIncomingMessage("TD2100", "abc", "0"); // unreadable: the label stays
    EXPECT_EQ(c.label.text(), QStringLiteral("배달대행상황"));
}

TEST(MessageCenterSteps, PaymentNoticeIsShownAsAnAgencyMessage) {
    Center c;
    const QString notice = QStringLiteral("[주문금액:15,000 원] 현금에서 카드결제로 변경되었습니다.");
    c.center.ShowIncomingMessage("TD1070", notice, "0");
    // The payment notice is shown unchanged, with its brackets and commas. It is saved under its
    // own code, TD1070.
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Agency), QStringList{QStringLiteral("▶ [03-07 09:05] ") + notice});
    EXPECT_EQ(c.ports.postedTypes("msgsave"), QStringList{"TD1070"});
}

// The "#", "$" and "+" are removed before the trim. " 5#번 + 테이블$ " gives "5번  테이블", and its two
// blanks stay because fewer than eight never collapse. The message is then sent, saved as type
// "3", posted as "ctod" with the store name, and announced.
TEST(MessageCenterSteps, SendingToTheAgencyStripsSavesNotifiesAndResets) {
    Center c;
    c.panel.setTexts({"빨리 와주세요"});
    auto *selector = c.panel.findChild<QComboBox *>("cbx_sendmessage");
    selector->setEditText(QStringLiteral(" 5#번 + 테이블$ "));
    c.panel.findChild<QPushButton *>("btn_messagesend")->click();
    EXPECT_EQ(c.ports.sent, QStringList{"TD2001|st01|5번  테이블\n"});
    ASSERT_EQ(c.ports.posts.size(), 2);
    EXPECT_EQ(ItemsOf(c.ports.posts[0]), QStringLiteral("key3=3&param1=st01&param4=gn01&param21=&param31=5번  테이블"));
    EXPECT_EQ(c.ports.posts[1].action.key1, QStringLiteral("ctod"));
    EXPECT_EQ(ItemsOf(c.ports.posts[1]), QStringLiteral("param1=st01&param4=gn01&param21=맛집&param31=5번  테이블"));
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Agency), QStringList{QStringLiteral("◀ [03-07 09:05] 5번  테이블")});
    EXPECT_EQ(c.ports.events, QStringList{"alert:메세지전송|메세지가 전송되었습니다.|1500"});
    EXPECT_EQ(c.panel.typedText(), QString());
    EXPECT_TRUE(c.sounds.played.isEmpty());
}

// " #$+ " is empty once stripped, so it is refused with a box. A rider message is refused when the
// phone is blank or the text strips to nothing. None of these sends, saves or shows anything.
TEST(MessageCenterSteps, EmptyMessagesAreRefused) {
    Center c;
    c.panel.findChild<QComboBox *>("cbx_sendmessage")->setEditText(QStringLiteral(" #$+ "));
    EXPECT_FALSE(c.center.sendToAgency());
    EXPECT_EQ(c.ports.events, QStringList{"box:메세지전송|전송할 메세지를 입력하세요."});
    EXPECT_FALSE(c.center.SendRiderMessage(QStringLiteral("안녕"), QStringLiteral("  ")));
    EXPECT_FALSE(c.center.SendRiderMessage(QStringLiteral("#"), QStringLiteral("01012345678")));
    EXPECT_TRUE(c.ports.sent.isEmpty());
    EXPECT_TRUE(c.ports.posts.isEmpty());
    EXPECT_TRUE(c.panel.lines(MessageBoxKind::Rider).isEmpty());
}

TEST(MessageCenterSteps, RiderMessageIsSentSavedAndShownInTheRiderBox) {
    Center c;
    // The trailing "+" is stripped, as in agency messages, before the TD1003 line is built.
    EXPECT_TRUE(c.center.SendRiderMessage(QStringLiteral("조심히 오세요+"), QStringLiteral("01012345678")));
    EXPECT_EQ(c.ports.sent, QStringList{"TD1003|st01|01012345678|조심히 오세요\n"});
    EXPECT_EQ(c.ports.postedTypes("msgsave"), QStringList{"4"});
    EXPECT_TRUE(c.ports.postedTypes("ctod").isEmpty());
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Rider), QStringList{QStringLiteral("◀ [03-07 09:05] 조심히 오세요")});
    EXPECT_TRUE(c.ports.events.isEmpty()); // the order detail shows its own alert, not a second one
}

// A send over a down link is shown as undelivered but not saved. The resend button appears
// disabled and is enabled once the link is back.
TEST(MessageCenterSteps, LinkDownMarksTheMessageUndeliveredUnsavedAndResendsOnce) {
    Center c;
    c.ports.linkUp = false;
    c.center.setLinkUp(false);
    c.panel.findChild<QComboBox *>("cbx_sendmessage")->setEditText(QStringLiteral("지금 보내요"));
    EXPECT_FALSE(c.center.sendToAgency());
    EXPECT_TRUE(c.ports.posts.isEmpty()); // not saved as sent
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Agency),
              QStringList{QStringLiteral("✖ [03-07 09:05] 지금 보내요 (미전송)")});
    ASSERT_EQ(c.ports.events.size(), 1);
    EXPECT_TRUE(c.ports.events[0].startsWith(QStringLiteral("box:메세지전송|")));
    auto *resend = c.panel.findChild<QPushButton *>("btn_messageresend");
    ASSERT_TRUE(resend);
    EXPECT_FALSE(resend->isHidden());
    EXPECT_FALSE(resend->isEnabled());

    c.ports.linkUp = true;
    c.center.setLinkUp(true);
    EXPECT_TRUE(resend->isEnabled());
    resend->click();
    EXPECT_EQ(c.ports.sent, QStringList{"TD2001|st01|지금 보내요\n"});
    EXPECT_EQ(c.ports.postedTypes("msgsave"), QStringList{"3"});
    // After the resend, the newest agency line is the store's own line, no longer the undelivered
    // one.
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Agency).last(), QStringLiteral("◀ [03-07 09:05] 지금 보내요"));
    EXPECT_EQ(c.center.undeliveredCount(), 0);
    EXPECT_TRUE(resend->isHidden());
    // The undelivered list is empty after one resend, so a second click sends nothing.
    resend->click(); // nothing left: nothing sent twice
    EXPECT_EQ(c.ports.sent.size(), 1);
}

TEST(MessageCenterSteps, HistoryAndTexts) {
    Center c;
    c.ports.historyReply = QJsonObject{{"results", "1"},
                                       {"records", "2"},
                                       {"rows_delivery", QJsonArray{MakeRow("1", "2026-03-06", "18:30:00", "공지")}},
                                       {"rows_sawon", QJsonArray{MakeRow("4", "2026-03-06", "18:31:00", "기사")}}};
    // This line must be replaced by the loaded history, proving a load clears the box first.
    c.panel.addLine(MessageBoxKind::Agency, {MessageLineKind::Own, "01-01", "00:00", "old"});
    // waitFor runs the event loop until the load's task has finished.
    QCoro::waitFor(c.center.LoadMessageHistory());
    ASSERT_EQ(c.ports.posts.size(), 1);
    // A history request carries only the store and group codes.
    EXPECT_EQ(ItemsOf(c.ports.posts[0]), QStringLiteral("param1=st01&param4=gn01"));
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Agency), QStringList{QStringLiteral("▶ [03-06 18:30] 공지")});
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Rider), QStringList{QStringLiteral("◀ [03-06 18:31] 기사")});

    c.ports.historyReply = QJsonObject{{"results", "1"}, {"records", "0"}};
    QCoro::waitFor(c.center.LoadMessageHistory());
    // A reply with no records is refused, so the box keeps its one line.
    EXPECT_EQ(c.panel.lines(MessageBoxKind::Agency).size(), 1); // left as it was

    QSignalSpy agency(&c.center, &MessageCenter::agencyTextsChanged);
    QSignalSpy rider(&c.center, &MessageCenter::riderTextsChanged);
    // Texts are trimmed: " 가 " becomes "가". Only the agency texts fill the panel's selector,
    // behind its empty first entry. The signals carry the lists without that entry.
    c.center.LoadMessageTexts({{"1", " 가 "}, {"10", "나"}}, {{"1", "다"}});
    EXPECT_EQ(c.panel.texts(), (QStringList{"", "가", "나"}));
    ASSERT_EQ(agency.size(), 1);
    EXPECT_EQ(agency[0][0].toStringList(), (QStringList{"가", "나"}));
    ASSERT_EQ(rider.size(), 1);
    EXPECT_EQ(rider[0][0].toStringList(), QStringList{"다"});
}

} // namespace
