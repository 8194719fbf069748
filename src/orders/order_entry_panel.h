#pragma once
// The order-entry panel of the main window: the customer's phone, the amount, the
// payment kind, the address (area, lot number, detail), the memo, the arrival time and
// the on-screen keypad. While the address is typed it finds the customer's position and
// asks the dispatch server for the fee; "배달대행요청" checks the entry and hands it to
// the submission through submissionRequested(). Controls carry their component names
// as objectName.
//
// The phone, the address lines, the road-name search box, the distance and the fee are
// the panel's AddressForm, over the OrderDraft with the customer's position. The panel is
// the order form that the address book and the road-name search fill (AddressTarget); its
// road-name search box and buttons hand their clicks to the road-name search through
// roadSearchRequested() and lotAddressCheckRequested(). The submission drives it as its
// SubmissionForm.

#include "addresses/address_target.h"
#include "addresses/geocoding.h"
#include "core/store_profile.h"
#include "core/store_terms.h"
#include "customers/call_intake.h"
#include "orders/address_form.h"
#include "orders/delivery_request.h"
#include "orders/order_entry_rules.h"
#include "orders/submission_form.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class BookingComboBox;
class Clock;
class LocalTables;
class OrderDispatchPort;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// The store session values the entry reads, and the main window's switches.
struct OrderEntrySettings {
    StoreIdentity identity;
    StorePosition position; // the store's position
    StoreTerms terms;       // arrival minutes, sending switches, card terminal, "-5분" option
    bool mapEnabled = false;      // "myinfo"/"mainform" value2 is "1"
    bool customerAutoLoad = true; // a typed phone number loads its customer
    bool memoAutoLoad = false;    // ... and the customer's memo into an empty memo
};

// A customer chosen in the customer management, as the order form takes it.
struct ChosenCustomer {
    QString customerNo;
    QString phone;
    QString addr1, addr2, addr3;
    QString memo;
    QString x, y; // whole KATEC numbers
};

class OrderEntryPanel : public QWidget, public AddressTarget, public CallTarget, public SubmissionForm {
    Q_OBJECT
public:
    // The amount field shows at most this many characters ("#,##0").
    static constexpr int kAmountShownMax = 7;

    // The dispatch port, the geocoder and the tables must outlive the panel; a null
    // geocoder sends every address to the dispatch server, null tables load no customer
    // by the typed phone number.
    OrderEntryPanel(const Clock &clock, OrderDispatchPort *dispatch, Geocoder *geocoder, LocalTables *customers,
                    QWidget *parent = nullptr);

    void setSettings(const OrderEntrySettings &settings);
    const OrderEntrySettings &settings() const { return settings_; }
    // The store's preset memo phrases, after the empty first entry.
    void setMemoPresets(const QStringList &phrases);
    QStringList memoPresets() const;
    // The submission's send timer: while it runs, an area is not taken from the book.
    void setSendTimer(const QTimer *timer);
    // The main window has started: the prepaid box is offered.
    void setStarted(bool started);

    int extraArrivalMinutes() const { return extraArrivalMinutes_; }
    void setExtraArrivalMinutes(int minutes);

    // --- the quote state ---
    // The position and the road-name parts of the address in the form.
    const OrderDraft &draft() const { return form_->draft(); }
    QString geocodedAddr1() const { return draft().geocodedAddr1; }
    QString geocodedAddr2() const { return draft().geocodedAddr2; }
    void setGeocodedAddress(const QString &addr1, const QString &addr2) override;
    QString quotedPrice() const { return quotedPrice_; }
    QString limitDistance() const { return limitDistance_; }
    QString customerNo() const { return customerNo_; }
    void setCustomerNo(const QString &no) { customerNo_ = no; }
    // The control name of the field the keypad types into; empty when none is chosen.
    QString keypadTarget() const { return keypadTarget_ ? keypadTarget_->objectName() : QString(); }
    bool addressLookupPending() const override { return pendingLookups_ > 0; }

    OrderEntryValues values() const;
    // The entry as one request, for the submission to keep.
    DeliveryRequest deliveryRequest() const override;

    // Why the entry takes no input: the store's data is still being loaded after the
    // login, or a submission is on its way. While locked the fields, the keypad and both
    // buttons are disabled, the busy panel says why, and the address panels' picks are
    // refused (submissionRunning()).
    enum class Lock { None, Loading, Submitting };
    void setLock(Lock lock);
    Lock lock() const { return lock_; }

    // An area address taken from the address book, the road-name search or the map:
    // the position is forgotten and the booking list refreshed.
    void takeAreaAddress(const QString &addr1);

    // --- the order form the address panels fill ---
    AddressForm &addressForm() { return *form_; }
    // The order's amount (txt_price1) and the send button (btn_ordersend), for whatever
    // works the form as a store does.
    QLineEdit &amountField() const { return *txt_price1; }
    QPushButton &sendButton() const { return *btn_ordersend; }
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
    // The same check as leaving the lot-number field, with its alert when the link is down.
    void checkAddressOrAlert() override;
    void startAddressImport() override;
    void setRoadSearchBusy(bool busy) override;

    // --- the calls and the customers ---
    // No phone, customer, or address line in the form, and no lock.
    bool isIdle() const;
    bool takeCallIfIdle(const IncomingCall &call) override;
    bool takeCall(const IncomingCall &call) override;
    // Fills the customer's fields without clearing the others; false, nothing changed,
    // while the form takes no input. The coordinates do not count as checked for the
    // address: the submission checks it again.
    bool takeChosenCustomer(const ChosenCustomer &customer);
    // Leaving the phone field: a customer known by that main number fills the empty
    // address (and, when the store wants it, the empty memo).
    void LoadCustomerByPhone();

    // --- what the submission changes ---
    // The busy panel alone (the send button is left as it is).
    void showBusy(bool on) override;
    void setSendEnabled(bool on) override;
    // The booking list back to "도착시간", the delay choice back to "기본".
    void selectFirstBooking() override;
    void selectStandardDelay() override;
    void lockForSubmission(bool on) override { setLock(on ? Lock::Submitting : Lock::None); }
    void repaintNow() override { repaint(); }
    void focusPhone();

public slots:
    void KeypadPress(const QString &key);
    void UpdateArrivalDisplay();
    void FillBookingTimes();
    void RequestFee();
    void ApplyFeeAnswer(const QString &fee, const QString &limit);
    // The dispatch server's address answer ("TD1006"): the position of the current address.
    void applyAddressAnswer(const QString &x, const QString &y);
    void txt_addr2Exit();
    void SendOrder();
    void ClearOrderEntry() override;
    // Submitting: the send button is disabled and the busy panel shown.
    void setSubmitting(bool on);

public:
    // The address check: reset, geocode, then the fee request or "TD1006".
    QCoro::Task<> checkAddressWithoutAlert() override;
    QCoro::Task<> SendOrderTask();

signals:
    // The entry passed its checks: the submission starts (the send button is disabled).
    void submissionRequested();
    // The customer's marker belongs on the map.
    void customerMarkerRequested(const QString &x, const QString &y);
    // An alert window (title, text, display time in ms).
    void alertRequested(const QString &title, const QString &text, int ms);
    // The lot-number field was entered: the address book empties its consonant box.
    void lotFieldEntered();
    // The entry was cleared: the road-name search empties its own search box.
    void roadSearchCleared();
    // The address book sets the search box of the road-name results panel.
    void roadSearchTextSet(const QString &text);
    // "찾기" or Enter in edt_search_juso1: the road-name search from the order form.
    void roadSearchRequested();
    // "새주소확인": the picked lot address is looked up in the road-name search.
    void lotAddressCheckRequested();
    // The address book has no visible area: the address import is started.
    void addressImportRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The address lines an answer of the dispatch server belongs to.
    using AddressKey = AddressForm::AddressKey;
    // Forgets every outstanding lookup: answers that are still on their way are dropped.
    void forgetLookups();

    void buildUi();
    void setBusyShown(bool on);
    void placeBusyPanel();
    void onAmountEdited(const QString &text);
    void onFieldEntered(QLineEdit *field);
    void onFieldLeft(QLineEdit *field);
    QCoro::Task<geocoding::GeocodeReading> GeocodeAddress(QString line1, QString line2);
    void fillCustomer(const ChosenCustomer &customer);
    DelayChoice delayChoice() const;
    QuoteState quoteState() const;
    bool cardPanelShown() const;

    const Clock &clock_;
    OrderDispatchPort *dispatch_;
    QPointer<Geocoder> geocoder_;
    LocalTables *customers_;
    OrderEntrySettings settings_;

    QString quotedPrice_ = QStringLiteral("0");
    QString limitDistance_ = QStringLiteral("0");
    QString customerNo_;
    bool amountWasZero_ = false;       // the last key was typed into the lone starting 0 of the amount
    QPointer<QLineEdit> keypadTarget_; // the field the keypad types into; null stands for the lot number field
    int extraArrivalMinutes_ = 0;
    int pendingLookups_ = 0;
    int checkGeneration_ = 0;
    std::optional<AddressKey> addressAsked_; // the lines "TD1006" is out for
    std::optional<AddressKey> feeAsked_;     // the lines the last fee request was for
    Lock lock_ = Lock::None;
    bool started_ = false;
    QPointer<const QTimer> sendTimer_;

    AddressForm *form_;
    // The form's controls, by their component names.
    QLineEdit *txt_tel1, *txt_addr1, *txt_addr2, *txt_addr3, *edt_search_juso1;
    QPushButton *btn_new_search;
    QLineEdit *txt_delivery_space, *txt_delivery_price;
    QLineEdit *txt_price1, *txt_arriveminute;
    QPushButton *btn_jibun_search;
    QWidget *entryArea_;
    QWidget *pnl_cardtype, *pnl_app, *pnl_calltime;
    QLabel *pnl_loading;
    QCheckBox *chk_card1, *chk_app1, *chk_addr2_san;
    QComboBox *txt_note1;
    BookingComboBox *ccbx_booking1;
    QRadioButton *rdo_delay_time0, *rdo_delay_time5, *rdo_delay_time10, *rdo_delay_time_m5;
    QLabel *lbl_arrive_time;
    QPushButton *btn_ordersend, *btn_cancel;
};
