#pragma once
// FirstStartDialog ("처음 시작"): shown instead of the login when the working folder has no
// configuration of the agency's servers. The store takes the configuration file the agency
// handed out, or types the order server's address; "확인" checks that the order server
// answers, then saves the configuration owner-only and accepts. A file that does not read,
// an address out of form or a server that does not answer is said in the window and
// nothing is saved.

#include "core/config.h"

#include <QDialog>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QRadioButton;

class FirstStartDialog : public QDialog {
    Q_OBJECT
public:
    // How long the order server is given to answer.
    static constexpr int kAnswerTimeoutMs = 10000;

    explicit FirstStartDialog(QWidget *parent = nullptr);

    // The saved configuration, once accepted.
    const Config &config() const { return config_; }
    bool isChecking() const { return checking_; }
    QString statusText() const;

    // "확인": read, check the server, save.
    QCoro::Task<> confirm();

private:
    void chooseFile();
    void setChecking(bool on);
    void updateChoice();
    std::optional<Config> readChoice(QString *error) const;

    QRadioButton *rdo_file, *rdo_address;
    QLineEdit *txt_config_file, *txt_order_server;
    QPushButton *btn_browse, *btn_ok, *btn_cancel;
    QLabel *lbl_status;
    QNetworkAccessManager *manager_;
    Config config_;
    bool checking_ = false;
};

// Whether the order server of `config` gives any HTTP answer within the time-out.
QCoro::Task<bool> OrderServerAnswers(QNetworkAccessManager *manager, Config config, int timeoutMs);
