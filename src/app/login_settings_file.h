#pragma once
// The login settings file quenbypc.ini of the working folder, section "ON":
//   C_I  the ID last sent, UU-encoded ("`" for a zero sextet and as fill)
//   C_P  "keyring" when the remembered password is kept in the credential store under
//        the entry "C_P"; empty otherwise. Never the password itself.
//   C_M  multishow as last received
// The file is written by hand in the plain INI form other readers of it expect
// (QSettings would quote and escape the UU characters). Other sections and keys in
// the file are kept.

#include <QByteArray>
#include <QString>

#include <optional>

// One UU line per 45 bytes, each a length character and four characters per three
// bytes, joined without line breaks.
QByteArray UuEncode(const QByteArray &data);
// Nothing when the text is not a well-formed UU encoding.
std::optional<QByteArray> UuDecode(const QByteArray &text);

struct LoginSettings {
    QString id;           // decoded C_I
    bool passwordKept = false; // C_P not empty
    QString multishow;    // C_M

    // Name of the credential-store entry that holds the remembered password.
    static QString credentialKey() { return QStringLiteral("C_P"); }
    static QString keptMarker() { return QStringLiteral("keyring"); }
};

class LoginSettingsFile {
public:
    // path empty: quenbypc.ini of the working folder.
    explicit LoginSettingsFile(QString path = QString());

    QString path() const { return path_; }
    bool exists() const;
    // Nothing when the file is missing or unreadable; an undecodable C_I reads empty.
    std::optional<LoginSettings> read() const;
    // Writes the three keys of section "ON", keeping the rest of the file.
    bool write(const LoginSettings &settings) const;

private:
    QString path_;
};
