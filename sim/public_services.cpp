/*
 * Answers the simulated public and third-party endpoints from the seed data held by AgencyState.
 * handle compares the request path exactly, writes a service name into *service and calls one
 * private method per service. Each method returns a WebReply with both the body and a list of
 * violations that describe how the request departed from what the service expects. Most violations
 * are only recorded, but a wrong key, trace number, service code or phone number ends the method
 * early with an error body. The safe-number methods assign or release numbers through AgencyState,
 * while the address services only read the seed.
 */
#include "public_services.h"

#include "agency_state.h"
#include "core/clock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

namespace {

// An XML answer of the public services, with what the request did wrong.
WebReply XmlReply(const QByteArray &body, const QStringList &violations) {
    // Wraps the body as an XML reply without a status argument, then attaches the violations so
    // the caller sees what was wrong even when the answer itself is a success.
    WebReply r = WebReply::text(body, "application/xml; charset=utf-8");
    r.violations = violations;
    return r;
}

// Exact request paths. handlesPath and handle compare with ==, so a trailing slash or any other
// variation of a path does not match.
const QString kGeocode = QStringLiteral("/local/geo/addr2coord");
const QString kRoad = QStringLiteral("/addrlink/addrLinkApi.do");
const QString kSafe = QStringLiteral("/ansim/index.f.php");
const QString kSafeAssign = QStringLiteral("/ansim1/index_assign.jsp");
const QString kSafeRelease = QStringLiteral("/ansim1/index2.jsp");
const QString kMap = QStringLiteral("/api/daum/dmap.html");
const QString kLeafletJs = QStringLiteral("/api/daum/leaflet/leaflet.js");
const QString kLeafletCss = QStringLiteral("/api/daum/leaflet/leaflet.css");
const QString kSupport = QStringLiteral("/seetrol/default.html");

// Keeps only the characters QChar::isDigit accepts, in order. Callers test that a phone is all
// digits by comparing it with this digit-only form, and an empty input gives an empty string.
QString DigitsOf(const QString &s) {
    QString d;
    for (QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

// The road and lot forms of one building, as the national address service gives them.
struct RoadEntry {
    // Road form without the parenthesised part: long province, district, the dong only when the
    // area has a ri, road name and building number, joined by single blanks.
    QString roadPart1;
    // Parenthesised suffix that starts with a blank, holding the ri (or the dong) and, when there
    // is one, the building name.
    QString roadPart2;
    // Lot form: long province, district, dong, the ri when present, lot number and the building
    // name when there is one.
    QString jibun;
    QString zip;
};

// Derives the building name from the lot's group. Group 1 drops the last blank-separated word,
// which in the seed is the block suffix such as "101동". Group 3 keeps the whole name. Every other
// group gives an empty name, so it adds nothing to either address form.
QString BuildingName(const Lot &l) {
    if (l.gno == QLatin1String("1")) {
        // lastIndexOf gives -1 when there is no blank and 0 when the only blank leads. Both cases
        // keep the full name.
        const int blank = l.daddr.lastIndexOf(QLatin1Char(' '));
        return blank > 0 ? l.daddr.left(blank) : l.daddr;
    }
    return l.gno == QLatin1String("3") ? l.daddr : QString();
}

// Builds both address forms for one lot. An area with a real ri (neither empty nor the "x"
// placeholder) puts the dong into the road form and the ri into the parentheses. Otherwise the
// dong goes into the parentheses and is left out of the road form.
RoadEntry MakeRoadEntry(const Area &a, const Lot &l) {
    RoadEntry e;
    const bool hasRi = !a.ri.isEmpty() && a.ri != QLatin1String("x");
    QStringList road{a.sidoLong, a.gugun};
    if (hasRi)
        road << a.dong;
    road << l.road << l.buildingNo;
    e.roadPart1 = road.join(QLatin1Char(' '));
    const QString name = BuildingName(l);
    const QString place = hasRi ? a.ri : a.dong;
    // Example: place P with no name gives " (P)", and with name N gives " (P, N)". The leading
    // blank lets roadAddr be roadPart1 + roadPart2 with no separator.
    e.roadPart2 = name.isEmpty() ? QStringLiteral(" (%1)").arg(place) : QStringLiteral(" (%1, %2)").arg(place, name);
    QStringList jibun{a.sidoLong, a.gugun, a.dong};
    if (hasRi)
        jibun << a.ri;
    jibun << l.bunji;
    if (!name.isEmpty())
        jibun << name;
    e.jibun = jibun.join(QLatin1Char(' '));
    e.zip = l.zip;
    return e;
}

// Serialises a minimal <error> document with code and message children. Within this file only
// geocode uses it, for its 401 answer.
QByteArray XmlError(const QString &code, const QString &message) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("error"));
    w.writeTextElement(QStringLiteral("code"), code);
    w.writeTextElement(QStringLiteral("message"), message);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Every safe-number answer is built here, and each carries a single RESULT member.
WebReply Json(const QJsonObject &o, const QStringList &violations = {}) {
    WebReply r = WebReply::fromJson(o, violations);
    r.json = false; // not an agency action: "results" faults do not apply
    return r;
}

} // namespace

// Keeps a reference to state, so the AgencyState must outlive this object. keys is copied into
// keys_.
PublicServices::PublicServices(AgencyState &state, const SimKeys &keys, const QString &stateDir)
    : state_(state), keys_(keys), stateDir_(stateDir) {}

// Accepts the same fixed paths handle dispatches on, plus whatever UpdateFeed claims, so a caller
// can route a path here only when this returns true.
bool PublicServices::handlesPath(const QString &path) const {
    return path == kGeocode || path == kRoad || path == kSafe || path == kSafeAssign || path == kSafeRelease
        || path == kMap || path == kLeafletJs || path == kLeafletCss || path == kSupport || updateFeed_.handlesPath(path);
}

// Tests the fixed paths first and the update feed after them. Any path that matches none of them
// gets the remote-support page. service must be non-null because every branch writes to it.
WebReply PublicServices::handle(const QString &path, const FormItems &items, QString *service) {
    if (path == kGeocode) {
        *service = QStringLiteral("geocode");
        return geocode(items);
    }
    if (path == kRoad) {
        *service = QStringLiteral("roadsearch");
        return roadSearch(items);
    }
    if (path == kSafe) {
        *service = QStringLiteral("safenumber");
        return safeNumber(items);
    }
    if (path == kSafeAssign || path == kSafeRelease) {
        *service = QStringLiteral("safenumber_fallback");
        return safeNumberFallback(path, items);
    }
    if (path == kMap) {
        *service = QStringLiteral("map");
        return mapPage();
    }
    if (path == kLeafletJs || path == kLeafletCss) {
        *service = QStringLiteral("map");
        return leafletFile(path);
    }
    if (updateFeed_.handlesPath(path)) {
        *service = QStringLiteral("update");
        return updateFeed_.handle(path);
    }
    *service = QStringLiteral("support");
    // Static HTML form with a code field of at most six characters. It does not read items and
    // reports no violations.
    return WebReply::text(QStringLiteral("<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\">"
                                         "<title>원격지원</title></head><body><h1>원격지원 서비스</h1>"
                                         "<p>상담원이 알려드리는 접속번호를 입력하세요.</p>"
                                         "<form><input name=\"code\" maxlength=\"6\"> <button>연결</button>"
                                         "</form></body></html>").toUtf8(),
                          "text/html; charset=utf-8");
}

// Looks up one lot from a free-text query and answers in the XML shape of the geocoding service,
// with totalCount and result set to 1 on a hit and 0 otherwise. Item order is checked before the
// key, so order violations are reported together with a wrong key.
WebReply PublicServices::geocode(const FormItems &items) {
    QStringList violations = CheckItemOrder(
        items, {QStringLiteral("apikey"), QStringLiteral("output"), QStringLiteral("q")});
    // A wrong key returns a 401 error document at once, and the output check and the lookup are
    // skipped.
    if (ItemValue(items, QStringLiteral("apikey")) != keys_.geocodeKey) {
        violations << QStringLiteral("wrong geocoding key \"%1\"").arg(ItemValue(items, QStringLiteral("apikey")));
        WebReply r = WebReply::text(XmlError(QStringLiteral("401"), QStringLiteral("invalid apikey")),
                                    "application/xml; charset=utf-8", 401);
        r.violations = violations;
        return r;
    }
    // A non-xml output is only recorded; the answer is XML in any case.
    if (ItemValue(items, QStringLiteral("output")) != QLatin1String("xml"))
        violations << QStringLiteral("output is not xml");

    // "서울 강남구 역삼동 736-1": the area words, then the lot number.
    const QString query = NormaliseAreaText(ItemValue(items, QStringLiteral("q")));
    // Splits at the last blank: everything before it is the area text and the last word is the lot
    // number. For example, "A B C 12-3" gives area "A B C" and lot "12-3". After normalising, a
    // query without a blank finds nothing.
    const int blank = query.lastIndexOf(QLatin1Char(' '));
    const Lot *lot = blank > 0 ? state_.seed().findLot(query.left(blank), query.mid(blank + 1)) : nullptr;

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("channel"));
    w.writeTextElement(QStringLiteral("title"), QStringLiteral("Search Daum Open API"));
    w.writeTextElement(QStringLiteral("totalCount"), lot ? QStringLiteral("1") : QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("result"), lot ? QStringLiteral("1") : QStringLiteral("0"));
    if (lot) {
        // The area is fetched by the lot's code so the title can be rebuilt as area text plus lot
        // number.
        const Area *area = state_.seed().areaByCode(lot->areaCode);
        w.writeStartElement(QStringLiteral("item"));
        w.writeTextElement(QStringLiteral("title"), area->text() + QLatin1Char(' ') + lot->bunji);
        w.writeTextElement(QStringLiteral("newAddress"), lot->road + QLatin1Char(' ') + lot->buildingNo);
        w.writeTextElement(QStringLiteral("zipcode"), lot->zip);
        // Coordinates are written with ten decimals, and point_x and point_y repeat lng and lat.
        w.writeTextElement(QStringLiteral("lng"), QString::number(lot->lng, 'f', 10));
        w.writeTextElement(QStringLiteral("lat"), QString::number(lot->lat, 'f', 10));
        w.writeTextElement(QStringLiteral("point_x"), QString::number(lot->lng, 'f', 10));
        w.writeTextElement(QStringLiteral("point_y"), QString::number(lot->lat, 'f', 10));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return XmlReply(out, violations);
}

// Searches the seed lots and answers in the XML shape of the road-address service. The first
// keyword word must equal an area's short province, and every later word must occur somewhere in
// the road or lot form.
WebReply PublicServices::roadSearch(const FormItems &items) {
    QStringList violations = CheckItemOrder(
        items, {QStringLiteral("confmKey"), QStringLiteral("currentPage"), QStringLiteral("countPerPage"),
                QStringLiteral("keyword")});
    // The error body still carries totalCount 0 inside common, the same element a successful
    // answer uses.
    if (ItemValue(items, QStringLiteral("confmKey")) != keys_.roadSearchKey) {
        // The national service answers a wrong approval key with an error code.
        violations << QStringLiteral("wrong approval key \"%1\"").arg(ItemValue(items, QStringLiteral("confmKey")));
        QByteArray out;
        QXmlStreamWriter w(&out);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("results"));
        w.writeStartElement(QStringLiteral("common"));
        w.writeTextElement(QStringLiteral("totalCount"), QStringLiteral("0"));
        w.writeTextElement(QStringLiteral("errorCode"), QStringLiteral("E0001"));
        w.writeTextElement(QStringLiteral("errorMessage"), QStringLiteral("승인되지 않은 KEY 입니다."));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
        return XmlReply(out, violations);
    }

    // Normalising turns a leading long province name into the short one that is compared with
    // Area::sido below.
    const QStringList words = NormaliseAreaText(ItemValue(items, QStringLiteral("keyword")))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // countPerPage is clamped to 1..100. A missing or non-numeric value reads as 0 and becomes 1,
    // and 500 becomes 100.
    const int perPage = qBound(1, ItemValue(items, QStringLiteral("countPerPage")).toInt(), 100);
    QList<RoadEntry> found;
    QStringList seen;
    // A keyword with only the province, or an empty keyword, returns no results, because at least
    // one further word is required.
    if (words.size() >= 2) {
        for (const Lot &l : state_.seed().lots) {
            const Area *a = state_.seed().areaByCode(l.areaCode);
            if (!a || a->sido != words.first())
                continue;
            const RoadEntry e = MakeRoadEntry(*a, l);
            // Both forms are joined so that a later word may match the road name, the dong or ri,
            // or the lot number. contains is a substring test, so a partial lot number also
            // matches.
            const QString hay = e.roadPart1 + QLatin1Char(' ') + e.jibun;
            bool all = true;
            for (int i = 1; i < words.size() && all; ++i)
                all = hay.contains(words.at(i));
            // Duplicates are dropped on roadPart1. All blocks of an apartment complex share one
            // road and building number, so they collapse to the first lot found in seed order.
            if (all && !seen.contains(e.roadPart1)) {
                seen << e.roadPart1;
                found << e;
            }
        }
    }

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("results"));
    w.writeStartElement(QStringLiteral("common"));
    w.writeTextElement(QStringLiteral("totalCount"), QString::number(found.size()));
    // Only one page is produced: currentPage is always 1 and the loop stops at perPage, while
    // totalCount still reports every match.
    w.writeTextElement(QStringLiteral("currentPage"), QStringLiteral("1"));
    w.writeTextElement(QStringLiteral("countPerPage"), QString::number(perPage));
    w.writeTextElement(QStringLiteral("errorCode"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("errorMessage"), QStringLiteral("정상"));
    w.writeEndElement();
    for (int i = 0; i < found.size() && i < perPage; ++i) {
        const RoadEntry &e = found.at(i);
        w.writeStartElement(QStringLiteral("juso"));
        w.writeTextElement(QStringLiteral("roadAddr"), e.roadPart1 + e.roadPart2);
        w.writeTextElement(QStringLiteral("roadAddrPart1"), e.roadPart1);
        w.writeTextElement(QStringLiteral("roadAddrPart2"), e.roadPart2);
        w.writeTextElement(QStringLiteral("jibunAddr"), e.jibun);
        w.writeTextElement(QStringLiteral("zipNo"), e.zip);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return XmlReply(out, violations);
}

// Serves the primary safe-number service, where SERVICE_CODE chooses between assigning (…CT) and
// releasing (…RT). Checks run in the order service code, trace number, customer phone, and the
// first one that fails returns its own error RESULT.
WebReply PublicServices::safeNumber(const FormItems &items) {
    const QString code = ItemValue(items, QStringLiteral("SERVICE_CODE"));
    const bool assign = code == QLatin1String("DVRY_IN_ANSIM_CT");
    QStringList violations;
    if (assign)
        violations = CheckItemOrder(items, {QStringLiteral("SERVICE_CODE"), QStringLiteral("TRACE_NO"),
                                            QStringLiteral("in_ORDER_TEL"), QStringLiteral("in_MPT_TYPE"),
                                            QStringLiteral("in_EPD_DATE")});
    else if (code == QLatin1String("DVRY_IN_ANSIM_RT"))
        violations = CheckItemOrder(items, {QStringLiteral("SERVICE_CODE"), QStringLiteral("TRACE_NO"),
                                            QStringLiteral("in_ORDER_TEL"), QStringLiteral("in_ORDER_ANSIM")});
    else
        return Json({{QStringLiteral("RESULT"), QStringLiteral("E100")}},
                    {QStringLiteral("unknown service code \"%1\"").arg(code)});

    // The trace number must equal RequestKeyFor applied to today's date on the simulation clock
    // with the configured addend, so the expected value changes with the simulated day.
    if (ItemValue(items, QStringLiteral("TRACE_NO")) != RequestKeyFor(state_.clock().today(), keys_.traceNoAddend)) {
        violations << QStringLiteral("wrong trace number \"%1\"").arg(ItemValue(items, QStringLiteral("TRACE_NO")));
        return Json({{QStringLiteral("RESULT"), QStringLiteral("E101")}}, violations);
    }
    const QString tel = ItemValue(items, QStringLiteral("in_ORDER_TEL"));
    // The phone must consist only of digits and be at least 8 long. An empty value fails this
    // check.
    if (tel != DigitsOf(tel) || tel.size() < 8) {
        violations << QStringLiteral("customer number \"%1\" is not 8 or more digits").arg(tel);
        return Json({{QStringLiteral("RESULT"), QStringLiteral("E102")}}, violations);
    }
    if (!assign) {
        // Release reports 1 when AgencyState released the given number and 0 otherwise. The phone
        // is validated but not passed on.
        const bool released = state_.releaseSafeNumber(ItemValue(items, QStringLiteral("in_ORDER_ANSIM")));
        return Json({{QStringLiteral("RESULT"), released ? QStringLiteral("1") : QStringLiteral("0")}}, violations);
    }
    // Assignment returns the number AgencyState gives for this phone directly as RESULT.
    return Json({{QStringLiteral("RESULT"), state_.safeNumberFor(tel)}}, violations);
}

// Serves the two fallback paths. kSafeAssign assigns a number from called, and any other path
// releases the number in caller. A wrong subcode is only recorded and never rejects the request.
WebReply PublicServices::safeNumberFallback(const QString &path, const FormItems &items) {
    QStringList violations;
    if (ItemValue(items, QStringLiteral("subcode")) != QLatin1String("tarvex"))
        violations << QStringLiteral("subcode \"%1\" unknown").arg(ItemValue(items, QStringLiteral("subcode")));
    if (path == kSafeAssign) {
        violations << CheckItemOrder(items, {QStringLiteral("called"), QStringLiteral("term"), QStringLiteral("subcode")});
        const QString tel = ItemValue(items, QStringLiteral("called"));
        // Uses the same phone rule as safeNumber, but a failure answers -1 instead of an error
        // code.
        if (tel != DigitsOf(tel) || tel.size() < 8) {
            violations << QStringLiteral("customer number \"%1\" is not 8 or more digits").arg(tel);
            return Json({{QStringLiteral("RESULT"), QStringLiteral("-1")}}, violations);
        }
        return Json({{QStringLiteral("RESULT"), state_.safeNumberFor(tel)}}, violations);
    }
    violations << CheckItemOrder(items, {QStringLiteral("code"), QStringLiteral("caller"), QStringLiteral("called"),
                                         QStringLiteral("in_ment"), QStringLiteral("out_ment"),
                                         QStringLiteral("subcode")});
    const bool released = state_.releaseSafeNumber(ItemValue(items, QStringLiteral("caller")));
    return Json({{QStringLiteral("RESULT"), released ? QStringLiteral("1") : QStringLiteral("0")}}, violations);
}

