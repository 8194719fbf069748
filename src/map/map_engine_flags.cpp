/*
 * Adds to the given engine switches each map switch whose name they lack, then writes the result
 * back to the environment.
 */
#include "map/map_engine_flags.h"

#include "map/map_engine_check.h"

#include <QList>

namespace {

// What each spares is told in the header.
const QList<QByteArray> kMapSwitches{QByteArrayLiteral("--no-unsandboxed-zygote"),
                                     QByteArrayLiteral("--renderer-process-limit=1"),
                                     QByteArrayLiteral("--js-flags=--lite-mode")};

// "--name" of "--name=value".
QByteArray SwitchName(const QByteArray &flag) {
    const qsizetype eq = flag.indexOf('=');
    // For "--js-flags=--lite-mode" this gives "--js-flags"; a flag without '=' is its own name.
    return eq < 0 ? flag : flag.left(eq);
}

} // namespace

QByteArray MapEngineFlags(const QByteArray &given, bool sandboxOff) {
    QList<QByteArray> flags = given.simplified().split(' ');
    // Splitting an empty string yields one empty item; it is dropped so that no stray space is
    // joined in.
    flags.removeAll(QByteArray());
    QList<QByteArray> names;
    for (const QByteArray &flag : flags)
        names << SwitchName(flag);
    QList<QByteArray> wanted = kMapSwitches;
    if (sandboxOff)
        wanted << QByteArrayLiteral("--no-zygote");
    // Only names are compared, so a given "--renderer-process-limit=4" keeps its value.
    for (const QByteArray &flag : std::as_const(wanted))
        if (!names.contains(SwitchName(flag)))
            flags << flag;
    return flags.join(' ');
}

void UseMapEngineFlags() {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            MapEngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), CurrentMapEngineFacts().sandboxDisabled));
}
