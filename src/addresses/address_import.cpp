/*
 * Reads the agency's replies into plain values and writes them into the local address tables. An
 * import runs ReadZoneList, then MarkImportedAreas on those areas, then ChosenAreaCodes to build
 * the detail request, then ReadZoneDetails. ReplaceAddressBook then passes the chosen areas, the
 * details kept by DetailsToImport and the groups to ReplaceTables, which fills new tables and
 * switches them in. After login, ReadAddressChanges and ApplyAddressChangeRows update single lots
 * in place, each change in its own transaction. Area parts always go through Part, so "x" and
 * blank parts become the same non-null empty text that ApplyChange's lookup compares against.
 */
#include "addresses/address_import.h"

#include "core/numbers.h"
#include "core/local_query.h"
#include "core/logs.h"
#include "core/table_switch.h"

#include <QSqlQuery>
#include <QStringList>

#include <limits>

namespace {

// "x" stands for an empty part of an area name.
QString Part(const web::WebReply &row, const QString &name) {
    // Never a null text: a null binds as SQL NULL, which matches nothing.
    const QString value = row.require(name).trimmed();
    // Trimming comes first, so " x " also counts as empty. The result is a non-null empty text,
    // the value the IFNULL lookup in ApplyChange compares with.
    return value == QLatin1String("x") || value.isEmpty() ? QStringLiteral("") : value;
}

// True only for a member that is present and parses to a number above 0. "3" passes, while "0",
// "-1", text that is not a number and a missing member all fail.
bool Positive(const web::WebReply &reply, const QString &name) {
    const auto text = reply.text(name);
    if (!text)
        return false;
    const auto number = TryToInt(*text);
    return number && *number > 0;
}

// Only logs. The caller decides whether just the element is skipped or the whole reply is dropped.
void LogSkipped(const QString &tag, const web::MissingMember &e) {
    WriteInfoLog(tag + QStringLiteral("reply element without ") + e.member());
}

// Empty text stored as empty, never as NULL.
QString BindText(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text;
}

bool Exec(QSqlQuery &query, const QString &sql, const QString &tag, const QVariantList &binds = {}) {
    return ExecLocalQuery(query, sql, tag, binds);
}

} // namespace

QString ZoneArea::serviceArea() const {
    QStringList parts;
    for (const QString &p : {sido, gugun, dong, ri})
        if (!p.isEmpty())
            parts << p;
    // Example: sido "A", gugun "", dong "C" and ri "" give "A C". With all four parts empty the
    // result is empty.
    return parts.join(QLatin1Char(' ')).trimmed();
}

bool RepliedWithRecords(const web::WebReply &reply) {
    return Positive(reply, QStringLiteral("results")) && Positive(reply, QStringLiteral("records"));
}

std::optional<QList<ZoneArea>> ReadZoneList(const web::WebReply &reply) {
    if (!RepliedWithRecords(reply))
        return std::nullopt;
    QList<ZoneArea> areas;
    // A reply with positive records but no "rows" array gives an empty list, not std::nullopt.
    const int n = reply.arraySize(QStringLiteral("rows")).value_or(0);
    for (int i = 0; i < n; ++i) {
        try {
            const web::WebReply row = reply.requireElement(QStringLiteral("rows"), i);
            ZoneArea a;
            a.code = row.require(QStringLiteral("code")).trimmed();
            a.sido = Part(row, QStringLiteral("sido"));
            a.gugun = Part(row, QStringLiteral("gugun"));
            a.dong = Part(row, QStringLiteral("dong"));
            a.ri = Part(row, QStringLiteral("ri"));
            areas << a;
        } catch (const web::MissingMember &e) {
            LogSkipped(QStringLiteral("LoadZoneList: "), e);
        }
    }
    return areas;
}

void MarkImportedAreas(const QSqlDatabase &db, QList<ZoneArea> &areas) {
    QSqlQuery q(db);
    // The do/while reads the current row before calling next(), so OpenLocalQuery must leave the
    // query on its first row. It returns false when there is no row, and then nothing is ticked.
    if (!OpenLocalQuery(q,
                        QStringLiteral("SELECT sido, gugun, dong, ri FROM AddrMaster WHERE datatype = ? "
                                       "ORDER BY int1, dong, ri"),
                        QStringLiteral("LoadMaster: "), {QStringLiteral("1")}))
        return;
    do {
        const auto same = [&](int column, const QString &value) {
            return q.value(column).toString().trimmed() == value;
        };
        // Each stored row ticks only the first matching offered area. A second copy of the same
        // offered area stays unchosen, and stored rows that match no offered area are ignored.
        for (ZoneArea &a : areas) {
            if (same(0, a.sido) && same(1, a.gugun) && same(2, a.dong) && same(3, a.ri)) {
                a.chosen = true;
                break;
            }
        }
    } while (q.next());
}

QString ChosenAreaCodes(const QList<ZoneArea> &areas) {
    QString codes;
    for (const ZoneArea &a : areas)
        if (a.chosen)
            codes += a.code + QLatin1Char('|');
    return codes;
}

std::optional<ZoneImport> ReadZoneDetails(const web::WebReply &reply) {
    if (!RepliedWithRecords(reply))
        return std::nullopt;
    ZoneImport out;
    const int n = reply.arraySize(QStringLiteral("rows_detail")).value_or(0);
    for (int i = 0; i < n; ++i) {
        try {
            const web::WebReply row = reply.requireElement(QStringLiteral("rows_detail"), i);
            // Detail values are taken exactly as sent and are not trimmed, unlike the area parts.
            out.details << ZoneDetail{row.require(QStringLiteral("code")), row.require(QStringLiteral("dcode")),
                                      row.require(QStringLiteral("daddr")), row.require(QStringLiteral("dbunji")),
                                      row.require(QStringLiteral("gno"))};
        } catch (const web::MissingMember &e) {
            LogSkipped(QStringLiteral("AddrDetailSave: "), e);
        }
    }
    // A positive "records_group" with no "rows_group" array gives an empty group list, which still
    // replaces AddrGroup with an empty table. A missing or zero count leaves groups unset.
    if (Positive(reply, QStringLiteral("records_group"))) {
        QList<ZoneGroup> groups;
        const int g = reply.arraySize(QStringLiteral("rows_group")).value_or(0);
        for (int i = 0; i < g; ++i) {
            try {
                const web::WebReply row = reply.requireElement(QStringLiteral("rows_group"), i);
                groups << ZoneGroup{row.require(QStringLiteral("gno")), row.require(QStringLiteral("gname"))};
            } catch (const web::MissingMember &e) {
                LogSkipped(QStringLiteral("AddrGroupSave: "), e);
            }
        }
        out.groups = groups;
    }
    return out;
}

QList<ZoneDetail> DetailsToImport(const QList<ZoneArea> &areas, const QList<ZoneDetail> &details) {
    QList<ZoneDetail> out;
    for (const ZoneDetail &d : details) {
        const ZoneArea *owner = nullptr;
        for (const ZoneArea &a : areas) {
            // A detail is tied to an area by "JU" plus the area code. The first area with that
            // code decides.
            if (a.detailCode() == d.code) {
                owner = &a;
                break;
            }
        }
        // Example: area "7" chosen with "세부주소등록" off drops every detail coded "JU7". A detail
        // whose code belongs to no offered area is kept.
        if (owner && (!owner->chosen || !owner->withDetails))
            continue;
        out << d;
    }
    return out;
}

bool ReplaceAddressBook(const QSqlDatabase &db, const QList<ZoneArea> &areas, const ZoneImport &import,
                        bool *lockedOut) {
    // AddrGroup is replaced only when the reply brought groups; otherwise its file stays.
    QStringList tables{QStringLiteral("AddrMaster"), QStringLiteral("AddrDetail")};
    if (import.groups)
        tables << QStringLiteral("AddrGroup");
    const QList<ZoneDetail> details = DetailsToImport(areas, import.details);
    // Runs on the fresh connection that ReplaceTables hands over for the new tables. Returning
    // false means the new book is not switched in, and the previous one stays.
    const auto fill = [&](QSqlDatabase &fresh) {
        QSqlQuery q(fresh);
        bool ok = true;
        // The loop condition stops at the first failed insert, so a later success cannot hide the
        // failure. Unchosen areas are not stored at all.
        for (auto it = areas.cbegin(); ok && it != areas.cend(); ++it) {
            if (!it->chosen)
                continue;
            ok = Exec(q,
                      QStringLiteral("INSERT INTO AddrMaster (code, addr, sido, gugun, dong, ri, datatype) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      QStringLiteral("AddrMasterSave: "),
                      {BindText(it->code), BindText(it->serviceArea()), BindText(it->sido), BindText(it->gugun),
                       BindText(it->dong), BindText(it->ri), QStringLiteral("1")});
        }
        // Tens of thousands of lots: the statement is prepared once and run per lot.
        const QString insertDetail =
            QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno) VALUES (?, ?, ?, ?, ?)");
        // Releases the last master insert before the same query is prepared for the details.
        q.finish();
        // Prepared only when there are details, so an import without lots still succeeds with an
        // empty AddrDetail.
        if (ok && !details.isEmpty() && !q.prepare(insertDetail)) {
            WriteInfoLog(QStringLiteral("AddrDetailSave: ") + insertDetail);
            ok = false;
        }
        for (int i = 0; ok && i < details.size(); ++i) {
            const ZoneDetail &d = details[i];
            int column = 0;
            // Binds by position in the column order of insertDetail, so code, dcode, daddr, dbunji
            // and gno must stay in this order.
            for (const QString *value : {&d.code, &d.dcode, &d.daddr, &d.dbunji, &d.gno})
                q.bindValue(column++, *value);
            ok = q.exec();
            if (!ok)
                WriteInfoLog(QStringLiteral("AddrDetailSave: ") + insertDetail);
            // A false from the switch step stops the import just like a failed insert, and the new
            // tables are then not switched in.
            ok = ok && PassTableSwitchStep(TableSwitchStep::RowWritten, i);
        }
        if (import.groups) {
            for (auto it = import.groups->cbegin(); ok && it != import.groups->cend(); ++it)
                ok = Exec(q, QStringLiteral("INSERT INTO AddrGroup (gno, gname) VALUES (?, ?)"),
                          QStringLiteral("AddrGroupSave: "), {it->gno, it->gname});
        }
        return ok;
    };
    // ReplaceTables sets lockedOut itself when another copy is switching tables. In that case it
    // also returns false, so the log below is written then too.
    if (ReplaceTables(db, tables, fill, QStringLiteral("AddrMasterSave: "), lockedOut))
        return true;
    WriteInfoLog(QStringLiteral("AddrMasterSave: import rolled back, the previous address book is kept"));
    return false;
}

std::optional<QString> NextDetailNumber(const QString &largest) {
    const auto number = TryToInt(largest);
    // Text that is not a number gives no result. INT_MAX also gives std::nullopt, because adding 1
    // to it would overflow.
    if (!number || *number == std::numeric_limits<int>::max())
        return std::nullopt;
    const QString text = QString::number(*number + 1);
    // Example: 41 gives "0042", and 9999 gives "10000", which is left at 5 digits.
    return text.size() >= 4 ? text : text.rightJustified(4, QLatin1Char('0'));
}

std::optional<QList<AddressChange>> ReadAddressChanges(const web::WebReply &reply) {
    // Stricter than RepliedWithRecords: "results" must be exactly the text "1", so "01" or "2" are
    // refused.
    if (reply.textOr(QStringLiteral("results"), QString()) != QLatin1String("1") ||
        !Positive(reply, QStringLiteral("records")))
        return std::nullopt;
    QList<AddressChange> out;
    // The try surrounds the whole loop. One element lacking a member drops every change in the
    // reply, unlike the import readers, which skip only that element.
    try {
        const int n = reply.arraySize(QStringLiteral("rows")).value_or(0);
        for (int i = 0; i < n; ++i) {
            const web::WebReply row = reply.requireElement(QStringLiteral("rows"), i);
            out << AddressChange{Part(row, QStringLiteral("sido")), Part(row, QStringLiteral("gugun")),
                                 Part(row, QStringLiteral("dong")), Part(row, QStringLiteral("ri")),
                                 row.require(QStringLiteral("bunji")), row.require(QStringLiteral("apt")),
                                 row.require(QStringLiteral("gno"))};
        }
    } catch (const web::MissingMember &e) {
        LogSkipped(QStringLiteral("ApplyAddressChanges: "), e);
        return std::nullopt;
    }
    return out;
}

bool HasVisibleArea(const QSqlDatabase &db) {
    QSqlQuery q(db);
    // True when the query opened on a row. An AddrMaster that holds only rows of another datatype
    // counts as having no visible area.
    return OpenLocalQuery(q, QStringLiteral("SELECT code FROM AddrMaster WHERE datatype = ?"),
                          QStringLiteral("LoadMaster: "), {QStringLiteral("1")});
}

namespace {

// One change: the lot of the same number replaced, under the next detail number.
bool ApplyChange(QSqlDatabase &conn, const AddressChange &c) {
    QSqlQuery q(conn);
    const auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    // IFNULL lets a stored NULL part match the empty text that Part produces. An area not in
    // AddrMaster fails the lookup, so the change is skipped. When several rows match, the first
    // one is used.
    if (!OpenLocalQuery(q,
                        QStringLiteral("SELECT code FROM AddrMaster WHERE IFNULL(sido, '') = ? AND IFNULL(gugun, '') = ? "
                                       "AND IFNULL(dong, '') = ? AND IFNULL(ri, '') = ?"),
                        QStringLiteral("LoadMaster: "), {text(c.sido), text(c.gugun), text(c.dong), text(c.ri)}))
        return false;
    // The same key that ZoneArea::detailCode builds, so a change reaches the lots the import
    // wrote.
    const QString detailCode = QStringLiteral("JU") + q.value(0).toString().trimmed();
    QString largest;
    // When the area has no lot yet, largest stays a null text, and NextDetailNumber decides the
    // number that follows.
    if (OpenLocalQuery(q, QStringLiteral("SELECT dcode FROM AddrDetail WHERE code = ? ORDER BY dcode DESC LIMIT 1"),
                       QStringLiteral("LoadJibunD: "), {detailCode}))
        largest = q.value(0).toString();
    const auto next = NextDetailNumber(largest);
    if (!next) {
        WriteInfoLog(QStringLiteral("LoadJibunD: detail number out of range"));
        return false;
    }
    // Releases the read before a transaction opens on the same connection.
    q.finish();
    if (!conn.transaction())
        return false;
    // Deleting by lot number first means a changed lot replaces its old row, while a new lot is
    // simply added. Either way the lot gets the new detail number.
    const bool ok =
        Exec(q, QStringLiteral("DELETE FROM AddrDetail WHERE code = ? AND dbunji = ?"),
             QStringLiteral("AddrDetailDelete: "), {detailCode, c.bunji}) &&
        Exec(q, QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno) VALUES (?, ?, ?, ?, ?)"),
             QStringLiteral("AddrDetailInsert: "), {detailCode, *next, c.apt, c.bunji, c.gno});
    q.finish();
    // A failed delete, insert or commit is rolled back, so a lot is never deleted without its
    // replacement.
    if (ok && conn.commit())
        return true;
    conn.rollback();
    return false;
}

} // namespace

int ApplyAddressChangeRows(const QSqlDatabase &db, const QList<AddressChange> &changes) {
    // A copy of QSqlDatabase refers to the same connection. It is non-const here only because
    // transaction(), commit() and rollback() need that.
    QSqlDatabase conn = db;
    int applied = 0;
    // A failed change does not stop the rest. Only successes are counted, so the result can be
    // below changes.size().
    for (const AddressChange &c : changes)
        if (ApplyChange(conn, c))
            ++applied;
    return applied;
}
