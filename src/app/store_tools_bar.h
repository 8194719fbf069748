#pragma once
// The main window's row of store tools: "A/S 요청" opens the remote-support page,
// "카드사조회" the card VAN company's merchant portal (shown only for a store with a VAN
// company), and "비밀번호변경" asks for the password change window, which the main window
// opens. The addresses come from the configuration; the browser is reached through the
// platform's UrlOpener, and its failures are ignored.

#include <QString>
#include <QWidget>

class Config;
class QPushButton;
class UrlOpener;

class StoreToolsBar : public QWidget {
    Q_OBJECT
public:
    StoreToolsBar(const Config &config, UrlOpener &opener, QWidget *parent = nullptr);

    // The session's card VAN company; the portal button shows only when it is not empty.
    void setVanCompany(const QString &vanCompany);
    // The password can be changed only for a store that has logged in.
    void setLoggedIn(bool loggedIn);
    // The opener used from now on (tests hand in one that records the address).
    void setUrlOpener(UrlOpener &opener) { opener_ = &opener; }

signals:
    void passwordChangeRequested();

private:
    void btn_asClick();
    void btn_vancompanyClick();

    const Config &config_;
    UrlOpener *opener_;
    QString vanCompany_;
    QPushButton *btn_as = nullptr;
    QPushButton *btn_vancompany = nullptr;
    QPushButton *btn_pass_change = nullptr;
};
