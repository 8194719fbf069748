#pragma once
// The main window's three delivery labels and the deposit warning, as pieces the main
// window places:
//   lbl_delivery_money   the deposit balance in won, "#,##0"
//   lbl_delivery_state   the agency's delay state; red and blinking while delayed
//   lbl_delivery_status  the waiting and assigned counters (shown only when asked for)
// and `MapTimer1`, which shows the low-deposit warning once, 500 ms after it is started.

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>

class EventAlertWindow;

// The balance label's text for a balance in won.
QString BalanceLabelText(qint64 won);

// A prepaid store whose balance is above 0 and below 20000 is warned.
bool DepositWarningDue(bool prepaidStore, qint64 balance);
// The warning's text for the balance label's text.
QString DepositWarningText(const QString &balanceLabelText);

// The delay label's state: "0" (or nothing) is no delay.
struct DelayState {
    QString text;  // "배달대행상황", or the minutes + "분", a line break, "지연상황"
    bool delayed = false;
};
DelayState DelayStateFor(const QString &minutes);

class DeliveryStateLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kBlinkMs = 500;
    // The delay is written in a light red, which reads on the label's dark plate.
    static constexpr const char *kDelayColour = "#ff7070";
    explicit DeliveryStateLabel(QWidget *parent = nullptr);
    // Shows the delay state; blinking runs only while delayed.
    void setDelay(const QString &minutes);
    bool blinking() const { return blink_.isActive(); }
    bool delayed() const { return delayed_; }

private:
    void applyStyle(bool lit);
    QTimer blink_;
    bool delayed_ = false;
    bool lit_ = true;
};

// `MapTimer1`: started with the balance label's text, it shows the warning once on its
// window and stops.
class DepositWarning : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 500;
    DepositWarning(EventAlertWindow *window, QObject *parent = nullptr);
    void start(const QString &balanceLabelText);
    void stop() { timer_.stop(); }
    QTimer &timer() { return timer_; }

private:
    void onTick();
    QPointer<EventAlertWindow> window_;
    QTimer timer_;
    QString balance_;
};
