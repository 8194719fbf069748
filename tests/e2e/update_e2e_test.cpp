// The update check of the start against agency-sim: with no new version the start goes on
// to the login window, and the check came before any other request.

#include "app/login_dialog.h"
#include "app/main_window.h"
#include "main_session.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

TEST(UpdateEndToEnd, NoNewVersionGoesOnToTheLogin) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    {
        MainSession session(sim);
        LoginDialog *login = session.waitForLoginWindow();
        EXPECT_NE(login, nullptr) << session.window().cycleTrace().join(QLatin1Char(',')).toStdString();
        auto *bar = session.window().findChild<QProgressBar *>(QStringLiteral("pgb_update"));
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->accessibleName().isEmpty());
        EXPECT_TRUE(bar->isHidden());

        // The description and its signature were fetched, before the login's first request.
        QStringList paths;
        for (const QJsonObject &r : sim.journal())
            if (r.contains(QStringLiteral("path")))
                paths << r.value(QStringLiteral("path")).toString();
        const qsizetype description = paths.indexOf(QStringLiteral("/velmora/quenbypc/quenbypc.inf"));
        const qsizetype signature = paths.indexOf(QStringLiteral("/velmora/quenbypc/quenbypc.inf.sig"));
        ASSERT_GE(description, 0);
        ASSERT_GT(signature, description);
        for (qsizetype i = 0; i < description; ++i)
            EXPECT_TRUE(paths.at(i).startsWith(QLatin1String("/_sim/"))) << paths.at(i).toStdString();
        EXPECT_TRUE(session.window().cycleTrace().contains(QStringLiteral("activated")));
    }
    QCoreApplication::setApplicationVersion(version);
}

} // namespace
