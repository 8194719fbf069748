#pragma once
// agency-sim as a whole: the state, the journal, the dispatch server and the two
// HTTP listeners, started together from the command-line options.

#include "agency_state.h"
#include "behaviour.h"
#include "journal.h"
#include "seed.h"
#include "web_reply.h"

#include "core/clock.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <memory>

class DispatchServer;
class HttpFront;
class PublicServices;
class WebActions;
class WebRouter;

struct SimOptions {
    QString stateDir;
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 dispatchPort = 0;
    quint16 httpPort = 0;
    quint16 httpsPort = 0;
    QString clientConfig; // quenbypc.conf to write, or empty
    QString journal;      // JSON-lines journal, or empty
    double speed = 1.0;
    QString updateArchive;   // the archive the update server offers, or empty: one made at start
    QString updateVersion;   // the version it offers, or empty: the default new version
    QString updateSecretKey; // the signing key file, or empty: the test key of the state folder

    // Reads the command line; on a mistake returns false with `error` set.
    static bool parse(const QStringList &arguments, SimOptions &out, QString &error, bool &helpOnly);
    static QString usage();
};

class AgencySim {
public:
    explicit AgencySim(const SimOptions &options);
    ~AgencySim();

    // Makes the certificates when missing, opens the state and listens on every port.
    bool start(QString &error);

    quint16 dispatchPort() const;
    quint16 httpPort() const { return httpPort_; }
    quint16 httpsPort() const { return httpsPort_; }
    QString readyLine() const;

    // Writes the quenbypc.conf that points every role of the program here.
    bool writeClientConfig(const QString &file) const;

    AgencyState &state() { return *state_; }
    Behaviour &behaviour() { return behaviour_; }
    Journal &journal() { return journal_; }
    DispatchServer &dispatch() { return *dispatch_; }
    const SimKeys &keys() const { return keys_; }

private:
    bool ensureCertificates(QString &error) const;

    SimOptions options_;
    SimKeys keys_;
    Clock clock_;
    SeedData seed_;
    Behaviour behaviour_;
    Journal journal_;
    std::unique_ptr<AgencyState> state_;
    std::unique_ptr<DispatchServer> dispatch_;
    std::unique_ptr<WebActions> actions_;
    std::unique_ptr<PublicServices> services_;
    std::unique_ptr<WebRouter> router_;
    std::unique_ptr<HttpFront> http_;
    std::unique_ptr<HttpFront> https_;
    quint16 httpPort_ = 0;
    quint16 httpsPort_ = 0;
};
