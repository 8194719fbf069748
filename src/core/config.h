#pragma once
// Deployment values of quenbypc.conf in the working folder: the hosts of every remote
// party, the redirection of (server role, port) pairs to real addresses, the keys and
// addends agreed with the servers, the TLS trust store and the system-clock switch.
//
// File format (INI):
//   [hosts]      maker, order, history, geocode, roadsearch, safenumber, safenumber_fallback,
//                map, update, support, van_jtnet, van_kicc   -- host names by role
//   [endpoints]  <role>.<port> = host:port                  -- e.g. order.80 = 127.0.0.1:8080
//   [tls]        ca_file = PEM file trusted for TLS servers (empty: the system store)
//   [keys]       request_key_addend, trace_no_addend, geocode_key, map_key,
//                roadsearch_key (the road-name search service's approval key),
//                update_public_key (the maker's Ed25519 key for signed updates, base64 or hex)
//   [system]     set_system_clock = false
//   [callerid]   source = none | modem | socket; port, speed (the modem's serial port and
//                speed); socket (the local socket's file name, relative names in the
//                working folder)
//
// The support page and the card VAN portals are opened in the browser: "support" is the
// host of the remote-support page (the maker's host when unset), "van_jtnet" and
// "van_kicc" the portals, each a host name or a whole address.

#include <QString>
#include <QMap>
#include <QUrl>

struct Endpoint {
    QString host;
    int port = 80;
    bool tls = false;
    QString scheme() const { return tls ? QStringLiteral("https") : QStringLiteral("http"); }
    // The page at `path` there; the port is left out when it is the scheme's own. Empty
    // when there is no host.
    QUrl url(const QString &path) const;
};

class Config {
public:
    Config() = default;

    // Reads the file; a missing file leaves every value at its default.
    static Config load(const QString &file);
    // Reads quenbypc.conf of the working folder.
    static Config loadDefault();
    bool save(const QString &file) const;

    QString host(const QString &role) const;
    void setHost(const QString &role, const QString &host);

    // Where a request for (role, host, port) really goes. Port 0 means 80. Ports 443
    // and 45626 are TLS. An [endpoints] entry for role.port replaces host and port
    // (TLS stays as the port asked for says). `host` empty means the role's host.
    Endpoint resolve(const QString &role, int port, const QString &host = QString()) const;
    void setEndpoint(const QString &role, int port, const QString &hostPort);

    QString caFile() const { return caFile_; }
    void setCaFile(const QString &f) { caFile_ = f; }

    qint64 requestKeyAddend() const { return requestKeyAddend_; }
    void setRequestKeyAddend(qint64 v) { requestKeyAddend_ = v; }
    qint64 traceNoAddend() const { return traceNoAddend_; }
    void setTraceNoAddend(qint64 v) { traceNoAddend_ = v; }
    QString geocodeKey() const { return geocodeKey_; }
    void setGeocodeKey(const QString &k) { geocodeKey_ = k; }
    QString mapKey() const { return mapKey_; }
    void setMapKey(const QString &k) { mapKey_ = k; }
    QString roadSearchKey() const { return roadSearchKey_; }
    void setRoadSearchKey(const QString &k) { roadSearchKey_ = k; }

    // The maker's public key that every update description must be signed with; shipped
    // with the program, never fetched.
    QString updatePublicKey() const { return updatePublicKey_; }
    void setUpdatePublicKey(const QString &k) { updatePublicKey_ = k; }

    bool setSystemClock() const { return setSystemClock_; }
    void setSetSystemClock(bool v) { setSystemClock_ = v; }

    // The remote-support page on the maker's web server (plain HTTP, as the support
    // product serves it); empty when no host is known.
    QUrl supportPageUrl() const;
    // The map page at `path`: on the order web server over plain HTTP, or, when [hosts] map
    // is a whole address ("https://maps.example:8443"), on that origin with its scheme, so
    // that a configuration naming HTTPS gets it (verified against the system's trust store).
    QUrl mapPageUrl(const QString &path) const;
    // The merchant portal of a card VAN company ("JTNET", "KICC"); empty for any other name.
    QUrl vanPortalUrl(const QString &vanCompany) const;
    // The caller-ID source: "none" (the default), "modem" or "socket".
    QString callerIdSource() const { return callerIdSource_; }
    void setCallerIdSource(const QString &s) { callerIdSource_ = s; }
    QString callerIdPort() const { return callerIdPort_; }
    void setCallerIdPort(const QString &p) { callerIdPort_ = p; }
    int callerIdSpeed() const { return callerIdSpeed_; }
    void setCallerIdSpeed(int s) { callerIdSpeed_ = s; }
    QString callerIdSocket() const { return callerIdSocket_; }
    void setCallerIdSocket(const QString &s) { callerIdSocket_ = s; }

    static bool isTlsPort(int port) { return port == 443 || port == 45626; }

private:
    QMap<QString, QString> hosts_;
    QMap<QString, QString> endpoints_;
    QString caFile_;
    qint64 requestKeyAddend_ = 0;
    qint64 traceNoAddend_ = 0;
    QString geocodeKey_;
    QString mapKey_;
    QString roadSearchKey_;
    QString updatePublicKey_;
    bool setSystemClock_ = false;
    QString callerIdSource_ = QStringLiteral("none");
    QString callerIdPort_;
    int callerIdSpeed_ = 115200;
    QString callerIdSocket_ = QStringLiteral("callerid.sock");
};
