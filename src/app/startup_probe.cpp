/*
 * Reports each start-up stage on stdout, with the process's peak resident size taken from
 * /proc/self/status, when the probe variable is set, and ends the process after the login stage.
 */
#include "app/startup_probe.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

// VmHWM of /proc/self/status: the peak resident set size in kB; -1 where unknown.
long PeakResidentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

bool StartupProbeEnabled() { return qEnvironmentVariableIsSet("QUENBYPC_STARTUP_PROBE"); }

void ReportStartupStage(const QString &stage) {
    if (!StartupProbeEnabled())
        return;
    std::printf("startup-probe %s %ld\n", stage.toLatin1().constData(), PeakResidentKb());
    // The flush comes first because _Exit below ends the process without flushing stdio buffers.
    std::fflush(stdout);
    if (stage == QLatin1String("login"))
        std::_Exit(0);
}
