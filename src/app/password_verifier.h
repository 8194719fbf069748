#pragma once
// The salted one-way verifier of the store's password kept for the offline login:
// an Argon2id string of libsodium (crypto_pwhash_str), salt and limits inside it.
// The limits are two passes over 19 MiB (the commonly recommended minimum for
// Argon2id), which keeps the string at 97 bytes, so it fits the 100-byte text columns
// of the settings table, and a check quick enough for the login window.

#include <QString>

namespace PasswordVerifier {

// Longest verifier make() gives; a settings column holds up to 100 bytes.
constexpr int kMaxLength = 100;

// A fresh verifier of the password; empty when libsodium fails (out of memory).
QString Make(const QString &password);

// True when the password matches the verifier. An empty or malformed verifier
// matches nothing.
bool Verify(const QString &verifier, const QString &password);

} // namespace PasswordVerifier
