#pragma once
// What every fuzz target shares: a working folder of its own, a quiet Qt, and a check
// that ends the run loudly when a reader breaks a promise.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

inline void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Points the program's working folder at a fresh temporary one (logs land there) and
// starts the application object the readers may need. Returns the folder's path.
inline QString StartApplication(int *argc, char ***argv) {
    static QTemporaryDir home;
    qputenv("QUENBYPC_HOME", home.path().toLocal8Bit());
    qInstallMessageHandler(Quiet);
    static QCoreApplication app(*argc, *argv);
    return home.path();
}

inline QByteArray Bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// ASCII digits only, and at least one.
inline bool AsciiDigits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace fuzz
