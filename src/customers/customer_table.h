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

// The customer of a changed request (the order detail). Nothing is kept for a telephone
// of 8 digits or fewer, and M_SALENO is never written.
// - With a customer number: a new telephone (not a safe number, "050...") removes the
//   other rows of that telephone and takes the customer's row with addresses, position,
//   memo and safe number; an unchanged telephone refreshes only the addresses, the
//   position and the memo; a new telephone that is a safe number changes nothing.
// - Without: unless the telephone is a safe number, the row of that telephone is
//   refreshed, or a new one is added with the next customer number.
// `openingPhone` is the telephone the request had when the detail was opened.
CustomerRecordResult SaveChangedCustomerRecord(LocalTables &tables, const CustomerRecord &record,
                                               const QString &customerNo, const QString &openingPhone,
                                               const QDateTime &now);

// The number of the customer whose safe number (M_ANSIM) is `safeDigits`; empty when none.
QString CustomerNoBySafeNumber(LocalTables &tables, const QString &safeDigits);

// The customer rows linked to this sale number are unlinked from it (the request has
// ended). `tag` names the caller in the info log.
void UnlinkCustomerSale(LocalTables &tables, const QString &saleno, const QString &tag);

// The agency corrected the address of a request: the customer row `customerNo` linked to
// that sale number takes the corrected lines.
void UpdateCustomerAddress(LocalTables &tables, int customerNo, const QString &saleno, const QString &addr1,
                           const QString &addr2, const QString &addr3);
