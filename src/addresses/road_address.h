#pragma once
// The road-name address search's pure parts: the request's query, the reading of the
// service's XML reply into result texts, and what applying a result writes into the
// order form.
//
// A result is one text of 14 fields joined by "|", each field stripped of & | ^ with a
// single blank for an empty one:
//   0 road address, 1 lot address, 2 postal code,
//   3..7  road form: province (short), city/district, town or road, road, building no.
//   8..12 lot form: province (short), city/district, town, village, lot number
//   13    the word after the lot number, or the reference part of the road address

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

constexpr int kRoadResultFields = 14;
constexpr int kRoadResultLimit = 100;

// The query text sent: trim(province) + " " + trim(keyword), trimmed; empty when the
// province has at most one character or the keyword is empty (no request then).
QString RoadSearchQuery(const QString &province, const QString &keyword);

// The URL query: confmKey, currentPage 1, countPerPage 100, an empty parameter, then
// keyword (UTF-8, form-encoded: letters, digits and * @ . _ - $ ! ' ( ) kept, a blank
// as "+", every other byte as "%" and two lower-case hexadecimal digits).
QByteArray RoadSearchQueryString(const QString &approvalKey, const QString &query);
QByteArray EncodeRoadKeyword(const QString &text);

// The result texts of a reply, at most 100, in reply order. A reply that is not XML
// gives none; a result that cannot be read (missing node, too few words) ends the
// reading and the results before it remain.
QStringList ParseRoadAddressReply(const QByteArray &xml);

// The 14 fields of a result text, trimmed (" " reads as empty).
QStringList RoadResultFields(const QString &result);

// What applying a result writes into the order form.
struct RoadAddressFill {
    QString addr1;      // txt_addr1: lot form fields 8..11 joined by blanks
    QString addr2;      // txt_addr2: the lot number
    QString addr3;      // txt_addr3: field 13 and one blank
    QString roadName;   // the draft's road name: field 6, or 5 when 6 is empty
    QString roadNo;     // the draft's building number
    QString searchText; // edt_search_juso1: road name + " " + building number
};

// Nothing when the row is incomplete: field 8 empty, field 9 empty outside 세종, or
// field 5 empty.
std::optional<RoadAddressFill> RoadAddressToApply(const QStringList &fields);

// The lot number with "산" (mountain lot) put in front, or with every "산" removed.
QString MountainLot(const QString &addr2, bool mountain);

// The keyword of a search from the order form: the typed text, prefixed by the store's
// district and a blank when the preset option is on and the province is not "세종".
QString OrderFormKeyword(const QString &typed, const QString &province, const QString &district,
                         bool preset);
