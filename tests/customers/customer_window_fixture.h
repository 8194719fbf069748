/*
 * Builds a Google Test fixture that opens the customer-management dialog over local tables in a
 * temporary home folder. A manual clock, fake message boxes, a fake save-file chooser and an alert
 * window answer for the user and the time. Tests insert MEMBER and TELLIST rows through the add
 * helpers, then call open(), which creates and shows the dialog. Every widget helper goes through
 * dialog, so it needs open() first. Widgets are found by object name, and the grid helpers read
 * cells straight from the views' models.
 */
#pragma once
// The customer-management window over tables in a temporary data folder, with boxes,
// the save dialog and the clock answered by the test.

#include "core/clock.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "customers/customer_management_dialog.h"
#include "support/fake_save_file_chooser.h"
#include "support/fake_message_box.h"
#include "support/temp_home.h"
#include "ui_common/alert_window.h"

#include <QAbstractItemModel>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

// Holds the values for one MEMBER row; the default registration time is earlier than the time the
// fixture sets on the clock.
struct MemberValues {
    qlonglong no = 0;
    QString tel1, tel2, tel3, tel4, tel5;
    QString addr1, addr2, addr3, newAddr1, newAddr2, x, y, memo;
    QString regdate = QStringLiteral("2026-12-01 09:30:00");
};

class CustomerWindowTest : public ::testing::Test {
protected:
    // The clock starts from an invalid date-time and is then pinned to a fixed Korean time, so
    // anything the dialog derives from now is the same on every run.
    CustomerWindowTest() : clock(QDateTime()) {
        clock.setKoreanTime(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        tables = std::make_unique<LocalTables>();
    }

    void addMember(const MemberValues &m) {
        QSqlQuery q = tables->query();
        // Values bind to the placeholders in column order: x and y go to M_MAPX and M_MAPY, and
        // memo goes to M_BIGO. A failed insert stops only this helper, because ASSERT returns from
        // a void function.
        ASSERT_TRUE(ExecLocalQuery(
            q,
            QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_TEL2, M_TEL3, M_TEL4, M_TEL5, M_ADDR1, M_ADDR2, "
                           "M_ADDR3, M_NEWADDR1, M_NEWADDR2, M_MAPX, M_MAPY, M_BIGO, M_REGDATE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            QStringLiteral("Test: "),
            {m.no, m.tel1, m.tel2, m.tel3, m.tel4, m.tel5, m.addr1, m.addr2, m.addr3, m.newAddr1, m.newAddr2, m.x, m.y,
             m.memo, m.regdate}));
    }
    void addMember(qlonglong no, const QString &tel1) {
        MemberValues m;
        m.no = no;
        m.tel1 = tel1;
        addMember(m);
    }
    // Many plain customers in one transaction.
    void addMembers(int from, int count) {
        tables->database().transaction();
        for (int i = from; i < from + count; ++i)
            addMember(i, QStringLiteral("0105555%1").arg(i, 4, 10, QLatin1Char('0')));
        tables->database().commit();
    }
    void addCall(const QString &tel, const QString &regdate, const QString &addr1 = QString()) {
        QSqlQuery q = tables->query();
        // Only the phone, the first address line and the registration time vary; block and line
        // are always '1' and the coordinates always '0'.
        ASSERT_TRUE(ExecLocalQuery(q,
                                   QStringLiteral("INSERT INTO TELLIST (TL_TEL, TL_BLOCK, TL_LINE, TL_ADDR1, "
                                                  "TL_MAPX, TL_MAPY, TL_REGDATE) VALUES (?, '1', '1', ?, '0', '0', ?)"),
                                   QStringLiteral("Test: "), {tel, addr1, regdate}));
    }
    int count(const QString &table) {
        QSqlQuery q = tables->query();
        // Returns -1 when the count query fails, so a failure cannot pass for an empty table.
        return OpenLocalQuery(q, QStringLiteral("SELECT count(*) FROM ") + table, QStringLiteral("Test: "))
                   ? q.value(0).toInt()
                   : -1;
    }

    void open() {
        dialog = std::make_unique<CustomerManagementDialog>(*tables, alert, clock, files, home.path());
        dialog->show();
    }

    template <typename T> T *control(const char *name) {
        T *w = dialog->findChild<T *>(QString::fromLatin1(name));
        // A missing widget records a non-fatal failure naming it, and the null pointer is
        // returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableView *memberGrid() { return control<QTableView>("grid_member1"); }
    QTableView *callGrid() { return control<QTableView>("grid_tellist2"); }
    QAbstractItemModel *members() { return memberGrid()->model(); }
    QAbstractItemModel *calls() { return callGrid()->model(); }
    QString memberCell(int row, int column) { return members()->index(row, column).data().toString(); }
    QString callCell(int row, int column) { return calls()->index(row, column).data().toString(); }
    void click(const char *name) { control<QPushButton>(name)->click(); }
    void search1(const QString &text) {
        control<QLineEdit>("txt_search1")->setText(text);
        click("btn_search1");
    }
    void search2(const QString &text) {
        control<QLineEdit>("txt_search2")->setText(text);
        click("btn_search2");
    }
    void setPeriod(const QDate &first, const QDate &last) {
        control<QDateEdit>("dtp_date2_1")->setDate(first);
        control<QDateEdit>("dtp_date2_2")->setDate(last);
    }
    // Sets the check-state role on column 0 of a member row through the model; if setData refuses,
    // this helper fails fatally.
    void check(int row) { ASSERT_TRUE(members()->setData(members()->index(row, 0), Qt::Checked, Qt::CheckStateRole)); }
    bool checked(int row) { return members()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked; }
    // Reads every remaining page, as scrolling to the end does.
    void fetchAll(QAbstractItemModel *model) {
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
    }

    TempHome home;
    ManualClock clock;
    std::unique_ptr<LocalTables> tables;
    FakeMessageBoxPresenter boxes;
    EventAlertWindow alert{QStringLiteral("Alert")};
    FakeSaveFileChooser files;
    // Declared last so it is destroyed first, before the tables, clock, alert and chooser it was
    // given.
    std::unique_ptr<CustomerManagementDialog> dialog;
};
