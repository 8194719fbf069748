// The road-name search: the request, the reading of the service's reply by word count,
// what a result writes into the order form, and the results panel against a loopback
// stand-in for the service.

#include "addresses/road_address.h"
#include "addresses/road_search.h"
#include "addresses/road_search_panel.h"
#include "fake_address_target.h"
#include "support/fake_message_box.h"
#include "support/temp_home.h"
#include "support/unnamed_controls.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

// One result row as the service sends it. A null road2 or zip leaves that element out of the
// reply.
struct Juso {
    QString road1, road2, jibun, zip = QStringLiteral("13529");
};

// The XML has the service's shape: results holding common/totalCount and then one juso per row.
// roadAddr is part 1 and part 2 joined.
QByteArray ReplyOf(const QList<Juso> &list) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("results"));
    w.writeStartElement(QStringLiteral("common"));
    w.writeTextElement(QStringLiteral("totalCount"), QString::number(list.size()));
    w.writeEndElement();
    for (const Juso &j : list) {
        w.writeStartElement(QStringLiteral("juso"));
        w.writeTextElement(QStringLiteral("roadAddr"), j.road1 + j.road2);
        w.writeTextElement(QStringLiteral("roadAddrPart1"), j.road1);
        if (!j.road2.isNull())
            w.writeTextElement(QStringLiteral("roadAddrPart2"), j.road2);
        w.writeTextElement(QStringLiteral("jibunAddr"), j.jibun);
        if (!j.zip.isNull())
            w.writeTextElement(QStringLiteral("zipNo"), j.zip);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Part 2 starts with a space, so roadAddr reads "… 235 (삼평동)", and the field checks trim it.
const Juso kPangyo{QStringLiteral("경기도 성남시 분당구 판교역로 235"), QStringLiteral(" (삼평동)"),
                   QStringLiteral("경기도 성남시 분당구 삼평동 681")};
const Juso kSejong{QStringLiteral("세종특별자치시 한누리대로 2130"), QStringLiteral(" (보람동)"),
                   QStringLiteral("세종특별자치시 보람동 660")};
const Juso kTower{QStringLiteral("서울특별시 강남구 테헤란로 152"), QStringLiteral(" (역삼동, 강남파이낸스센터)"),
                  QStringLiteral("서울특별시 강남구 역삼동 737 강남파이낸스센터")};

// After the full road address, the lot address and the zip, the eleven fields hold the road
// address as province, two middle words, the road and the building number, then the lot address
// the same way, then the extra part. The province is shortened: 경기도 becomes 경기, 충청북도 becomes 충북,
// and 세종특별자치시 becomes 세종. Fewer words leave slots empty; for example 세종 has no district, so slot 4
// is "". Six words put city and district together in one slot.
TEST(RoadAddressReply, FieldsByWordCount) {
    struct Case {
        const char *name;
        Juso juso;
        QStringList fields; // 3 .. 13
    };
    const QList<Case> cases{
        {"five words", kPangyo,
         {"경기", "성남시", "분당구", "판교역로", "235", "경기", "성남시", "분당구", "삼평동", "681", "(삼평동)"}},
        {"four words with a building name after the lot", kTower,
         {"서울", "강남구", "테헤란로", "", "152", "서울", "강남구", "역삼동", "", "737", "강남파이낸스센터"}},
        {"세종 without a district", kSejong,
         {"세종", "", "한누리대로", "", "2130", "세종", "", "보람동", "", "660", "(보람동)"}},
        {"세종 with a town", {QStringLiteral("세종특별자치시 조치원읍 군청로 93"), QStringLiteral(" (교리)"), QStringLiteral("세종특별자치시 조치원읍 교리 31")},
         {"세종", "", "조치원읍", "군청로", "93", "세종", "", "조치원읍", "교리", "31", "(교리)"}},
        {"six words: city and district together", {QStringLiteral("충청북도 청주시 상당구 낭성면 호정1길 12"), QStringLiteral(" (호정리)"), QStringLiteral("충청북도 청주시 상당구 낭성면 호정리 123")},
         {"충북", "청주시 상당구", "낭성면", "호정1길", "12", "충북", "청주시 상당구", "낭성면", "호정리", "123", "(호정리)"}},
    };
    for (const Case &c : cases) {
        const QStringList results = ParseRoadAddressReply(ReplyOf({c.juso}));
        ASSERT_EQ(results.size(), 1) << c.name;
        const QStringList f = RoadResultFields(results.first());
        ASSERT_EQ(f.size(), kRoadResultFields);
        EXPECT_EQ(f[0], (c.juso.road1 + c.juso.road2).trimmed()) << c.name;
        EXPECT_EQ(f[1], c.juso.jibun) << c.name;
        EXPECT_EQ(f[2], QStringLiteral("13529")) << c.name;
        EXPECT_EQ(f.mid(3), c.fields) << c.name;
        EXPECT_EQ(results.first().count(QLatin1Char('|')), kRoadResultFields - 1) << c.name;
    }
}

// A reply that is not XML, or is empty, gives no rows. A row without a zip or with a lot address
// too short to split ends the reading there, yet the rows read before it stay. So each bad row
// second in line leaves one result. Of 130 good rows, only kRoadResultLimit are kept.
TEST(RoadAddressReply, FailuresKeepWhatCameBefore) {
    EXPECT_TRUE(ParseRoadAddressReply("<html>not xml").isEmpty());
    EXPECT_TRUE(ParseRoadAddressReply(QByteArray()).isEmpty());
    Juso noZip = kTower;
    noZip.zip = QString();
    EXPECT_EQ(ParseRoadAddressReply(ReplyOf({kPangyo, noZip, kSejong})).size(), 1);
    const Juso shortLot{QStringLiteral("경기도 성남시 분당구 판교역로 235"), QStringLiteral(" (삼평동)"), QStringLiteral("경기도 성남시")};
    EXPECT_EQ(ParseRoadAddressReply(ReplyOf({kSejong, shortLot, kPangyo})).size(), 1);
    QList<Juso> many;
    for (int i = 0; i < 130; ++i)
        many << kPangyo;
    EXPECT_EQ(ParseRoadAddressReply(ReplyOf(many)).size(), kRoadResultLimit);
}

// addr1 joins the lot address's words, with the 세종 slot left out ("세종 보람동"). The building name
// goes to addr3 with a trailing space. Clearing field 9, the lot address's city slot, must make
// the row be refused. A row of blank fields and an empty list are refused as well.
TEST(RoadAddressApply, FillsTheLotFormAndRefusesIncompleteRows) {
    const auto pangyo = RoadAddressToApply(RoadResultFields(ParseRoadAddressReply(ReplyOf({kPangyo})).first()));
    ASSERT_TRUE(pangyo);
    EXPECT_EQ(pangyo->addr1, QStringLiteral("경기 성남시 분당구 삼평동"));
    EXPECT_EQ(pangyo->addr2, QStringLiteral("681"));
    EXPECT_EQ(pangyo->roadName, QStringLiteral("판교역로"));
    EXPECT_EQ(pangyo->roadNo, QStringLiteral("235"));
    EXPECT_EQ(pangyo->searchText, QStringLiteral("판교역로 235"));

    const auto tower = RoadAddressToApply(RoadResultFields(ParseRoadAddressReply(ReplyOf({kTower})).first()));
    ASSERT_TRUE(tower);
    EXPECT_EQ(tower->addr1, QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(tower->addr3, QStringLiteral("강남파이낸스센터 "));

    const auto sejong = RoadAddressToApply(RoadResultFields(ParseRoadAddressReply(ReplyOf({kSejong})).first()));
    ASSERT_TRUE(sejong);
    EXPECT_EQ(sejong->addr1, QStringLiteral("세종 보람동"));
    EXPECT_EQ(sejong->roadName, QStringLiteral("한누리대로"));

    QStringList fields = RoadResultFields(ParseRoadAddressReply(ReplyOf({kPangyo})).first());
    fields[9].clear(); // a district is required outside 세종
    EXPECT_FALSE(RoadAddressToApply(fields));
    EXPECT_FALSE(RoadAddressToApply(QStringList(kRoadResultFields)));
    EXPECT_FALSE(RoadAddressToApply({}));
}

// The query trims both parts and joins them with a space. It is empty when the keyword has fewer
// than two characters or is missing. Encoding turns spaces into '+', keeps letters, digits and
// *@._-$!'(), and escapes everything else, UTF-8 bytes included, with lowercase hex. The key is
// escaped the same way ('=' becomes %3d). When the flag is set, the order-form keyword puts the
// district before the trimmed road name, unless the district is empty, as for 세종.
TEST(RoadAddressRequest, QueryKeywordAndEncoding) {
    EXPECT_EQ(RoadSearchQuery(QStringLiteral(" 서울 "), QStringLiteral(" 테헤란로 ")), QStringLiteral("서울 테헤란로"));
    EXPECT_EQ(RoadSearchQuery(QStringLiteral("서"), QStringLiteral("테헤란로")), QString());
    EXPECT_EQ(RoadSearchQuery(QStringLiteral("서울"), QString()), QString());
    EXPECT_EQ(EncodeRoadKeyword(QStringLiteral("A1 *@._-$!'()~&가")), QByteArray("A1+*@._-$!'()%7e%26%ea%b0%80"));
    EXPECT_EQ(RoadSearchQueryString(QStringLiteral("KEY="), QStringLiteral("서울 1")),
              QByteArray("confmKey=KEY%3d&currentPage=1&countPerPage=100&&keyword=%ec%84%9c%ec%9a%b8+1"));

    EXPECT_EQ(OrderFormKeyword(QStringLiteral(" 테헤란로 "), QStringLiteral("서울"), QStringLiteral("강남구"), true),
              QStringLiteral("강남구 테헤란로"));
    EXPECT_EQ(OrderFormKeyword(QStringLiteral("테헤란로"), QStringLiteral("서울"), QStringLiteral("강남구"), false),
              QStringLiteral("테헤란로"));
    EXPECT_EQ(OrderFormKeyword(QStringLiteral("한누리대로"), QStringLiteral("세종"), QString(), true),
              QStringLiteral("한누리대로"));
}

// true trims the lot and puts "산" in front. false removes the "산" prefix and the spaces after it,
// repeatedly, so "산 산12" becomes "12".
TEST(RoadAddressRequest, MountainLot) {
    EXPECT_EQ(MountainLot(QStringLiteral(" 12-3 "), true), QStringLiteral("산12-3"));
    EXPECT_EQ(MountainLot(QStringLiteral("산12-3"), false), QStringLiteral("12-3"));
    EXPECT_EQ(MountainLot(QStringLiteral("산 산12"), false), QStringLiteral("12"));
}

// Answers every GET with the body it is given, after an optional delay, and keeps the
// request lines.
class FakeRoadService : public QObject {
public:
    QByteArray body;
    int delayMs = 0;
    QStringList requestLines;

    // The server listens on a free loopback port. Each socket's bytes are gathered until the
    // header ends, and the request line is kept. The reply, with Connection: close, is sent after
    // delayMs. body is read when the reply is sent, so a test may set it at any time before
    // searching.
    FakeRoadService() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    buffer_[s] += s->readAll();
                    if (!buffer_[s].contains("\r\n\r\n"))
                        return;
                    requestLines << QString::fromLatin1(buffer_[s].left(buffer_[s].indexOf("\r\n")));
                    // The timer's context is the socket, so a socket gone before the delay gets no
                    // reply.
                    QTimer::singleShot(delayMs, s, [this, s] {
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                        s->disconnectFromHost();
                    });
                });
            }
        });
    }
    Config config() const {
        Config c;
        c.setHost(QStringLiteral("roadsearch"), QStringLiteral("127.0.0.1"));
        c.setEndpoint(QStringLiteral("roadsearch"), 80, QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()));
        c.setRoadSearchKey(QStringLiteral("U01TX0FVVEgyMDI2MTIxNTEyMDAwMDAx"));
        return c;
    }

private:
    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffer_;
};

// `service` is declared before `panel`, so its config exists when the panel is built. Whether
// `host` is visible tells the tests whether the list was shown.
class RoadSearchPanelTest : public ::testing::Test {
protected:
    TempHome home;
    FakeRoadService service;
    FakeAddressTarget target;
    RoadSearchPanel panel{service.config()};
    QWidget host; // the floating panel of the order screen

    void SetUp() override {
        panel.setTarget(&target);
        panel.setPanelHost(&host);
        panel.setStoreScope(QStringLiteral("서울"), QStringLiteral("강남구"), true);
    }
    // The spy exists before start(), so a signal emitted during start() is counted too. The result
    // is the first searchFinished argument, the result count, or -1 on a timeout.
    int searchAndWait(const std::function<void()> &start) {
        QSignalSpy done(&panel, &RoadSearchPanel::searchFinished);
        start();
        EXPECT_TRUE(done.count() > 0 || done.wait(5000));
        return done.isEmpty() ? -1 : done.first().first().toInt();
    }
};

TEST_F(RoadSearchPanelTest, EveryControlIsNamed) {
    EXPECT_TRUE(UnnamedControls(&panel).isEmpty()) << UnnamedControls(&panel).join(',').toStdString();
}

// With the flag false, the province "경기" goes in front of the typed keyword. The request line is
// lowercased because the hex of the escapes may change case. A single result fills the form
// directly and the list stays hidden. The form goes through busy, idle, times and check, in that
// order.
TEST_F(RoadSearchPanelTest, OneResultFillsTheFormWithoutTheList) {
    service.body = ReplyOf({kPangyo});
    target.fields[OrderField::SearchJuso1] = QStringLiteral("판교역로 235");
    panel.setStoreScope(QStringLiteral("경기"), QStringLiteral("성남시"), false);
    EXPECT_EQ(searchAndWait([&] { panel.btn_new_searchClick(); }), 1);
    ASSERT_EQ(service.requestLines.size(), 1);
    // Hexadecimal digits of an escape may change case on the way (they mean the same).
    const QString expected = QStringLiteral("GET /addrlink/addrLinkApi.do?confmKey=U01TX0FVVEgyMDI2MTIxNTEyMDAwMDAx"
                                            "&currentPage=1&countPerPage=100&&keyword=") +
        QString::fromLatin1(EncodeRoadKeyword(QStringLiteral("경기 판교역로 235"))) + QStringLiteral(" HTTP/1.1");
    EXPECT_EQ(service.requestLines.first().toLower(), expected.toLower());
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(target.fields[OrderField::Addr1], QStringLiteral("경기 성남시 분당구 삼평동"));
    EXPECT_EQ(target.fields[OrderField::Addr2], QStringLiteral("681"));
    EXPECT_EQ(target.fields[OrderField::RoadName], QStringLiteral("판교역로"));
    EXPECT_EQ(target.fields[OrderField::RoadNo], QStringLiteral("235"));
    EXPECT_EQ(target.fields[OrderField::SearchJuso1], QStringLiteral("판교역로 235"));
    EXPECT_EQ(target.steps, (QStringList{QStringLiteral("busy"), QStringLiteral("idle"), QStringLiteral("times"), QStringLiteral("check")}));
}

// The reply is held back 200 ms so the button and busy() can be checked while the request runs.
// With the flag true, the request carries "서울 강남구 테헤란로", while the search box shows "강남구 테헤란로".
// Two results show the list and leave the form untouched until ApplyRoadAddress, which hides the
// list again.
TEST_F(RoadSearchPanelTest, SeveralResultsShowTheListAndTheButtonWaits) {
    service.body = ReplyOf({kTower, kTower});
    service.delayMs = 200;
    target.fields[OrderField::SearchJuso1] = QStringLiteral("테헤란로");
    auto *button = panel.findChild<QPushButton *>(QStringLiteral("btn_search_juso2"));
    const int n = searchAndWait([&] {
        panel.btn_new_searchClick();
        EXPECT_FALSE(button->isEnabled()); // the window goes on while the request runs
        EXPECT_TRUE(panel.busy());
    });
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(service.requestLines.value(0).toLower().contains(
        QString::fromLatin1("keyword=" + EncodeRoadKeyword(QStringLiteral("서울 강남구 테헤란로")) + " ")));
    EXPECT_EQ(panel.searchText(), QStringLiteral("강남구 테헤란로"));
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(target.fields.value(OrderField::Addr1).isEmpty());
    panel.ApplyRoadAddress();
    EXPECT_EQ(target.fields[OrderField::Addr3], QStringLiteral("강남파이낸스센터 "));
    EXPECT_FALSE(host.isVisible());
}

// " 가 " trims to one character, so the panel shows a message, focuses the field and sends no
// request. The lot search then gets a reply that is not XML: 0 results, yet the list is still
// shown, and applying its empty row changes nothing.
TEST_F(RoadSearchPanelTest, EmptyKeywordAsksForANameAndFailuresShowAnEmptyList) {
    FakeMessageBoxPresenter boxes;
    panel.setStoreScope(QStringLiteral("서울"), QStringLiteral("강남구"), false);
    target.fields[OrderField::SearchJuso1] = QStringLiteral(" 가 ");
    panel.btn_new_searchClick();
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("명칭으로 찾기"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("도로명 또는 건물명을 입력하세요."));
    EXPECT_EQ(target.focused, OrderField::SearchJuso1);
    EXPECT_TRUE(service.requestLines.isEmpty());

    service.body = "<html>error</html>";
    target.fields[OrderField::Addr1] = QStringLiteral("서울 강남구 역삼동");
    target.fields[OrderField::Addr2] = QStringLiteral("737");
    EXPECT_EQ(searchAndWait([&] { panel.btn_jibun_searchClick(); }), 0);
    EXPECT_TRUE(host.isVisible());
    const QString before = target.fields[OrderField::Addr1];
    panel.ApplyRoadAddress(); // the empty row applies nothing
    EXPECT_EQ(target.fields[OrderField::Addr1], before);
}

} // namespace
