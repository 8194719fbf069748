/*
 * Parses the command line into SimOptions and runs every simulated remote party in one process.
 * AgencySim::start builds the parts in a fixed order: the state folder, the journal, the TLS
 * files, the persistent AgencyState, then the dispatch server, web actions and public services
 * built on it, one WebRouter over all of them, and a plain and a TLS HttpFront that both route
 * through it. Ports are bound only after every part and the TLS key are ready. The client
 * configuration is written last because it embeds the ports actually bound. Behaviour and the
 * journal are handed to both the dispatch server and the router.
 */
#include "agency_sim.h"

#include "dispatch_server.h"
#include "public_services.h"
#include "web_actions.h"
#include "web_front.h"

#include "core/config.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

namespace {

// Both ensureCertificates and start look for the TLS files in the "tls" subfolder of the state
// folder, and the written client configuration points its CA file there too.
QString TlsDir(const QString &stateDir) { return QDir(stateDir).absoluteFilePath(QStringLiteral("tls")); }

// Accepts whole numbers from 0 to 65535 only. On failure `port` is left untouched, so the caller's
// default survives. For example "8080" gives 8080, while "70000" or "80x" returns false.
bool ReadPort(const QString &text, quint16 &port) {
    bool ok = false;
    const int p = text.toInt(&ok);
    if (!ok || p < 0 || p > 65535)
        return false;
    port = static_cast<quint16>(p);
    return true;
}

} // namespace

// WebRouter's control help is appended to the text, so --help also documents the control
// interface.
QString SimOptions::usage() {
    return QStringLiteral(
        "Usage: agency-sim --state DIR [--listen ADDR] [--dispatch-port N] [--http-port N]\n"
        "                  [--https-port N] [--write-client-config FILE] [--journal FILE]\n"
        "                  [--speed FACTOR] [--update-archive FILE] [--update-version V]\n"
        "                  [--update-secret-key FILE]\n"
        "\n"
        "Plays every remote party of quenbypc on this machine: the dispatch server, the maker's,\n"
        "order and history web servers, geocoding, road-name search, safe numbers, the map page,\n"
        "the update description and the support page.\n"
        "\n"
        "  --state DIR                 state folder (orders, deposit, certificates); kept across runs\n"
        "  --listen ADDR               address to listen on (default 127.0.0.1)\n"
        "  --dispatch-port N           dispatch server port (0: any free port; the default)\n"
        "  --http-port N               plain HTTP port of every web role (0: any free port)\n"
        "  --https-port N              TLS port of the roles reached with TLS (0: any free port)\n"
        "  --write-client-config FILE  write the quenbypc.conf that points the program here\n"
        "  --journal FILE              append every received line and request as JSON lines\n"
        "  --speed FACTOR              run the order life this many times faster (default 1)\n"
        "  --update-archive FILE       the .tar.gz the update server offers (default: a demo program\n"
        "                              packed at start)\n"
        "  --update-version V          the version it offers (default 1.1.0)\n"
        "  --update-secret-key FILE    the Ed25519 secret key (base64 or hex) the description is\n"
        "                              signed with (default: a test key made in the state folder;\n"
        "                              the written quenbypc.conf holds its public key)\n"
        "\n"
        "When listening it prints one line: agency-sim ready dispatch=<port> http=<port> https=<port>\n"
        "SIGTERM or SIGINT ends it cleanly.\n"
        "\n"
        "Demo store: ID demo, password demo1234!\n"
        "\n")
        + WebRouter::controlHelp();
}

// Checks run in order and the first failure sets `error` and returns false. Options that are not
// given keep the defaults already held in `out`.
bool SimOptions::parse(const QStringList &arguments, SimOptions &out, QString &error, bool &helpOnly) {
    QCommandLineParser p;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption state(QStringLiteral("state"), {}, QStringLiteral("DIR"));
    const QCommandLineOption listen(QStringLiteral("listen"), {}, QStringLiteral("ADDR"));
    const QCommandLineOption dport(QStringLiteral("dispatch-port"), {}, QStringLiteral("N"));
    const QCommandLineOption hport(QStringLiteral("http-port"), {}, QStringLiteral("N"));
    const QCommandLineOption sport(QStringLiteral("https-port"), {}, QStringLiteral("N"));
    const QCommandLineOption config(QStringLiteral("write-client-config"), {}, QStringLiteral("FILE"));
    const QCommandLineOption journal(QStringLiteral("journal"), {}, QStringLiteral("FILE"));
    const QCommandLineOption speed(QStringLiteral("speed"), {}, QStringLiteral("FACTOR"));
    const QCommandLineOption updateArchive(QStringLiteral("update-archive"), {}, QStringLiteral("FILE"));
    const QCommandLineOption updateVersion(QStringLiteral("update-version"), {}, QStringLiteral("V"));
    const QCommandLineOption updateKey(QStringLiteral("update-secret-key"), {}, QStringLiteral("FILE"));
    p.addOptions({help, state, listen, dport, hport, sport, config, journal, speed, updateArchive, updateVersion,
                  updateKey});
    // The flag is cleared up front so a caller that reuses it never sees a stale true after a
    // failed parse.
    helpOnly = false;
    if (!p.parse(arguments)) {
        error = p.errorText();
        return false;
    }
    // Help is handled before any other check, so it works even without --state.
    if (p.isSet(help)) {
        helpOnly = true;
        return true;
    }
    if (!p.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first());
        return false;
    }
    out.stateDir = p.value(state);
    if (out.stateDir.isEmpty()) {
        error = QStringLiteral("--state DIR is required");
        return false;
    }
    // setAddress accepts only literal IP addresses; a host name fails here instead of being
    // resolved.
    if (p.isSet(listen) && !out.listen.setAddress(p.value(listen))) {
        error = QStringLiteral("--listen: not an address");
        return false;
    }
    // The checks short-circuit at the first bad port, but ports that parsed earlier have already
    // been written into `out`.
    if ((p.isSet(dport) && !ReadPort(p.value(dport), out.dispatchPort))
        || (p.isSet(hport) && !ReadPort(p.value(hport), out.httpPort))
        || (p.isSet(sport) && !ReadPort(p.value(sport), out.httpsPort))) {
        error = QStringLiteral("ports must be numbers from 0 to 65535");
        return false;
    }
    // An option that is not set yields an empty string, which the header documents as choosing the
    // default for each of these fields.
    out.clientConfig = p.value(config);
    out.journal = p.value(journal);
    out.updateArchive = p.value(updateArchive);
    out.updateVersion = p.value(updateVersion);
    out.updateSecretKey = p.value(updateKey);
    if (p.isSet(speed)) {
        bool ok = false;
        out.speed = p.value(speed).toDouble(&ok);
        if (!ok || out.speed <= 0) {
            error = QStringLiteral("--speed must be a number above 0");
            return false;
        }
    }
    return true;
}

// AgencyState keeps references to seed_ and clock_. Those members are declared before state_, so
// they are destroyed after it. journal_ is declared after clock_, so the clock already exists when
// it is passed in.
AgencySim::AgencySim(const SimOptions &options)
    : options_(options), seed_(SeedData::build()), journal_(clock_) {
    // The speed is copied into behaviour_ because that copy is the one the running parts scale by.
    behaviour_.speed = options.speed;
}

AgencySim::~AgencySim() = default;

// Generation is skipped only when all three files exist. If any one is missing, the bundled script
// is run with the folder as its argument. The script's trimmed stderr becomes the error.
bool AgencySim::ensureCertificates(QString &error) const {
    const QString dir = TlsDir(options_.stateDir);
    if (QFileInfo::exists(dir + QStringLiteral("/server.crt")) && QFileInfo::exists(dir + QStringLiteral("/server.key"))
        && QFileInfo::exists(dir + QStringLiteral("/ca.crt")))
        return true;
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(AGENCY_SIM_TLS_SCRIPT), dir});
    // A failure to launch bash, a run over 60 s, a crash or a nonzero exit code all count as
    // failure.
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        error = QStringLiteral("could not make the test certificates: %1")
                    .arg(QString::fromLocal8Bit(script.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool AgencySim::start(QString &error) {
    if (!QDir().mkpath(options_.stateDir)) {
        error = QStringLiteral("cannot create the state folder %1").arg(options_.stateDir);
        return false;
    }
    // The journal is opened only when a path was given, and before anything can write events to
    // it.
    if (!options_.journal.isEmpty() && !journal_.open(options_.journal)) {
        error = QStringLiteral("cannot open the journal %1").arg(options_.journal);
        return false;
    }
    if (!ensureCertificates(error))
        return false;

    // On the first run, open seeds the password verifier, deposit and ledger, and writes
    // state.json.
    state_ = std::make_unique<AgencyState>(seed_, clock_);
    if (!state_->open(options_.stateDir)) {
        error = QStringLiteral("cannot write the state in %1").arg(options_.stateDir);
        return false;
    }
    dispatch_ = std::make_unique<DispatchServer>(*state_, behaviour_, journal_);
    actions_ = std::make_unique<WebActions>(*state_, keys_);
    services_ = std::make_unique<PublicServices>(*state_, keys_, options_.stateDir);
    // prepare sets `error` itself on failure. The three update options are passed as given, and
    // empty strings select its defaults.
    if (!services_->updateFeed().prepare(options_.stateDir,
                                         {options_.updateArchive, options_.updateVersion, options_.updateSecretKey},
                                         error))
        return false;
    router_ = std::make_unique<WebRouter>(*state_, behaviour_, journal_, *dispatch_, *actions_, *services_);
    // The bool picks plain (false) or TLS (true). Both fronts share one router, so every role
    // answers on both ports.
    http_ = std::make_unique<HttpFront>(*router_, false);
    https_ = std::make_unique<HttpFront>(*router_, true);

    const QString dir = TlsDir(options_.stateDir);
    // fromPath may return several certificates; only the first is used as the server certificate.
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(dir + QStringLiteral("/server.crt"));
    QFile keyFile(dir + QStringLiteral("/server.key"));
    if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the server certificate in %1").arg(dir);
        return false;
    }
    // The key is read as an unencrypted RSA key. A key of another algorithm, or one needing a
    // passphrase, comes back null.
    const QSslKey key(&keyFile, QSsl::Rsa);
    if (key.isNull()) {
        error = QStringLiteral("cannot read the server key in %1").arg(dir);
        return false;
    }
    https_->sslSetup(certs.first(), key);

    // Port 0 lets the system choose a port. The real port is read back later through
    // dispatchPort().
    if (!dispatch_->listen(options_.listen, options_.dispatchPort)) {
        error = QStringLiteral("cannot listen for dispatch on port %1").arg(options_.dispatchPort);
        return false;
    }
    // The check below treats 0 as failure, so these hold the ports actually bound, even when port
    // 0 was requested.
    httpPort_ = http_->listen(options_.listen, options_.httpPort);
    httpsPort_ = https_->listen(options_.listen, options_.httpsPort);
    if (httpPort_ == 0 || httpsPort_ == 0) {
        error = QStringLiteral("cannot listen on the HTTP ports %1 and %2").arg(options_.httpPort).arg(options_.httpsPort);
        return false;
    }
    // The program of that working folder listens for calls on a socket beside its
    // configuration; /_sim/call rings through it.
    if (!options_.clientConfig.isEmpty() && behaviour_.callerIdSocket.isEmpty())
        behaviour_.callerIdSocket = QFileInfo(options_.clientConfig).absoluteDir().filePath(QStringLiteral("callerid.sock"));
    if (!options_.clientConfig.isEmpty() && !writeClientConfig(options_.clientConfig)) {
        error = QStringLiteral("cannot write %1").arg(options_.clientConfig);
        return false;
    }
    // The same text is available from readyLine() for the caller.
    journal_.event(readyLine());
    return true;
}

// Returns 0 before start has created the dispatch server.
quint16 AgencySim::dispatchPort() const { return dispatch_ ? dispatch_->port() : 0; }

QString AgencySim::readyLine() const {
    return QStringLiteral("agency-sim ready dispatch=%1 http=%2 https=%3")
        .arg(dispatchPort()).arg(httpPort_).arg(httpsPort_);
}

// The wildcard addresses Any and AnyIPv4 cannot be connected to, so they become 127.0.0.1. Any
// other address is written exactly as it was listened on.
bool AgencySim::writeClientConfig(const QString &file) const {
    const QString host = options_.listen == QHostAddress::Any || options_.listen == QHostAddress::AnyIPv4
        ? QStringLiteral("127.0.0.1")
        : options_.listen.toString();
    const QString plain = QStringLiteral("%1:%2").arg(host).arg(httpPort_);
    const QString tls = QStringLiteral("%1:%2").arg(host).arg(httpsPort_);
    Config c;
    // Every role gets the same host; the roles differ only in their endpoints.
    for (const char *role : {"maker", "order", "history", "geocode", "roadsearch", "safenumber",
                             "safenumber_fallback", "map", "update", "support", "dispatch"})
        c.setHost(QLatin1String(role), host);
    c.setEndpoint(QStringLiteral("maker"), 80, plain);
    c.setEndpoint(QStringLiteral("maker"), 443, tls);
    c.setEndpoint(QStringLiteral("order"), 80, plain);
    c.setEndpoint(QStringLiteral("order"), 45626, tls);
    c.setEndpoint(QStringLiteral("history"), 80, plain);
    c.setEndpoint(QStringLiteral("geocode"), 443, tls);
    c.setEndpoint(QStringLiteral("roadsearch"), 80, plain);
    c.setEndpoint(QStringLiteral("safenumber"), 80, plain);
    c.setEndpoint(QStringLiteral("safenumber_fallback"), 8088, plain);
    c.setEndpoint(QStringLiteral("map"), 80, plain);
    c.setEndpoint(QStringLiteral("update"), 80, plain);
    c.setEndpoint(QStringLiteral("support"), 80, plain);
    // Dispatch is the only role that points at the dispatch server's own port instead of an HTTP
    // listener.
    c.setEndpoint(QStringLiteral("dispatch"), 4040, QStringLiteral("%1:%2").arg(host).arg(dispatchPort()));
    // This is the CA made by the script, so the client can verify the sim's TLS certificate.
    c.setCaFile(TlsDir(options_.stateDir) + QStringLiteral("/ca.crt"));
    // These are the same SimKeys that were handed to WebActions and PublicServices, so the client
    // and the sim agree on them.
    c.setRequestKeyAddend(keys_.requestKeyAddend);
    c.setTraceNoAddend(keys_.traceNoAddend);
    c.setGeocodeKey(keys_.geocodeKey);
    c.setMapKey(keys_.mapKey);
    c.setRoadSearchKey(keys_.roadSearchKey);
    // services_ exists only after start has built it, so a call before start writes no update
    // public key.
    if (services_)
        c.setUpdatePublicKey(services_->updateFeed().publicKeyText());
    if (!behaviour_.callerIdSocket.isEmpty()) {
        c.setCallerIdSource(QStringLiteral("socket"));
        c.setCallerIdSocket(behaviour_.callerIdSocket);
    }
    QFileInfo info(file);
    // The mkpath result is ignored; the return value of save decides success.
    QDir().mkpath(info.absolutePath());
    return c.save(file);
}
