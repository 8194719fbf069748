#pragma once
// The history window "배달대행 완료내용" (Tdeliveryorderlogf): the store's completed
// deliveries with their fees, surcharges and card approvals, and the movements of its
// deposit, from the history web server (`logserver`).
//
// Page "배달대행 완료현황": date range, "조 회", "자세히보기", "엑셀 자료 변환", a chart of
// the period and grd_deliverymaster with its totals row. Page "배달대행 예치금현황": date
// range, "조 회", "엑셀 자료 변환" and grd_callmoney_sub.
//
// A search runs in the background: the wait panel shows its progress and "취소" drops
// it (a late reply of a dropped search is ignored). A failed search empties the list and
// says in the wait panel's place why it failed.

#include "history/history_rules.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

#include <qcoro/qcorotask.h>

#include <memory>

class Clock;
class CompletedListModel;
class DailyChart;
class DepositListModel;
class MessageBoxPresenter;
class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class SaveFileChooser;
class TableViewLayoutTarget;
class TotalsLastProxy;

namespace web {
class WebClient;
}

// What the window needs of the store session.
struct HistorySession {
    QString storeid;
    QString centerip;
    QString centerid;
    QString logserver;        // host of the history web server
    bool detailView1 = false; // elapsed minutes and completion time shown
};

class DeliveryHistoryDialog : public QDialog {
    Q_OBJECT
public:
    // layouts: the settings rows of the column layouts. Everything passed by reference
    // must outlive the window. workFolder: where exports are proposed.
    DeliveryHistoryDialog(QSqlDatabase layouts, web::WebClient &web, const Clock &clock, HistorySession session,
                          QString workFolder, SaveFileChooser &files, QWidget *parent = nullptr);
    ~DeliveryHistoryDialog() override;

    bool completedSearchRunning() const { return completedRunning_; }
    bool depositSearchRunning() const { return depositRunning_; }
    const CompletedListModel &completedModel() const { return *completed_; }
    const DepositListModel &depositModel() const { return *deposit_; }
    const DailyChart &chart() const { return *chart_; }
    // Card approvals of the last completed search, in reply order.
    const QList<history::CardApproval> &cardApprovals() const { return cards_; }
    // The rows a reply may fill (history::kMaxRows); a reply with more is cut to them and
    // the page says so. Tests set fewer.
    void setMaxRows(int rows) { maxRows_ = rows; }

signals:
    void completedSearchEnded();
    void depositSearchEnded();

public slots:
    void btn_search1Click();
    void btn_search2Click();
    void btn_detailClick();
    void btn_excel1Click();
    void btn_excel2Click();
    void btn_cancelClick();

private:
    void buildUi();
    QWidget *buildCompletedPage();
    QWidget *buildDepositPage();
    QWidget *buildDetailPanel();
    void applyLayout();
    void openLayoutWindow();

    QCoro::Task<> searchCompleted(QDate first, QDate last);
    QCoro::Task<> searchDeposit(QDate first, QDate last);
    void showWait(int progress);
    void endCompletedSearch(const QString &failure);
    void showCompletedPage(history::CompletedPage page, QDate first, QDate last);
    QString cutNote() const;

    void showDetail(int sourceRow);
    void hideDetail();
    void exportList(bool completedPage);

    QSqlDatabase layouts_;
    web::WebClient &web_;
    const Clock &clock_;
    HistorySession session_;
    QString workFolder_;
    SaveFileChooser &files_;

    int maxRows_ = history::kMaxRows;
    quint64 completedGeneration_ = 0;
    quint64 depositGeneration_ = 0;
    bool completedRunning_ = false;
    bool depositRunning_ = false;
    QDate shownFirst_, shownLast_;
    QList<history::CardApproval> cards_;

    CompletedListModel *completed_ = nullptr;
    TotalsLastProxy *completedProxy_ = nullptr;
    DepositListModel *deposit_ = nullptr;
    std::unique_ptr<TableViewLayoutTarget> layoutTarget_;

    QTabWidget *pages_ = nullptr;
    QDateEdit *dtp_start1 = nullptr;
    QDateEdit *dtp_end1 = nullptr;
    QDateEdit *dtp_start2 = nullptr;
    QDateEdit *dtp_end2 = nullptr;
    QPushButton *btn_search1 = nullptr;
    QPushButton *btn_detail = nullptr;
    QPushButton *btn_excel1 = nullptr;
    QPushButton *btn_search2 = nullptr;
    QPushButton *btn_excel2 = nullptr;
    QCheckBox *chk_chart = nullptr;
    DailyChart *chart_ = nullptr;
    QLabel *lbl_chart_totals = nullptr;
    QFrame *pnl_wait = nullptr;
    QProgressBar *pgb_wait = nullptr;
    QPushButton *btn_cancel = nullptr;
    QLabel *lbl_search_note = nullptr;
    QLabel *lbl_deposit_note = nullptr;
    QTableView *grd_deliverymaster = nullptr;
    QTableView *grd_callmoney_sub = nullptr;
    QGroupBox *pnl_detail = nullptr;
    QList<QLineEdit *> detailFields_;
    QTableWidget *grd_carddetail = nullptr;
};
