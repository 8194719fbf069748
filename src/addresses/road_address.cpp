/*
 * Builds the road-address service's encoded query and reads its XML reply into 14-field result
 * texts, then turns one result's fields into what the order form receives. ParseRoadAddressReply
 * collects each juso element's child nodes into a name-to-text map, and ResultText splits the
 * roadAddrPart1 and jibunAddr texts into words and picks the road and lot fields by the road
 * address's word count. RoadResultFields splits a result text back into fields, and
 * RoadAddressToApply checks them and maps them onto form fields. Nothing here touches the network
 * or widgets.
 */
#include "addresses/road_address.h"

#include "core/wire_text.h"
#include "core/region_names.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

// A four-word address starting with this word has no city/district, so its second word is read as
// the town.
const QString kSejong = QStringLiteral("세종특별자치시");

// ConvertRegionName's result for the word is cut at its first "|", and the text before it fills
// the short province field (3 or 8).
QString ShortRegion(const QString &word) {
    return TextBefore(ConvertRegionName(word, QStringLiteral("1")), QStringLiteral("|"));
}

// The four fields of one form (road or lot) by the word count n of the road address,
// and the index of the word after them. Nothing when the words run short.
struct FormFields {
    // The four fields after the province: road form 4..7 or lot form 9..12; an empty string where
    // the form has no such word.
    QString f[4];
    // Index of the first word after the number word, where ResultText looks for the lot address's
    // detail word.
    int next = 0;
};

// Word 0 is always the province and is read elsewhere. Each branch checks only its highest index.
// Example: the non-Sejong words ["P","D","T","12"] with n = 4 give {"D","T","","12"} and next 4.
// With n = 6 or more, words 1 and 2 are joined into the first field and any words past index 5
// stay unread.
std::optional<FormFields> ReadFormFields(const QStringList &w, int n) {
    FormFields out;
    auto need = [&w](int i) { return i < w.size(); };
    if (n >= 6) {
        if (!need(5))
            return std::nullopt;
        out = {{w[1] + QLatin1Char(' ') + w[2], w[3], w[4], w[5]}, 6};
    } else if (n == 5) {
        if (!need(4))
            return std::nullopt;
        out = {{w[1], w[2], w[3], w[4]}, 5};
    } else if (n == 4) {
        if (!need(3))
            return std::nullopt;
        if (w[0] == kSejong)
            out = {{QString(), w[1], w[2], w[3]}, 4};
        else
            out = {{w[1], w[2], QString(), w[3]}, 4};
    } else {
        if (!need(2))
            return std::nullopt;
        out = {{QString(), w[1], QString(), w[2]}, 3};
    }
    return out;
}

// Repeated blanks make no empty words, so every word has at least one character.
QStringList Words(const QString &text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Fails when any of the four required nodes is missing; roadAddrPart2 is needed only when the lot
// address has no detail word.
std::optional<QString> ResultText(const QHash<QString, QString> &juso) {
    for (const char *node : {"zipNo", "roadAddr", "roadAddrPart1", "jibunAddr"})
        if (!juso.contains(QLatin1String(node)))
            return std::nullopt;
    const QStringList road = Words(juso.value(QStringLiteral("roadAddrPart1")));
    if (road.isEmpty())
        return std::nullopt;
    // n counts the road address's words, less one when the last word does not start with a digit:
    // ["P","D","R","12","X"] gives n = 4.
    int n = static_cast<int>(road.size());
    const QChar first = road.last().at(0);
    if (!(first >= QLatin1Char('0') && first <= QLatin1Char('9')))
        --n;
    // The lot address is read with the road address's count n, so both forms share one layout.
    const auto roadForm = ReadFormFields(road, n);
    const QStringList lot = Words(juso.value(QStringLiteral("jibunAddr")));
    const auto lotForm = lot.isEmpty() ? std::nullopt : ReadFormFields(lot, n);
    if (!roadForm || !lotForm)
        return std::nullopt;

    // The detail is the lot word after the lot number, else roadAddrPart2 (even when empty), else
    // the result is unreadable.
    QString detail;
    if (lotForm->next < lot.size())
        detail = lot[lotForm->next];
    else if (juso.contains(QStringLiteral("roadAddrPart2")))
        detail = juso.value(QStringLiteral("roadAddrPart2"));
    else
        return std::nullopt;

    // 3 fields, then province and 4 road fields, then province and 4 lot fields, then the detail:
    // 14 in the order road_address.h lists.
    QStringList fields{juso.value(QStringLiteral("roadAddr")), juso.value(QStringLiteral("jibunAddr")),
                       juso.value(QStringLiteral("zipNo")), ShortRegion(road[0])};
    for (const QString &f : roadForm->f)
        fields << f;
    fields << ShortRegion(lot[0]);
    for (const QString &f : lotForm->f)
        fields << f;
    fields << detail;
    // Each field loses its separators before the join, so SplitField can cut the text back into
    // the same 14 fields.
    for (QString &f : fields)
        f = StripFieldSeparators(f, QStringLiteral(" "));
    return fields.join(QLatin1Char('|'));
}

// Only ASCII letters, digits and the listed marks pass; every UTF-8 byte of 0x80 or above fails
// and is percent-encoded.
bool KeptByEncoding(uchar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("*@._-$!'()").contains(static_cast<char>(c));
}

} // namespace

// The length check uses the untrimmed province, so a two-blank province still passes. Example: "P"
// + "  k " joins to "P k".
QString RoadSearchQuery(const QString &province, const QString &keyword) {
    if (province.size() <= 1 || keyword.isEmpty())
        return {};
    return (province.trimmed() + QLatin1Char(' ') + keyword.trimmed()).trimmed();
}

// Works byte by byte on UTF-8: "a b" gives "a+b", "&" (0x26) gives "%26", and byte 0xEC gives
// "%ec" from its high nibble 14 and low nibble 12.
QByteArray EncodeRoadKeyword(const QString &text) {
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    for (const char ch : text.toUtf8()) {
        const auto c = static_cast<uchar>(ch);
        if (KeptByEncoding(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// The approval key goes through the same encoding as the keyword.
QByteArray RoadSearchQueryString(const QString &approvalKey, const QString &query) {
    return QByteArrayLiteral("confmKey=") + EncodeRoadKeyword(approvalKey) +
           QByteArrayLiteral("&currentPage=1&countPerPage=100&&keyword=") + EncodeRoadKeyword(query);
}

// Only a document whose root element is "results" is read. Other children are skipped whole, and
// each juso child's text is taken without its subelements. A name repeated inside one juso keeps
// its last text.
QStringList ParseRoadAddressReply(const QByteArray &xml) {
    QList<QHash<QString, QString>> nodes;
    QXmlStreamReader r(xml);
    if (r.readNextStartElement() && r.name() == QLatin1String("results")) {
        while (r.readNextStartElement()) {
            if (r.name() != QLatin1String("juso")) {
                r.skipCurrentElement();
                continue;
            }
            QHash<QString, QString> juso;
            while (r.readNextStartElement()) {
                const QString name = r.name().toString();
                juso.insert(name, r.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
            }
            nodes << juso;
        }
    }
    // An XML error anywhere gives no results, even when some juso nodes were already collected.
    if (r.hasError() || nodes.isEmpty())
        return {};

    QStringList out;
    for (const auto &juso : nodes) {
        // The limit is checked before each result, so at most kRoadResultLimit are kept.
        if (out.size() >= kRoadResultLimit)
            break;
        const auto text = ResultText(juso);
        // The first unreadable juso ends the loop; later ones are not tried.
        if (!text)
            break;
        out << *text;
    }
    return out;
}

// Trimming turns the single blank of an empty field back into an empty string.
QStringList RoadResultFields(const QString &result) {
    QStringList out;
    for (int k = 0; k < kRoadResultFields; ++k)
        out << SplitField(result, QLatin1Char('|'), k).trimmed();
    return out;
}

// Example: fields 8..11 of {"P","D","T",""} give addr1 "P D T", and field 12 gives addr2.
std::optional<RoadAddressFill> RoadAddressToApply(const QStringList &fields) {
    if (fields.size() < kRoadResultFields)
        return std::nullopt;
    const QString &province = fields[8];
    // A four-word Sejong lot address leaves field 9 empty, hence the exception for it.
    if (province.isEmpty() || (fields[9].isEmpty() && province != QStringLiteral("세종")) ||
        fields[5].isEmpty())
        return std::nullopt;
    QStringList area;
    for (int k = 8; k <= 11; ++k)
        if (!fields[k].isEmpty())
            area << fields[k];
    RoadAddressFill fill;
    fill.addr1 = area.join(QLatin1Char(' '));
    fill.addr2 = fields[12];
    fill.addr3 = fields[13] + QLatin1Char(' ');
    // Road forms of four words outside Sejong, or of three words, leave field 6 empty and put the
    // road word in field 5.
    fill.roadName = fields[6].isEmpty() ? fields[5] : fields[6];
    fill.roadNo = fields[7];
    fill.searchText = fill.roadName + QLatin1Char(' ') + fill.roadNo;
    return fill;
}

// Without the mountain flag, every "산" in the text is removed, not only a leading one.
QString MountainLot(const QString &addr2, bool mountain) {
    if (mountain)
        return QStringLiteral("산") + addr2.trimmed();
    QString out = addr2;
    out.remove(QStringLiteral("산"));
    return out.trimmed();
}

// The district is used as given, untrimmed, and only the typed text is trimmed.
QString OrderFormKeyword(const QString &typed, const QString &province, const QString &district,
                         bool preset) {
    const QString keyword = typed.trimmed();
    if (preset && province != QStringLiteral("세종"))
        return district + QLatin1Char(' ') + keyword;
    return keyword;
}
