// The main window's store tools: the support page and the card VAN portal are handed to
// the browser with the configured addresses; the portal button shows only for a store with
// a VAN company, and an unknown company opens nothing.

#include "app/store_tools_bar.h"
#include "core/config.h"
#include "support/fake_platform.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Finds a button by object name and gives nullptr if it is absent; callers dereference the result
// directly.
QPushButton *Button(StoreToolsBar &bar, const char *name) {
    return bar.findChild<QPushButton *>(QLatin1String(name));
}

TEST(StoreTools, SupportPageOfTheMakersServer) {
    struct Case {
        const char *what;
        const char *makerHost;
        const char *supportHost;
        const char *endpoint; // support.80 mapping
        const char *url;
    };
    const Case cases[] = {
        {"maker's host", "maker.example", "", "", "http://maker.example/seetrol/default.html"},
        {"own support host", "maker.example", "help.example", "", "http://help.example/seetrol/default.html"},
        {"mapped to a local port", "maker.example", "", "127.0.0.1:8123", "http://127.0.0.1:8123/seetrol/default.html"},
    };
    for (const Case &c : cases) {
        Config config;
        config.setHost(QStringLiteral("maker"), QString::fromUtf8(c.makerHost));
        // An empty C string means not configured, so only non-empty values are set.
        if (*c.supportHost)
            config.setHost(QStringLiteral("support"), QString::fromUtf8(c.supportHost));
        if (*c.endpoint)
            config.setEndpoint(QStringLiteral("support"), 80, QString::fromUtf8(c.endpoint));
        FakeUrlOpener opener;
        StoreToolsBar bar(config, opener);
        QTest::mouseClick(Button(bar, "btn_as"), Qt::LeftButton);
        ASSERT_EQ(opener.opened().size(), 1) << c.what;
        EXPECT_EQ(opener.opened().first(), QUrl(QString::fromUtf8(c.url))) << c.what;
    }
}

// With neither a maker nor a support host, the click opens nothing.
TEST(StoreTools, SupportPageWithoutAnyHostOpensNothing) {
    Config config;
    FakeUrlOpener opener;
    StoreToolsBar bar(config, opener);
    QTest::mouseClick(Button(bar, "btn_as"), Qt::LeftButton);
    EXPECT_TRUE(opener.opened().isEmpty());
}

TEST(StoreTools, VanPortalFollowsTheCompany) {
    struct Case {
        const char *company;
        const char *jtnet; // configured value, empty for the default
        const char *kicc;
        const char *url; // empty: nothing opens
    };
    const Case cases[] = {
        {"JTNET", "", "", "https://www.jtnet.co.kr/"},
        {"KICC", "", "", "https://www.kicc.co.kr/"},
        {"JTNET", "portal.jtnet.example", "", "https://portal.jtnet.example/"},
        {"KICC", "", "https://kicc.example/merchant/login", "https://kicc.example/merchant/login"},
        {"NICE", "portal.jtnet.example", "kicc.example", ""},
        {"kicc", "", "", ""},
    };
    for (const Case &c : cases) {
        Config config;
        if (*c.jtnet)
            config.setHost(QStringLiteral("van_jtnet"), QString::fromUtf8(c.jtnet));
        if (*c.kicc)
            config.setHost(QStringLiteral("van_kicc"), QString::fromUtf8(c.kicc));
        FakeUrlOpener opener;
        StoreToolsBar bar(config, opener);
        // Shown first, because isVisible() is false for any child of a hidden widget.
        bar.show();
        bar.setVanCompany(QString::fromUtf8(c.company));
        QPushButton *portal = Button(bar, "btn_vancompany");
        // The button shows for any non-empty company, including one whose click opens nothing.
        ASSERT_TRUE(portal->isVisible()) << c.company;
        QTest::mouseClick(portal, Qt::LeftButton);
        if (*c.url) {
            ASSERT_EQ(opener.opened().size(), 1) << c.company;
            EXPECT_EQ(opener.opened().first(), QUrl(QString::fromUtf8(c.url))) << c.company;
        } else {
            EXPECT_TRUE(opener.opened().isEmpty()) << c.company;
        }
    }
}

// The portal button follows the company: hidden while it is empty, shown once one is set, and
// hidden again when it is cleared. The password button stays disabled until setLoggedIn(true), and
// every tool button has an accessible name.
TEST(StoreTools, PortalButtonHiddenWithoutCompanyAndPasswordAfterLogin) {
    Config config;
    FakeUrlOpener opener;
    StoreToolsBar bar(config, opener);
    bar.show();
    QPushButton *portal = Button(bar, "btn_vancompany");
    QPushButton *password = Button(bar, "btn_pass_change");
    EXPECT_FALSE(portal->isVisible());
    EXPECT_FALSE(password->isEnabled());
    bar.setVanCompany(QStringLiteral("KICC"));
    EXPECT_TRUE(portal->isVisible());
    bar.setVanCompany(QString());
    EXPECT_FALSE(portal->isVisible());

    int asked = 0;
    QObject::connect(&bar, &StoreToolsBar::passwordChangeRequested, [&] { ++asked; });
    // A click on a disabled button is not delivered, so no request is emitted and the count stays
    // 0.
    QTest::mouseClick(password, Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    bar.setLoggedIn(true);
    QTest::mouseClick(password, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    for (const char *name : {"btn_as", "btn_vancompany", "btn_pass_change"})
        EXPECT_FALSE(Button(bar, name)->accessibleName().isEmpty()) << name;
}

} // namespace
