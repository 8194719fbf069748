#pragma once
// Where a remembered password is kept: the platform's per-user credential store.
// Nothing here ever writes a secret to a file of its own; when no keyring answers the
// store says so and the feature stays off.

#include <QString>
#include <QCoro/QCoroTask>

struct CredentialResult {
    enum Status {
        Ok,          // read: found; write/remove: done
        NotFound,    // read or remove: no such entry (the store itself works)
        Unavailable, // no keyring answers on this machine
        Failed,      // the keyring answered with an error
    };
    Status status = Failed;
    QString secret;  // the value read, for a successful read
    QString error;   // the keyring's own words, for Unavailable and Failed

    bool storeWorks() const { return status == Ok || status == NotFound; }
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Arguments are taken by value: the coroutine keeps its own copies.
    virtual QCoro::Task<CredentialResult> read(QString key) = 0;
    virtual QCoro::Task<CredentialResult> write(QString key, QString secret) = 0;
    virtual QCoro::Task<CredentialResult> remove(QString key) = 0;
};

// The real store over QtKeychain (Secret Service on Linux). Entries live under one
// service name; a job that does not finish within the time-out counts as unavailable.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("quenbypc"),
                                     int timeoutMs = 5000);

    QCoro::Task<CredentialResult> read(QString key) override;
    QCoro::Task<CredentialResult> write(QString key, QString secret) override;
    QCoro::Task<CredentialResult> remove(QString key) override;

private:
    QString service_;
    int timeoutMs_;
};
