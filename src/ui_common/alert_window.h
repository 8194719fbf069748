#pragma once
// Alert windows: small pop-up notices with a title and a text, shown centred on the screen
// for a display time and then faded out. The main window owns `AdvAlertWindow1` (deposit
// warning, message-to-staff confirmation) and `alter_server` (write-back and submission
// alerts); the detail window has its own `alter_server`. A window holds one alert at a
// time: a new one replaces the one still shown.
//
// Titles and texts are escaped before they go into the markup, so text that came from a
// server shows as text; a line break in the text ("\r", "\n" or "\r\n") becomes <br>.

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

// The HTML of one event alert.
QString EventAlertMarkup(const QString &title, const QString &text);
// The HTML of the shared helper's alert.
QString ShowAlertMarkup(const QString &title, const QString &text);
// Escaped for rich text, line breaks as <br>.
QString AlertHtmlText(const QString &text);

class EventAlertWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeStep = 3;   // opacity step, out of 255
    static constexpr int kFadeTimeMs = 10; // between two steps

    explicit EventAlertWindow(const QString &objectName, QWidget *parent = nullptr);

    // Replaces the alert shown (if any) by this markup for displayMs, then fades out.
    void showAlert(const QString &markup, int displayMs);
    // Removes the alert at once.
    void clearAlert();

    QString markup() const { return markup_; }
    bool holding() const { return !markup_.isEmpty(); }
    bool fading() const { return fadeTimer_.isActive(); }
    int displayTime() const { return displayMs_; }
    QLabel *label() const { return label_; }

private:
    void startFade();
    void fadeStep();

    QLabel *label_;
    QTimer displayTimer_;
    QTimer fadeTimer_;
    QString markup_;
    int displayMs_ = 1500;
    int opacity_ = 255;
};

// Shows one alert in the window: the title in brackets and the text, for displayMs.
void ShowEventAlert(EventAlertWindow *window, const QString &title, const QString &text, int displayMs);
// The shared helper: replaces the window's alert by the title and text and shows it for
// the window's current display time.
void ShowAlert(EventAlertWindow *window, const QString &title, const QString &text);
