#pragma once
// Every write to the local customer table MEMBER. The customer of a submitted order: a
// known customer's row is refreshed, a new telephone gets the next free customer number.
// Telephones of 8 digits or fewer are not kept. The dispatch write-backs unlink a finished
// request and follow an address the agency corrected. Every value is bound; a failing
// statement is logged by the statement runners and does not stop the caller.

#include <QDateTime>
#include <QString>

class LocalTables;

struct CustomerRecord {
    QString phone;              // as typed
    QString addr1, addr2, addr3;
    QString x, y;
    QString memo;
    QString safeNumber;
    QString saleno;
};

enum class CustomerRecordResult { Skipped, Updated, Inserted, Failed };

// `customerNo` is the number the phone lookup found (empty: none found).
CustomerRecordResult SaveCustomerRecord(LocalTables &tables, const CustomerRecord &record, const QString &customerNo,
                                        const QDateTime &now);

// The customer rows linked to this sale number are unlinked from it (the request has
// ended). `tag` names the caller in the info log.
void UnlinkCustomerSale(LocalTables &tables, const QString &saleno, const QString &tag);

// The agency corrected the address of a request: the customer row `customerNo` linked to
// that sale number takes the corrected lines.
void UpdateCustomerAddress(LocalTables &tables, int customerNo, const QString &saleno, const QString &addr1,
                           const QString &addr2, const QString &addr3);
