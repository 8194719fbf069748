#pragma once
// The map's engine module of this build, written beside the program (build/src/app) while
// the test programs sit two folders down in build/tests/<folder>.

#include <QCoreApplication>
#include <QDir>

inline QString BuiltMapModuleFile() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../src/app/quenbypc-map.so"));
}
