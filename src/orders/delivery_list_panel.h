#pragma once
// The main window's list of open delivery requests (`grd_delivery_temp`) with its detail
// button. The list is a copy of what the order web server knows: it is loaded whole after
// login and after every status change, never merged. Loads run in the background; when
// several overlap, only the newest one's reply is shown.
//
// A load that fails (no answer, or an answer that is not a list) leaves the list empty, so
// that nothing stale is shown; a note over the list then says that the list could not be
// loaded, since when, and that it is being retried, so that an empty list is never taken for
// a desk without open requests. The load is retried after 5 s, then 10 s, 20 s, 40 s and
// every 60 s, until one succeeds; a load that succeeds takes the note away.

#include "orders/delivery_list_model.h"

#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QDateTime>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class Clock;
class QLabel;
class QPushButton;
class QTableView;

namespace web {
class WebClient;
class WebReply;
}

class DeliveryListPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstRetryMs = 5000;
    static constexpr int kMaxRetryMs = 60000;

    DeliveryListPanel(const Clock &clock, QWidget *parent = nullptr);

    DeliveryListModel &model() { return *model_; }
    QTableView *grid() const { return grd_delivery_temp; }
    // "미전송 다시 전송": sends again the requests the dispatch link did not take.
    QPushButton &resendButton() const { return *btn_resend_undispatched; }

    void setWebClient(web::WebClient *client) { web_ = client; }
    void setTables(QSqlDatabase db) { db_ = std::move(db); }
    void setStore(const QString &storeid, const QString &centerid);
    // The store's display switch: on keeps the elapsed column current.
    void setDetailView2(bool on) { detailView2_ = on; }
    // After login with the switch on: the elapsed column is shown, 35 wide.
    void showElapsedColumn();

    // Reloads the whole list; done when the list shows the reply (or the load failed, or
    // a newer load replaced it).
    QCoro::Task<> LoadDeliveryList(QString saleno);
    // Puts the rows of a load's reply into the list (none: the list is left empty).
    void fillFromReply(const web::WebReply *reply);
    // The minute clock's refresh of the elapsed column.
    void UpdateElapsedMinutes();

    // The selected row, -1 when none.
    int selectedRow() const;

    // The requests saved but not dispatched: marked in the list, and the button that
    // sends them again is shown while there are any.
    void setUndispatched(const QSet<QString> &salenos);
    // The last load failed and the note over the list says so.
    bool loadFailed() const { return failedSince_.isValid(); }
    // The pause of the retry now waiting; 0 when none waits.
    int retryPauseMs() const { return retryTimer_.isActive() ? retryTimer_.interval() : 0; }
    // The first pause and the cap of the retries (doubled after every failure).
    void setRetryDelays(int firstMs, int maxMs);
    // The note's text for a failure since `since`.
    static QString LoadFailureText(const QDateTime &since);

signals:
    // The order detail of a row was asked for (double-click or "자세히보기").
    void detailRequested(int row);
    // A right click on the header row: the column-layout settings.
    void layoutSettingsRequested();
    // A load has put its rows into the list.
    void loaded();
    // "미전송 다시 전송": the requests saved but not dispatched are to be sent again.
    void resendUndispatchedRequested();

private:
    void noteLoadFailure(const QString &saleno);
    void clearLoadFailure();

    const Clock &clock_;
    DeliveryListModel *model_;
    QTableView *grd_delivery_temp;
    QPushButton *btn_orderdetail;
    QPushButton *btn_resend_undispatched;
    QLabel *lbl_delivery_load_failed;
    QTimer retryTimer_;
    QDateTime failedSince_; // the first failure since the last load that succeeded
    QString retrySaleno_;
    int firstRetryMs_ = kFirstRetryMs;
    int maxRetryMs_ = kMaxRetryMs;
    int retryMs_ = kFirstRetryMs; // the pause after the next failure
    QPointer<web::WebClient> web_;
    QSqlDatabase db_;
    QString storeid_;
    QString centerid_;
    bool detailView2_ = true;
    quint64 generation_ = 0;
};
