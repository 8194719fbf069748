/*
 * Loads and saves the deployment settings as an INI file and turns them into URLs. Host names by
 * role and "role.port" redirections are kept in two maps. resolve joins them: the role's host,
 * then an [endpoints] override, with TLS chosen from the port asked for. The URL helpers build on
 * resolve, or take a whole address from [hosts] when one is given.
 */
#include "core/config.h"

#include "core/paths.h"

#include <QSettings>


Config Config::load(const QString &file) {
    Config c;
    QSettings s(file, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("hosts"));
    for (const QString &k : s.childKeys())
        c.hosts_.insert(k, s.value(k).toString().trimmed());
    s.endGroup();
    s.beginGroup(QStringLiteral("endpoints"));
    for (const QString &k : s.childKeys())
        c.endpoints_.insert(k, s.value(k).toString().trimmed());
    s.endGroup();
    c.caFile_ = s.value(QStringLiteral("tls/ca_file")).toString();
    c.requestKeyAddend_ = s.value(QStringLiteral("keys/request_key_addend"), 0).toLongLong();
    c.traceNoAddend_ = s.value(QStringLiteral("keys/trace_no_addend"), 0).toLongLong();
    c.geocodeKey_ = s.value(QStringLiteral("keys/geocode_key")).toString();
    c.mapKey_ = s.value(QStringLiteral("keys/map_key")).toString();
    c.roadSearchKey_ = s.value(QStringLiteral("keys/roadsearch_key")).toString();
    c.updatePublicKey_ = s.value(QStringLiteral("keys/update_public_key")).toString().trimmed();
    c.setSystemClock_ = s.value(QStringLiteral("system/set_system_clock"), false).toBool();
    // The current member is the default, and the value is lowercased so "Socket" in the file
    // matches "socket".
    c.callerIdSource_ = s.value(QStringLiteral("callerid/source"), c.callerIdSource_).toString().trimmed().toLower();
    c.callerIdPort_ = s.value(QStringLiteral("callerid/port")).toString().trimmed();
    c.callerIdSpeed_ = s.value(QStringLiteral("callerid/speed"), c.callerIdSpeed_).toInt();
    c.callerIdSocket_ = s.value(QStringLiteral("callerid/socket"), c.callerIdSocket_).toString().trimmed();
    return c;
}

Config Config::loadDefault() { return load(Paths::ConfigFile()); }

bool Config::save(const QString &file) const {
    QSettings s(file, QSettings::IniFormat);
    // Clearing first means the file ends up holding only what this object holds; any other keys in
    // the file are dropped.
    s.clear();
    for (auto it = hosts_.begin(); it != hosts_.end(); ++it)
        s.setValue(QStringLiteral("hosts/") + it.key(), it.value());
    for (auto it = endpoints_.begin(); it != endpoints_.end(); ++it)
        s.setValue(QStringLiteral("endpoints/") + it.key(), it.value());
    s.setValue(QStringLiteral("tls/ca_file"), caFile_);
    s.setValue(QStringLiteral("keys/request_key_addend"), requestKeyAddend_);
    s.setValue(QStringLiteral("keys/trace_no_addend"), traceNoAddend_);
    s.setValue(QStringLiteral("keys/geocode_key"), geocodeKey_);
    s.setValue(QStringLiteral("keys/map_key"), mapKey_);
    s.setValue(QStringLiteral("keys/roadsearch_key"), roadSearchKey_);
    // The key is written only when set, so saving never adds an empty update_public_key entry.
    if (!updatePublicKey_.isEmpty())
        s.setValue(QStringLiteral("keys/update_public_key"), updatePublicKey_);
    s.setValue(QStringLiteral("system/set_system_clock"), setSystemClock_);
    s.setValue(QStringLiteral("callerid/source"), callerIdSource_);
    s.setValue(QStringLiteral("callerid/port"), callerIdPort_);
    s.setValue(QStringLiteral("callerid/speed"), callerIdSpeed_);
    s.setValue(QStringLiteral("callerid/socket"), callerIdSocket_);
    s.sync();
    // The file holds the service keys: owner-only.
    Paths::MakePrivate(file);
    return s.status() == QSettings::NoError;
}

namespace {

const QString kSupportPath = QStringLiteral("/seetrol/default.html");
// The portals' public addresses, used until the configuration names others.
const QString kJtnetPortal = QStringLiteral("https://www.jtnet.co.kr/");
const QString kKiccPortal = QStringLiteral("https://www.kicc.co.kr/");

// A configured portal: a whole address as it stands, a bare host over HTTPS.
QUrl PortalUrl(const QString &configured, const QString &fallback) {
    const QString value = configured.trimmed();
    if (value.isEmpty())
        return QUrl(fallback);
    if (value.contains(QStringLiteral("://")))
        return QUrl(value);
    return QUrl(QStringLiteral("https://") + value + QLatin1Char('/'));
}

} // namespace

QUrl Endpoint::url(const QString &path) const {
    if (host.isEmpty())
        return {};
    QUrl u;
    u.setScheme(scheme());
    u.setHost(host);
    // TLS on 443 or plain on 80 leaves no port in the URL; plain on 8080 writes ":8080".
    if (port != (tls ? 443 : 80))
        u.setPort(port);
    u.setPath(path);
    return u;
}

QUrl Config::supportPageUrl() const {
    // An empty "support" entry falls back to the "maker" host.
    const QString host = hosts_.value(QStringLiteral("support")).isEmpty() ? hosts_.value(QStringLiteral("maker"))
                                                                           : hosts_.value(QStringLiteral("support"));
    // Port 80 fixes the scheme as http even when an endpoint entry moves the port.
    return resolve(QStringLiteral("support"), 80, host).url(kSupportPath);
}

QUrl Config::mapPageUrl(const QString &path) const {
    const QString configured = hosts_.value(QStringLiteral("map")).trimmed();
    // Only a whole http or https address with a host is taken as the origin; anything else uses
    // the order server on port 80.
    if (configured.contains(QStringLiteral("://"))) {
        QUrl origin(configured);
        if (origin.isValid() && !origin.host().isEmpty() &&
            (origin.scheme() == QLatin1String("https") || origin.scheme() == QLatin1String("http"))) {
            origin.setPath(path);
            // Query and fragment are cleared so that only the configured scheme, host and port
            // survive.
            origin.setQuery(QString());
            origin.setFragment(QString());
            return origin;
        }
    }
    return resolve(QStringLiteral("order"), 80).url(path);
}

QUrl Config::vanPortalUrl(const QString &vanCompany) const {
    const QString name = vanCompany.trimmed();
    // The comparison is exact and case-sensitive after trimming.
    if (name == QLatin1String("JTNET"))
        return PortalUrl(hosts_.value(QStringLiteral("van_jtnet")), kJtnetPortal);
    if (name == QLatin1String("KICC"))
        return PortalUrl(hosts_.value(QStringLiteral("van_kicc")), kKiccPortal);
    return {};
}

QString Config::host(const QString &role) const { return hosts_.value(role); }

void Config::setHost(const QString &role, const QString &host) { hosts_.insert(role, host); }

void Config::setEndpoint(const QString &role, int port, const QString &hostPort) {
    // Port 0 is stored as 80 so the key matches the one resolve looks up.
    endpoints_.insert(role + QLatin1Char('.') + QString::number(port == 0 ? 80 : port), hostPort);
}

Endpoint Config::resolve(const QString &role, int port, const QString &host) const {
    Endpoint e;
    e.port = port == 0 ? 80 : port;
    e.tls = isTlsPort(e.port);
    e.host = host.isEmpty() ? hosts_.value(role) : host;
    const QString mapped = endpoints_.value(role + QLatin1Char('.') + QString::number(e.port));
    if (!mapped.isEmpty()) {
        const int colon = mapped.lastIndexOf(QLatin1Char(':'));
        // If the text after the last colon is not a port from 1 to 65535, the entry is ignored as
        // a whole. With no colon past the first character, the whole value becomes the host and
        // the asked port stays.
        if (colon > 0) {
            bool ok = false;
            const int p = mapped.mid(colon + 1).toInt(&ok);
            if (ok && p > 0 && p < 65536) {
                e.host = mapped.left(colon);
                e.port = p;
            }
        } else {
            e.host = mapped;
        }
    }
    return e;
}
