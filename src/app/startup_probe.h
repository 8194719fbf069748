#pragma once
// Start-up measurement for the benchmarks: with QUENBYPC_STARTUP_PROBE set in the
// environment, the program prints "startup-probe <stage> <peak resident kB>" on stdout at
// each stage of its start ("armed": the login timer is armed; "timer": its time is up;
// "login": the login window is on screen) and ends at once after the login stage, without
// touching any file. The timer's own wait, which the system may shorten or lengthen by
// a twentieth, is what lies between "armed" and "timer".

#include <QString>

bool StartupProbeEnabled();
void ReportStartupStage(const QString &stage);
