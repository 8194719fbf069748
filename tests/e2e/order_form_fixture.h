#pragma once
// The assembled main window logged in to the demo store against agency-sim, with an
// address book of 역삼동 imported through the import window; the order form's tests
// build on it.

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

#include <memory>


// Korean text arrives from the input method as one committed string.
inline void CommitText(QWidget *field, const QString &text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// What an alert window shows a reader: its rich text rendered to plain text.
inline QString ShownText(const EventAlertWindow *alert) {
    QTextDocument doc;
    doc.setHtml(alert->label()->text());
    return doc.toPlainText();
}

class OrderFormEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
        session = std::make_unique<MainSession>(sim, [this](Config &config) { adjustConfig(config); });
        // The store's ready-made texts for the agency, stored before the login; they are
        // shown in the order of their numbers ("2" before "10").
        QSqlQuery q(session->tables().database());
        for (const auto &[key2, text] : {std::pair{"1", " 벨 누르지 마세요 "}, std::pair{"2", "전화 주세요"},
                                         std::pair{"10", "문 앞에 두세요"}}) {
            ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO Setup (key1, key2, value1) VALUES ('DELIVERYMSG', ?, ?)")));
            q.addBindValue(QString::fromLatin1(key2));
            q.addBindValue(QString::fromUtf8(text));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        beforeLogin();
        ASSERT_TRUE(session->login());
        importAreas();
    }
    void TearDown() override {
        if (session)
            session->close();
        EXPECT_TRUE(sim.stop());
    }

    // What a test changes in the configuration, and in the tables before the login.
    virtual void adjustConfig(Config &) {}
    virtual void beforeLogin() {}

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
        ASSERT_TRUE(WaitUntil([&] {
            import = w().findChild<AddressImportDialog *>();
            return import && import->isVisible() && !import->busy();
        }, 15000));
        auto *areas = import->findChild<QTableWidget *>(QStringLiteral("grd_address_master1"));
        ASSERT_TRUE(WaitUntil([&] { return areas->rowCount() >= 2; }, 15000));
        for (int r = 0; r < areas->rowCount(); ++r)
            if (areas->item(r, AddressImportDialog::ColDong)->text() == QStringLiteral("역삼동"))
                areas->item(r, AddressImportDialog::ColChosen)->setCheckState(Qt::Checked);
        QTest::mouseClick(import->findChild<QPushButton *>(QStringLiteral("btn_save")), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !import || !import->isVisible(); }, 30000));
        book = w().findChild<AddressBookPanel *>();
        ASSERT_TRUE(WaitUntil([&] { return book->shownAreaLabels().size() == 1; }, 15000));
        areaGrid = book->findChild<QTableView *>(QStringLiteral("grd_addrmaster"));
        detailGrid = book->findChild<QTableView *>(QStringLiteral("grd_addrdetail"));
        w().activateWindow();
        QApplication::setActiveWindow(&w());
        ASSERT_TRUE(WaitUntil([&] { return w().isActiveWindow(); }, 15000));
    }
    void pickArea() { ASSERT_TRUE(ClickCell(areaGrid, book->shownAreaLabels().value(0))); }
    // Area and building; the position and the fee come back over the dispatch link.
    void pickBuildingAndWaitForTheFee() {
        pickArea();
        ASSERT_TRUE(ClickCell(detailGrid, QStringLiteral("개나리푸르지오 102동")))
            << book->shownDetailNames().join(',').toStdString();
        ASSERT_TRUE(WaitUntil([&] { return find("txt_delivery_price")->text() == QStringLiteral("3,000"); }, 15000))
            << find("txt_delivery_price")->text().toStdString();
    }

    SimProcess sim;
    std::unique_ptr<MainSession> session;
    AddressBookPanel *book = nullptr;
    QTableView *areaGrid = nullptr;
    QTableView *detailGrid = nullptr;
};
