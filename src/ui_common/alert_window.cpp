/*
 * Turns alert titles and texts into escaped markup and runs a window's alert cycle. showAlert
 * replaces any shown alert and starts a one-shot display timer. That timer's timeout starts a
 * repeating fade timer, and each tick lowers the opacity until clearAlert hides the window. The
 * free helpers hand markup to a window, or only log when there is none.
 */
#include "ui_common/alert_window.h"

#include "core/logs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

QString AlertHtmlText(const QString &text) {
    // Escaping comes first so that the <br> tags added next stay markup, and "\r\n" is replaced
    // before the lone "\r" and "\n", else it would give two breaks: "a\r\nb" becomes "a<br>b", not
    // "a<br><br>b".
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped;
}

QString EventAlertMarkup(const QString &title, const QString &text) {
    return QStringLiteral("<P align=\"center\"></P>[ ") + AlertHtmlText(title)
        + QStringLiteral(" ]<br><br><P align=\"center\"></P> ") + AlertHtmlText(text) + QStringLiteral("<br>");
}

QString ShowAlertMarkup(const QString &title, const QString &text) {
    return QStringLiteral("<P align=\"center\"></P>[") + AlertHtmlText(title) + QStringLiteral("]<br/><br/>")
        + AlertHtmlText(text) + QStringLiteral("<br/>");
}

EventAlertWindow::EventAlertWindow(const QString &objectName, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), label_(new QLabel(this)) {
    setObjectName(objectName);
    setAccessibleName(QStringLiteral("알림"));
    label_->setObjectName(QStringLiteral("lbl_alert"));
    // Not always on top, and it never takes the focus from the window being worked in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    label_->setTextFormat(Qt::RichText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setMinimumWidth(260);
    label_->setMargin(12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    setStyleSheet(QStringLiteral("EventAlertWindow { background: #fffbe6; border: 1px solid #8a7a3a; }"));
    // The display timer fires once and hands over to the fade timer, which repeats every
    // kFadeTimeMs; with kFadeStep 3 a full fade takes 255 / 3 = 85 ticks, about 850 ms.
    displayTimer_.setSingleShot(true);
    connect(&displayTimer_, &QTimer::timeout, this, &EventAlertWindow::startFade);
    fadeTimer_.setInterval(kFadeTimeMs);
    connect(&fadeTimer_, &QTimer::timeout, this, &EventAlertWindow::fadeStep);
}

void EventAlertWindow::showAlert(const QString &markup, int displayMs) {
    // Stopping both timers first lets a new alert also cancel a fade in progress, and the opacity
    // is reset below because a cut-off fade leaves the window partly transparent.
    clearAlert();
    markup_ = markup;
    displayMs_ = displayMs;
    label_->setText(markup);
    opacity_ = 255;
    setWindowOpacity(1.0);
    // Sized to the new text before centring, since the move uses rect().
    adjustSize();
    // Centred on the screen of the owning window (or the primary one).
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    show();
    displayTimer_.start(displayMs);
}

void EventAlertWindow::clearAlert() {
    displayTimer_.stop();
    fadeTimer_.stop();
    markup_.clear();
    label_->clear();
    hide();
}

void EventAlertWindow::startFade() { fadeTimer_.start(); }

void EventAlertWindow::fadeStep() {
    opacity_ -= kFadeStep;
    if (opacity_ <= 0) {
        clearAlert();
        return;
    }
    setWindowOpacity(opacity_ / 255.0);
}

void ShowEventAlert(EventAlertWindow *window, const QString &title, const QString &text, int displayMs) {
    if (!window) {
        WriteInfoLog(QStringLiteral("ShowEventAlert: no window for %1").arg(title));
        return;
    }
    window->showAlert(EventAlertMarkup(title, text), displayMs);
}

void ShowAlert(EventAlertWindow *window, const QString &title, const QString &text) {
    if (!window) {
        WriteInfoLog(QStringLiteral("ShowAlert: no window for %1").arg(title));
        return;
    }
    // Reuses the display time of the window's previous showAlert, 1500 ms until one has been
    // given.
    window->showAlert(ShowAlertMarkup(title, text), window->displayTime());
}
