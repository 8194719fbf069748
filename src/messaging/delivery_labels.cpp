/*
 * Formats the deposit balance, decides when a low-deposit warning is due and words it, and drives
 * the delay label and the one-shot warning timer. The label's setDelay turns the minutes text into
 * a DelayState, starts lit and runs the blink timer only while delayed; each tick flips between
 * bold red and transparent text. DepositWarning::start keeps the balance text and starts its
 * timer, whose first tick stops it and shows the alert.
 */
#include "messaging/delivery_labels.h"

#include "ui_common/alert_window.h"
#include "core/display_formats.h"
#include "core/logs.h"

#include <exception>

QString BalanceLabelText(qint64 won) { return FormatThousands(QString::number(won)); }

// A prepaid balance of 15000 warns; 0, 20000 or any balance of a store that is not prepaid does
// not.
bool DepositWarningDue(bool prepaidStore, qint64 balance) { return prepaidStore && balance > 0 && balance < 20000; }

QString DepositWarningText(const QString &balanceLabelText) {
    return QStringLiteral("남은예치금 [") + FormatThousands(balanceLabelText) + QStringLiteral("]\r예치금을 입금하세요.");
}

DelayState DelayStateFor(const QString &minutes) {
    const QString m = minutes.trimmed();
    // Blank, empty or exactly "0" means no delay; " 5 " gives "5분\n지연상황" and blinks, and "00" also
    // counts as delayed.
    if (m.isEmpty() || m == QLatin1String("0"))
        return {QStringLiteral("배달대행상황"), false};
    return {m + QStringLiteral("분\n지연상황"), true};
}

DeliveryStateLabel::DeliveryStateLabel(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lbl_delivery_state"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    blink_.setInterval(kBlinkMs);
    connect(&blink_, &QTimer::timeout, this, [this] {
        lit_ = !lit_;
        applyStyle(lit_);
    });
    setDelay(QString());
}

void DeliveryStateLabel::setDelay(const QString &minutes) {
    const DelayState state = DelayStateFor(minutes);
    setText(state.text);
    delayed_ = state.delayed;
    // Each new state starts lit, so the text shows at once instead of waiting out a dark half of
    // the blink.
    lit_ = true;
    applyStyle(true);
    if (delayed_)
        blink_.start();
    else
        blink_.stop();
}

void DeliveryStateLabel::applyStyle(bool lit) {
    if (!delayed_)
        setStyleSheet(QStringLiteral("color: white;"));
    else
        setStyleSheet(lit ? QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(kDelayColour))
                          : QStringLiteral("color: transparent;"));
}

DepositWarning::DepositWarning(EventAlertWindow *window, QObject *parent) : QObject(parent), window_(window) {
    timer_.setObjectName(QStringLiteral("MapTimer1"));
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &DepositWarning::onTick);
}

void DepositWarning::start(const QString &balanceLabelText) {
    balance_ = balanceLabelText;
    timer_.start();
}

void DepositWarning::onTick() {
    // Stopped first, so one start shows one alert; starting again restarts the 500 ms wait and
    // shows the latest balance text.
    timer_.stop();
    try {
        ShowEventAlert(window_, QStringLiteral("배달요청"), DepositWarningText(balance_), 1500);
    } catch (const std::exception &e) {
        WriteInfoLog(QStringLiteral("MapTimer1Timer: ") + QString::fromUtf8(e.what()));
    }
}
