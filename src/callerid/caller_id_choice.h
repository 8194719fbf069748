#pragma once
// Choosing the caller-ID source: quenbypc.conf's [callerid] section names one of the
// sources (a modem, a local socket) or none.

#include <QString>

class CallerIdSource;
class Config;
class QObject;

// The source that quenbypc.conf's [callerid] section chooses, not started yet; nullptr when
// none is configured (or a modem without a port).
CallerIdSource *CreateCallerIdSource(const Config &config, QObject *parent);

// The text shown where the call list would be when no caller-ID device is set up.
QString NoCallerIdDeviceText();
