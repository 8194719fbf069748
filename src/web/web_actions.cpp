#include "web/web_actions.h"

namespace web {

namespace {

// Plain literals, so the table can be built whenever it is first asked for.
constexpr const char *kLoad = "/appdata/quenbypc/quenbypcload.asp";
constexpr const char *kEdit = "/appdata/quenbypc/quenbypcedit.asp";
constexpr const char *kLoad2 = "/appdata/quenbypc/quenbypcload2.php";
constexpr const char *kEdit2 = "/appdata/quenbypc/quenbypcedit2.php";
constexpr const char *kStoreLoad = "/app.delivery.tarvex/store/app.store.load.php";
constexpr const char *kCenterInfo = "/app.quenbypc/app.quenbypc.load.php";

WebAction make(const char *key1, const char *path, ServerRole server, ClientProfile profile,
               int port, int timeoutMs, int securePort = 0) {
    WebAction a;
    a.key1 = QString::fromUtf8(key1);
    a.path = QString::fromUtf8(path);
    a.server = server;
    a.profile = profile;
    a.port = port;
    a.securePort = securePort;
    a.timeoutMs = timeoutMs;
    return a;
}

std::vector<WebAction> buildTable() {
    using R = ServerRole;
    using P = ClientProfile;
    return {
        make("companyload", kLoad, R::Maker, P::FormPost, 80, 7000, 443),
        make("centerinfo", kCenterInfo, R::Order, P::FormPost, 45626, 5000),
        make("endcompanyedit", kEdit, R::Maker, P::FormPost, 80, 15000),
        make("companypassedit", kEdit, R::Maker, P::FormPost, 443, 5000),
        make("zonemasterlist", kLoad, R::Maker, P::FormPost, 80, 15000),
        make("zonedetaillist", kLoad, R::Maker, P::FormPost, 80, 15000),
        make("jibunchangelist", "/appdata/_public/addaddrload.asp", R::Maker,
             P::HttpSingle, 80, 8000),
        make("deliverysave", kEdit2, R::Order, P::HttpNamed, 80, 7000),
        make("deliveryload", kLoad2, R::Order, P::HttpSingle, 80, 8000),
        make("deliveryedit", kEdit2, R::Order, P::HttpNamed, 80, 5000),
        make("sendsuccess", kEdit2, R::Order, P::HttpNamed, 80, 7000),
        make("deliverycancel", kEdit2, R::Order, P::HttpSingle, 80, 8000),
        make("deliveryfault", kEdit2, R::Order, P::HttpSingle, 80, 8000),
        make("doublesaleno", kEdit2, R::Order, P::HttpSingle, 80, 8000),
        make("deliverydeny", kEdit2, R::Order, P::HttpSingle, 80, 8000),
        make("calltimeedit", kEdit2, R::Order, P::HttpSingle, 80, 8000),
        make("sawonsave", kEdit2, R::Order, P::HttpSingle, 80, 8000),
        make("deliverystart", kEdit2, R::Order, P::HttpSingle, 80, 8000),
        make("deliverysuccess", kEdit2, R::Order, P::HttpSingle, 80, 5000),
        make("sawonaddredit", kEdit2, R::Order, P::HttpSingle, 80, 5000),
        make("deliverycardlog2", kEdit2, R::Order, P::FormPost, 80, 15000),
        make("deliverymsg2", kLoad2, R::Order, P::HttpSingle, 80, 7000),
        make("msgsave", kEdit2, R::Order, P::HttpSingle, 80, 5000),
        make("ctod", "/app.gcm/app.gcm.php", R::Order, P::HttpSingle, 80, 5000),
        make("callmoneysubload", kStoreLoad, R::History, P::HttpNamed, 80, 10000),
        make("deliverymasterload", kStoreLoad, R::History, P::HttpNamed, 80, 10000),
    };
}

} // namespace

QString roleName(ServerRole role) {
    switch (role) {
    case ServerRole::Maker: return QStringLiteral("maker");
    case ServerRole::Order: return QStringLiteral("order");
    case ServerRole::History: return QStringLiteral("history");
    }
    return QString();
}

WebAction WebAction::withSecure(bool secure) const {
    WebAction a = *this;
    a.port = portFor(secure);
    a.securePort = 0;
    return a;
}

const std::vector<WebAction> &allActions() {
    static const std::vector<WebAction> table = buildTable();
    return table;
}

const WebAction *findAction(const QString &key1) {
    for (const WebAction &a : allActions())
        if (a.key1 == key1)
            return &a;
    return nullptr;
}

const WebAction &clockCheckAction() {
    static const WebAction check = make("", "/api/naver/jibun.php", ServerRole::Order,
                                        ClientProfile::FormPost, 80, 5000);
    return check;
}

QString centerInfoPath() { return QString::fromUtf8(kCenterInfo); }

} // namespace web
