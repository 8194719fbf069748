#pragma once
// This build's loadable modules (the map's engine, the sound output, the workbook writer), written beside the
// program (build/src/app) while the test programs sit two folders down in build/tests/<folder>.

#include <QCoreApplication>
#include <QDir>

inline QString BuiltModuleFile(const QString &name) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../src/app/") + name);
}
inline QString BuiltMapModuleFile() {
    return BuiltModuleFile(QStringLiteral("quenbypc-map.so"));
}
inline QString BuiltSoundModuleFile() {
    return BuiltModuleFile(QStringLiteral("quenbypc-sound.so"));
}
inline QString BuiltWorkbookModuleFile() {
    return BuiltModuleFile(QStringLiteral("quenbypc-workbook.so"));
}
