#pragma once
// HandleDispatchLine: what every received code does. The windows it touches and the web
// write-backs it starts are reached through the two small interfaces below, so the order,
// message and write-back parts plug in without this code knowing their windows.

#include "dispatch/dispatch_inbox.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Clock;
class DispatchController;

// The main window's side of the received lines. Its calls run inside a line's handling,
// which holds up every later line: none of them may wait for the staff (no modal box);
// what needs a box hands the work over to run after the handling.
class DispatchWindows {
public:
    virtual ~DispatchWindows() = default;
    // The delivery detail window is open: address, fee and pre-check answers go to it.
    virtual bool detailMode() const = 0;
    virtual void OnPrecheckAnswer(bool detail, const QStringList &fields) = 0;
    // Coordinates for the typed address: the window keeps them and the address they belong
    // to, puts the map marker where it shows one, and sends its fee request.
    virtual void applyAddressAnswer(bool detail, const QString &x, const QString &y) = 0;
    virtual void ApplyFeeAnswer(bool detail, const QString &fee, const QString &limit) = 0;
    virtual void showBalance(int won) = 0;                  // lbl_delivery_money
    virtual void showStatusLabel(bool visible) = 0;         // lbl_delivery_status shown or hidden
    virtual void setStatusText(const QString &text) = 0;    // lbl_delivery_status text
    virtual void UpdateArrivalDisplay(int extraArrivalMinutes) = 0;
    virtual void showAlert(const QString &title, const QString &text, int ms) = 0;
    virtual void ShowIncomingMessage(const QString &code, const QString &text, const QString &flag,
                                     const QString &riderPhone = QString()) = 0;
    // Sets the machine's clock (UTC); only called when the configuration allows it.
    virtual void setSystemClockUtc(const QDateTime &utc) = 0;
};

// The write-backs to the order web server that received lines start; each awaits its post.
class DispatchWriteBacks {
public:
    virtual ~DispatchWriteBacks() = default;
    // TD1020 (dispatched, failed, cancelled), TD1021, TD1050.
    virtual QCoro::Task<> dispatchAnswer(const QStringList &fields) = 0;
    virtual QCoro::Task<> duplicateAnswer(const QStringList &fields) = 0;
    virtual QCoro::Task<> denied(const QString &saleno) = 0;
    virtual QCoro::Task<> timeChanged(const QString &saleno, const QString &newTime) = 0;  // TD1200
    virtual QCoro::Task<> riderAssigned(const QStringList &fields) = 0;                     // TD2200
    virtual QCoro::Task<> deliveryStarted(const QStringList &fields) = 0;                   // T030
    virtual QCoro::Task<> delivered(const DispatchLine &line) = 0;                          // TD3071/2
    virtual QCoro::Task<> cardRecord(const QStringList &fields) = 0;                        // TD3073 logged
    virtual QCoro::Task<> addressCorrected(const QStringList &fields) = 0;                  // TD5001
};

// The status label of "TD3011": waiting and assigned counts by the two switches. A number
// that cannot be read ends the text where it was.
QString CounterLabelText(bool showWaiting, bool showAssigned, const QString &inProgress, const QString &waiting);

class DispatchLineHandler : public DispatchHandler {
public:
    DispatchLineHandler(DispatchController &link, Clock &clock, DispatchWindows &windows,
                        DispatchWriteBacks *writeBacks, bool setSystemClock);

    QCoro::Task<> handle(const DispatchLine &line) override;

    // The switches of the last "TD1002".
    bool riderMessagesOn() const { return riderMessages_; }
    bool showWaiting() const { return showWaiting_; }
    bool showAssigned() const { return showAssigned_; }
    int extraArrivalMinutes() const { return extraArrivalMinutes_; }
    void resetForLogin() { extraArrivalMinutes_ = 0; }

private:
    void handleServerTime(const QStringList &f);

    DispatchController &link_;
    Clock &clock_;
    DispatchWindows &windows_;
    DispatchWriteBacks *writeBacks_;
    bool setSystemClock_;
    bool riderMessages_ = false;
    bool showWaiting_ = false;
    bool showAssigned_ = false;
    int extraArrivalMinutes_ = 0;
};
