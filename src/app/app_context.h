#pragma once
// The services every window of the program shares, owned by the program (or by a test)
// and outliving every window. Tests fill it with fakes or with real parts aimed at
// agency-sim on loopback.

#include "core/config.h"

class Clock;
class CredentialStore;
class SingleInstance;
class SystemClockSetter;
class LocalTables;
namespace web {
class WebClient;
}

struct AppContext {
    Clock &clock;
    const Config &config;
    LocalTables &dm;
    web::WebClient &web;
    CredentialStore &credentials;
    SystemClockSetter &clockSetter;
    SingleInstance &singleInstance;
    QString loginSettingsFile;  // empty: quenbypc.ini of the working folder
    QString mapModuleFile;      // the map's engine module; empty: looked for beside the program
    QString soundModuleFile;    // the sound module; empty: looked for beside the program
    QString workbookModuleFile; // the workbook module of the exports; empty: looked for beside the program
};
