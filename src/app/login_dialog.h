#pragma once
// LoginDialog: the login window ("사용자인증"), shown modally by the main window before
// anything else runs. When it opens it checks the connection and learns the server's
// time; "사용인증" posts the credentials to the maker's server and fills the store
// session from the reply, or, when no usable reply comes, checks them against the copy
// kept in the settings rows. The result is StoreSession::outcome: accepted, refused for
// good, or cancelled.
//
// Credentials travel only over verified TLS: "보안로그인" is always ticked and cannot be
// unticked. A remembered password is kept in the platform's credential store; where no
// keyring answers, "비밀번호저장" is off and says why.

#include "app/store_session.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <qcoro/qcorotask.h>

class Clock;
class CredentialStore;
class QCheckBox;
class QLineEdit;
class QPushButton;
class SingleInstance;
class SystemClockSetter;

namespace web {
class WebClient;
}

// What the login window works with; everything is owned elsewhere and outlives it.
struct LoginServices {
    Clock &clock;
    web::WebClient &web; // its configuration says whether the machine clock is set
    QSqlDatabase db;      // a handle on the data module's connection
    CredentialStore &credentials;
    SystemClockSetter &clockSetter;
    SingleInstance &singleInstance;
    QString settingsFile; // empty: quenbypc.ini of the working folder
};

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(LoginServices services, StoreSession &session, QWidget *parent = nullptr);
    ~LoginDialog() override;

    // True while the opening checks or a login attempt are under way.
    bool isBusy() const { return busy_; }
    bool rememberAvailable() const { return rememberAvailable_; }
    // The store id and password fields and the login button, for whatever works the window
    // as a store does.
    QLineEdit &idField() const { return *txt_id; }
    QLineEdit &passwordField() const { return *txt_pass; }
    QPushButton &loginButton() const { return *btn_login; }

    // The opening steps; run once, by the first show.
    QCoro::Task<> runOpening();
    // "사용인증": the online login, falling back to the offline one.
    QCoro::Task<> LoginWithServer();

public slots:
    void btn_loginClick();
    void btn_cancelClick();
    void reject() override;

signals:
    void openingFinished();
    void attemptFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> CheckServerClock();
    // The offline login from the stored copy; the session and outcome are set on success.
    void LoginOffline(const QString &typedId, const QString &typedPass);
    // Stores the accepted session (settings rows, settings file, remembered password).
    QCoro::Task<> storeSession(QString typedId, QString typedPass);
    void readSettingsFile();
    void setBusy(bool busy);
    void finish(LoginOutcome outcome);

    LoginServices services_;
    StoreSession &session_;
    QLineEdit *txt_id = nullptr;
    QLineEdit *txt_pass = nullptr;
    QCheckBox *cbx_save_pass = nullptr;
    QCheckBox *chk_secret = nullptr;
    QPushButton *btn_login = nullptr;
    QPushButton *btn_cancel = nullptr;
    bool opened_ = false;
    bool busy_ = false;
    bool rememberAvailable_ = true;
};

// The centre-info load, once after an accepted login: sets `logserver` from the order
// server's answer when it is exactly "1" result and "1" record; anything else leaves
// it as it is and shows nothing. True when `logserver` was set. With an owner given
// (the main window, which owns the session), nothing is touched once the owner is gone.
QCoro::Task<bool> LoadCenterInfo(web::WebClient &web, StoreSession &session,
                                 QPointer<QObject> owner = {});
