#pragma once
// The table of the agency's web actions: for every "key1" the path, the server role,
// the client profile, the port and the time-out. Callers look an action up by its key1
// and hand it to WebClient together with the action's own items.

#include <QString>

#include <vector>

namespace web {

// The three agency web servers. The maker's and the order server's hosts come from the
// configuration; the history server's host is the store session's `logserver`.
enum class ServerRole { Maker, Order, History };

// Role name as used in quenbypc.conf ([hosts] and [endpoints]).
QString roleName(ServerRole role);

// How a request is sent: the form-post client, or the HTTP client with the header set
// of a named client component or of a client made for a single request.
enum class ClientProfile { FormPost, HttpNamed, HttpSingle };

struct WebAction {
    QString key1;        // empty for the clock check, which carries no key1
    QString path;        // always starts with "/"
    ServerRole server = ServerRole::Order;
    ClientProfile profile = ClientProfile::FormPost;
    int port = 80;       // 0 would mean 80
    int securePort = 0;  // non-zero: the port used instead when the secure variant is asked for
    int timeoutMs = 0;

    // The port to use; `secure` only matters for actions with a secure variant
    // (the login: 443 with "보안로그인" ticked, else 80).
    int portFor(bool secure) const { return secure && securePort != 0 ? securePort : port; }
    // A copy of this action with its port fixed to the chosen variant.
    WebAction withSecure(bool secure) const;
};

// Every key1 action, in the order of the table.
const std::vector<WebAction> &allActions();

// The action with this key1; nullptr when there is none.
const WebAction *findAction(const QString &key1);

// The server clock check made by the login window (no key1).
const WebAction &clockCheckAction();

// The centre-info load path, which lies directly under the order server's root.
QString centerInfoPath();

} // namespace web
