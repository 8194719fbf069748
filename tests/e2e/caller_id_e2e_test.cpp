// Calls through a modem (played on a pseudo-terminal) into the assembled main window
// against agency-sim: a known customer's call fills the idle order form, the order goes
// out, a call that rings while the form is busy waits in the call list.

#include "order_form_fixture.h"

#include "callerid/call_list_panel.h"
#include "core/settings_rows.h"
#include "customers/customer_management_dialog.h"
#include "fake_modem.h"
#include "messaging/sound_player.h"
#include "orders/order_submission.h"
#include "support/fake_save_file_chooser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CallerIdEndToEnd : public OrderFormEndToEnd {
protected:
    void adjustConfig(Config &config) override {
        ASSERT_TRUE(modem.plugIn());
        config.setCallerIdSource(QStringLiteral("modem"));
        config.setCallerIdPort(modemLink);
        config.setCallerIdSpeed(115200);
    }
    void beforeLogin() override {
        // Sounds on, so that a ring is heard.
        LoadSoundSettings(session->tables().database());
        ASSERT_TRUE(WriteSoundSettings(session->tables().database(), SoundSettings{true, 3, false}));
    }

    // The modem's report of a call, as a caller-ID modem sends it between two rings.
    void ring(const QByteArray &number) {
        modem.ring();
        modem.send("DATE = 1216");
        modem.send("TIME = 1030");
        modem.send("NMBR = " + number);
    }
    QTableWidget *callGrid() { return find<QTableWidget>("grid_tel_list"); }
    QStringList listedPhones() {
        QStringList out;
        for (const IncomingCall &call : w().callList().calls())
            out << call.phone;
        return out;
    }
    void sendAndWait() {
        QSignalSpy saved(&w().submission(), &OrderSubmission::submitted);
        QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !saved.isEmpty(); }, 30000)) << session->boxes().last().text.toStdString();
    }

    QTemporaryDir dir;
    QString modemLink = dir.filePath(QStringLiteral("ttyCID"));
    FakeModem modem{modemLink};
};

TEST_F(CallerIdEndToEnd, AKnownCustomersCallFillsTheFormAndASecondCallWaitsInTheList) {
    ASSERT_TRUE(WaitUntil([&] { return !modem.commands.isEmpty(); }, 15000)); // caller ID switched on
    EXPECT_TRUE(find<QWidget>("pnl_tel_list")->isVisibleTo(&w()));

    // A first order makes 010-1234-5678 a customer with its address and memo.
    QTest::mouseClick(find("txt_tel1"), Qt::LeftButton);
    QTest::keyClicks(find("txt_tel1"), QStringLiteral("010-1234-5678"));
    pickBuildingAndWaitForTheFee();
    const QString addr1 = find("txt_addr1")->text();
    const QString addr2 = find("txt_addr2")->text();
    const QString addr3 = find("txt_addr3")->text();
    find<QComboBox>("txt_note1")->setEditText(QStringLiteral("문 앞에 두세요"));
    sendAndWait();
    ASSERT_TRUE(find("txt_tel1")->text().isEmpty());

    // The customer calls again: the idle form takes the call at once, and it rings.
    QSignalSpy sounds(&w().soundOutput(), &SoundModuleOutput::started);
    ring("01012345678");
    ASSERT_TRUE(WaitUntil([&] { return find("txt_tel1")->text() == QStringLiteral("01012345678"); }, 15000));
    EXPECT_EQ(find("txt_addr1")->text(), addr1);
    EXPECT_EQ(find("txt_addr2")->text(), addr2);
    EXPECT_EQ(find("txt_addr3")->text(), addr3.trimmed()); // the customer keeps it trimmed
    EXPECT_EQ(find<QComboBox>("txt_note1")->currentText(), QStringLiteral("문 앞에 두세요"));
    EXPECT_FALSE(w().orderEntry().customerNo().isEmpty());
    EXPECT_TRUE(listedPhones().isEmpty());
    // The first order's dispatch answer may sound its own alert meanwhile.
    QStringList played;
    for (const QList<QVariant> &args : sounds)
        played << args.at(0).toString();
    EXPECT_TRUE(played.contains(QStringLiteral(":/sounds/call_ring.wav")))
        << played.join(QLatin1Char(' ')).toStdString();

    // A second caller while the form is busy: listed, the form untouched.
    ring("010-9876-5432");
    ASSERT_TRUE(WaitUntil([&] { return listedPhones() == QStringList{QStringLiteral("01098765432")}; }, 15000));
    EXPECT_EQ(find("txt_tel1")->text(), QStringLiteral("01012345678"));

    // The order of the first caller goes out with the address it was given; the position
    // is looked up again for it.
    find("txt_price1")->setText(QStringLiteral("12,000"));
    sendAndWait();
    const QList<QJsonObject> saves = JournalOf(sim, QStringLiteral("deliverysave"));
    ASSERT_EQ(saves.size(), 2);
    EXPECT_EQ(JournalItem(saves.at(1), QStringLiteral("param20")), QStringLiteral("01012345678"));
    EXPECT_EQ(JournalItem(saves.at(1), QStringLiteral("param21")), addr1);
    // The dispatch line reaches agency-sim's journal a moment after the save has ended.
    EXPECT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 2; }, 15000))
        << LinesIn(sim, QStringLiteral("TD1010")).size();

    // The waiting call is taken from the list with "선 택".
    QTest::mouseClick(find<QPushButton>("btn_tellist_select"), Qt::LeftButton);
    EXPECT_EQ(find("txt_tel1")->text(), QStringLiteral("01098765432"));
    EXPECT_TRUE(listedPhones().isEmpty());
    // Both calls are kept in the call table.
    QSqlQuery calls(session->tables().database());
    ASSERT_TRUE(calls.exec(QStringLiteral("SELECT TL_TEL FROM TELLIST ORDER BY TL_REGDATE, rowid")));
    QStringList recorded;
    while (calls.next())
        recorded << calls.value(0).toString();
    EXPECT_EQ(recorded, (QStringList{QStringLiteral("01012345678"), QStringLiteral("01098765432")}));

    // The customer management lists both callers and exports them.
    find<QPushButton>("btn_cancel")->click();
    auto files = std::make_unique<FakeSaveFileChooser>();
    FakeSaveFileChooser &chooser = *files;
    w().setSaveFileChooser(std::move(files));
    chooser.answer = dir.filePath(QStringLiteral("손님들"));
    QTest::mouseClick(find<QPushButton>("btn_member"), Qt::LeftButton);
    QPointer<CustomerManagementDialog> members;
    ASSERT_TRUE(WaitUntil(
        [&] { return (members = w().findChild<CustomerManagementDialog *>()) && members->isVisible(); }, 5000));
    auto *grid = members->findChild<QTableView *>(QStringLiteral("grid_member1"));
    ASSERT_TRUE(WaitUntil([&] { return grid->model()->rowCount() == 2; }, 5000));
    QList<QStringList> shown;
    for (int r = 0; r < 2; ++r) {
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            cells << grid->model()->index(r, c).data().toString();
        shown << cells;
    }
    EXPECT_EQ(shown.at(0).at(2), QStringLiteral("01012345678"));
    EXPECT_EQ(shown.at(0).at(7), addr1);
    EXPECT_EQ(shown.at(0).at(14), QStringLiteral("문 앞에 두세요"));
    EXPECT_EQ(shown.at(1).at(2), QStringLiteral("01098765432"));
    QTest::mouseClick(members->findChild<QPushButton *>(QStringLiteral("btn_excel1")), Qt::LeftButton);
    const QString csvFile = chooser.answer + QStringLiteral(".csv");
    ASSERT_TRUE(QFile::exists(csvFile));

    // A spreadsheet's reader sees the same cells (the check-box column stays empty).
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))"),
                  csvFile});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 3) << python.readAllStandardError().toStdString();
    EXPECT_EQ(rows.at(0).toArray().size(), 16);
    for (int r = 0; r < 2; ++r) {
        const QJsonArray cells = rows.at(r + 1).toArray();
        ASSERT_EQ(cells.size(), 16);
        for (int c = 1; c < 16; ++c)
            EXPECT_EQ(cells.at(c).toString(), shown.at(r).at(c)) << "row " << r << " column " << c;
    }

    // A double-click chooses the first caller for the order form.
    grid->scrollTo(grid->model()->index(0, 2));
    const QPoint cell = grid->visualRect(grid->model()->index(0, 2)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_TRUE(WaitUntil([&] { return !members; }, 5000));
    EXPECT_EQ(find("txt_tel1")->text(), QStringLiteral("01012345678"));
    EXPECT_EQ(find("txt_addr1")->text(), addr1);
    EXPECT_EQ(w().orderEntry().geocodedAddr1(), w().orderEntry().draft().x); // checked again on sending
}

TEST_F(CallerIdEndToEnd, TheTypedMainNumberLoadsTheCustomerWhenThePhoneFieldIsLeft) {
    QSqlQuery q(session->tables().database());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1, M_ADDR2, M_MAPX, M_MAPY) "
                                      "VALUES (12, '0215550000', '서울 강남구 역삼동', '777', '312000', '549000')")));
    QTest::mouseClick(find("txt_tel1"), Qt::LeftButton);
    QTest::keyClicks(find("txt_tel1"), QStringLiteral("02-1555-0000"));
    QTest::keyClick(find("txt_tel1"), Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([&] { return find("txt_addr1")->text() == QStringLiteral("서울 강남구 역삼동"); }, 5000));
    EXPECT_EQ(find("txt_addr2")->text(), QStringLiteral("777"));
    EXPECT_EQ(w().orderEntry().customerNo(), QStringLiteral("12"));
}

} // namespace
