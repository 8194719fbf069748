/*
 * Fills the local tables with a benchmark address book: `areas` rows in AddrMaster, then `details`
 * rows in AddrDetail, all inside one transaction on the LocalTables database, committed once at
 * the end. Area codes run from 1000 upward. Each detail is dealt round-robin to area 1000 + i %
 * areas under a "JU" code. Detail names are built by cycling fixed brand and kind lists.
 */
#pragma once
// An address book of a busy agency for the benchmarks: `areas` areas of one district and
// `details` apartment, villa and office details spread over them, written in one
// transaction.

#include "core/local_query.h"
#include "core/local_tables.h"

#include <QSqlQuery>
#include <QStringList>

inline void SeedAddressBook(LocalTables &dmf, int areas, int details) {
    // The eight dong names repeat every eight areas, with a numeric suffix a / 8 + 1, so area 9
    // gets dongs[1] followed by "2".
    const QStringList dongs{QStringLiteral("역삼동"), QStringLiteral("삼성동"), QStringLiteral("대치동"),
                            QStringLiteral("개포동"), QStringLiteral("논현동"), QStringLiteral("신사동"),
                            QStringLiteral("청담동"), QStringLiteral("압구정동")};
    const QStringList brands{QStringLiteral("삼익"), QStringLiteral("현대"), QStringLiteral("한신"),
                             QStringLiteral("대림"), QStringLiteral("우성"), QStringLiteral("롯데캐슬"),
                             QStringLiteral("푸르지오"), QStringLiteral("래미안"), QStringLiteral("SK뷰"),
                             QStringLiteral("쌍용"), QStringLiteral("꿈에그린"), QStringLiteral("주공")};
    const QStringList kinds{QStringLiteral("아파트"), QStringLiteral("빌라"), QStringLiteral("오피스텔"),
                            QStringLiteral("상가"), QStringLiteral("타워")};
    QSqlDatabase db = dmf.database();
    db.transaction();
    QSqlQuery q = dmf.query();
    for (int a = 0; a < areas; ++a)
        ExecLocalQuery(q,
                       QStringLiteral("INSERT INTO AddrMaster (code, sido, gugun, dong, ri, datatype, int1) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       QStringLiteral("Bench: "),
                       {QString::number(1000 + a), QStringLiteral("서울"), QStringLiteral("강남구"),
                        dongs[a % dongs.size()] + QString::number(a / dongs.size() + 1), QString(),
                        QStringLiteral("1"), a});
    // Detail 13, for example, gets brands[1] + kinds[(13 / 12) % 5 = 1] + "114동", bunji "113" and
    // gno "1". The dcode is simply i.
    for (int i = 0; i < details; ++i)
        ExecLocalQuery(q,
                       QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno, dcho) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       QStringLiteral("Bench: "),
                       {QStringLiteral("JU%1").arg(1000 + i % areas), QString::number(i),
                        brands[i % brands.size()] + kinds[(i / brands.size()) % kinds.size()] +
                            QString::number(101 + i % 30) + QStringLiteral("동"),
                        QString::number(100 + i % 900), QString::number(i % 4), QString()});
    // Nothing is visible to other readers until this commit, and the 20,000 inserts share one
    // commit.
    db.commit();
}
