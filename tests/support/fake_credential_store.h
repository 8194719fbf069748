#pragma once
// An in-memory credential store for tests: either working (a map of entries) or
// unavailable, as a machine without a keyring is.

#include "platform/credential_store.h"

#include <QMap>

class FakeCredentialStore : public CredentialStore {
public:
    explicit FakeCredentialStore(bool available = true) : available_(available) {}

    void setAvailable(bool available) { available_ = available; }
    const QMap<QString, QString> &entries() const { return entries_; }
    void setEntry(const QString &key, const QString &secret) { entries_.insert(key, secret); }

    QCoro::Task<CredentialResult> read(QString key) override;
    QCoro::Task<CredentialResult> write(QString key, QString secret) override;
    QCoro::Task<CredentialResult> remove(QString key) override;

private:
    CredentialResult unavailable() const;

    bool available_;
    QMap<QString, QString> entries_;
};
