#include "platform/credential_store.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <gtest/gtest.h>

// With no session bus there is no keyring: the real store must say so (never a
// plain "not found", which would switch the feature on), and within its time-out.
TEST(KeychainCredentialStore, WithoutASessionBusTheStoreIsUnavailable) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quenbypc-test-bus");

    KeychainCredentialStore store(QStringLiteral("quenbypc-test"), 3000);
    QElapsedTimer t;
    t.start();
    const CredentialResult read = QCoro::waitFor(store.read(QStringLiteral("C_P")));
    const CredentialResult write =
        QCoro::waitFor(store.write(QStringLiteral("C_P"), QStringLiteral("secret")));

    if (saved.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);

    EXPECT_FALSE(read.storeWorks()) << read.status;
    EXPECT_NE(write.status, CredentialResult::Ok);
    EXPECT_TRUE(read.secret.isEmpty());
    EXPECT_LT(t.elapsed(), 7000);
}
