/*
 * Simulates the agency's form-post web API. handle() takes a posted path and its form items,
 * checks them against actionTable() (the path each action must be posted to and the item order it
 * expects), verifies the day's request key, the store id and the centre id, then run() dispatches
 * on the key1 action to a handler. The handlers read and change orders, messages, card approvals
 * and the ledger in the shared AgencyState. Orders are JSON objects keyed by sale number: a
 * handler takes a copy with order(), changes it and stores it back with putOrder(). Every reply
 * passes on the client's protocol deviations as violations, and many deviations are recorded
 * without refusing.
 */
#include "web_actions.h"

#include "agency_state.h"
#include "core/clock.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Each table action belongs to one of these paths, and several actions share a path. kClock is
// outside the table and takes no key1.
const QString kLoadAsp = QStringLiteral("/appdata/quenbypc/quenbypcload.asp");
const QString kEditAsp = QStringLiteral("/appdata/quenbypc/quenbypcedit.asp");
const QString kEdit2 = QStringLiteral("/appdata/quenbypc/quenbypcedit2.php");
const QString kLoad2 = QStringLiteral("/appdata/quenbypc/quenbypcload2.php");
const QString kChanges = QStringLiteral("/appdata/_public/addaddrload.asp");
const QString kCenter = QStringLiteral("/app.quenbypc/app.quenbypc.load.php");
const QString kGcm = QStringLiteral("/app.gcm/app.gcm.php");
const QString kHistory = QStringLiteral("/app.delivery.tarvex/store/app.store.load.php");
const QString kClock = QStringLiteral("/api/naver/jibun.php");

// Params({1, 3, 4}) gives param1, param3, param4, in the order given.
QStringList Params(std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("param%1").arg(n);
    return out;
}

// Inclusive at both ends: Range(5, 8) gives param5 to param8. It is empty when from > to.
QStringList Range(int from, int to) {
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QStringLiteral("param%1").arg(n);
    return out;
}

// Every table action's expected items start with key1 (the action) and key2 (the request key).
const QStringList kHead{QStringLiteral("key1"), QStringLiteral("key2")};

// Results and records are both the string "0" in a refusal.
QJsonObject Refusal(const QString &msg) {
    return {{QStringLiteral("results"), QStringLiteral("0")},
            {QStringLiteral("records"), QStringLiteral("0")},
            {QStringLiteral("msg"), msg}};
}

// Records is a JSON number here while results is a string. centerinfo later overwrites records
// with the string "1".
QJsonObject Done(int records = 1) {
    return {{QStringLiteral("results"), QStringLiteral("1")}, {QStringLiteral("records"), records}};
}

QString V(const FormItems &items, int param) { return ItemValue(items, QStringLiteral("param%1").arg(param)); }

// Checks only the digit shape of "yyyy-MM-dd HH:mm:ss", so an impossible month such as 13 still
// passes.
bool IsStamp(const QString &s) {
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    return re.match(s).hasMatch();
}

// Tries the four formats in order on the trimmed text and returns an invalid QDate when none fits.
QDate ReadDate(const QString &text) {
    for (const char *f : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy.MM.dd", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(text.trimmed(), QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

// The order members the delivery list reads.
const QStringList kListKeys{
    QStringLiteral("saleno"), QStringLiteral("status"), QStringLiteral("status_txt"), QStringLiteral("price1"),
    QStringLiteral("cardtype"), QStringLiteral("cardtype_txt"), QStringLiteral("datetime2"),
    QStringLiteral("deliveryprice"), QStringLiteral("tel2"), QStringLiteral("addr1"), QStringLiteral("addr2"),
    QStringLiteral("addr3"), QStringLiteral("ktm_x"), QStringLiteral("ktm_y"), QStringLiteral("note1"),
    QStringLiteral("sawon"), QStringLiteral("sawon_name"), QStringLiteral("deliveryspace"),
    QStringLiteral("limitspace"), QStringLiteral("datetime1"), QStringLiteral("newaddress"),
    QStringLiteral("newbunji"), QStringLiteral("tel1")};

// Keeps the numeric status and its display text in step. Both are stored as strings.
void SetStatus(QJsonObject &o, int status) {
    o.insert(QStringLiteral("status"), QString::number(status));
    o.insert(QStringLiteral("status_txt"), AgencyState::statusText(status));
}

// Status is stored as a string. A missing or non-numeric value reads as 0.
int StatusOf(const QJsonObject &o) { return o.value(QStringLiteral("status")).toString().toInt(); }

} // namespace

// Maps each action name to its path and its expected item order. The static is built once, on
// first use.
const QHash<QString, QPair<QString, QStringList>> &WebActions::actionTable() {
    static const QHash<QString, QPair<QString, QStringList>> t = [] {
        QHash<QString, QPair<QString, QStringList>> m;
        const QStringList storeSale = Params({1, 3, 4});
        m.insert(QStringLiteral("companyload"), {kLoadAsp, kHead + Params({1, 2, 6})});
        m.insert(QStringLiteral("centerinfo"), {kCenter, kHead + Params({1, 4})});
        m.insert(QStringLiteral("endcompanyedit"), {kEditAsp, kHead + Params({1})});
        m.insert(QStringLiteral("companypassedit"), {kEditAsp, kHead + Params({1, 2, 4, 11, 12})});
        m.insert(QStringLiteral("zonemasterlist"), {kLoadAsp, kHead + Params({4})});
        m.insert(QStringLiteral("zonedetaillist"), {kLoadAsp, kHead + Params({4, 6})});
        m.insert(QStringLiteral("jibunchangelist"), {kChanges, kHead + Params({4})});
        // The full order: store, sale and centre ids, then param5 to param25 and param31 to
        // param37. param26 to param30 are not expected.
        m.insert(QStringLiteral("deliverysave"),
                 {kEdit2, kHead + Params({1, 3, 4}) + Range(5, 25) + Range(31, 37)});
        m.insert(QStringLiteral("deliveryload"), {kLoad2, kHead + Params({1, 3, 4, 11, 12})});
        // Unlike deliverysave, the edit starts at param8 and leaves out param33, so status, the
        // two times and the arrival clock cannot be sent.
        m.insert(QStringLiteral("deliveryedit"),
                 {kEdit2, kHead + Params({1, 3, 4}) + Range(8, 25) + Params({31, 32, 34, 35, 36, 37})});
        m.insert(QStringLiteral("sendsuccess"), {kEdit2, kHead + storeSale + Params({5})});
        // These four carry only the store, sale and centre items, and writeBack sets their status
        // outright.
        for (const char *a : {"deliverycancel", "deliveryfault", "doublesaleno", "deliverydeny"})
            m.insert(QLatin1String(a), {kEdit2, kHead + storeSale});
        m.insert(QStringLiteral("calltimeedit"), {kEdit2, kHead + storeSale + Params({22})});
        m.insert(QStringLiteral("sawonsave"), {kEdit2, kHead + storeSale + Params({21, 22})});
        m.insert(QStringLiteral("deliverystart"), {kEdit2, kHead + storeSale + Params({22})});
        m.insert(QStringLiteral("deliverysuccess"), {kEdit2, kHead + storeSale + Params({5, 6, 11})});
        m.insert(QStringLiteral("deliverycardlog2"), {kEdit2, kHead + storeSale + Params({6, 7, 8, 9, 10})});
        m.insert(QStringLiteral("sawonaddredit"), {kEdit2, kHead + storeSale + Params({11, 12, 13, 14})});
        m.insert(QStringLiteral("deliverymsg2"), {kLoad2, kHead + Params({1, 4})});
        // msgsave alone puts key3 (the message type) between the head and the params.
        m.insert(QStringLiteral("msgsave"),
                 {kEdit2, kHead + QStringList{QStringLiteral("key3")} + Params({1, 4, 21, 31})});
        m.insert(QStringLiteral("ctod"), {kGcm, kHead + Params({1, 4, 21, 31})});
        m.insert(QStringLiteral("deliverymasterload"), {kHistory, kHead + Params({1, 3, 4, 11, 12})});
        m.insert(QStringLiteral("callmoneysubload"), {kHistory, kHead + Params({1, 3, 4, 11, 12})});
        return m;
    }();
    return t;
}

// Holds references, so the state and keys must outlive this object.
WebActions::WebActions(AgencyState &state, const SimKeys &keys) : state_(state), keys_(keys) {}

// Scans the table's paths, not its action names. kClock is accepted separately.
bool WebActions::handlesPath(const QString &path) const {
    if (path == kClock)
        return true;
    for (const auto &entry : actionTable())
        if (entry.first == path)
            return true;
    return false;
}

WebReply WebActions::handle(const QString &path, const FormItems &items, QString *action) {
    QStringList violations;
    const QString today = state_.clock().today().toString(QStringLiteral("yyyy-MM-dd"));
    // The request key is derived from the simulated clock's current day and a fixed addend, so a
    // key from another day is refused.
    const QString key = RequestKeyFor(state_.clock().today(), keys_.requestKeyAddend);

    // The clock path is handled before the table and expects key2, param1, param2 with no key1.
    if (path == kClock) {
        *action = QStringLiteral("clock");
        // An out-of-order item is only recorded. Only the key decides refusal here.
        violations << CheckItemOrder(items, QStringList{QStringLiteral("key2")} + Params({1, 2}));
        if (ItemValue(items, QStringLiteral("key2")) != key) {
            violations << QStringLiteral("wrong request key \"%1\"").arg(ItemValue(items, QStringLiteral("key2")));
            return WebReply::fromJson(Refusal(QStringLiteral("인증키 오류")), violations);
        }
        QJsonObject o = Done();
        o.insert(QStringLiteral("serverdate"), today);
        o.insert(QStringLiteral("servertime"), state_.clock().now().toString(QStringLiteral("HH:mm:ss")));
        return WebReply::fromJson(o, violations);
    }

    const QString key1 = ItemValue(items, QStringLiteral("key1"));
    *action = key1;
    const auto it = actionTable().constFind(key1);
    if (it == actionTable().constEnd()) {
        violations << QStringLiteral("unknown action \"%1\"").arg(key1);
        return WebReply::fromJson(Refusal(QStringLiteral("알 수 없는 요청입니다.")), violations);
    }
    // A known action posted to another table path is refused, though handlesPath() accepted that
    // path.
    if (it->first != path) {
        violations << QStringLiteral("action %1 posted to %2, expected %3").arg(key1, path, it->first);
        return WebReply::fromJson(Refusal(QStringLiteral("알 수 없는 요청입니다.")), violations);
    }
    // Order deviations are recorded but do not refuse on their own.
    violations << CheckItemOrder(items, it->second);
    if (ItemValue(items, QStringLiteral("key2")) != key) {
        violations << QStringLiteral("wrong request key \"%1\"").arg(ItemValue(items, QStringLiteral("key2")));
        // This refusal, unlike the others here, also carries serverdate.
        QJsonObject o = Refusal(QStringLiteral("인증키 오류"));
        o.insert(QStringLiteral("serverdate"), today);
        return WebReply::fromJson(o, violations);
    }
    const QStringList &expected = it->second;
    // companyload is exempt because companyLoad() checks the id and the password itself and gives
    // its own refusal. Other store ids are trimmed and lowercased before the check.
    if (expected.contains(QStringLiteral("param1")) && key1 != QLatin1String("companyload")
        && !state_.isStore(V(items, 1).trimmed().toLower())) {
        violations << QStringLiteral("unknown store \"%1\"").arg(V(items, 1));
        return WebReply::fromJson(Refusal(QStringLiteral("등록되지 않은 업소입니다.")), violations);
    }
    const QString centerId = state_.seed().store.row.value(QStringLiteral("centerid"));
    // The centre check applies to every action whose expected items include param4. The id is
    // trimmed and lowercased, then compared with the seed store's centerid.
    if (expected.contains(QStringLiteral("param4")) && V(items, 4).trimmed().toLower() != centerId) {
        violations << QStringLiteral("wrong centre \"%1\"").arg(V(items, 4));
        return WebReply::fromJson(Refusal(QStringLiteral("배달대행 정보가 없습니다.")), violations);
    }
    const QJsonObject reply = run(key1, items, violations);
    return WebReply::fromJson(reply, violations);
}

// Only table names reach this point, because handle() refuses the rest. Names not matched below
// fall through to writeBack(), which handles the status and field updates on existing orders.
QJsonObject WebActions::run(const QString &action, const FormItems &items, QStringList &violations) {
    const SeedData &seed = state_.seed();
    if (action == QLatin1String("companyload"))
        return companyLoad(items);
    if (action == QLatin1String("centerinfo")) {
        QJsonObject o = Done();
        // Replaces the numeric records from Done() with the string "1".
        o.insert(QStringLiteral("records"), QStringLiteral("1"));
        o.insert(QStringLiteral("rows"),
                 QJsonArray{QJsonObject{{QStringLiteral("center_webserver"), QStringLiteral("127.0.0.1")},
                                        {QStringLiteral("centerid"), seed.store.row.value(QStringLiteral("centerid"))}}});
        return o;
    }
    // ctod is acknowledged and changes nothing.
    if (action == QLatin1String("endcompanyedit") || action == QLatin1String("ctod"))
        return Done();
    if (action == QLatin1String("companypassedit"))
        return passwordChange(items);
    // Lists every seeded area whatever param4 holds, and records equals the number of rows.
    if (action == QLatin1String("zonemasterlist")) {
        QJsonArray rows;
        for (const Area &a : seed.areas)
            rows.append(QJsonObject{{QStringLiteral("code"), a.code}, {QStringLiteral("sido"), a.sido},
                                    {QStringLiteral("gugun"), a.gugun}, {QStringLiteral("dong"), a.dong},
                                    {QStringLiteral("ri"), a.ri}});
        QJsonObject o = Done(rows.size());
        o.insert(QStringLiteral("rows"), rows);
        return o;
    }
    if (action == QLatin1String("zonedetaillist"))
        return zoneDetails(items);
    if (action == QLatin1String("jibunchangelist")) {
        QJsonArray rows;
        for (const AddressChange &c : seed.changes)
            rows.append(QJsonObject{{QStringLiteral("sido"), c.sido}, {QStringLiteral("gugun"), c.gugun},
                                    {QStringLiteral("dong"), c.dong}, {QStringLiteral("ri"), c.ri},
                                    {QStringLiteral("bunji"), c.bunji}, {QStringLiteral("apt"), c.apt},
                                    {QStringLiteral("gno"), c.gno}});
        QJsonObject o = Done(rows.size());
        o.insert(QStringLiteral("rows"), rows);
        return o;
    }
    if (action == QLatin1String("deliverysave"))
        return saveOrder(items, violations);
    if (action == QLatin1String("deliveryedit"))
        return editOrder(items, violations);
    if (action == QLatin1String("deliveryload"))
        return loadOrders(items);
    if (action == QLatin1String("msgsave")) {
        // A missing type is recorded as a violation, but the message is still stored with the
        // empty type.
        const QString type = ItemValue(items, QStringLiteral("key3"));
        if (type.isEmpty())
            violations << QStringLiteral("msgsave without a type");
        state_.addMessage(type, V(items, 31), V(items, 21));
        return Done();
    }
    if (action == QLatin1String("deliverymsg2"))
        return loadMessages();
    if (action == QLatin1String("deliverymasterload"))
        return history(items, violations);
    if (action == QLatin1String("callmoneysubload"))
        return depositHistory(items, violations);
    return writeBack(action, items, violations);
}

// Both a wrong id and a wrong password give the same refusal, and both the refusal and the success
// reply carry serverdate.
QJsonObject WebActions::companyLoad(const FormItems &items) {
    const QString today = state_.clock().today().toString(QStringLiteral("yyyy-MM-dd"));
    const QString id = V(items, 1);
    QJsonObject o;
    if (!state_.isStore(id) || !state_.checkPassword(V(items, 2))) {
        o = Refusal(QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다."));
    } else {
        QJsonObject row;
        // Copies every field of the seed store row as it stands.
        const auto &fields = state_.seed().store.row;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            row.insert(it.key(), it.value());
        // While the position is unknown, the two coordinate fields are overridden with "0".
        if (!state_.positionKnown()) {
            row.insert(QStringLiteral("comktmx"), QStringLiteral("0"));
            row.insert(QStringLiteral("comktmy"), QStringLiteral("0"));
        }
        o = Done();
        o.insert(QStringLiteral("msg"), QString());
        o.insert(QStringLiteral("rows"), QJsonArray{row});
    }
    o.insert(QStringLiteral("serverdate"), today);
    return o;
}

// param2 is the current password, param11 the new one and param12 its confirmation. The checks run
// in that order, and an empty new password is refused.
QJsonObject WebActions::passwordChange(const FormItems &items) {
    const QString next = V(items, 11);
    if (!state_.checkPassword(V(items, 2)))
        return Refusal(QStringLiteral("기존 비밀번호가 일치하지 않습니다."));
    if (next.isEmpty() || next != V(items, 12))
        return Refusal(QStringLiteral("새 비밀번호와 확인이 일치하지 않습니다."));
    if (!state_.setPassword(next))
        return Refusal(QStringLiteral("비밀번호를 변경하지 못했습니다."));
    QJsonObject o = Done();
    o.insert(QStringLiteral("msg"), QStringLiteral("비밀번호가 변경되었습니다."));
    return o;
}

QJsonObject WebActions::zoneDetails(const FormItems &items) {
    // Codes come '|'-separated with empty pieces dropped, so "A1||B2" selects A1 and B2.
    const QStringList codes = V(items, 6).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QJsonArray details;
    for (const Lot &l : state_.seed().lots)
        if (codes.contains(l.areaCode))
            details.append(QJsonObject{{QStringLiteral("code"), QStringLiteral("JU") + l.areaCode},
                                       {QStringLiteral("dcode"), l.dcode}, {QStringLiteral("daddr"), l.daddr},
                                       {QStringLiteral("dbunji"), l.bunji}, {QStringLiteral("gno"), l.gno}});
    QJsonArray groups;
    // All groups are listed whatever codes were asked for.
    for (const Group &g : state_.seed().groups)
        groups.append(QJsonObject{{QStringLiteral("gno"), g.gno}, {QStringLiteral("gname"), g.gname}});
    QJsonObject o = Done(details.size());
    o.insert(QStringLiteral("rows_detail"), details);
    o.insert(QStringLiteral("records_group"), groups.size());
    o.insert(QStringLiteral("rows_group"), groups);
    return o;
}

// Only a malformed or already saved sale number refuses the order. Bad times and an unknown
// payment type are recorded as violations and the order is still stored.
QJsonObject WebActions::saveOrder(const FormItems &items, QStringList &violations) {
    const QString saleno = V(items, 3);
    // Exactly twelve digits, the same length as putSampleOrder()'s yyMMddHHmmss numbers.
    static const QRegularExpression saleRe(QStringLiteral("^\\d{12}$"));
    if (!saleRe.match(saleno).hasMatch()) {
        violations << QStringLiteral("sale number \"%1\" malformed").arg(saleno);
        return Refusal(QStringLiteral("전표번호 오류"));
    }
    if (!IsStamp(V(items, 6)) || !IsStamp(V(items, 7)))
        violations << QStringLiteral("request or arrival time malformed");
    const QString cardType = V(items, 17);
    if (cardType != QLatin1String("01") && cardType != QLatin1String("02") && cardType != QLatin1String("03"))
        violations << QStringLiteral("payment type \"%1\" malformed").arg(cardType);
    // A duplicate is refused without recording a violation.
    if (state_.hasOrder(saleno))
        return Refusal(QStringLiteral("이미 저장된 전표번호입니다."));

    // param10, param15, param16 and param18 are expected but not read. The store id is stored
    // trimmed and lowercased, as loadOrders() and history() compare it.
    QJsonObject o{{QStringLiteral("saleno"), saleno},
                  {QStringLiteral("storeid"), V(items, 1).trimmed().toLower()},
                  {QStringLiteral("datetime1"), V(items, 6)},
                  {QStringLiteral("datetime2"), V(items, 7)},
                  {QStringLiteral("company"), V(items, 8)},
                  {QStringLiteral("store_tel"), V(items, 9)},
                  {QStringLiteral("store_addr1"), V(items, 11)},
                  {QStringLiteral("store_addr2"), V(items, 12)},
                  {QStringLiteral("store_addr3"), V(items, 13)},
                  {QStringLiteral("price1"), V(items, 14)},
                  {QStringLiteral("cardtype"), cardType},
                  {QStringLiteral("cardtype_txt"), AgencyState::cardTypeText(cardType)},
                  {QStringLiteral("tel1"), V(items, 19)},
                  {QStringLiteral("tel2"), V(items, 20)},
                  {QStringLiteral("addr1"), V(items, 21)},
                  {QStringLiteral("addr2"), V(items, 22)},
                  {QStringLiteral("addr3"), V(items, 23)},
                  {QStringLiteral("ktm_x"), V(items, 24)},
                  {QStringLiteral("ktm_y"), V(items, 25)},
                  {QStringLiteral("note1"), V(items, 31)},
                  {QStringLiteral("deliveryspace"), V(items, 32)},
                  {QStringLiteral("arrivalclock"), V(items, 33)},
                  {QStringLiteral("limitspace"), V(items, 34)},
                  {QStringLiteral("deliveryprice"), V(items, 35)},
                  {QStringLiteral("newaddress"), V(items, 36)},
                  {QStringLiteral("newbunji"), V(items, 37)},
                  {QStringLiteral("sawon"), QString()},
                  {QStringLiteral("sawon_name"), QString()}};
    // The status comes from param5, and a non-numeric value gives 0.
    SetStatus(o, V(items, 5).toInt());
    state_.putOrder(o);
    return Done();
}

// Makes a fixed sample order for the seed store and returns its sale number.
QString WebActions::putSampleOrder() {
    QDateTime at = state_.clock().now().toTimeZone(Clock::korea());
    // The sale number is the Korea-time clock as yyMMddHHmmss. If it is taken, the time moves on
    // one second at a time, so two calls in the same second get consecutive numbers.
    QString saleno = at.toString(QStringLiteral("yyMMddHHmmss"));
    while (state_.hasOrder(saleno)) {
        at = at.addSecs(1);
        saleno = at.toString(QStringLiteral("yyMMddHHmmss"));
    }
    const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const auto &store = state_.seed().store;
    QJsonObject o{{QStringLiteral("saleno"), saleno},
                  {QStringLiteral("storeid"), store.id},
                  {QStringLiteral("datetime1"), at.toString(stamp)},
                  {QStringLiteral("datetime2"), at.addSecs(20 * 60).toString(stamp)},
                  {QStringLiteral("company"), store.row.value(QStringLiteral("company"))},
                  {QStringLiteral("price1"), QStringLiteral("23000")},
                  {QStringLiteral("cardtype"), QStringLiteral("01")},
                  {QStringLiteral("cardtype_txt"), AgencyState::cardTypeText(QStringLiteral("01"))},
                  {QStringLiteral("tel1"), QString()},
                  {QStringLiteral("tel2"), QStringLiteral("010-2222-3333")},
                  {QStringLiteral("addr1"), QStringLiteral("서울 강남구 역삼동")},
                  {QStringLiteral("addr2"), QStringLiteral("600")},
                  {QStringLiteral("addr3"), QStringLiteral("101동 1203호")},
                  {QStringLiteral("ktm_x"), QStringLiteral("315100")},
                  {QStringLiteral("ktm_y"), QStringLiteral("544500")},
                  {QStringLiteral("note1"), QStringLiteral("벨 누르지 마세요")},
                  {QStringLiteral("deliveryspace"), QStringLiteral("280")},
                  {QStringLiteral("arrivalclock"), at.addSecs(20 * 60).toString(QStringLiteral("HH:mm"))},
                  {QStringLiteral("limitspace"), QStringLiteral("5000")},
                  {QStringLiteral("deliveryprice"), QStringLiteral("3000")},
                  {QStringLiteral("newaddress"), QStringLiteral("테헤란로")},
                  {QStringLiteral("newbunji"), QStringLiteral("152")},
                  {QStringLiteral("sawon"), QString()},
                  {QStringLiteral("sawon_name"), QString()}};
    // New sample orders start at status 0.
    SetStatus(o, 0);
    state_.putOrder(o);
    return saleno;
}

// Refuses unknown sale numbers and orders whose status is no longer open. It then overwrites the
// twenty listed fields from the form, leaving status, times and arrivalclock untouched.
QJsonObject WebActions::editOrder(const FormItems &items, QStringList &violations) {
    const QString saleno = V(items, 3);
    if (!state_.hasOrder(saleno))
        return Refusal(QStringLiteral("전표를 찾을 수 없습니다."));
    QJsonObject o = state_.order(saleno);
    if (!AgencyState::isOpenStatus(StatusOf(o))) {
        violations << QStringLiteral("deliveryedit of closed order %1").arg(saleno);
        return Refusal(QStringLiteral("완료된 전표는 수정할 수 없습니다."));
    }
    const QList<QPair<int, const char *>> fields{
        {8, "company"}, {9, "store_tel"}, {11, "store_addr1"}, {12, "store_addr2"}, {13, "store_addr3"},
        {14, "price1"}, {17, "cardtype"}, {19, "tel1"}, {20, "tel2"}, {21, "addr1"}, {22, "addr2"},
        {23, "addr3"}, {24, "ktm_x"}, {25, "ktm_y"}, {31, "note1"}, {32, "deliveryspace"},
        {34, "limitspace"}, {35, "deliveryprice"}, {36, "newaddress"}, {37, "newbunji"}};
    for (const auto &f : fields)
        o.insert(QLatin1String(f.second), V(items, f.first));
    // Unlike saveOrder(), the payment type is not checked. Only its text is refreshed.
    o.insert(QStringLiteral("cardtype_txt"), AgencyState::cardTypeText(V(items, 17)));
    // The store sends the changed order to the dispatch server next ("TD1010" again).
    o.insert(QStringLiteral("edit_pending"), true);
    state_.putOrder(o);
    return Done();
}

// Lists only open orders of the requesting store. Each row holds exactly the kListKeys fields as
// strings, with a missing field given as "".
QJsonObject WebActions::loadOrders(const FormItems &items) {
    const QString store = V(items, 1).trimmed().toLower();
    QJsonArray rows;
    for (const QJsonObject &o : state_.orders()) {
        if (o.value(QStringLiteral("storeid")).toString() != store || !AgencyState::isOpenStatus(StatusOf(o)))
            continue;
        QJsonObject row;
        for (const QString &k : kListKeys)
            row.insert(k, o.value(k).toString());
        rows.append(row);
    }
    QJsonObject r = Done(rows.size());
    r.insert(QStringLiteral("rows"), rows);
    return r;
}

// The sale number is trimmed here, unlike in saveOrder() and editOrder(). Most branches change the
// order copy and it is always written back, even when nothing changed.
QJsonObject WebActions::writeBack(const QString &action, const FormItems &items, QStringList &violations) {
    const QString saleno = V(items, 3).trimmed();
    if (!state_.hasOrder(saleno)) {
        violations << QStringLiteral("%1 for unknown sale number \"%2\"").arg(action, saleno);
        return Refusal(QStringLiteral("전표를 찾을 수 없습니다."));
    }
    QJsonObject o = state_.order(saleno);
    const int status = StatusOf(o);
    const QString now = state_.clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Only raises the status: an order at 3 stays at 3 when param5 is 2, so a late or repeated
    // message cannot move it back.
    if (action == QLatin1String("sendsuccess")) {
        if (status < V(items, 5).toInt())
            SetStatus(o, V(items, 5).toInt());
    } else if (action == QLatin1String("deliverycancel")) {
        // Cancel, fault, duplicate and deny set their status whatever the order's current state.
        // Cancel and deny also stamp old_calltime1.
        SetStatus(o, 4);
        o.insert(QStringLiteral("old_calltime1"), now);
    } else if (action == QLatin1String("deliveryfault")) {
        SetStatus(o, 5);
    } else if (action == QLatin1String("doublesaleno")) {
        SetStatus(o, 8);
    } else if (action == QLatin1String("deliverydeny")) {
        SetStatus(o, 7);
        o.insert(QStringLiteral("old_calltime1"), now);
    } else if (action == QLatin1String("calltimeedit")) {
        // A malformed time is recorded but still stored as the new datetime2.
        if (!IsStamp(V(items, 22)))
            violations << QStringLiteral("new time \"%1\" malformed").arg(V(items, 22));
        o.insert(QStringLiteral("datetime2"), V(items, 22));
    } else if (action == QLatin1String("sawonsave")) {
        // The rider's name comes from the seed when the phone (param21) is known, otherwise from
        // param22. Status rises to 2 only from below.
        const Rider *r = state_.seed().riderByPhone(V(items, 21));
        o.insert(QStringLiteral("sawon"), V(items, 21));
        o.insert(QStringLiteral("sawon_name"), r ? r->name : V(items, 22));
        if (status < 2)
            SetStatus(o, 2);
    } else if (action == QLatin1String("deliverystart")) {
        // Status rises to 3 only when param22 is "1" and the order is below 3.
        if (V(items, 22) == QLatin1String("1") && status < 3)
            SetStatus(o, 3);
    } else if (action == QLatin1String("deliverysuccess")) {
        // param11 is a '|'-separated line that should have at least 24 fields. value(23) gives ""
        // when it is shorter, so a short line still stores an empty card_sign. The status is set
        // from param5 with no ordering check.
        const QStringList line = V(items, 11).split(QLatin1Char('|'));
        if (line.size() < 24 || (V(items, 6) != QLatin1String("TD3071") && V(items, 6) != QLatin1String("TD3072")))
            violations << QStringLiteral("deliverysuccess without the received line or code");
        SetStatus(o, V(items, 5).toInt());
        o.insert(QStringLiteral("card_sign"), line.value(23).trimmed());
        o.insert(QStringLiteral("done_code"), V(items, 6));
        o.insert(QStringLiteral("old_calltime1"), now);
    } else if (action == QLatin1String("deliverycardlog2")) {
        // Each call adds a separate approval record, and the order copy keeps only the latest
        // approval's values.
        const QJsonObject card{{QStringLiteral("saleno"), saleno},
                               {QStringLiteral("provalnum"), V(items, 6).trimmed()},
                               {QStringLiteral("provaldate"), V(items, 7).trimmed()},
                               {QStringLiteral("provalcompany"), V(items, 8).trimmed()},
                               {QStringLiteral("provalprice"), V(items, 9).trimmed()},
                               {QStringLiteral("installment"), V(items, 10).trimmed()},
                               {QStringLiteral("canceldate"), QString()}};
        if (card.value(QStringLiteral("provaldate")).toString().size() < 7)
            violations << QStringLiteral("approval date too short");
        state_.addCardApproval(card);
        o.insert(QStringLiteral("proval_num"), card.value(QStringLiteral("provalnum")));
        // The order keeps the approval date with "20" put in front of the form's value.
        o.insert(QStringLiteral("proval_date"), QStringLiteral("20") + card.value(QStringLiteral("provaldate")).toString());
        o.insert(QStringLiteral("proval_price"), card.value(QStringLiteral("provalprice")));
        o.insert(QStringLiteral("proval_count"), QStringLiteral("1"));
        o.insert(QStringLiteral("proval_company"), card.value(QStringLiteral("provalcompany")));
    } else if (action == QLatin1String("sawonaddredit")) {
        o.insert(QStringLiteral("addr1"), V(items, 11));
        o.insert(QStringLiteral("addr2"), V(items, 12));
        o.insert(QStringLiteral("addr3"), V(items, 13));
    }
    state_.putOrder(o);
    return Done();
}

// Message types "2", "4" and "TPHONE002_1" go to the rider list and every other type to the agency
// list. Records counts both lists together.
QJsonObject WebActions::loadMessages() {
    QJsonArray agency, riders;
    for (const QJsonValue &m : state_.messages()) {
        const QString type = m.toObject().value(QStringLiteral("msgtype")).toString();
        const bool rider = type == QLatin1String("2") || type == QLatin1String("4")
            || type == QLatin1String("TPHONE002_1");
        (rider ? riders : agency).append(m);
    }
    QJsonObject o = Done(agency.size() + riders.size());
    o.insert(QStringLiteral("rows_delivery"), agency);
    o.insert(QStringLiteral("records_sawon"), riders.size());
    o.insert(QStringLiteral("rows_sawon"), riders);
    return o;
}

// Refuses an unreadable range. A range with from after to is valid and simply yields no order
// rows.
QJsonObject WebActions::history(const FormItems &items, QStringList &violations) {
    const QDate from = ReadDate(V(items, 11)), to = ReadDate(V(items, 12));
    if (!from.isValid() || !to.isValid()) {
        violations << QStringLiteral("date range \"%1\" - \"%2\" unreadable").arg(V(items, 11), V(items, 12));
        return Refusal(QStringLiteral("조회 기간 오류"));
    }
    const QString store = V(items, 1).trimmed().toLower();
    QJsonArray rows, cards;
    // Seeded history rows and cards come first, and only for a known store.
    if (state_.isStore(store))
        AppendSeededHistory(state_.clock().now().date(), historySeed_, from, to, rows, cards);
    QStringList salenos;
    for (const QJsonObject &o : state_.orders()) {
        const int status = StatusOf(o);
        // Only cancelled (4), completed (6) and denied (7) orders are listed. Their day is taken
        // from the first ten characters of datetime1, and both range ends are inclusive.
        if (o.value(QStringLiteral("storeid")).toString() != store || (status != 4 && status != 6 && status != 7))
            continue;
        const QDate day = QDate::fromString(o.value(QStringLiteral("datetime1")).toString().left(10),
                                            QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid() || day < from || day > to)
            continue;
        auto s = [&o](const char *k) { return o.value(QLatin1String(k)).toString(); };
        const int fee = s("deliveryprice").toInt();
        const int night = AgencyState::nightSurcharge(s("datetime1"));
        // History status maps 6 to "1", 4 to "4" and 7 to "6".
        const QString historyStatus = status == 6 ? QStringLiteral("1") : status == 4 ? QStringLiteral("4")
                                                                                       : QStringLiteral("6");
        // Only completed orders carry money. With deliveryprice "3000" and a night surcharge of
        // 500, fix is 3000, divided is 3500, accident_rate is 500 and part_money is 100. Other
        // statuses show 0 in all four.
        const bool completed = status == 6;
        rows.append(QJsonObject{
            {QStringLiteral("saleno"), s("saleno")}, {QStringLiteral("servertime1"), s("datetime1")},
            {QStringLiteral("amount"), s("price1")}, {QStringLiteral("fix"), QString::number(completed ? fee : 0)},
            {QStringLiteral("divided"), QString::number(completed ? fee + night : 0)},
            {QStringLiteral("card_cash"), s("cardtype")}, {QStringLiteral("card_sign"), s("card_sign")},
            {QStringLiteral("proval_num"), s("proval_num")}, {QStringLiteral("proval_date"), s("proval_date")},
            {QStringLiteral("proval_price"), s("proval_price").isEmpty() ? QStringLiteral("0") : s("proval_price")},
            {QStringLiteral("proval_count"), s("proval_count").isEmpty() ? QStringLiteral("0") : s("proval_count")},
            {QStringLiteral("proval_company"), s("proval_company")},
            {QStringLiteral("addr1"), s("addr1")}, {QStringLiteral("addr2"), s("addr2")},
            {QStringLiteral("addr3"), s("addr3")}, {QStringLiteral("discount_rate"), QStringLiteral("0")},
            {QStringLiteral("rainy_rate"), QStringLiteral("0")}, {QStringLiteral("snow_rate"), QStringLiteral("0")},
            {QStringLiteral("accident_rate"), QString::number(completed ? night : 0)},
            {QStringLiteral("weekend_rate"), QStringLiteral("0")}, {QStringLiteral("dong_rate"), QStringLiteral("0")},
            {QStringLiteral("timezone_rate"), QStringLiteral("0")},
            {QStringLiteral("callover_rate"), QStringLiteral("0")},
            {QStringLiteral("manual_rate"), QStringLiteral("0")}, {QStringLiteral("twotime"), QStringLiteral("0")},
            {QStringLiteral("twotime_rate"), QStringLiteral("0")}, {QStringLiteral("twotime_saleno"), QString()},
            {QStringLiteral("calltime1"), s("datetime2")}, {QStringLiteral("sawon"), s("sawon_name")},
            {QStringLiteral("sawon_tel"), s("sawon")}, {QStringLiteral("distance"), s("deliveryspace")},
            {QStringLiteral("modi_price"), QStringLiteral("0")}, {QStringLiteral("modi_time"), QStringLiteral("0")},
            {QStringLiteral("quick_part"), QStringLiteral("1")}, {QStringLiteral("part_count"), QStringLiteral("1")},
            {QStringLiteral("part_money"), QString::number(completed ? 100 : 0)},
            {QStringLiteral("status"), historyStatus},
            {QStringLiteral("saleszone_rate"), QStringLiteral("0")},
            {QStringLiteral("addr_charge_rate"), QStringLiteral("0")},
            {QStringLiteral("extra_zone_rate"), QStringLiteral("0")},
            {QStringLiteral("old_calltime1"), s("old_calltime1")}});
        salenos << s("saleno");
    }
    // Card approvals are kept only for listed sale numbers and are added after any seeded cards.
    for (const QJsonValue &c : state_.cardApprovals())
        if (salenos.contains(c.toObject().value(QStringLiteral("saleno")).toString()))
            cards.append(c);
    QJsonObject o = Done(rows.size());
    o.insert(QStringLiteral("rows"), rows);
    o.insert(QStringLiteral("rows_card"), cards);
    return o;
}

// Passes ledger entries through unchanged when their datetime1 day lies within the inclusive
// range. Entries with an unreadable day are dropped, and no store filter applies.
QJsonObject WebActions::depositHistory(const FormItems &items, QStringList &violations) {
    const QDate from = ReadDate(V(items, 11)), to = ReadDate(V(items, 12));
    if (!from.isValid() || !to.isValid()) {
        violations << QStringLiteral("date range \"%1\" - \"%2\" unreadable").arg(V(items, 11), V(items, 12));
        return Refusal(QStringLiteral("조회 기간 오류"));
    }
    QJsonArray rows;
    for (const QJsonValue &m : state_.ledger()) {
        const QDate day = QDate::fromString(m.toObject().value(QStringLiteral("datetime1")).toString().left(10),
                                            QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day >= from && day <= to)
            rows.append(m);
    }
    QJsonObject o = Done(rows.size());
    o.insert(QStringLiteral("rows"), rows);
    return o;
}
