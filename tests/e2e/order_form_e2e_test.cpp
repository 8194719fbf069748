// The order form of the assembled main window against agency-sim: the memo presets, the
// address book and the road-name search filling the form, the alert when the dispatch link
// is down, and the failure alert of a submission that waited too long.

#include "addresses/address_book_panel.h"
#include "addresses/address_import_dialog.h"
#include "dispatch/dispatch_controller.h"
#include "main_session.h"
#include "orders/order_entry_panel.h"
#include "ui_common/alert_window.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Korean text arrives from the input method as one committed string.
void commitText(QWidget *field, const QString &text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// What an alert window shows a reader: its rich text rendered to plain text.
QString shownText(const EventAlertWindow *alert) {
    QTextDocument doc;
    doc.setHtml(alert->label()->text());
    return doc.toPlainText();
}

class OrderFormEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
        session = std::make_unique<MainSession>(sim);
        // The store's ready-made texts for the agency, stored before the login; their
        // numbers are ordered as text ("10" before "2").
        QSqlQuery q(session->tables().database());
        for (const auto &[key2, text] : {std::pair{"1", " 벨 누르지 마세요 "}, std::pair{"2", "전화 주세요"},
                                         std::pair{"10", "문 앞에 두세요"}}) {
            ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO Setup (key1, key2, value1) VALUES ('DELIVERYMSG', ?, ?)")));
            q.addBindValue(QString::fromLatin1(key2));
            q.addBindValue(QString::fromUtf8(text));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(session->login());
        importAreas();
    }
    void TearDown() override {
        if (session)
            session->close();
        EXPECT_TRUE(sim.stop());
    }

    MainWindow &w() { return session->window(); }
    template <typename T = QLineEdit> T *find(const char *name) {
        T *found = w().findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A fresh store has no address book: the import window opens; 역삼동 is taken with
    // its buildings.
    void importAreas() {
        QPointer<AddressImportDialog> import;
        ASSERT_TRUE(waitUntil([&] {
            import = w().findChild<AddressImportDialog *>();
            return import && import->isVisible() && !import->busy();
        }, 15000));
        auto *areas = import->findChild<QTableWidget *>(QStringLiteral("grd_address_master1"));
        ASSERT_TRUE(waitUntil([&] { return areas->rowCount() >= 2; }, 15000));
        for (int r = 0; r < areas->rowCount(); ++r)
            if (areas->item(r, AddressImportDialog::ColDong)->text() == QStringLiteral("역삼동"))
                areas->item(r, AddressImportDialog::ColChosen)->setCheckState(Qt::Checked);
        QTest::mouseClick(import->findChild<QPushButton *>(QStringLiteral("btn_save")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !import || !import->isVisible(); }, 30000));
        book = w().findChild<AddressBookPanel *>();
        ASSERT_TRUE(waitUntil([&] { return book->shownAreaLabels().size() == 1; }, 15000));
        areaGrid = book->findChild<QTableView *>(QStringLiteral("grd_addrmaster"));
        detailGrid = book->findChild<QTableView *>(QStringLiteral("grd_addrdetail"));
        w().activateWindow();
        QApplication::setActiveWindow(&w());
        ASSERT_TRUE(waitUntil([&] { return w().isActiveWindow(); }, 15000));
    }
    void pickArea() { ASSERT_TRUE(clickCell(areaGrid, book->shownAreaLabels().value(0))); }
    // Area and building; the position and the fee come back over the dispatch link.
    void pickBuildingAndWaitForTheFee() {
        pickArea();
        ASSERT_TRUE(clickCell(detailGrid, QStringLiteral("개나리푸르지오 102동")))
            << book->shownDetailNames().join(',').toStdString();
        ASSERT_TRUE(waitUntil([&] { return find("txt_delivery_price")->text() == QStringLiteral("3,000"); }, 15000))
            << find("txt_delivery_price")->text().toStdString();
    }

    SimProcess sim;
    std::unique_ptr<MainSession> session;
    AddressBookPanel *book = nullptr;
    QTableView *areaGrid = nullptr;
    QTableView *detailGrid = nullptr;
};

TEST_F(OrderFormEndToEnd, MemoPresetsAddressBookAndRoadNameSearchFillTheForm) {
    // The memo list: an empty entry, then the store's texts trimmed, in the order of their numbers as text.
    auto *memo = find<QComboBox>("txt_note1");
    QStringList memos;
    for (int i = 0; i < memo->count(); ++i)
        memos << memo->itemText(i);
    EXPECT_EQ(memos, (QStringList{QString(), QStringLiteral("벨 누르지 마세요"), QStringLiteral("문 앞에 두세요"),
                                  QStringLiteral("전화 주세요")}));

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
    commitText(cho, QStringLiteral("ㄱ"));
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
    commitText(search, QStringLiteral("테헤란로"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible() && results->rowCount() > 1; }, 15000))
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
    EXPECT_EQ(find("edt_road_name")->text(), QStringLiteral("테헤란로"));
    EXPECT_EQ(find("edt_road_no")->text(), cell(7).trimmed());
    EXPECT_TRUE(cell(0).startsWith(QStringLiteral("서울특별시 강남구 테헤란로 ") + find("edt_road_no")->text()))
        << cell(0).toStdString();
    EXPECT_EQ(search->text(), QStringLiteral("테헤란로 ") + find("edt_road_no")->text());
    // The applied address is checked: its fee comes back.
    EXPECT_TRUE(waitUntil([&] { return find("txt_delivery_price")->text() == QStringLiteral("3,000"); }, 15000))
        << find("txt_delivery_price")->text().toStdString();

    // "찾기" next to the box searches too; one result fills the form at once.
    search->clear();
    QTest::mouseClick(search, Qt::LeftButton);
    commitText(search, QStringLiteral("테헤란로 201"));
    QTest::mouseClick(find<QPushButton>("btn_new_search"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find("edt_road_no")->text() == QStringLiteral("201"); }, 15000))
        << find("edt_road_no")->text().toStdString();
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
    ASSERT_TRUE(waitUntil([&] { return !link->isUp(); }, 15000));
    EXPECT_TRUE(waitUntil([&] { return !find<QWidget>("pnl_loading")->isVisibleTo(&w()); }, 5000));
    eventAlert->clearAlert();
    QTest::mouseClick(find("txt_addr2"), Qt::LeftButton);
    QTest::keyClicks(find("txt_addr2"), QStringLiteral("600"));
    QTest::mouseClick(find("txt_addr3"), Qt::LeftButton);
    ASSERT_TRUE(eventAlert->holding());
    EXPECT_TRUE(shownText(eventAlert).contains(QStringLiteral("[ 대행료확인 ]"))) << shownText(eventAlert).toStdString();
    EXPECT_TRUE(shownText(eventAlert).contains(QStringLiteral("배달대행에 연결되지 않았습니다.")));
    eventAlert->clearAlert();
    ASSERT_TRUE(clickCell(detailGrid, QStringLiteral("개나리푸르지오 102동")));
    ASSERT_TRUE(eventAlert->holding());
    EXPECT_TRUE(shownText(eventAlert).contains(QStringLiteral("배달대행에 연결되지 않았습니다.")));
    EXPECT_EQ(find("txt_delivery_price")->text(), QStringLiteral("0"));

    // Back on line. The address lookup is still outstanding (the order-wait flag) for
    // seven ticks of the send timer: the submission gives up with its alert, whose
    // markup is rendered rather than shown.
    ASSERT_TRUE(waitUntil([&] { return link->isUp(); }, 20000));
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
    ASSERT_TRUE(waitUntil([&] { return serverAlert->holding(); }, 15000));
    EXPECT_EQ(serverAlert->label()->textFormat(), Qt::RichText);
    const QString shown = shownText(serverAlert);
    EXPECT_TRUE(shown.contains(QStringLiteral("[ 배달요청요청 ]"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("배달대행요청이 실패하였습니다.\n다시 전송하세요.")) ||
                shown.contains(QString(QStringLiteral("배달대행요청이 실패하였습니다.")) + QChar(0x2028) +
                               QStringLiteral("다시 전송하세요.")))
        << shown.toStdString();
    for (const char *markup : {"<P", "<br", "</FONT>", "&lt;"})
        EXPECT_FALSE(shown.contains(QLatin1String(markup), Qt::CaseInsensitive)) << markup;
    EXPECT_TRUE(linesIn(sim, QStringLiteral("TD1000")).isEmpty());
    EXPECT_TRUE(find("txt_tel1")->text().isEmpty());
}

} // namespace
