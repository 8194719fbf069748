#pragma once
// What the settings window reads and writes, without the window: the nine basic options
// of "delivery"/"sound" and "myinfo"/"mainform", the service areas' display order and
// visibility, and the area details.
//
// Every statement runs through the local statement runners with bound values; a failed
// statement is written to the info log and the next row is still handled.

#include "core/settings_rows.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The basic options as the window's boxes and slider show them.
struct BasicOptions {
    bool soundOn = false;           // int1 of "delivery"/"sound"
    int volume = 3;                 // int2: 1 low, 2 medium, 3 normal
    bool internetCheck = false;     // int3
    bool showOnMessage = false;     // value1 of "myinfo"/"mainform"
    bool mapView = false;           // value2
    bool infoPanelAtBottom = false; // value3
    bool memoAutoLoad = false;      // value4
    bool regionPreset = false;      // value5
    // The box "고객정보 자동불러오기 사용안함": ticked when value6 is "0".
    bool customerAutoLoadOff = false;

    SoundSettings sound() const;
    MainFormSwitches switches() const;
    MainFormFlags flags() const { return MainFormFlags::from(switches()); }
    bool operator==(const BasicOptions &) const = default;
};

// The options by the window's reading rule: int1 and int3 as trimmed text, the values
// through DigitsOrDefault(value, "0"), "1" ticking a box (value6: "0" ticks it); the
// volume from DigitsOrDefault(int2, "3"), kept within 1 to 3 (3 when it does not fit a
// number). A missing row leaves its boxes unticked and the volume at 3; nothing is
// inserted.
BasicOptions ReadBasicOptions(const QSqlDatabase &db);

// Updates both rows; false when a statement failed. A missing row is not created.
bool SaveBasicOptions(const QSqlDatabase &db, const BasicOptions &options);

// --- service areas (AddrMaster) -------------------------------------------------------

struct ServiceArea {
    QString code;
    QString addr;
    QString datatype; // "1" shown, "0" hidden
};

// Every area, by display order int1, then sido, gugun, dong, ri.
QList<ServiceArea> ReadServiceAreas(const QSqlDatabase &db);

struct AreaChoice {
    QString code;
    bool shown = false;
};

// For each area in the list: datatype "1" when shown, else "0", and int1 its position
// in the list (counting from 1). False when a statement failed (the others still ran).
bool SaveServiceAreas(const QSqlDatabase &db, const QList<AreaChoice> &areas);

// --- area details (AddrDetail) ----------------------------------------------------------

struct AreaDetail {
    QString code;
    QString dcode;
    QString dbunji;
    QString daddr;
    QString gno;
};

// The details of an area: code "JU" + the area's code, by code, then daddr.
QList<AreaDetail> ReadAreaDetails(const QSqlDatabase &db, const QString &areaCode);

// Deletes each detail by its code and dcode. False when a statement failed.
bool DeleteAreaDetails(const QSqlDatabase &db, const QList<AreaDetail> &details);
