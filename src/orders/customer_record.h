#pragma once
// The customer of a submitted order in the local table MEMBER: a known customer's row is
// refreshed, a new telephone gets the next free customer number. Telephones of 8 digits
// or fewer are not kept. Every value is bound; a failing statement is logged by the
// statement runners and does not stop the order.

#include <QDateTime>
#include <QString>

class Tdmf;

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
CustomerRecordResult SaveCustomerRecord(Tdmf &tables, const CustomerRecord &record, const QString &customerNo,
                                        const QDateTime &now);
