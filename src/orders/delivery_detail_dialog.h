#pragma once
// The order detail window (caption "배달대행 요청 상세 정보"): one open request of the list,
// to look at, change and send again ("재전송"), cancel ("대행요청취소"), or to send a
// short message to its rider. It is created once by the main window and reused; closing
// it by any means empties it.
//
// While it is open the main window hands it the dispatch server's pre-check, address and
// fee answers (isOpenForAnswers()). Its phone, address lines, road-name search box,
// distance and fee are its AddressForm, the same as the order entry's; they are the order
// form of its own address book and road-name search (AddressTarget), whose picks are
// refused while "재전송" is disabled or the send timer runs.
//
// States: Closed; Editable ("재전송" enabled); Resending (the send timer waits for
// `orderwait`); AwaitingPrecheck (bounded in time, given back when the link drops); Saving
// (the window cannot be closed or cancelled, and the save does not depend on it: see
// orders/order_change_save.h); Blocked (a refused limit or a failed save: the window says
// why and that it is to be closed and opened again).

#include "addresses/address_target.h"
#include "core/config.h"
#include "core/store_terms.h"
#include "dispatch/dispatch_messages.h"
#include "orders/address_form.h"
#include "orders/delivery_detail_rules.h"
#include "orders/delivery_request.h"
#include "orders/order_change_save.h"
#include "orders/order_services.h"
#include "orders/submission_rules.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <optional>

class AddressBookPanel;
class Clock;
class EventAlertWindow;
class LocalTables;
class OrderDispatchPort;
class PendingDispatches;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RequestRows;
class RiderMessageSender;
class RoadSearchPanel;
class SafeNumberService;
namespace web {
class WebClient;
}

// The store session values the window reads.
struct DetailStore {
    DispatchStoreInfo info;
    StoreTerms terms; // the sending switches, the card terminal, the payment after pick-up
};

class DeliveryDetailDialog : public QDialog, public AddressTarget {
    Q_OBJECT
public:
    enum class State { Closed, Editable, Resending, AwaitingPrecheck, Saving, Blocked };
    static constexpr int kSendTickMs = 1000;
    static constexpr int kDefaultPrecheckTimeoutMs = submission::kPrecheckAnswerMs;

    // The dispatch port, the services, the list's rows and the rider-message sender must
    // outlive the window (a change being saved holds on to the services only as long as
    // they exist).
    DeliveryDetailDialog(const Clock &clock, OrderDispatchPort &dispatch, const Config &config,
                         const OrderServices &services, RequestRows &rows, RiderMessageSender &riderMessages,
                         QWidget *parent = nullptr);
    ~DeliveryDetailDialog() override;

    void setStore(const DetailStore &store);
    const DetailStore &store() const { return store_; }
    void setRoadSearchScope(const QString &province, const QString &district, bool preset);
    // Where the window's address book is read from when it opens.
    void setAddressBookSource(QSqlDatabase db) { addressDb_ = std::move(db); }
    // The main window's rider-message switch, read when the window opens.
    void setRiderMessagesOn(bool on) { riderMessagesOn_ = on; }
    // The store's switches for leaving the phone field: load the customer of that number
    // into empty address fields, and then the customer's memo into an empty memo.
    void setCustomerAutoLoad(bool customer, bool memo) {
        customerAutoLoad_ = customer;
        memoAutoLoad_ = memo;
    }
    // How long the pre-check answer may take before "재전송" is given back.
    void setPrecheckTimeoutMs(int ms) { precheckTimeoutMs_ = ms; }
    void setMemoPresets(const QStringList &phrases);
    void setRiderPresets(const QStringList &phrases);

    // Fills the window from a list row and opens it (window-modal, the event loop keeps
    // running). False, nothing done, when the row's sale number has 11 characters or fewer.
    bool OpenOrderDetail(const DeliveryList::Row &row);

    State state() const { return state_; }
    // The window is open: the pre-check, address and fee answers go to it.
    bool isOpenForAnswers() const { return routed_; }
    QString saleno() const;
    // What the window says in the Blocked state; empty otherwise.
    QString blockedText() const;
    const QTimer &sendTimer() const { return sendTimer_; }
    // A change is being saved: the window cannot be closed meanwhile.
    bool saving() const { return state_ == State::Saving; }
    AddressBookPanel &addressBook() { return *addressBook_; }
    RoadSearchPanel &roadSearch() { return *roadSearch_; }
    // The position and the road-name parts of the request's address.
    const OrderDraft &draft() const { return form_->draft(); }

    // --- the order form the address panels fill ---
    AddressForm &addressForm() { return *form_; }
    bool sendButtonEnabled() const override;
    bool submissionRunning() const override;
    bool orderWait() const override;
    void setOrderWait(bool on) override;
    QString fieldText(OrderField field) const override;
    void setFieldText(OrderField field, const QString &text) override;
    void focusField(OrderField field, bool caretAtEnd) override;
    void setKeypadTarget(OrderField field) override;
    void resetFeeAndPosition() override;
    void rebuildArrivalTimes() override;
    // The window's fee check; the window has no alert of its own for a link that is down.
    void checkAddressOrAlert() override;
    void setGeocodedAddress(const QString &addr1, const QString &addr2) override;
    // The fee check: the position comes from the dispatch server's answer, which arrives
    // later through the routed answers.
    QCoro::Task<> checkAddressWithoutAlert() override;
    void startAddressImport() override;
    void setRoadSearchBusy(bool busy) override;

public slots:
    // The routed answers.
    void OnPrecheckAnswer(const QStringList &fields);
    void applyAddressAnswer(const QString &x, const QString &y);
    void ApplyFeeAnswer(const QString &fee, const QString &limit);
    // Fee check: the position of the address, then the fee, unless both are current.
    void CheckDetailFee();
    // Fee request with the arrival "now".
    void RequestDetailFee();
    void ResendOrder();
    void CancelOrder();
    void SendRiderMessage();
    void CloseOrderDetail();
    void SendTimerTick();
    // A "TD1000" line has arrived: its answer is in hand even while it waits in the inbox,
    // so the pre-check's time bound no longer runs.
    void precheckAnswerArrived();
    // The dispatch link dropped: a resend waiting for its pre-check is given back, with a word.
    void onLinkLost();

public:
    QCoro::Task<> ResendOrderTask();
    QCoro::Task<> CancelOrderTask();

signals:
    // A change or a cancellation went out for this request: the list is to be reloaded.
    void requestChanged(const QString &saleno);

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using AddressKey = AddressForm::AddressKey;
    void buildUi();
    void fill(const detail::DetailFields &f);
    void clearFields();
    void setState(State s);
    void block(const QString &why);
    void giveBackResend();
    // Gives "재전송" back and says why, once the current event's handling is over (the link's
    // loss may be reported while a dispatch line is handled).
    void giveBackResendLater(const QString &why);
    void onPrecheckTimeout();
    void startSave();
    void finishSave(const OrderChangeResult &result);
    void alert(const QString &title, const QString &text, int ms);
    void LoadCustomerByPhone();
    bool cardPanelShown() const { return store_.terms.cardPayment(); }
    bool positionCurrent(int minLength) const;
    bool paymentLocked() const { return paymentLocked_; }
    OrderEntryValues entryValues() const;

    const Clock &clock_;
    OrderDispatchPort &dispatch_;
    DetailStore store_;
    // The customer table serves the customer number at opening, the lookup by phone and
    // the customer record of a change; the others, the save of a change.
    const OrderServices services_;
    QSqlDatabase addressDb_;
    RequestRows &rows_;
    RiderMessageSender &riderMessages_;
    bool riderMessagesOn_ = false;
    bool customerAutoLoad_ = true;
    bool memoAutoLoad_ = false;
    int precheckTimeoutMs_ = kDefaultPrecheckTimeoutMs;

    // The state of one opening; reset when the window closes.
    State state_ = State::Closed;
    bool routed_ = false;
    quint64 opening_ = 0;      // counts the openings, so an answer for an earlier one is ignored
    quint64 shownOpening_ = 0; // the opening whose first showing ran the opening steps
    QString status_;
    QString openingPhone_;
    QString quotedPrice_;
    QString limitDistance_;
    QString customerNo_;
    QString riderPhone_;
    bool paymentLocked_ = false;
    std::optional<AddressKey> addressAsked_;
    QTimer sendTimer_;
    QTimer precheckWatchdog_;

    EventAlertWindow *alert_;
    AddressBookPanel *addressBook_;
    RoadSearchPanel *roadSearch_;
    QWidget *pnl_juso;
    AddressForm *form_;
    // The form's controls, by their component names.
    QLineEdit *txt_tel1, *txt_addr1, *txt_addr2, *txt_addr3, *edt_search_juso1;
    QPushButton *btn_new_search;
    QLineEdit *txt_delivery_space, *txt_delivery_price;
    QLabel *lbl_saleno;
    QLineEdit *edt_ansim_tel, *txt_price1;
    QWidget *pnl_cardtype;
    QCheckBox *chk_card1, *chk_app1;
    QComboBox *txt_note1;
    QGroupBox *pnl_before;
    QLineEdit *txt_datetime1, *txt_datetime2, *txt_deliveryprice, *txt_deliveryspace, *txt_limitspace;
    QWidget *pnl_sawon;
    QComboBox *cbx_sawonmsg;
    QPushButton *btn_sawonmsg;
    QLabel *lbl_blocked;
    QLabel *lbl_saving;
    QPushButton *btn_resend, *btn_cancel_order, *btn_close;
};
