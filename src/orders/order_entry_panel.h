#pragma once
// The order-entry panel of the main window: the customer's phone, the amount, the
// payment kind, the address (area, lot number, detail), the memo, the arrival time and
// the on-screen keypad. While the address is typed it finds the customer's position and
// asks the dispatch server for the fee; "배달대행요청" checks the entry and hands it to
// the submission through submissionRequested(). Controls carry their component names
// as objectName.

#include "addresses/geocoding.h"
#include "orders/order_entry_rules.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class BookingComboBox;
class Clock;
class OrderDispatchPort;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The store session values the entry reads.
struct OrderEntrySettings {
    QString storeid;
    QString terminalid;
    QString comktmx, comktmy;     // the store's position
    int arriveminute = 15;
    QString sendtype1 = QStringLiteral("0"); // also the first sending option of "myinfo"/"delivery"
    QString sendtype2 = QStringLiteral("0");
    QString vanzcode;             // 6 or more characters: card payment offered
    bool arriveMinus5 = false;    // the "-5분" arrival option is offered
    bool mapEnabled = false;      // "myinfo"/"mainform" value2 is "1"
};

// Everything the submission reads from the entry.
struct OrderEntryValues {
    QString phone;
    QString amount;       // digits
    QString paymentType;  // "01" cash, "02" card, "03" prepaid
    QString addr1, addr2, addr3;
    QString memo;
    QString x, y;
    QString roadName, buildingNo;
    QString distance;     // whole metres, digits
    QString fee;          // won, digits
    int bookingIndex = 0;
    QString bookingText;
    DelayChoice delay = DelayChoice::Standard;
};

class OrderEntryPanel : public QWidget {
    Q_OBJECT
public:
    // The dispatch port and the geocoder must outlive the panel; a null geocoder sends
    // every address to the dispatch server.
    OrderEntryPanel(const Clock &clock, OrderDispatchPort *dispatch, Geocoder *geocoder, QWidget *parent = nullptr);

    void setSettings(const OrderEntrySettings &settings);
    const OrderEntrySettings &settings() const { return settings_; }
    // The store's preset memo phrases, after the empty first entry.
    void setMemoPresets(const QStringList &phrases);
    // The main window has started: the prepaid box is offered.
    void setStarted(bool started);

    int extraArrivalMinutes() const { return extraArrivalMinutes_; }
    void setExtraArrivalMinutes(int minutes);

    // --- the quote state ---
    QString geocodedAddr1() const { return geocodedAddr1_; }
    QString geocodedAddr2() const { return geocodedAddr2_; }
    void setGeocodedAddress(const QString &addr1, const QString &addr2);
    QString quotedPrice() const { return quotedPrice_; }
    QString limitDistance() const { return limitDistance_; }
    QString customerNo() const { return customerNo_; }
    void setCustomerNo(const QString &no) { customerNo_ = no; }
    QString keypadTarget() const { return keypadTarget_; }
    bool addressLookupPending() const { return pendingLookups_ > 0; }

    OrderEntryValues values() const;

    // An area address taken from the address book, the road-name search or the map:
    // the position is forgotten and the booking list refreshed.
    void takeAreaAddress(const QString &addr1);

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
    void ClearOrderEntry();
    // Submitting: the send button is disabled and the busy panel shown.
    void setSubmitting(bool on);

public:
    // The address check: reset, geocode, then the fee request or "TD1006".
    QCoro::Task<> CheckAddress();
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
    // The entry was cleared: the road-name search empties its two boxes.
    void roadSearchCleared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void onAmountEdited(const QString &text);
    void onFieldEntered(QLineEdit *field);
    void onFieldLeft(QLineEdit *field);
    QCoro::Task<> GeocodeAddress(QString line1, QString line2);
    DelayChoice delayChoice() const;
    QuoteState quoteState() const;
    bool cardPanelShown() const;

    const Clock &clock_;
    OrderDispatchPort *dispatch_;
    QPointer<Geocoder> geocoder_;
    OrderEntrySettings settings_;

    QString geocodedAddr1_, geocodedAddr2_;
    QString quotedPrice_ = QStringLiteral("0");
    QString limitDistance_ = QStringLiteral("0");
    QString customerNo_;
    bool amountWasZero_ = false; // the last key was typed into the lone starting 0 of the amount
    QString keypadTarget_ = QStringLiteral("txt_addr2");
    int extraArrivalMinutes_ = 0;
    int pendingLookups_ = 0;
    int checkGeneration_ = 0;
    bool started_ = false;

    QLineEdit *txt_tel1, *txt_price1, *txt_addr1, *txt_addr2, *txt_addr3;
    QLineEdit *txt_ktm_x, *txt_ktm_y, *edt_road_name, *edt_road_no;
    QLineEdit *txt_delivery_space, *txt_delivery_price, *txt_arriveminute;
    QWidget *pnl_cardtype, *pnl_app, *pnl_calltime, *pnl_loading;
    QCheckBox *chk_card1, *chk_app1, *chk_addr2_san;
    QComboBox *txt_note1;
    BookingComboBox *ccbx_booking1;
    QRadioButton *rdo_delay_time0, *rdo_delay_time5, *rdo_delay_time10, *rdo_delay_time_m5;
    QLabel *lbl_arrive_time;
    QPushButton *btn_ordersend, *btn_cancel;
};
