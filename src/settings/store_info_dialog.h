#pragma once
// The store-information window ("업소정보변경"): the store changes the password of its
// login on the maker's web server. The window checks what was typed, posts the change over
// verified TLS and, once the server has accepted it, reports the new password so that the
// session can follow; nothing else is changed locally (the copy kept for logging in without
// a connection follows at the next online login).

#include <QDialog>
#include <QString>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace web {
class WebClient;
}

// The logged-in store as this window needs it.
struct PasswordChangeAccount {
    QString storeid;
    QString centerid;
    QString storepass; // the password the store logged in with
};

class StoreInfoDialog : public QDialog {
    Q_OBJECT
public:
    StoreInfoDialog(web::WebClient &web, PasswordChangeAccount account, QWidget *parent = nullptr);

    // True while a change is on its way to the server.
    bool isSending() const { return sending_; }

    // Closing is refused while a change is on its way: the server's answer decides
    // whether the session must follow, so the window waits for it (at most the request's
    // time-out).
    void reject() override;

signals:
    // The server accepted the change; the new password, trimmed.
    void passwordChanged(const QString &newPassword);

private:
    void chk_pass_viewClick();
    void btn_editClick();
    QCoro::Task<> sendChange(QString oldPassword, QString newPassword, QString confirmation);
    void setSending(bool sending);

    web::WebClient &web_;
    PasswordChangeAccount account_;
    bool sending_ = false;
    QLineEdit *txt_pass_old = nullptr;
    QLineEdit *txt_pass_new1 = nullptr;
    QLineEdit *txt_pass_new2 = nullptr;
    QCheckBox *chk_pass_view = nullptr;
    QPushButton *btn_edit = nullptr;
    QPushButton *btn_cancel = nullptr;
};
