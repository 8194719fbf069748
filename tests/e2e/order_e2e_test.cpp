// The typical request of a store, through the real windows against agency-sim: a fresh
// store fetches its service areas, picks an area, a consonant and a building, receives the
// fee, sends the request and follows it in the list until it is delivered. Then the agency
// closes for the day and the next request is refused with the entry left as it was.

#include "addresses/address_book_panel.h"
#include "addresses/address_import_dialog.h"
#include "dispatch/dispatch_controller.h"
#include "main_session.h"
#include "orders/delivery_list_panel.h"
#include "orders/submission_rules.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace DeliveryList;

// Clicks into a field and types, as staff do.
void TypeInto(QLineEdit *field, const QString &text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, text);
}

// Every text a grid shows, for failure messages.
QStringList CellTexts(QTableView *grid) {
    QStringList out;
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (const QString t = m->data(m->index(r, c)).toString(); !t.isEmpty())
                out << t;
    return out;
}

TEST(OrderEndToEnd, FromAnEmptyAddressBookToADeliveredRequest) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"),
                            {{"assign_ms", "1500"}, {"start_ms", "1500"}, {"deliver_ms", "1500"}, {"ack_ms", "8000"},
                             {"extras", "0"}, {"door_payment", "same"}}));
    MainSession session(sim);
    ASSERT_TRUE(session.login());
    MainWindow &w = session.window();

    // A fresh store has no address book: the import window opens with the agency's areas.
    // The window deletes itself once the import has finished.
    QPointer<AddressImportDialog> import;
    ASSERT_TRUE(WaitUntil([&] {
        import = w.findChild<AddressImportDialog *>();
        return import && import->isVisible() && !import->busy();
    }, 15000));
    auto *areas = import->findChild<QTableWidget *>(QStringLiteral("grd_address_master1"));
    ASSERT_TRUE(WaitUntil([&] { return areas->rowCount() >= 2; }, 15000));
    for (int r = 0; r < areas->rowCount(); ++r) {
        const QString dong = areas->item(r, AddressImportDialog::ColDong)->text();
        if (dong == QStringLiteral("역삼동") || dong == QStringLiteral("삼성동"))
            areas->item(r, AddressImportDialog::ColChosen)->setCheckState(Qt::Checked);
        if (dong == QStringLiteral("삼성동"))
            areas->item(r, AddressImportDialog::ColDetails)->setCheckState(Qt::Unchecked);
    }
    QTest::mouseClick(import->findChild<QPushButton *>(QStringLiteral("btn_save")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !import || !import->isVisible(); }, 30000));

    auto *book = w.findChild<AddressBookPanel *>();
    auto *areaGrid = book->findChild<QTableView *>(QStringLiteral("grd_addrmaster"));
    auto *detailGrid = book->findChild<QTableView *>(QStringLiteral("grd_addrdetail"));
    ASSERT_TRUE(WaitUntil([&] { return book->shownAreaLabels().size() == 2; }, 15000))
        << book->shownAreaLabels().join(',').toStdString();

    const auto edit = [&](const char *name) { return w.findChild<QLineEdit *>(QLatin1String(name)); };
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(WaitUntil([&] { return w.isActiveWindow(); }, 15000));
    TypeInto(edit("txt_tel1"), QStringLiteral("010-2222-3333"));
    TypeInto(edit("txt_price1"), QStringLiteral("23000"));
    auto *memo = w.findChild<QComboBox *>(QStringLiteral("txt_note1"));
    ASSERT_TRUE(memo && memo->lineEdit());
    // Korean text comes from the input method as a whole committed string.
    QTest::mouseClick(memo->lineEdit(), Qt::LeftButton);
    memo->lineEdit()->insert(QStringLiteral(" 벨 누르지 마세요|문 앞 "));

    // Area, consonant, building.
    const QString yeoksam = [&] {
        for (const QString &label : book->shownAreaLabels())
            if (label.contains(QStringLiteral("역삼동")))
                return label;
        return QString();
    }();
    ASSERT_TRUE(ClickCell(areaGrid, yeoksam)) << CellTexts(areaGrid).join(',').toStdString();
    EXPECT_EQ(edit("txt_addr1")->text(), QStringLiteral("서울 강남구 역삼동"));
    QTest::mouseClick(book->findChild<QPushButton *>(QStringLiteral("btn_initial_1")), Qt::LeftButton);
    ASSERT_TRUE(book->shownDetailNames().contains(QStringLiteral("개나리푸르지오 102동")))
        << book->shownDetailNames().join(',').toStdString();
    EXPECT_FALSE(book->shownDetailNames().contains(QStringLiteral("역삼래미안 101동")));
    ASSERT_TRUE(ClickCell(detailGrid, QStringLiteral("개나리푸르지오 102동")))
        << CellTexts(detailGrid).join(',').toStdString();
    EXPECT_FALSE(edit("txt_addr2")->text().isEmpty());

    // The building's position and the fee come back over the dispatch link.
    ASSERT_TRUE(WaitUntil([&] { return edit("txt_delivery_price")->text() == QStringLiteral("3,000"); }, 15000))
        << edit("txt_delivery_price")->text().toStdString();
    const QString lot = edit("txt_addr2")->text();

    auto *list = w.findChild<DeliveryListPanel *>();
    ASSERT_NE(list, nullptr);
    std::set<QString> statuses;
    QString saleno;
    QObject::connect(list, &DeliveryListPanel::loaded, list, [&] {
        const int row = list->model().rowOf(saleno);
        if (!saleno.isEmpty() && row >= 0)
            statuses.insert(list->model().cell(row, ColStatus));
    });

    auto *send = w.findChild<QPushButton *>(QStringLiteral("btn_ordersend"));
    EXPECT_EQ(send->text(), QStringLiteral("배달대행요청"));
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !LinesIn(sim, QStringLiteral("TD1010")).isEmpty(); }, 20000))
        << session.boxes().calls().size();
    EXPECT_TRUE(session.boxes().calls().isEmpty());

    // The pre-check, the save and the dispatch message, with the items of the entry.
    const QList<QStringList> prechecks = LinesIn(sim, QStringLiteral("TD1000"));
    ASSERT_EQ(prechecks.size(), 1);
    EXPECT_EQ(prechecks.first().value(1), QStringLiteral("demo"));
    EXPECT_EQ(prechecks.first().value(3), QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(prechecks.first().value(4), lot);
    const QList<QJsonObject> saves = JournalOf(sim, QStringLiteral("deliverysave"));
    ASSERT_EQ(saves.size(), 1);
    saleno = JournalItem(saves.first(), QStringLiteral("param3"));
    EXPECT_EQ(saleno.size(), 12);
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param1")), QStringLiteral("demo"));
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param14")), QStringLiteral("23000"));
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param17")), QStringLiteral("01"));
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param20")), QStringLiteral("010-2222-3333"));
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param21")), QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param22")), lot);
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param23")), QStringLiteral("개나리푸르지오 102동"));
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param35")), QStringLiteral("3000"));
    // The memo goes out as typed, without the field separator.
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param31")), QStringLiteral(" 벨 누르지 마세요문 앞 "));
    const QStringList dispatched = LinesIn(sim, QStringLiteral("TD1010")).first();
    ASSERT_EQ(dispatched.size(), 31);
    EXPECT_EQ(dispatched.at(2), saleno);
    EXPECT_EQ(dispatched.at(18), JournalItem(saves.first(), QStringLiteral("param7")));
    // The dispatch message carries the memo as the save does: as typed, without the separator.
    EXPECT_EQ(dispatched.at(12), QStringLiteral(" 벨 누르지 마세요문 앞 "));
    EXPECT_EQ(dispatched.at(17), QStringLiteral(" 벨 누르지 마세요문 앞 "));

    // The entry is cleared for the next call, and the request is in the list.
    EXPECT_TRUE(WaitUntil([&] { return edit("txt_tel1")->text().isEmpty(); }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return list->model().rowOf(saleno) >= 0; }, 10000));
    const int row = list->model().rowOf(saleno);
    EXPECT_EQ(list->model().cell(row, ColPhone), QStringLiteral("010-2222-3333"));
    EXPECT_EQ(list->model().data(list->model().index(row, ColAmount)).toString(), QStringLiteral("23,000"));
    statuses.insert(list->model().cell(row, ColStatus));

    // Rider assigned, set off, delivered: each change reloads the list, and a delivered
    // request leaves it.
    ASSERT_TRUE(WaitUntil([&] { return list->model().rowOf(saleno) < 0; }, 40000))
        << list->model().cell(list->model().rowOf(saleno), ColStatus).toStdString();
    EXPECT_TRUE(statuses.count(QStringLiteral("2")) && statuses.count(QStringLiteral("3")))
        << [&] { QStringList s; for (const QString &x : statuses) s << x; return s.join(',').toStdString(); }();

    // agency-sim saw every report acknowledged and nothing to object to.
    ASSERT_TRUE(WaitUntil([&] {
        for (const QJsonObject &o : sim.journal())
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("event") &&
                o.value(QStringLiteral("text")).toString() == QStringLiteral("TD3071 for %1 acknowledged").arg(saleno))
                return true;
        return false;
    }, 15000));
    QStringList acknowledged;
    for (const QJsonObject &o : sim.journal()) {
        const QString text = o.value(QStringLiteral("text")).toString();
        EXPECT_FALSE(text.contains(QStringLiteral("never acknowledged"))) << text.toStdString();
        if (text.endsWith(saleno + QStringLiteral(" acknowledged")))
            acknowledged << text.left(text.indexOf(QLatin1Char(' ')));
    }
    EXPECT_TRUE(acknowledged.contains(QStringLiteral("TD3071"))) << acknowledged.join(',').toStdString();
    EXPECT_TRUE(JournalViolations(sim).isEmpty()) << JournalViolations(sim).join('\n').toStdString();

    // The agency has closed: the next request is refused, and the entry stays for the call.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/precheck"), {{"mode", "closed"}}));
    TypeInto(edit("txt_tel1"), QStringLiteral("010-4444-5555"));
    TypeInto(edit("txt_price1"), QStringLiteral("18000"));
    ASSERT_TRUE(ClickCell(areaGrid, yeoksam));
    // A lot typed by hand: leaving the field looks up its position and the fee.
    TypeInto(edit("txt_addr2"), QStringLiteral("600"));
    QTest::mouseClick(edit("txt_addr3"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return edit("txt_delivery_price")->text() == QStringLiteral("3,000"); }, 15000))
        << edit("txt_delivery_price")->text().toStdString();
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !session.boxes().calls().isEmpty(); }, 20000));
    EXPECT_EQ(session.boxes().last().caption, submission::kRequestCaption);
    EXPECT_EQ(session.boxes().last().text, submission::kServiceClosed);
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1000")).size(), 2);
    EXPECT_EQ(JournalOf(sim, QStringLiteral("deliverysave")).size(), 1);
    EXPECT_EQ(edit("txt_tel1")->text(), QStringLiteral("010-4444-5555"));
    EXPECT_EQ(edit("txt_addr2")->text(), QStringLiteral("600"));
    EXPECT_TRUE(send->isEnabled());

    session.close();
    EXPECT_TRUE(sim.stop());
}

} // namespace
