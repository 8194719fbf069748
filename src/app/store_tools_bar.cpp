/*
 * Builds the store tools row: three buttons in a margin-free horizontal layout. The VAN portal
 * button stays hidden until a company is set, and the password button stays disabled until login.
 * Each click on a link button asks the configuration for its address and hands a non-empty one to
 * the opener. The password button only emits passwordChangeRequested.
 */
#include "app/store_tools_bar.h"

#include "core/config.h"
#include "platform/url_opener.h"
#include "ui_common/controls.h"

#include <QHBoxLayout>
#include <QPushButton>

StoreToolsBar::StoreToolsBar(const Config &config, UrlOpener &opener, QWidget *parent)
    : QWidget(parent), config_(config), opener_(&opener) {
    setObjectName(QStringLiteral("pnl_store_tools"));
    setAccessibleName(QStringLiteral("업소 도구"));
    btn_as = MakeButton(this, "btn_as", QStringLiteral("A/S 요청"));
    btn_vancompany = MakeButton(this, "btn_vancompany", QStringLiteral("카드사조회"));
    btn_pass_change = MakeButton(this, "btn_pass_change", QStringLiteral("비밀번호변경"));
    btn_vancompany->hide();
    btn_pass_change->setEnabled(false);
    connect(btn_as, &QPushButton::clicked, this, &StoreToolsBar::btn_asClick);
    connect(btn_vancompany, &QPushButton::clicked, this, &StoreToolsBar::btn_vancompanyClick);
    connect(btn_pass_change, &QPushButton::clicked, this, &StoreToolsBar::passwordChangeRequested);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(btn_pass_change);
    layout->addWidget(btn_vancompany);
    layout->addWidget(btn_as);
}

void StoreToolsBar::setVanCompany(const QString &vanCompany) {
    vanCompany_ = vanCompany;
    // An empty name hides the button again, so a later store without a VAN company does not keep
    // it.
    btn_vancompany->setVisible(!vanCompany.isEmpty());
}

void StoreToolsBar::setLoggedIn(bool loggedIn) {
    // Calling this with false after a logout disables the button again.
    btn_pass_change->setEnabled(loggedIn);
}

void StoreToolsBar::btn_asClick() {
    const QUrl url = config_.supportPageUrl();
    // An empty support address from the configuration opens nothing.
    if (!url.isEmpty())
        opener_->openUrl(url); // a browser that does not start is not the store's problem here
}

void StoreToolsBar::btn_vancompanyClick() {
    // Only the two known companies have a portal; any other name opens nothing.
    const QUrl url = config_.vanPortalUrl(vanCompany_);
    // The portal address is looked up on each click, so it follows the latest setVanCompany.
    if (!url.isEmpty())
        opener_->openUrl(url);
}
