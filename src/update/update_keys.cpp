/*
 * Collects the public keys an update description may be signed with. ReadKeyFile and ParseKeyList
 * decode each key with DecodePublicKey and drop anything that does not decode. TrustedUpdateKeys
 * merges the shipped files' keys and then the configuration's through AddOnce, so each key appears
 * once, in the order first seen.
 */
#include "update/update_keys.h"

#include "update/update_description.h"

#include "core/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace update {

namespace {

constexpr qint64 kMaxKeyFileBytes = 16 * 1024;

// Empty is what DecodePublicKey returns for text that is not a key; duplicates compare as decoded
// bytes, so one key written in both base64 and hex counts once.
void AddOnce(QByteArrayList &keys, const QByteArray &key) {
    if (!key.isEmpty() && !keys.contains(key))
        keys.append(key);
}

} // namespace

QByteArrayList ReadKeyFile(const QString &file) {
    QByteArrayList keys;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    const QByteArray text = f.read(kMaxKeyFileBytes);
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        AddOnce(keys, DecodePublicKey(QString::fromLatin1(line)));
    }
    return keys;
}

QByteArrayList ParseKeyList(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QByteArrayList keys;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts))
        AddOnce(keys, DecodePublicKey(part));
    return keys;
}

QStringList ShippedKeyFiles(const QString &programFile) {
    const QDir folder = QFileInfo(programFile).absoluteDir();
    // E.g. /opt/x/bin/quenbypc gives /opt/x/bin/update-keys.pub and
    // /opt/x/share/quenbypc/update-keys.pub, cleanPath resolving the "..".
    return {folder.filePath(kUpdateKeysFileName),
            QDir::cleanPath(folder.filePath(QStringLiteral("../share/quenbypc/")) + QLatin1Char('/') +
                            kUpdateKeysFileName)};
}

QByteArrayList TrustedUpdateKeys(const Config &config, const QString &programFile) {
    QByteArrayList keys;
    for (const QString &file : ShippedKeyFiles(programFile))
        for (const QByteArray &key : ReadKeyFile(file))
            AddOnce(keys, key);
    for (const QByteArray &key : ParseKeyList(config.updatePublicKey()))
        AddOnce(keys, key);
    return keys;
}

} // namespace update
