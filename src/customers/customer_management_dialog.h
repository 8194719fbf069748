#pragma once
// The customer-management window ("고객관리", Tmemberf): the customers of MEMBER and
// the calls of TELLIST, each filtered by phone number; deleting the checked customers
// or every call of a period; exporting the customer list to a CSV file or an Excel
// workbook; and choosing a customer for the order form by double-click (chosenCustomer(),
// read by the main window once the window has closed). Customers are not edited here.
//
// Showing the window empties both search boxes, sets both dates to today (later dates
// are refused) and loads both lists.

#include "customers/customer_list_model.h"

#include <QDialog>
#include <QString>

// The box when the order form cannot take the chosen customer: a request is on its way
// from it, and the form holds that request until it is over.
inline const QString kChosenCustomerNotTaken = QStringLiteral(
    "배달요청을 전송하는 중이라 선택한 고객을 주문서에 넣지 못했습니다.\r전송이 끝난 후 고객을 다시 선택하세요.");

class Clock;
class EventAlertWindow;
class LocalTables;
class MessageBoxPresenter;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class SaveFileChooser;

class CustomerManagementDialog : public QDialog {
    Q_OBJECT
public:
    // `alert` shows the export's completion notice; `WorkDir` is where the save dialog
    // starts.
    CustomerManagementDialog(LocalTables &tables, EventAlertWindow &alert, const Clock &clock, SaveFileChooser &files,
                             QString workDir, QWidget *parent = nullptr);

    // The customer number chosen by double-click; 0 when none was chosen.
    int chosenCustomer() const { return chosen_; }

    // Fills the customer grid: every customer, or those whose main number contains
    // `search`.
    void LoadMemberList(const QString &search);
    // Fills the call grid with the calls of the chosen period, or those whose number
    // contains `search`.
    void LoadCallList(const QString &search);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildMemberPage(QWidget *page);
    void buildCallPage(QWidget *page);
    void FormShow();
    void btn_delete1Click();
    void btn_delete2Click();
    void btn_excel1Click();
    void gridDblClick(const CustomerListModel &model, int row);
    bool writeMemberCsv(const QString &path);
    bool writeMemberWorkbook(const QString &path, QString *why);

    LocalTables &tables_;
    EventAlertWindow &alert_;
    const Clock &clock_;
    SaveFileChooser &files_;
    QString workDir_;
    int chosen_ = 0;
    QString memberSearch_; // the search the customer grid shows

    // Made after the grids, so they go after them too.
    CustomerListModel *members_ = nullptr;
    CustomerListModel *calls_ = nullptr;

    QTabWidget *pages_ = nullptr;
    QTableView *grid_member1 = nullptr;
    QLineEdit *txt_search1 = nullptr;
    QPushButton *btn_search1 = nullptr;
    QPushButton *btn_excel1 = nullptr;
    QPushButton *btn_delete1 = nullptr;
    QPushButton *btn_close1 = nullptr;
    QLabel *lbl_count1 = nullptr;

    QTableView *grid_tellist2 = nullptr;
    QDateEdit *dtp_date2_1 = nullptr;
    QDateEdit *dtp_date2_2 = nullptr;
    QLineEdit *txt_search2 = nullptr;
    QPushButton *btn_search2 = nullptr;
    QPushButton *btn_delete2 = nullptr;
    QPushButton *btn_close2 = nullptr;
    QLabel *lbl_count2 = nullptr;
};
