/*
 * Builds the table of web actions on first use, indexed by Action, and answers look-ups by
 * constant or by wire name. BuildTable pairs each row with its Action, so the row count is checked
 * at compile time and the row order at run time. AllActions keeps the built table for the
 * program's lifetime, and ActionOf and ActionNamed read from it. The clock check and the
 * centre-info path sit outside the indexed table.
 */
#include "web/web_actions.h"

#include <QtGlobal>

#include <iterator>

namespace web {

namespace {

// Plain literals, so the table can be built whenever it is first asked for.
constexpr const char *kLoad = "/appdata/quenbypc/quenbypcload.asp";
constexpr const char *kEdit = "/appdata/quenbypc/quenbypcedit.asp";
constexpr const char *kLoad2 = "/appdata/quenbypc/quenbypcload2.php";
constexpr const char *kEdit2 = "/appdata/quenbypc/quenbypcedit2.php";
constexpr const char *kStoreLoad = "/app.delivery.tarvex/store/app.store.load.php";
constexpr const char *kCenterInfo = "/app.quenbypc/app.quenbypc.load.php";

// Fills every field of a WebAction; securePort defaults to 0, meaning no secure variant, so
// portFor then returns `port` whatever `secure` is.
WebAction Make(const char *key1, const char *path, ServerRole server, ClientProfile profile,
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

// Carries the intended Action beside its data, so BuildTable can check each row's position instead
// of trusting the array order.
struct Row {
    Action which;
    WebAction action;
};

// The rows in `Action` order; a row out of place stops the program at its first look-up
// (and fails the web tests) instead of sending one action's request to another's path.
std::vector<WebAction> BuildTable() {
    using R = ServerRole;
    using P = ClientProfile;
    using A = Action;
    // Each row gives key1, path, role, profile, plain port, time-out in milliseconds and an
    // optional secure port; only the first row passes one, so only it has a secure variant (80, or
    // 443 when secure).
    const Row rows[] = {
        {A::CompanyLoad, Make("companyload", kLoad, R::Maker, P::FormPost, 80, 7000, 443)},
        {A::CenterInfo, Make("centerinfo", kCenterInfo, R::Order, P::FormPost, 45626, 5000)},
        {A::EndCompanyEdit, Make("endcompanyedit", kEdit, R::Maker, P::FormPost, 80, 15000)},
        {A::CompanyPassEdit, Make("companypassedit", kEdit, R::Maker, P::FormPost, 443, 5000)},
        {A::ZoneMasterList, Make("zonemasterlist", kLoad, R::Maker, P::FormPost, 80, 15000)},
        {A::ZoneDetailList, Make("zonedetaillist", kLoad, R::Maker, P::FormPost, 80, 15000)},
        {A::JibunChangeList,
         Make("jibunchangelist", "/appdata/_public/addaddrload.asp", R::Maker, P::HttpSingle, 80, 8000)},
        {A::DeliverySave, Make("deliverysave", kEdit2, R::Order, P::HttpNamed, 80, 7000)},
        {A::DeliveryLoad, Make("deliveryload", kLoad2, R::Order, P::HttpSingle, 80, 8000)},
        {A::DeliveryEdit, Make("deliveryedit", kEdit2, R::Order, P::HttpNamed, 80, 5000)},
        {A::SendSuccess, Make("sendsuccess", kEdit2, R::Order, P::HttpNamed, 80, 7000)},
        {A::DeliveryCancel, Make("deliverycancel", kEdit2, R::Order, P::HttpSingle, 80, 8000)},
        {A::DeliveryFault, Make("deliveryfault", kEdit2, R::Order, P::HttpSingle, 80, 8000)},
        {A::DoubleSaleno, Make("doublesaleno", kEdit2, R::Order, P::HttpSingle, 80, 8000)},
        {A::DeliveryDeny, Make("deliverydeny", kEdit2, R::Order, P::HttpSingle, 80, 8000)},
        {A::CallTimeEdit, Make("calltimeedit", kEdit2, R::Order, P::HttpSingle, 80, 8000)},
        {A::SawonSave, Make("sawonsave", kEdit2, R::Order, P::HttpSingle, 80, 8000)},
        {A::DeliveryStart, Make("deliverystart", kEdit2, R::Order, P::HttpSingle, 80, 8000)},
        {A::DeliverySuccess, Make("deliverysuccess", kEdit2, R::Order, P::HttpSingle, 80, 5000)},
        {A::SawonAddrEdit, Make("sawonaddredit", kEdit2, R::Order, P::HttpSingle, 80, 5000)},
        {A::DeliveryCardLog2, Make("deliverycardlog2", kEdit2, R::Order, P::FormPost, 80, 15000)},
        {A::DeliveryMsg2, Make("deliverymsg2", kLoad2, R::Order, P::HttpSingle, 80, 7000)},
        {A::MsgSave, Make("msgsave", kEdit2, R::Order, P::HttpSingle, 80, 5000)},
        {A::Ctod, Make("ctod", "/app.gcm/app.gcm.php", R::Order, P::HttpSingle, 80, 5000)},
        {A::CallMoneySubLoad, Make("callmoneysubload", kStoreLoad, R::History, P::HttpNamed, 80, 10000)},
        {A::DeliveryMasterLoad, Make("deliverymasterload", kStoreLoad, R::History, P::HttpNamed, 80, 10000)},
    };
    // The count is checked here at compile time; the order is checked in the loop below.
    static_assert(std::size(rows) == std::size_t(kActionCount), "one row for every action");
    std::vector<WebAction> table;
    for (const Row &row : rows) {
        // Each row's Action value must equal the index it is about to take; for example, the third
        // row must be EndCompanyEdit (2). A mismatch aborts through qFatal, naming that row's
        // key1.
        if (int(row.which) != int(table.size()))
            qFatal("web action table out of order at %s", qPrintable(row.action.key1));
        table.push_back(row.action);
    }
    return table;
}

} // namespace

// The empty string after the switch is reached only for a value outside the enum.
QString RoleName(ServerRole role) {
    switch (role) {
    case ServerRole::Maker: return QStringLiteral("maker");
    case ServerRole::Order: return QStringLiteral("order");
    case ServerRole::History: return QStringLiteral("history");
    }
    return QString();
}

// The copy's securePort is cleared, so portFor on it returns the chosen port whatever it is asked;
// for example, CompanyLoad with secure true becomes port 443 with securePort 0.
WebAction WebAction::withSecure(bool secure) const {
    WebAction a = *this;
    a.port = portFor(secure);
    a.securePort = 0;
    return a;
}

const std::vector<WebAction> &AllActions() {
    // The table is built on the first call and shared by every later call.
    static const std::vector<WebAction> table = BuildTable();
    return table;
}

const WebAction &ActionOf(Action which) {
    // Indexes straight by the enum's value, which is correct because BuildTable placed each row at
    // its Action's index.
    return AllActions()[std::size_t(which)];
}

// A linear search whose index is the Action, given the table's order; an empty name finds nothing,
// because every row in the table has a non-empty key1.
std::optional<Action> ActionNamed(const QString &key1) {
    const std::vector<WebAction> &table = AllActions();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].key1 == key1)
            return Action(i);
    return std::nullopt;
}

// Kept apart from the table: it has no key1 and no Action constant, so ActionNamed never finds it
// and AllActions never lists it.
const WebAction &ClockCheckAction() {
    static const WebAction check = Make("", "/api/naver/jibun.php", ServerRole::Order,
                                        ClientProfile::FormPost, 80, 5000);
    return check;
}

// Gives callers the centre-info path without looking up its table row.
QString CenterInfoPath() { return QString::fromUtf8(kCenterInfo); }

} // namespace web
