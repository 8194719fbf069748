/*
 * Builds and checks password verifiers with libsodium's Argon2id string functions. The salt and
 * limits are stored inside the string itself. Both functions first run SodiumReady, which
 * initialises libsodium once per process, and both fail closed: Make returns empty and Verify
 * returns false.
 */
#include "app/password_verifier.h"

#include <sodium.h>

namespace {

constexpr unsigned long long kOpsLimit = 2;
// 19 MiB, that is 19,922,944 bytes.
constexpr size_t kMemLimit = 19u * 1024u * 1024u;

bool SodiumReady() {
    // A function-local static, so sodium_init runs only on the first call, and the C++ language
    // makes that first call thread-safe.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

namespace PasswordVerifier {

QString Make(const QString &password) {
    if (!SodiumReady())
        return {};
    const QByteArray pass = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pass.constData(), static_cast<unsigned long long>(pass.size()),
                          kOpsLimit, kMemLimit) != 0)
        return {};
    const QString verifier = QString::fromLatin1(out);
    // A verifier longer than the settings column allows is treated like a failure.
    return verifier.size() <= kMaxLength ? verifier : QString();
}

bool Verify(const QString &verifier, const QString &password) {
    if (verifier.isEmpty() || !SodiumReady())
        return false;
    const QByteArray stored = verifier.toLatin1();
    // A stored string as long as the buffer or longer is rejected before libsodium reads it.
    if (stored.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray pass = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), pass.constData(),
                                    static_cast<unsigned long long>(pass.size())) == 0;
}

} // namespace PasswordVerifier
