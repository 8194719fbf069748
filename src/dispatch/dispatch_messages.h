#pragma once
// Builders for every line the store sends to the dispatch server. Each returns the whole
// line, fields joined by "|", ending with LF; a builder whose message must not go out
// (an empty message text) returns an empty string. Fields are cleaned here, by the rule
// of each field: texts lose "&", "|" and "^" (free message texts also "*", "$", "#", "+")
// and become "x" (or "0") when empty; numbers keep their digits and become "0" when empty.
// Line breaks inside any value become blanks, so that no value can end the line early.

#include "core/store_profile.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

// The store's own values that travel in a dispatch request.
struct DispatchStoreInfo {
    StoreIdentity identity;
    StoreProfile profile; // name, telephone, address lines and position
};

// The request's values for "TD1010" (dispatch or cancellation).
struct DispatchOrderFields {
    bool cancellation = false;
    QString saleno;
    QString requestStamp; // "YYYY-MM-DD HH:NN:SS" (see requestStampForListRow)
    QString memo;
    QString amount;       // order amount in won
    QString paymentType;  // "01" cash, "02" card, "03" prepaid
    QString arrival;      // arrival time as the caller holds it
    QString fee;          // delivery fee in won (a cancellation always sends "0")
    QString safeNumber;   // empty when none was obtained
    QString addr1, addr2, addr3; // customer address parts
    QString distance;     // metres
    QString x, y;         // customer coordinates
    QString roadName;
    QString buildingNo;
};

namespace DispatchMessages {

// --- field cleaning ------------------------------------------------------------------
QString TextField(const QString &text, const QString &placeholder = QStringLiteral("x"));
QString NumberField(const QString &text);
QString IdField(const QString &text);
QString MessageText(const QString &text);
QString JoinLine(const QStringList &fields);

// --- session and keep-alive ----------------------------------------------------------
QString Conn(const QString &storeid, const QString &terminalid);
QString BalanceRequest(const QString &storeid);                          // TD1090
QString OverdueReport(const QString &storeid, const QString &saleno);    // TD4001
QString UrgeRequest(const QString &storeid, const QString &saleno);      // TD4002
QString ServerTimeRequest(const QString &storeid);                       // TD3000

// --- order entry ---------------------------------------------------------------------
// TD1006: address-to-coordinate request.
QString AddressRequest(const QString &storeid, const QString &terminalid, const QString &addr1,
                       const QString &addr2, const QString &addr3);

struct FeeRequest {
    QString storeid;
    QString terminalid;
    QDateTime now;      // request stamp, written "YYMMDDHHNNSS"
    QDateTime arrival;  // written "HH:NN"
    QString amount;
    QString distance;   // sent as "0" when a customer coordinate has fewer than 5 characters
    QString addr1, addr2, addr3;
    QString x, y;
};
QString FeeRequestLine(const FeeRequest &r);                                  // TD7004

// TD1000: pre-check; an empty sale number (a new request) is sent as one blank.
QString Precheck(const QString &storeid, const QString &saleno, const QString &addr1,
                 const QString &addr2, const QString &addr3, const QString &x, const QString &y);

// TD1010: dispatch or cancellation, 31 fields.
QString DispatchOrder(const DispatchStoreInfo &store, const DispatchOrderFields &order);

// Field 3 of "TD1010" for a request resent from the list: the stored request time when it
// has at least 15 characters, else the business date (today from 05:00, yesterday before)
// followed by the current time "HH:NN".
QString RequestStampForListRow(const QString &stored, const QDateTime &now);

// --- messages ------------------------------------------------------------------------
QString AgencyMessage(const QString &storeid, const QString &text);       // TD2001
QString RiderMessageLine(const QString &storeid, const QString &riderPhone,
                     const QString &text);                                // TD1003
QString RiderMessageAck(const QString &storeid, const QString &riderPhone); // TPHONE002_2

// --- acknowledgements ----------------------------------------------------------------
QString CancellationAck(const QString &storeid, const QString &saleno);   // TD1070
QString DenialAck(const QString &storeid, const QString &saleno);         // TD1050
// TD3071 / TD3072, with the code of the report that came in.
QString CompletionAck(const QString &code, const QString &storeid, const QString &saleno);
QString CardRecordAck(const QString &storeid, const QString &field2, const QString &field3); // TD3073

} // namespace DispatchMessages
