#pragma once
// The maker's update server as agency-sim plays it: the update description, its detached
// signature and the program's archive under /velmora/quenbypc/. The key pair is made at the
// first start and kept in the state folder (a test key, never the maker's), and so is the
// archive: a program file "quenbypc" that prints its version, packed with tar. Options may
// give another archive, version or secret key instead.
//
// The mode (/_sim/update?mode=...) chooses what is served:
//   none      a correctly signed description of the current version (no new version)
//   new       a correctly signed description of the new version and its archive
//   tampered  as new, but the archive served differs from the one described
//   badsig    as new, but the description is signed with another key
//   short     as new, but the archive's download stops half-way
//   down      every update path answers 503
//   expired   as new, but the description's validity ended yesterday
//   replay    as new, but signed with a sequence number lower than the others' (an old
//             description served again)
// Every description carries the sequence kSequence (kSequence - 1 for replay) and expires
// thirty days after it is served.

#include "web_reply.h"

#include <QByteArray>
#include <QString>

class UpdateFeed {
public:
    enum class Mode { None, New, Tampered, BadSignature, Short, Down, Expired, Replay };
    static constexpr qint64 kSequence = 1000;

    struct Options {
        QString archive;       // an archive to serve instead of the made one
        QString version;       // the new version (default kDefaultNewVersion)
        QString secretKeyFile; // the signing key (base64 or hex) instead of the made one
    };
    static constexpr const char *kDefaultNewVersion = "1.1.0";
    static constexpr const char *kCurrentVersion = "1.0.0";

    // Makes or reads the key pair and the archive in <stateDir>/update.
    bool prepare(const QString &stateDir, const Options &options, QString &error);

    bool handlesPath(const QString &path) const;
    WebReply handle(const QString &path) const;

    static bool modeByName(const QString &name, Mode &mode);
    void setMode(Mode mode) { mode_ = mode; }
    Mode mode() const { return mode_; }
    QString newVersion() const { return version_; }
    // The public key for the client configuration (base64).
    QString publicKeyText() const { return QString::fromLatin1(publicKey_.toBase64()); }

private:
    QByteArray description(const QString &version) const;
    QString archiveName() const;

    Mode mode_ = Mode::None;
    QString version_;
    QByteArray publicKey_;
    QByteArray secretKey_;
    QByteArray otherSecretKey_;
    QByteArray archive_;
};
