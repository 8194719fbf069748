/*
 * Builds the fixed seed data from a small table of area plans and provides lookups over it. Plans
 * describes each area with its first lot number, road names, apartment complexes, villa and office
 * names and a house count. build expands every plan into lots with derived lot numbers, roads,
 * building numbers, postal codes and coordinates, then appends the store's own building, the store
 * record, the riders and the published lot changes. The lookups are linear scans that return
 * pointers into the SeedData lists, so those pointers stay valid only while the lists are
 * unchanged.
 */
#include "seed.h"

#include "katec.h"

#include <QStringList>

namespace {

// name points at a UTF-16 literal, so it must have static lifetime; build converts it with
// QString::fromUtf16.
struct Complex {
    const char16_t *name;
    int buildings; // apartment blocks 101동, 102동, ...
};

// bunjiBase is the first main lot number given out in the area, and houses is the number of
// detached-house lots.
struct AreaPlan {
    Area area;
    int bunjiBase;
    QStringList roads;
    QList<Complex> complexes;
    QStringList villas;
    QStringList offices;
    int houses;
};

// Two decimals, used for the store's KATEC coordinates.
QString Fixed(double v) { return QString::number(v, 'f', 2); }

// The first brace of each entry is an Area in member order: code, short and long province,
// district, dong, ri ("x" for none), postal prefix, latitude and longitude. Only the last entry
// has a real ri.
QList<AreaPlan> Plans() {
    QList<AreaPlan> p;
    p.append({{QStringLiteral("1001"), QStringLiteral("서울"), QStringLiteral("서울특별시"),
               QStringLiteral("강남구"), QStringLiteral("역삼동"), QStringLiteral("x"),
               QStringLiteral("062"), 37.5006, 127.0366},
              600,
              {QStringLiteral("테헤란로"), QStringLiteral("역삼로"), QStringLiteral("논현로"),
               QStringLiteral("언주로")},
              {{u"역삼래미안", 6}, {u"역삼아이파크", 5}, {u"개나리푸르지오", 5}},
              {QStringLiteral("그린빌라"), QStringLiteral("해오름빌"), QStringLiteral("역삼하우스"),
               QStringLiteral("한솔원룸"), QStringLiteral("대명빌라")},
              {QStringLiteral("강남파이낸스센터"), QStringLiteral("역삼타워"), QStringLiteral("GS타워"),
               QStringLiteral("아주빌딩")},
              20});
    p.append({{QStringLiteral("1002"), QStringLiteral("서울"), QStringLiteral("서울특별시"),
               QStringLiteral("강남구"), QStringLiteral("삼성동"), QStringLiteral("x"),
               QStringLiteral("061"), 37.5140, 127.0565},
              100,
              {QStringLiteral("봉은사로"), QStringLiteral("영동대로"), QStringLiteral("삼성로"),
               QStringLiteral("선릉로")},
              {{u"삼성힐스테이트", 6}, {u"래미안삼성", 5}, {u"삼성현대아파트", 5}},
              {QStringLiteral("삼성빌라"), QStringLiteral("청담하이츠"), QStringLiteral("봉은원룸"),
               QStringLiteral("선정빌")},
              {QStringLiteral("코엑스"), QStringLiteral("무역센터"), QStringLiteral("삼성플라자"),
               QStringLiteral("봉은사로빌딩")},
              20});
    p.append({{QStringLiteral("1003"), QStringLiteral("서울"), QStringLiteral("서울특별시"),
               QStringLiteral("강남구"), QStringLiteral("대치동"), QStringLiteral("x"),
               QStringLiteral("063"), 37.4946, 127.0621},
              300,
              {QStringLiteral("도곡로"), QStringLiteral("남부순환로"), QStringLiteral("삼성로"),
               QStringLiteral("영동대로")},
              {{u"은마아파트", 6}, {u"대치삼성", 5}, {u"래미안대치팰리스", 6}},
              {QStringLiteral("대치빌라"), QStringLiteral("학여울원룸"), QStringLiteral("한티하우스"),
               QStringLiteral("선경빌")},
              {QStringLiteral("대치타워"), QStringLiteral("한티프라자"), QStringLiteral("은마상가")},
              20});
    p.append({{QStringLiteral("2001"), QStringLiteral("경기"), QStringLiteral("경기도"),
               QStringLiteral("양평군"), QStringLiteral("양서면"), QStringLiteral("양수리"),
               QStringLiteral("125"), 37.5453, 127.3194},
              400,
              {QStringLiteral("양수로"), QStringLiteral("북한강로")},
              {{u"양수리삼익", 3}},
              {QStringLiteral("두물머리펜션"), QStringLiteral("양수빌라")},
              {QStringLiteral("양서면사무소")},
              8});
    return p;
}

// Zero-pads to four digits, so 7 gives "0007"; values above 9999 keep all their digits.
QString FourDigits(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

} // namespace

// Uses the short province and leaves out a ri that is empty or "x". This is the form areaByText
// compares against.
QString Area::text() const {
    QStringList parts{sido, gugun, dong};
    if (!ri.isEmpty() && ri != QLatin1String("x"))
        parts << ri;
    return parts.join(QLatin1Char(' '));
}

// Collapses whitespace, then replaces the first word only when it is one of the two long province
// names; all other words are kept. Empty or blank input gives an empty string.
QString NormaliseAreaText(const QString &text) {
    QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        static const QMap<QString, QString> shortNames{
            {QStringLiteral("서울특별시"), QStringLiteral("서울")},
            {QStringLiteral("경기도"), QStringLiteral("경기")},
        };
        words[0] = shortNames.value(words[0], words[0]);
    }
    return words.join(QLatin1Char(' '));
}

// No randomness is involved, so every start produces identical lots, codes and coordinates.
SeedData SeedData::build() {
    SeedData d;
    d.groups = {{QStringLiteral("1"), QStringLiteral("아파트")},
                {QStringLiteral("2"), QStringLiteral("빌라/원룸")},
                {QStringLiteral("3"), QStringLiteral("상가/오피스")},
                {QStringLiteral("4"), QStringLiteral("주택")}};

    for (const AreaPlan &plan : Plans()) {
        d.areas.append(plan.area);
        // seq restarts at each area, so a dcode is unique only together with its areaCode.
        int seq = 0;
        int bunji = plan.bunjiBase;
        // spread drives every derived value. For example, spread 3 with four roads gives road
        // index 3, building number 10 + 21 % 190 = 31, postal suffix 13, a latitude offset of (159
        // % 17 − 8) × 0.0006 = −2 × 0.0006 and a longitude offset of (111 % 21 − 10) × 0.0006 = −4
        // × 0.0006.
        auto add = [&](const QString &name, const QString &lotNo, const QString &gno, int spread) {
            Lot lot;
            lot.areaCode = plan.area.code;
            lot.dcode = FourDigits(++seq);
            lot.daddr = name;
            lot.bunji = lotNo;
            lot.gno = gno;
            lot.road = plan.roads.at(spread % plan.roads.size());
            lot.buildingNo = QString::number(10 + (spread * 7) % 190);
            // The postal code is the area prefix followed by a two-digit suffix from 10 to 89.
            lot.zip = plan.area.zip + QStringLiteral("%1").arg(10 + spread % 80, 2, 10, QLatin1Char('0'));
            lot.lat = plan.area.lat + ((spread * 53) % 17 - 8) * 0.0006;
            lot.lng = plan.area.lng + ((spread * 37) % 21 - 10) * 0.0006;
            d.lots.append(lot);
        };
        int spread = 0;
        // All blocks of one complex share its lot number and its spread, so they get the same
        // road, building number, postal code and coordinates.
        for (const Complex &c : plan.complexes) {
            const QString lotNo = QString::number(bunji++);
            ++spread;
            for (int b = 1; b <= c.buildings; ++b)
                add(QString::fromUtf16(c.name) + QStringLiteral(" %1동").arg(100 + b), lotNo,
                    QStringLiteral("1"), spread);
        }
        // Villas take four rounds over the names, and from the second round each name gains its
        // round number with 차. Sub-numbers run 1 to 9, and bunji advances after every ninth villa.
        // For example, 20 villas use B-1..9, then B+1-1..9, then B+2-1..2.
        for (int i = 0; i < plan.villas.size() * 4; ++i) {
            const QString name = plan.villas.at(i % plan.villas.size())
                + (i >= plan.villas.size() ? QString::number(i / plan.villas.size() + 1) + QStringLiteral("차")
                                           : QString());
            add(name, QStringLiteral("%1-%2").arg(bunji).arg(i % 9 + 1), QStringLiteral("2"), ++spread);
            if (i % 9 == 8)
                ++bunji;
        }
        // Moves past the main number the last villas may still use, so offices never share one
        // with them.
        ++bunji;
        // Offices take three rounds, adding " 2관" and " 3관" after the first round, and each office
        // gets its own main lot number.
        for (int i = 0; i < plan.offices.size() * 3; ++i) {
            const QString name = plan.offices.at(i % plan.offices.size())
                + (i >= plan.offices.size() ? QStringLiteral(" %1관").arg(i / plan.offices.size() + 1)
                                            : QString());
            add(name, QString::number(bunji++), QStringLiteral("3"), ++spread);
        }
        // Houses share a main number five at a time, starting at the next unused one, with
        // sub-numbers 10 to 14.
        for (int i = 0; i < plan.houses; ++i)
            add(QStringLiteral("단독주택"), QStringLiteral("%1-%2").arg(bunji + i / 5).arg(i % 5 + 10),
                QStringLiteral("4"), ++spread);
    }

    // The demo store's own building, so that its address geocodes too.
    {
        // Added to the first area after all generated lots, so its dcode is one past the total lot
        // count. Group 3 makes its whole name the building name.
        const Area &home = d.areas.first();
        Lot own;
        own.areaCode = home.code;
        own.dcode = QStringLiteral("%1").arg(int(d.lots.size()) + 1, 4, 10, QLatin1Char('0'));
        own.daddr = QStringLiteral("고향집 역삼점");
        own.bunji = QStringLiteral("736-1");
        own.gno = QStringLiteral("3");
        own.road = QStringLiteral("테헤란로");
        own.buildingNo = QStringLiteral("201");
        own.zip = QStringLiteral("06221");
        // The offset matches the one passed to Wgs84ToKatec below, so the geocoded lot and the
        // store's KATEC coordinates describe the same point.
        own.lat = home.lat + 0.0004;
        own.lng = home.lng - 0.0003;
        d.lots.append(own);
    }

    // row holds the members of the store's login reply. Its addr1 and addr2 are the area text and
    // the lot number, which is what findLot needs to locate the store's own lot.
    SeedStore &s = d.store;
    s.id = QStringLiteral("demo");
    s.password = QStringLiteral("demo1234!");
    s.balance = 150000;
    s.prepaid = false;
    const Area &home = d.areas.first();
    const KatecPoint pos = Wgs84ToKatec(home.lat + 0.0004, home.lng - 0.0003);
    s.row = {
        {QStringLiteral("centerid"), QStringLiteral("gn01")},
        {QStringLiteral("centerip"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("note2"), QStringLiteral("강남배달대행 공지사항<br>우천 시 배달이 10분 정도 늦어질 수 있습니다.<br>예치금은 매주 월요일에 정산됩니다.")},
        {QStringLiteral("company"), QStringLiteral("고향집 역삼점")},
        {QStringLiteral("tel1"), QStringLiteral("02-555-1234")},
        {QStringLiteral("addr1"), home.text()},
        {QStringLiteral("addr2"), QStringLiteral("736-1")},
        {QStringLiteral("addr3"), QStringLiteral("1층 고향집")},
        {QStringLiteral("sunday"), QStringLiteral("1")},
        {QStringLiteral("monday"), QStringLiteral("1")},
        {QStringLiteral("tuesday"), QStringLiteral("1")},
        {QStringLiteral("wednesday"), QStringLiteral("1")},
        {QStringLiteral("thursday"), QStringLiteral("1")},
        {QStringLiteral("friday"), QStringLiteral("1")},
        {QStringLiteral("saturday"), QStringLiteral("1")},
        {QStringLiteral("ptime1"), QStringLiteral("23:59")},
        {QStringLiteral("ptime2"), QStringLiteral("23:59")},
        {QStringLiteral("vanzcode"), QStringLiteral("KC2231807")},
        {QStringLiteral("vancompany"), QStringLiteral("KICC")},
        {QStringLiteral("sendtype1"), QStringLiteral("1")},
        {QStringLiteral("sendtype2"), QStringLiteral("1")},
        {QStringLiteral("comktmx"), Fixed(pos.x)},
        {QStringLiteral("comktmy"), Fixed(pos.y)},
        {QStringLiteral("arriveminute"), QStringLiteral("20")},
        {QStringLiteral("multishow"), QStringLiteral("0")},
        {QStringLiteral("arrivetimeminus"), QStringLiteral("1")},
        {QStringLiteral("centertel"), QStringLiteral("02-3453-7700")},
        {QStringLiteral("centertel2"), QStringLiteral("010-4721-7700")},
        {QStringLiteral("detailview1"), QStringLiteral("1")},
        {QStringLiteral("detailview2"), QStringLiteral("1")},
        {QStringLiteral("logurl"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("pickupToSettle"), QStringLiteral("0")},
        {QStringLiteral("deliverybankinfo"), QStringLiteral("국민은행 482301-01-227415 (주)강남배달대행")},
    };

    // Phones are stored as bare digits, the form riderByPhone compares against.
    d.riders = {{QStringLiteral("김민준"), QStringLiteral("01023456781")},
                {QStringLiteral("이서준"), QStringLiteral("01034567892")},
                {QStringLiteral("박도윤"), QStringLiteral("01045678903")},
                {QStringLiteral("최예준"), QStringLiteral("01056789014")},
                {QStringLiteral("정시우"), QStringLiteral("01067890125")},
                {QStringLiteral("강하준"), QStringLiteral("01078901236")},
                {QStringLiteral("조지호"), QStringLiteral("01089012347")}};

    // Each change follows AddressChange member order: province, district, dong, ri, lot number,
    // building name and group number. One names a district that no plan covers.
    d.changes = {
        {QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("역삼동"), QStringLiteral("x"),
         QStringLiteral("827-5"), QStringLiteral("역삼센트럴푸르지오시티"), QStringLiteral("1")},
        {QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("삼성동"), QStringLiteral("x"),
         QStringLiteral("159"), QStringLiteral("파르나스타워"), QStringLiteral("3")},
        {QStringLiteral("서울"), QStringLiteral("서초구"), QStringLiteral("서초동"), QStringLiteral("x"),
         QStringLiteral("1303-22"), QStringLiteral("서초빌딩"), QStringLiteral("3")},
    };
    return d;
}

// The first area with that code wins; an unknown code gives nullptr.
const Area *SeedData::areaByCode(const QString &code) const {
    for (const Area &a : areas)
        if (a.code == code)
            return &a;
    return nullptr;
}

// Normalises the input and compares it with Area::text, which is already in short form, so either
// spelling of the province matches.
const Area *SeedData::areaByText(const QString &addr1) const {
    const QString wanted = NormaliseAreaText(addr1);
    for (const Area &a : areas)
        if (a.text() == wanted)
            return &a;
    return nullptr;
}

// The lot number is trimmed but must otherwise match exactly, so "12-3" and "12 - 3" differ.
// Apartment blocks share a lot number, so the first block in seed order is returned.
const Lot *SeedData::findLot(const QString &addr1, const QString &bunji) const {
    const Area *area = areaByText(addr1);
    if (!area)
        return nullptr;
    const QString b = bunji.trimmed();
    for (const Lot &l : lots)
        if (l.areaCode == area->code && l.bunji == b)
            return &l;
    return nullptr;
}

// Strips every non-digit first, so numbers written with dashes or spaces match the stored bare
// digits.
const Rider *SeedData::riderByPhone(const QString &phone) const {
    QString digits;
    for (QChar c : phone)
        if (c.isDigit())
            digits += c;
    for (const Rider &r : riders)
        if (r.phone == digits)
            return &r;
    return nullptr;
}
