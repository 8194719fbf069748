#pragma once
// The switches the map starts the browser engine with, for a small engine on a shop's PC:
//   --no-unsandboxed-zygote      no second, unsandboxed template process (the engine runs its
//                                graphics in the program's own process, so nothing is forked
//                                from it; any helper that needs one is started on its own)
//   --renderer-process-limit=1   one page process for the map, however often it is reloaded
//   --js-flags=--lite-mode       the page's scripts run in the script engine's low-memory mode:
//                                interpreted, without optimising compiler or machine code, so
//                                without WebAssembly (about 6 MB resident and proportional less
//                                in the page process; the map's scripts are light, the time to
//                                the marked store unchanged)
// With the map shown, the engine's processes are the program itself (network, drawing and
// storage run in it), the template process the page process is forked from (with the sandbox
// on, also the reaper it leaves as the first process of its namespace) and the page process.
// Most of their resident memory is the engine's library mapped in each of them, which no
// switch spares.
// Where the sandbox is off already (QTWEBENGINE_DISABLE_SANDBOX or --no-sandbox, as a run as
// root must have it), the template process serves the sandbox alone, and the page process is
// started on its own instead:
//   --no-zygote                  no template process (about 22 MB resident less)
// The renderer sandbox stays as it is. A switch the machine already gives in
// QTWEBENGINE_CHROMIUM_FLAGS (with or without a value) is left as given there.

#include <QByteArray>

// `given` with the map's switches added; `sandboxOff` tells that the engine runs without its
// renderer sandbox.
QByteArray MapEngineFlags(const QByteArray &given, bool sandboxOff);

// Puts MapEngineFlags into QTWEBENGINE_CHROMIUM_FLAGS; the engine reads them once, when its
// first profile is made, so this runs before that.
void UseMapEngineFlags();
