#pragma once
// The rules of the address import and of the lot changes applied after login, kept
// apart from the import window so they can be checked without one.
//
// The import replaces AddrMaster, AddrDetail and (when the reply holds groups)
// AddrGroup as one: the reply is read whole first, the new book is written into new
// table files, and only a complete new book is switched in (core/table_switch.h). A
// statement that fails part-way, or a crash at any moment, leaves the previous address
// book whole; a crash after the switch was decided leaves the new book whole.

#include "web/web_reply.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// One service area offered by the agency, as a row of the import grid.
struct ZoneArea {
    QString code, sido, gugun, dong, ri; // "x" from the server is kept as empty text
    bool chosen = false;                 // "선택": import this area
    bool withDetails = true;             // "세부주소등록": import its buildings and lots too

    // sido gugun dong ri joined by single blanks, empty parts left out.
    QString serviceArea() const;
    QString detailCode() const { return QStringLiteral("JU") + code; }
};

struct ZoneDetail {
    QString code, dcode, daddr, dbunji, gno;
};

struct ZoneGroup {
    QString gno, gname;
};

// What a "zonedetaillist" reply brings: the details, and the groups when the reply's
// "records_group" is above 0 (otherwise the groups stay as they are).
struct ZoneImport {
    QList<ZoneDetail> details;
    std::optional<QList<ZoneGroup>> groups;
};

// "results" and "records" both numbers above 0.
bool RepliedWithRecords(const web::WebReply &reply);

// The areas of a "zonemasterlist" reply, all values trimmed, none chosen, details on.
// std::nullopt when the reply reports no records. Elements lacking a member are skipped.
std::optional<QList<ZoneArea>> ReadZoneList(const web::WebReply &reply);

// Ticks "선택" on the first offered area matching each visible area of AddrMaster
// (sido, gugun, dong, ri), so the areas already imported start chosen.
void MarkImportedAreas(const QSqlDatabase &db, QList<ZoneArea> &areas);

// The codes of the chosen areas, each followed by "|"; empty when none is chosen.
QString ChosenAreaCodes(const QList<ZoneArea> &areas);

// The details and groups of a "zonedetaillist" reply; std::nullopt when the reply
// reports no records. Elements lacking a member are skipped and logged.
std::optional<ZoneImport> ReadZoneDetails(const web::WebReply &reply);

// The details to store: those of an offered area that is chosen with "세부주소등록"
// ticked, and those whose area is not offered at all.
QList<ZoneDetail> DetailsToImport(const QList<ZoneArea> &areas, const QList<ZoneDetail> &details);

// Replaces the address book with the chosen areas, their details and the groups, all
// three tables at once, crash included. The connection has the new book afterwards.
// False (and the old book unchanged) when any step failed. Each detail written passes
// TableSwitchStep::RowWritten with its index. When another copy of the program is switching
// tables at the time, nothing is written and `lockedOut` (when given) is set.
bool ReplaceAddressBook(const QSqlDatabase &db, const QList<ZoneArea> &areas, const ZoneImport &import,
                        bool *lockedOut = nullptr);

// The detail number after `largest` ("" when the area has none): padded to 4 digits,
// 5 digits or more as they are. std::nullopt when `largest` is out of range.
std::optional<QString> NextDetailNumber(const QString &largest);

// A lot the agency added or changed, from a "jibunchangelist" reply.
struct AddressChange {
    // The area as the import stores it ("x" read as empty text).
    QString sido, gugun, dong, ri, bunji, apt, gno;
};

// The rows of a "jibunchangelist" reply when "results" is exactly "1" and "records"
// is above 0; std::nullopt otherwise or when an element lacks a member.
std::optional<QList<AddressChange>> ReadAddressChanges(const web::WebReply &reply);

// Whether AddrMaster has a visible area (false also when the statement fails).
bool HasVisibleArea(const QSqlDatabase &db);

// Applies the changes in order: a change for an imported area replaces the lot of the
// same number, which gets the area's next detail number; a change for an area not
// imported is skipped. Each change is its own transaction. Returns the number applied.
int ApplyAddressChangeRows(const QSqlDatabase &db, const QList<AddressChange> &changes);
