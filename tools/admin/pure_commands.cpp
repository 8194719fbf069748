// The admin subcommands over the pure pieces: initials, coordinate conversion, the
// phone check and the request key. Their output forms are read by scripts.

#include "admin_commands.h"

#include "addresses/geo_conv.h"
#include "addresses/hangul.h"
#include "customers/phone_check.h"
#include "core/config.h"
#include "web/request_key.h"

#include <QDate>

namespace {

// Prints the usage text and returns 2, the status every subcommand here uses for bad arguments, as
// distinct from 1 for an operation that ran and failed.
int Usage(QTextStream &err) {
    err << AdminUsage();
    return 2;
}

bool ReadNumber(const QString &text, double &value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

} // namespace

int RunInitials(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 1)
        return Usage(err);
    out << HangulSyllable::Initials(args.at(0)) << '\n';
    return 0;
}

// geo to-tm128 <lat> <lon>  ->  "<x> <y>" (KATEC metres, 3 decimals)
// geo to-wgs84 <x> <y>      ->  "<lat> <lon>" (degrees, 7 decimals)
int RunGeo(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 3)
        return Usage(err);
    double first = 0, second = 0;
    if (!ReadNumber(args.at(1), first) || !ReadNumber(args.at(2), second))
        return Usage(err);
    const QString &mode = args.at(0);
    try {
        if (mode == QLatin1String("to-tm128")) {
            const auto p = GeoConverter::GeoToTm128().Convert(first, second);
            out << QString::number(p.x, 'f', 3) << ' ' << QString::number(p.y, 'f', 3) << '\n';
            return 0;
        }
        if (mode == QLatin1String("to-wgs84")) {
            // The arguments are passed as (y, x) and the result printed as p.y then p.x. Both
            // converters thus take the northing or latitude first, as the to-tm128 call does with
            // lat, lon, while the command line keeps x y and prints lat lon.
            const auto p = GeoConverter::Tm128ToGeo().Convert(second, first);
            out << QString::number(p.y, 'f', 7) << ' ' << QString::number(p.x, 'f', 7) << '\n';
            return 0;
        }
    } catch (const GeoConvError &e) {
        err << e.what() << '\n';
        return 1;
    }
    // Reached only for an unknown mode; the numbers were already accepted, so "geo foo 1 2" still
    // ends with status 2.
    return Usage(err);
}

int RunPhoneCheck(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 1)
        return Usage(err);
    const bool plausible = CheckCustomerPhone(args.at(0));
    out << (plausible ? "plausible" : "implausible") << '\n';
    // Implausible numbers exit with 1, so scripts can test the status instead of parsing the word.
    return plausible ? 0 : 1;
}

int RunRequestKey(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 1)
        return Usage(err);
    // The format is strict: "2024-2-3" or an impossible date like "2024-02-30" gives an invalid
    // date and the usage text.
    const QDate date = QDate::fromString(args.at(0), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return Usage(err);
    out << RequestKey(date, Config::loadDefault()) << '\n';
    return 0;
}
