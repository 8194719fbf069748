/*
 * Builds, without starting it, the caller-ID source named by the configuration: "modem" gives a
 * ModemCallerId on the configured port, "socket" gives a SocketCallerId under the work directory,
 * and any other kind gives nullptr.
 */
#include "callerid/caller_id_choice.h"

#include "callerid/modem_caller_id.h"
#include "callerid/socket_caller_id.h"
#include "core/config.h"
#include "core/logs.h"
#include "core/paths.h"

#include <QDir>

CallerIdSource *CreateCallerIdSource(const Config &config, QObject *parent) {
    const QString kind = config.callerIdSource();
    if (kind == QLatin1String("modem")) {
        if (config.callerIdPort().isEmpty()) {
            WriteInfoLog(QStringLiteral("CallerId: a modem is chosen but no port is set"));
            return nullptr;
        }
        ModemCallerId::Options o;
        o.port = config.callerIdPort();
        // A speed of zero or below falls back to 115200, so a speed of 0 opens at 115200.
        o.speed = config.callerIdSpeed() > 0 ? config.callerIdSpeed() : 115200;
        return new ModemCallerId(o, parent);
    }
    if (kind == QLatin1String("socket")) {
        const QString name = config.callerIdSocket().isEmpty() ? QStringLiteral("callerid.sock")
                                                                 : config.callerIdSocket();
        // A relative socket name resolves inside the work directory, and an absolute one is kept
        // as it is.
        return new SocketCallerId(QDir(Paths::WorkDir()).absoluteFilePath(name), parent);
    }
    // An empty kind or "none" is silent, and any other unknown kind is logged, cut to 40
    // characters.
    if (!kind.isEmpty() && kind != QLatin1String("none"))
        WriteInfoLog(QStringLiteral("CallerId: unknown source \"%1\"").arg(kind.left(40)));
    return nullptr;
}

QString NoCallerIdDeviceText() { return QStringLiteral("발신자 표시 장치가 설정되어 있지 않습니다."); }
