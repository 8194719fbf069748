#pragma once
// The service-area address book in memory: the visible areas, the details of those
// areas with their initial consonants, and the groups. It is read from the tables once
// (LoadAddressBook); every consonant press or typed initial filters these lists and
// never touches the tables again.

#include "core/table_rows.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

struct AreaEntry {
    QString code, addr, sido, gugun, dong, ri;

    // `ri` when it is not empty, else `dong`.
    QString label() const;
    // sido gugun dong ri joined by single blanks, empty parts left out.
    QString addressLine() const;
    // The code its details carry: "JU" + code.
    QString detailCode() const;
};

struct DetailEntry {
    QString code, dcode, daddr, dbunji, gno;
    QString initials; // `dcho`, or the initials of `daddr` when that is empty
};
Q_DECLARE_TYPEINFO(DetailEntry, Q_RELOCATABLE_TYPE);

struct GroupEntry {
    QString gno, gname;
};

struct AddressBook {
    QList<AreaEntry> areas;     // visible areas, in their display order
    QList<DetailEntry> details; // details of visible areas, ordered by code, daddr, dbunji
    QList<GroupEntry> groups;   // row 0 is "0" / "그룹전체"
    // Indexes into `details` ordered by code then daddr, and by daddr alone (both stable
    // over the load order), so that a filter never sorts.
    QVector<int> byCode;
    QVector<int> byName;

    bool hasAreas() const { return !areas.isEmpty(); }
    // The area whose detail code ("JU" + code) is the given one; nullptr when none.
    const AreaEntry *areaForDetailCode(const QString &detailCode) const;
    void clear();
};

// Fills the book from AddrMaster (datatype "1", by int1, dong, ri), AddrDetail (rows
// of visible areas only, by code, daddr, dbunji without regard to case, see CompareNoCase)
// and AddrGroup (by gname, after "0" / "그룹전체"). Every value is trimmed. Returns false
// when there is no visible area or the area statement failed; the book is then empty. A
// later statement that fails leaves the book partly filled. `reader` chooses how the rows
// are read (core/table_rows.h); both give the same book.
bool LoadAddressBook(const QSqlDatabase &db, AddressBook &book, TableRows::Reader reader = TableRows::Reader::Best);

// Texts compared as the tables' case-blind rule compares them: negative, 0 or positive.
int CompareNoCase(QStringView a, QStringView b);

// Builds the two orders of book.details (run by LoadAddressBook; tests that fill a book
// by hand call it too).
void IndexDetails(AddressBook &book);

// Indexes of the areas shown for a consonant key: labelled areas whose label matches
// the key, or every labelled area for "reset".
QVector<int> FilterAreas(const AddressBook &book, const QString &key);

// Indexes of the details shown, in display order. With key "reset" the details of the
// area (none without an area code); otherwise the details of the area (of every area
// when areaCode is empty) with a name, whose initials contain `initials` when given,
// else whose name matches the key.
QVector<int> FilterDetails(const AddressBook &book, const QString &areaCode,
                           const QString &initials, const QString &key);

// Details of the area (when an area code is given) and of the group (when gno is not
// empty), in the order by code (area given) or by name (no area).
QVector<int> DetailsOfAreaAndGroup(const AddressBook &book, const QString &areaCode,
                                   const QString &gno);

// Blocks per grid row from the grid's width: areas 90 px a block (at least 1),
// details 156 px a block (1 below 157 px).
int AreaBlockCount(int width);
int DetailBlockCount(int width);
