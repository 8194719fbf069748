/*
 * Maps between short and full region names through two parallel tables whose rows line up by
 * index.
 */
#include "core/region_names.h"


const QStringList &RegionShortNames() {
    static const QStringList names = {
        QStringLiteral("서울"), QStringLiteral("인천"), QStringLiteral("대전"),
        QStringLiteral("대구"), QStringLiteral("부산"), QStringLiteral("울산"),
        QStringLiteral("광주"), QStringLiteral("세종"), QStringLiteral("강원"),
        QStringLiteral("경기"), QStringLiteral("경남"), QStringLiteral("경북"),
        QStringLiteral("전남"), QStringLiteral("전북"), QStringLiteral("제주"),
        QStringLiteral("충남"), QStringLiteral("충북"),
    };
    // Function-local statics are built once, thread-safely, on the first call, and the returned
    // reference stays valid for the whole run.
    return names;
}

const QStringList &RegionFullNames() {
    static const QStringList names = {
        QStringLiteral("서울특별시"), QStringLiteral("인천광역시"),
        QStringLiteral("대전광역시"), QStringLiteral("대구광역시"),
        QStringLiteral("부산광역시"), QStringLiteral("울산광역시"),
        QStringLiteral("광주광역시"), QStringLiteral("세종특별자치시"),
        QStringLiteral("강원도"),     QStringLiteral("경기도"),
        QStringLiteral("경상남도"),   QStringLiteral("경상북도"),
        QStringLiteral("전라남도"),   QStringLiteral("전라북도"),
        QStringLiteral("제주특별자치도"), QStringLiteral("충청남도"),
        QStringLiteral("충청북도"),
    };
    return names;
}

QString ConvertRegionName(const QString &text, const QString &direction) {
    if (text.trimmed().isEmpty())
        return {};
    const bool toShort = direction == QLatin1String("1");
    const QStringList &search = toShort ? RegionFullNames() : RegionShortNames();
    const QStringList &result = toShort ? RegionShortNames() : RegionFullNames();
    // Rows are tried in table order and the first name contained anywhere in the text wins; the
    // row number indexes both tables alike.
    for (qsizetype row = 0; row < search.size(); ++row) {
        if (text.contains(search.at(row)))
            return result.at(row) + QLatin1Char('|') + QString::number(row);
    }
    // Without a hit the text comes back as given, untrimmed, with row -1.
    return text + QStringLiteral("|-1");
}
