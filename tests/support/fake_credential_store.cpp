/*
 * Keeps credentials in an in-memory map and answers reads, writes and removals from it. While the
 * store is set unavailable, each of the three returns the same Unavailable result and touches no
 * entry.
 */
#include "support/fake_credential_store.h"

CredentialResult FakeCredentialStore::unavailable() const {
    CredentialResult r;
    r.status = CredentialResult::Unavailable;
    r.error = QStringLiteral("No keyring available");
    return r;
}

QCoro::Task<CredentialResult> FakeCredentialStore::read(QString key) {
    if (!available_)
        co_return unavailable();
    CredentialResult r;
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) {
        // A missing key gives NotFound without setting the secret, which a caller can tell apart
        // from the Unavailable result.
        r.status = CredentialResult::NotFound;
    } else {
        r.status = CredentialResult::Ok;
        r.secret = it.value();
    }
    co_return r;
}

QCoro::Task<CredentialResult> FakeCredentialStore::write(QString key, QString secret) {
    if (!available_)
        co_return unavailable();
    entries_.insert(key, secret);
    CredentialResult r;
    r.status = CredentialResult::Ok;
    co_return r;
}

QCoro::Task<CredentialResult> FakeCredentialStore::remove(QString key) {
    if (!available_)
        co_return unavailable();
    CredentialResult r;
    // QMap::remove returns how many entries it dropped, so removing an absent key reports NotFound
    // rather than Ok.
    r.status = entries_.remove(key) > 0 ? CredentialResult::Ok : CredentialResult::NotFound;
    co_return r;
}
