#pragma once
// The statements of the customer-management window on MEMBER and TELLIST: the customer
// list and the call list by pages, their counts, the deletions, and one customer read
// for the order form. No widgets here.
//
// A phone search is a contains-match on the number with the typed text taken
// literally ("%" and "_" match only themselves). Lists are read in pages (keyset: the
// next page starts after the last row read), so a table of hundreds of thousands of
// rows is never read whole to show a screen of it.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LocalTables;

// Columns of the two grids (the call grid uses the same positions).
namespace CustomerColumn {
constexpr int Check = 0; // check box (customers) / running number (calls)
constexpr int No = 1;    // M_NO
constexpr int Tel1 = 2;  // M_TEL1 / TL_TEL
constexpr int Tel2 = 3;  // ... Tel5 = 6
constexpr int Addr1 = 7;
constexpr int Addr2 = 8;
constexpr int Addr3 = 9;
constexpr int NewAddr1 = 10;
constexpr int NewAddr2 = 11;
constexpr int MapX = 12;
constexpr int MapY = 13;
constexpr int Memo = 14;
constexpr int RegDate = 15;
constexpr int Count = 16;
} // namespace CustomerColumn

// One row of either grid: its 16 cells and the keys the next page starts after.
struct CustomerGridRow {
    qlonglong key = 0; // M_NO (customers) or the TELLIST row id (calls)
    QString sortText;  // TL_REGDATE of a call (calls are newest first)
    QStringList cells; // CustomerColumn::Count cells; column 0 is left empty
};

// The contains-match pattern of a search text for LIKE ... ESCAPE '\'.
QString ContainsPattern(const QString &text);

// Customers whose M_TEL1 contains `search` (all when it is empty), by M_NO, at most
// `limit` of them after customer number `afterNo`. `ok` is false when the statement
// failed. Tag "LoadMember: ".
QList<CustomerGridRow> LoadMemberPage(LocalTables &tables, const QString &search, qlonglong afterNo, int limit,
                                      bool *ok = nullptr);
// How many customers LoadMemberPage would list in all; -1 when the statement failed.
qlonglong CountMembers(LocalTables &tables, const QString &search);
// Every customer of the search in order, handed to `row` one at a time (which returns
// false to stop). False when a statement failed.
bool ForEachMember(LocalTables &tables, const QString &search, const std::function<bool(const CustomerGridRow &)> &row);

// The period of the call list: from the first day 00:00:00 to the last day 23:59:59.
struct CallPeriod {
    QString from; // "YYYY-MM-DD 00:00:00"
    QString to;   // "YYYY-MM-DD 23:59:59"
};
CallPeriod CallPeriodOf(const QDate &first, const QDate &last);

// Calls of the period whose TL_TEL contains `search` (all when empty), newest first,
// each with M_NO and M_BIGO of the customer whose M_TEL1 is the caller's number (both
// empty when there is none). `after` is the last row of the page before (nullptr for
// the first page). Tag "LoadMember: ".
QList<CustomerGridRow> LoadCallPage(LocalTables &tables, const CallPeriod &period, const QString &search,
                                    const CustomerGridRow *after, int limit, bool *ok = nullptr);
qlonglong CountCalls(LocalTables &tables, const CallPeriod &period, const QString &search);

// Deletes the customers with these numbers as one: all of them or, on a failure, none.
// Calls and deliveries are not touched. Tag "DelMember:".
bool DeleteCustomers(LocalTables &tables, const QList<qlonglong> &customerNos);
// Deletes every call of the period, whatever its number. Tag "DelTelList:".
bool DeleteCallsOfPeriod(LocalTables &tables, const CallPeriod &period);

// A customer as the order form takes it.
struct CustomerForOrder {
    qlonglong no = 0;
    QString tel1;
    QString addr1, addr2, addr3; // trimmed
    QString memo;
    QString x, y; // DigitsOrDefault(..., "0")
};
// The customer with this number; nothing when there is none. Tag "LoadMember: ".
std::optional<CustomerForOrder> LoadCustomer(LocalTables &tables, qlonglong customerNo);
