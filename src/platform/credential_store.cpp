/*
 * Reads, writes and removes secrets in the platform keyring through QtKeychain jobs, each awaited
 * as a coroutine. Each public method builds one job for the store's service name and key and hands
 * it to RunJob. RunJob starts the job, waits for its finished signal up to the time-out, and turns
 * the job's error into a CredentialResult through ResultOf. A per-call callback then copies any
 * extra output, such as the secret that was read. A job that times out deletes itself later, when
 * it finally finishes, and the caller gets Unavailable.
 */
#include "platform/credential_store.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace {

// NoBackendAvailable and NotImplemented both mean no usable keyring, so both become Unavailable.
// Every error other than NoError and EntryNotFound becomes Failed and keeps the job's own message.
CredentialResult ResultOf(const QKeychain::Job &job) {
    CredentialResult r;
    switch (job.error()) {
    case QKeychain::NoError:
        r.status = CredentialResult::Ok;
        break;
    case QKeychain::EntryNotFound:
        r.status = CredentialResult::NotFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        r.status = CredentialResult::Unavailable;
        r.error = job.errorString();
        break;
    default:
        r.status = CredentialResult::Failed;
        r.error = job.errorString();
        break;
    }
    return r;
}

// A job that outlives the time-out is reported like a missing keyring rather than as a keyring
// error.
CredentialResult TimedOut() {
    CredentialResult r;
    r.status = CredentialResult::Unavailable;
    r.error = QStringLiteral("The keyring did not answer in time");
    return r;
}

// Runs one job to its end (or the time-out) and gives its result; the job is
// deleted afterwards in either case.
template <typename JobT, typename Fill>
QCoro::Task<CredentialResult> RunJob(std::unique_ptr<JobT> job, int timeoutMs, Fill fill) {
    // Auto-delete is off so the unique_ptr alone owns the job; otherwise the job could delete
    // itself on finishing, before ResultOf and fill read it. Insecure fallback is off so
    // QtKeychain does not fall back to plain settings storage when no keyring exists.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    JobT *raw = job.get();
    raw->start();
    // With a time-out, qCoro yields an empty optional when the signal has not arrived in time.
    const auto finished = co_await qCoro(raw, &QKeychain::Job::finished,
                                         std::chrono::milliseconds(timeoutMs));
    if (!finished.has_value()) {
        // A job still running must not be deleted under the keyring's feet.
        QObject::connect(raw, &QKeychain::Job::finished, raw, &QObject::deleteLater);
        // The pending deleteLater connection now owns the running job; without release, the
        // unique_ptr would delete it when the coroutine returns.
        job.release();
        co_return TimedOut();
    }
    // fill runs only for a finished job, after the status is known.
    CredentialResult r = ResultOf(*raw);
    fill(*raw, r);
    co_return r;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs) {}

QCoro::Task<CredentialResult> KeychainCredentialStore::read(QString key) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    job->setKey(key);
    co_return co_await RunJob(std::move(job), timeoutMs_,
                              [](QKeychain::ReadPasswordJob &j, CredentialResult &r) {
                                  if (r.status == CredentialResult::Ok)
                                      r.secret = j.textData();
                              });
}

QCoro::Task<CredentialResult> KeychainCredentialStore::write(QString key, QString secret) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
    job->setKey(key);
    job->setTextData(secret);
    co_return co_await RunJob(std::move(job), timeoutMs_,
                              [](QKeychain::WritePasswordJob &, CredentialResult &) {});
}

QCoro::Task<CredentialResult> KeychainCredentialStore::remove(QString key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
    job->setKey(key);
    co_return co_await RunJob(std::move(job), timeoutMs_,
                              [](QKeychain::DeletePasswordJob &, CredentialResult &) {});
}
