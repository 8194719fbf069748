#pragma once
// The names of the 17 provinces and metropolitan cities of Korea, short and full.

#include <QString>
#include <QStringList>

// The 17 provinces and metropolitan cities of Korea, short and full names, row by row.
const QStringList &RegionShortNames();

const QStringList &RegionFullNames();

// Direction "1": the first full name (in table order) found in the text gives its short
// name; any other direction: the first short name found gives its full name. The result
// is name + "|" + row (0..16); text + "|-1" without a hit; empty for a blank text.
QString ConvertRegionName(const QString &text, const QString &direction);
