/*
 * Reads and writes what the settings window shows. The basic options are read and clamped, then
 * written as two row updates. The service areas and area details are read in display order, and
 * their updates or deletions each run inside InTransaction. Each list write runs every statement
 * even after one has failed and reports false at the end, so one bad row never stops the rest.
 */
#include "settings/setup_rules.h"

#include "core/local_query.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace {

// Areas store their visibility as the text "1" or "0" in datatype.
QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A NULL column comes back as a null QString.
QString ColumnText(const QSqlQuery &query, int column) {
    const QVariant v = query.value(column);
    return v.isNull() ? QString() : v.toString();
}

// Runs the statements of a list in one transaction where the connection allows it, so
// that a long list is written at once and not row by row.
template <typename Body> bool InTransaction(const QSqlDatabase &db, Body body) {
    // transaction() and commit() are non-const, so a copy of the connection handle is used. When
    // no transaction could begin, the body still runs statement by statement. commit runs whether
    // the body succeeded or not, so the rows that were written are kept; a failed commit turns the
    // result false.
    QSqlDatabase conn = db;
    const bool began = conn.transaction();
    bool ok = body();
    if (began && !conn.commit())
        ok = false;
    return ok;
}

} // namespace

BasicOptions ReadBasicOptions(const QSqlDatabase &db) {
    BasicOptions options{ReadSoundSettings(db), ReadMainFormFlags(db)};
    // A number too large for the slider reads as its top, 0 as its bottom.
    options.sound.volume = std::clamp(options.sound.volume, 1, 3);
    return options;
}

bool SaveBasicOptions(const QSqlDatabase &db, const BasicOptions &options) {
    // Both writes run before their results are combined, so a failed sound row does not stop the
    // mainform row from being written.
    const bool sound = WriteSoundSettings(db, options.sound);
    const bool form = WriteMainFormFlags(db, options.mainForm);
    return sound && form;
}

QList<ServiceArea> ReadServiceAreas(const QSqlDatabase &db) {
    QList<ServiceArea> areas;
    QSqlQuery query(db);
    if (!OpenLocalQuery(query,
                        QStringLiteral("SELECT code, addr, datatype FROM AddrMaster "
                                       "ORDER BY int1, sido, gugun, dong, ri"),
                        QStringLiteral("Setup-Area: ")))
        return areas;
    // The row the query stands on is read before next(); when OpenLocalQuery fails, the list stays
    // empty.
    do {
        areas.append({ColumnText(query, 0), ColumnText(query, 1), ColumnText(query, 2)});
    } while (query.next());
    return areas;
}

bool SaveServiceAreas(const QSqlDatabase &db, const QList<AreaChoice> &areas) {
    return InTransaction(db, [&] {
        bool ok = true;
        QSqlQuery query(db);
        for (qsizetype i = 0; i < areas.size(); ++i) {
            // ok is placed last in the && so that the statement still runs after an earlier
            // failure. int1 is the position in the list counting from 1, so the third area in the
            // list gets int1 3.
            ok = ExecLocalQuery(query, QStringLiteral("UPDATE AddrMaster SET datatype = ?, int1 = ? WHERE code = ?"),
                                QStringLiteral("Setup-AreaUpdate: "),
                                {Flag(areas[i].shown), static_cast<int>(i + 1), areas[i].code}) &&
                 ok;
        }
        return ok;
    });
}

QList<AreaDetail> ReadAreaDetails(const QSqlDatabase &db, const QString &areaCode) {
    QList<AreaDetail> details;
    QSqlQuery query(db);
    // The stored code carries a "JU" prefix, so area "01" is looked up as "JU01".
    if (!OpenLocalQuery(query,
                        QStringLiteral("SELECT code, dcode, dbunji, daddr, gno FROM AddrDetail "
                                       "WHERE code = ? ORDER BY code, daddr"),
                        QStringLiteral("Setup-Detail: "), {QStringLiteral("JU") + areaCode}))
        return details;
    do {
        details.append({ColumnText(query, 0), ColumnText(query, 1), ColumnText(query, 2), ColumnText(query, 3),
                        ColumnText(query, 4)});
    } while (query.next());
    return details;
}

bool DeleteAreaDetails(const QSqlDatabase &db, const QList<AreaDetail> &details) {
    return InTransaction(db, [&] {
        bool ok = true;
        QSqlQuery query(db);
        // An empty list runs no statement and returns true. As in SaveServiceAreas, ok comes last
        // so every detail is tried.
        for (const AreaDetail &d : details)
            ok = ExecLocalQuery(query, QStringLiteral("DELETE FROM AddrDetail WHERE code = ? AND dcode = ?"),
                                QStringLiteral("Setup-DetailDelete: "), {d.code, d.dcode}) &&
                 ok;
        return ok;
    });
}
