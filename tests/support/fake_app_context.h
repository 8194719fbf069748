#pragma once
// The services every window shares (`AppContext`), for a test: real local tables in the
// working folder and a real web client over the clock and configuration the test gives, with
// fakes for the keyring, the system clock and the single-instance lock, and this build's map,
// sound and workbook modules. Made once the test's
// configuration is set up; it outlives every window made from `ctx`.

#include "app/app_context.h"
#include "core/local_tables.h"
#include "core/logs.h"
#include "support/built_modules.h"
#include "support/fake_credential_store.h"
#include "support/fake_platform.h"
#include "web/web_client.h"

struct FakeAppServices {
    FakeAppServices(Clock &clock, const Config &config, bool keyringAvailable = true)
        : web(config, clock), credentials(keyringAvailable), ctx{clock,
                                                                 config,
                                                                 tables,
                                                                 web,
                                                                 credentials,
                                                                 clockSetter,
                                                                 instance,
                                                                 QString(),
                                                                 BuiltMapModuleFile(),
                                                                 BuiltSoundModuleFile(),
                                                                 BuiltWorkbookModuleFile()} {}
    FakeAppServices(const FakeAppServices &) = delete;
    FakeAppServices &operator=(const FakeAppServices &) = delete;

    LocalTables tables;
    web::WebClient web;
    FakeCredentialStore credentials;
    FakeSystemClockSetter clockSetter;
    bool held = false; // another copy of the program holds the single-instance lock
    FakeSingleInstance instance{&held};
    AppContext ctx;
};

// The logs stamp their lines with this clock while the scope lasts.
class LogClockScope {
public:
    explicit LogClockScope(Clock &clock) { SetLogClock(&clock); }
    ~LogClockScope() { SetLogClock(nullptr); }
    LogClockScope(const LogClockScope &) = delete;
    LogClockScope &operator=(const LogClockScope &) = delete;
};
