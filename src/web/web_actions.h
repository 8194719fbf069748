#pragma once
// The table of the agency's web actions: for every "key1" the path, the server role,
// the client profile, the port and the time-out. Callers name an action by its `Action`
// constant (a misspelt action does not compile) and hand its row to WebClient together
// with the action's own items. The wire name ("key1") lives only in the table.

#include <QString>

#include <optional>
#include <vector>

namespace web {

// The three agency web servers. The maker's and the order server's hosts come from the
// configuration; the history server's host is the store session's `logserver`.
enum class ServerRole { Maker, Order, History };

// Role name as used in quenbypc.conf ([hosts] and [endpoints]).
QString RoleName(ServerRole role);

// How a request is sent: the form-post client, or the HTTP client with the header set
// of a named client component or of a client made for a single request.
enum class ClientProfile { FormPost, HttpNamed, HttpSingle };

// Every web action the program sends, by the name its "key1" carries on the wire.
enum class Action {
    CompanyLoad,        // companyload
    CenterInfo,         // centerinfo
    EndCompanyEdit,     // endcompanyedit
    CompanyPassEdit,    // companypassedit
    ZoneMasterList,     // zonemasterlist
    ZoneDetailList,     // zonedetaillist
    JibunChangeList,    // jibunchangelist
    DeliverySave,       // deliverysave
    DeliveryLoad,       // deliveryload
    DeliveryEdit,       // deliveryedit
    SendSuccess,        // sendsuccess
    DeliveryCancel,     // deliverycancel
    DeliveryFault,      // deliveryfault
    DoubleSaleno,       // doublesaleno
    DeliveryDeny,       // deliverydeny
    CallTimeEdit,       // calltimeedit
    SawonSave,          // sawonsave
    DeliveryStart,      // deliverystart
    DeliverySuccess,    // deliverysuccess
    SawonAddrEdit,      // sawonaddredit
    DeliveryCardLog2,   // deliverycardlog2
    DeliveryMsg2,       // deliverymsg2
    MsgSave,            // msgsave
    Ctod,               // ctod
    CallMoneySubLoad,   // callmoneysubload
    DeliveryMasterLoad, // deliverymasterload
};

// The number of actions.
inline constexpr int kActionCount = int(Action::DeliveryMasterLoad) + 1;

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

// Every key1 action, in the order of `Action`.
const std::vector<WebAction> &AllActions();

// The row of an action; every action has one.
const WebAction &ActionOf(Action which);

// The action a wire name stands for, as read from outside (a recorded request); nothing
// for a name that is not in the table.
std::optional<Action> ActionNamed(const QString &key1);

// The server clock check made by the login window (no key1).
const WebAction &ClockCheckAction();

// The centre-info load path, which lies directly under the order server's root.
QString CenterInfoPath();

} // namespace web
