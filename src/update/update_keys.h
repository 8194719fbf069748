#pragma once
// The public keys an update description may be signed with. The maker's keys ship with the
// program in update-keys.pub (one key a line, base64 or hex; blank lines and lines starting
// with "#" are skipped), so a key can be rotated by shipping the new one beside the old.
// The configuration's `[keys] update_public_key` (one or more keys, separated by blanks or
// commas) adds keys; it never takes a shipped one away.

#include <QByteArrayList>
#include <QString>
#include <QStringList>

class Config;

namespace update {

inline const QString kUpdateKeysFileName = QStringLiteral("update-keys.pub");

// The keys of a key file; an unreadable file or a line that is not a key adds none.
QByteArrayList ReadKeyFile(const QString &file);
// The keys in a text of the configuration.
QByteArrayList ParseKeyList(const QString &text);
// Where the shipped key file is looked for: beside the program (a per-user install's
// version folder) and in ../share/quenbypc from the program's folder (the package).
QStringList ShippedKeyFiles(const QString &programFile);
// Every trusted key, the shipped ones first, each once.
QByteArrayList TrustedUpdateKeys(const Config &config, const QString &programFile);

} // namespace update
