// The order form of the assembled main window against agency-sim: the memo presets, the
// address book and the road-name search filling the form, the alert when the dispatch link
// is down, and the failure alert of a submission that waited too long.

#include "order_form_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST_F(OrderFormEndToEnd, MemoPresetsAddressBookAndRoadNameSearchFillTheForm) {
    // The memo list: an empty entry, then the store's texts trimmed, in the order of their numbers.
    auto *memo = find<QComboBox>("txt_note1");
    QStringList memos;
    for (int i = 0; i < memo->count(); ++i)
        memos << memo->itemText(i);
    EXPECT_EQ(memos, (QStringList{QString(), QStringLiteral("벨 누르지 마세요"), QStringLiteral("전화 주세요"),
                                  QStringLiteral("문 앞에 두세요")}));

    // A picked area forgets the distance and the fee of the previous address (checked
    // before any later answer of the dispatch link can come in).
    pickBuildingAndWaitForTheFee();
    ASSERT_NE(find("txt_delivery_space")->text(), QStringLiteral("0"));
    pickArea();
    EXPECT_EQ(find("txt_addr1")->text(), QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(find("txt_delivery_space")->text(), QStringLiteral("0"));
    EXPECT_EQ(find("txt_delivery_price")->text(), QStringLiteral("0"));

    // Entering the lot number empties the typed initials of the address book.
    auto *cho = find("txt_cho_detail");
    QTest::mouseClick(find("txt_addr3"), Qt::LeftButton);
    QTest::mouseClick(cho, Qt::LeftButton);
    CommitText(cho, QStringLiteral("ㄱ"));
    ASSERT_EQ(cho->text(), QStringLiteral("ㄱ"));
    QTest::mouseClick(find("txt_addr2"), Qt::LeftButton);
    EXPECT_EQ(cho->text(), QString());

    // The road-name search from the order form: several results open the list, the
    // picked one fills the form in the lot form the agency works with.
    auto *search = find("edt_search_juso1");
    EXPECT_EQ(search->placeholderText(), QStringLiteral("지번,도로명,건물명 찾기"));
    auto *results = find<QTableWidget>("grid_juso");
    auto *panel = find<QWidget>("pnl_juso");
    QTest::mouseClick(search, Qt::LeftButton);
    CommitText(search, QStringLiteral("테헤란로"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return panel->isVisible() && results->rowCount() > 1; }, 15000))
        << results->rowCount();
    const int row = 1;
    const auto cell = [&](int column) { return results->item(row, column) ? results->item(row, column)->text() : QString(); };
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(row, 0)).center());
    ASSERT_EQ(results->currentRow(), row);
    QTest::mouseClick(find<QPushButton>("btn_juso_save1"), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(find("txt_addr1")->text(), QStringLiteral("서울 강남구 역삼동"));
    EXPECT_FALSE(find("txt_addr2")->text().isEmpty());
    EXPECT_EQ(find("txt_addr2")->text(), cell(12).trimmed());
    EXPECT_EQ(w().orderEntry().draft().roadName, QStringLiteral("테헤란로"));
    EXPECT_EQ(w().orderEntry().draft().roadNo, cell(7).trimmed());
    EXPECT_TRUE(cell(0).startsWith(QStringLiteral("서울특별시 강남구 테헤란로 ") + w().orderEntry().draft().roadNo))
        << cell(0).toStdString();
    EXPECT_EQ(search->text(), QStringLiteral("테헤란로 ") + w().orderEntry().draft().roadNo);
    // The applied address is checked: its fee comes back.
    EXPECT_TRUE(WaitUntil([&] { return find("txt_delivery_price")->text() == QStringLiteral("3,000"); }, 15000))
        << find("txt_delivery_price")->text().toStdString();

    // "찾기" next to the box searches too; one result fills the form at once.
    search->clear();
    QTest::mouseClick(search, Qt::LeftButton);
    CommitText(search, QStringLiteral("테헤란로 201"));
    QTest::mouseClick(find<QPushButton>("btn_new_search"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return w().orderEntry().draft().roadNo == QStringLiteral("201"); }, 15000))
        << w().orderEntry().draft().roadNo.toStdString();
    EXPECT_EQ(find("txt_addr2")->text(), QStringLiteral("736-1"));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(OrderFormEndToEnd, LinkDownAlertsAndTheSubmissionFailureAlertAreShownAsText) {
    auto *link = w().findChild<DispatchController *>();
    ASSERT_NE(link, nullptr);
    auto *eventAlert = find<EventAlertWindow>("AdvAlertWindow1");
    auto *serverAlert = find<EventAlertWindow>("alter_server");

    // The agency drops the connection: leaving the lot number and picking a building
    // both tell that the fee cannot be checked.
    // The busy panel is up when it happens: the lost link takes it down.
    pickArea();
    w().orderEntry().showBusy(true);
    ASSERT_TRUE(find<QWidget>("pnl_loading")->isVisibleTo(&w()));
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/close")));
    ASSERT_TRUE(WaitUntil([&] { return !link->isUp(); }, 15000));
    EXPECT_TRUE(WaitUntil([&] { return !find<QWidget>("pnl_loading")->isVisibleTo(&w()); }, 5000));
    eventAlert->clearAlert();
    QTest::mouseClick(find("txt_addr2"), Qt::LeftButton);
    QTest::keyClicks(find("txt_addr2"), QStringLiteral("600"));
    QTest::mouseClick(find("txt_addr3"), Qt::LeftButton);
    ASSERT_TRUE(eventAlert->holding());
    EXPECT_TRUE(ShownText(eventAlert).contains(QStringLiteral("[ 대행료확인 ]"))) << ShownText(eventAlert).toStdString();
    EXPECT_TRUE(ShownText(eventAlert).contains(QStringLiteral("배달대행에 연결되지 않았습니다.")));
    eventAlert->clearAlert();
    ASSERT_TRUE(ClickCell(detailGrid, QStringLiteral("개나리푸르지오 102동")));
    ASSERT_TRUE(eventAlert->holding());
    EXPECT_TRUE(ShownText(eventAlert).contains(QStringLiteral("배달대행에 연결되지 않았습니다.")));
    EXPECT_EQ(find("txt_delivery_price")->text(), QStringLiteral("0"));

    // Back on line. The address lookup is still outstanding (the order-wait flag) for
    // seven ticks of the send timer: the submission gives up with its alert, whose
    // markup is rendered rather than shown.
    ASSERT_TRUE(WaitUntil([&] { return link->isUp(); }, 20000));
    QTest::mouseClick(find("txt_tel1"), Qt::LeftButton);
    QTest::keyClicks(find("txt_tel1"), QStringLiteral("010-2222-3333"));
    pickBuildingAndWaitForTheFee();
    // The flag is set again after every tick: an answer of the dispatch link in between
    // (a late fee answer) must not end the wait.
    auto *sendTimer = find<QTimer>("SendTimer1");
    sendTimer->setInterval(10);
    QObject::connect(sendTimer, &QTimer::timeout, link, [link] { link->setOrderWait(true); });
    link->setOrderWait(true);
    serverAlert->clearAlert();
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return serverAlert->holding(); }, 15000));
    EXPECT_EQ(serverAlert->label()->textFormat(), Qt::RichText);
    const QString shown = ShownText(serverAlert);
    EXPECT_TRUE(shown.contains(QStringLiteral("[ 배달요청요청 ]"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("배달대행요청이 실패하였습니다.\n다시 전송하세요.")) ||
                shown.contains(QString(QStringLiteral("배달대행요청이 실패하였습니다.")) + QChar(0x2028) +
                               QStringLiteral("다시 전송하세요.")))
        << shown.toStdString();
    for (const char *markup : {"<P", "<br", "</FONT>", "&lt;"})
        EXPECT_FALSE(shown.contains(QLatin1String(markup), Qt::CaseInsensitive)) << markup;
    EXPECT_TRUE(LinesIn(sim, QStringLiteral("TD1000")).isEmpty());
    EXPECT_TRUE(find("txt_tel1")->text().isEmpty());
}

} // namespace
