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

// The nine basic options: the rows "delivery"/"sound" and "myinfo"/"mainform".
struct BasicOptions {
    SoundSettings sound;
    MainFormFlags mainForm;
    bool operator==(const BasicOptions &) const = default;
};

// The options as the settings table reads them, the volume kept within the slider's 1 to 3
// (3 when it does not fit a number). A missing row reads as its defaults; nothing is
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
