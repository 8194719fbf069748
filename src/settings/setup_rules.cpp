#include "settings/setup_rules.h"

#include "core/local_query.h"
#include "core/numbers.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace {

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString columnText(const QSqlQuery &query, int column) {
    const QVariant v = query.value(column);
    return v.isNull() ? QString() : v.toString();
}

// Runs the statements of a list in one transaction where the connection allows it, so
// that a long list is written at once and not row by row.
template <typename Body> bool inTransaction(const QSqlDatabase &db, Body body) {
    QSqlDatabase conn = db;
    const bool began = conn.transaction();
    bool ok = body();
    if (began && !conn.commit())
        ok = false;
    return ok;
}

} // namespace

SoundSettings BasicOptions::sound() const {
    SoundSettings s;
    s.soundOn = flag(soundOn);
    s.volume = QString::number(volume);
    s.internetCheck = flag(internetCheck);
    return s;
}

MainFormSwitches BasicOptions::switches() const {
    MainFormSwitches s;
    s.showOnMessage = flag(showOnMessage);
    s.mapView = flag(mapView);
    s.infoPanelAtBottom = flag(infoPanelAtBottom);
    s.memoAutoLoad = flag(memoAutoLoad);
    s.regionPreset = flag(regionPreset);
    s.customerAutoLoad = flag(!customerAutoLoadOff);
    return s;
}

BasicOptions ReadBasicOptions(const QSqlDatabase &db) {
    BasicOptions options;
    const QString one = QStringLiteral("1");
    if (const std::optional<SetupRow> sound = ReadSetupRow(db, QStringLiteral("delivery"), QStringLiteral("sound"))) {
        options.soundOn = sound->intText(1).trimmed() == one;
        // A number too large for the slider reads as its top; one that does not fit an
        // integer at all as the default.
        const std::optional<int> volume = TryToInt(DigitsOrDefault(sound->intText(2), QStringLiteral("3")));
        options.volume = volume ? std::clamp(*volume, 1, 3) : 3;
        options.internetCheck = sound->intText(3).trimmed() == one;
    }
    if (const std::optional<SetupRow> form = ReadSetupRow(db, QStringLiteral("myinfo"), QStringLiteral("mainform"))) {
        const auto value = [&](int n) { return DigitsOrDefault(form->value(n), QStringLiteral("0")); };
        options.showOnMessage = value(1) == one;
        options.mapView = value(2) == one;
        options.infoPanelAtBottom = value(3) == one;
        options.memoAutoLoad = value(4) == one;
        options.regionPreset = value(5) == one;
        options.customerAutoLoadOff = value(6) == QLatin1String("0");
    }
    return options;
}

bool SaveBasicOptions(const QSqlDatabase &db, const BasicOptions &options) {
    const bool sound = WriteSoundSettings(db, options.soundOn ? 1 : 0, options.volume, options.internetCheck ? 1 : 0);
    const bool form = WriteMainFormSwitches(db, options.switches());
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
    do {
        areas.append({columnText(query, 0), columnText(query, 1), columnText(query, 2)});
    } while (query.next());
    return areas;
}

bool SaveServiceAreas(const QSqlDatabase &db, const QList<AreaChoice> &areas) {
    return inTransaction(db, [&] {
        bool ok = true;
        QSqlQuery query(db);
        for (qsizetype i = 0; i < areas.size(); ++i) {
            ok = ExecLocalQuery(query, QStringLiteral("UPDATE AddrMaster SET datatype = ?, int1 = ? WHERE code = ?"),
                                QStringLiteral("Setup-AreaUpdate: "),
                                {flag(areas[i].shown), static_cast<int>(i + 1), areas[i].code}) &&
                 ok;
        }
        return ok;
    });
}

QList<AreaDetail> ReadAreaDetails(const QSqlDatabase &db, const QString &areaCode) {
    QList<AreaDetail> details;
    QSqlQuery query(db);
    if (!OpenLocalQuery(query,
                        QStringLiteral("SELECT code, dcode, dbunji, daddr, gno FROM AddrDetail "
                                       "WHERE code = ? ORDER BY code, daddr"),
                        QStringLiteral("Setup-Detail: "), {QStringLiteral("JU") + areaCode}))
        return details;
    do {
        details.append({columnText(query, 0), columnText(query, 1), columnText(query, 2), columnText(query, 3),
                        columnText(query, 4)});
    } while (query.next());
    return details;
}

bool DeleteAreaDetails(const QSqlDatabase &db, const QList<AreaDetail> &details) {
    return inTransaction(db, [&] {
        bool ok = true;
        QSqlQuery query(db);
        for (const AreaDetail &d : details)
            ok = ExecLocalQuery(query, QStringLiteral("DELETE FROM AddrDetail WHERE code = ? AND dcode = ?"),
                                QStringLiteral("Setup-DetailDelete: "), {d.code, d.dcode}) &&
                 ok;
        return ok;
    });
}
