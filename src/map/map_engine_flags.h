#pragma once
// The switches the map starts the browser engine with, for a small engine on a shop's PC:
//   --no-unsandboxed-zygote      no second, unsandboxed template process (the engine runs its
//                                graphics in the program's own process, so nothing is forked
//                                from it; any helper that needs one is started on its own)
//   --renderer-process-limit=1   one page process for the map, however often it is reloaded
// The renderer sandbox stays as it is. A switch the machine already gives in
// QTWEBENGINE_CHROMIUM_FLAGS (with or without a value) is left as given there.

#include <QByteArray>

// `given` with the map's switches added.
QByteArray MapEngineFlags(const QByteArray &given);

// Puts MapEngineFlags into QTWEBENGINE_CHROMIUM_FLAGS; the engine reads them once, when its
// first profile is made, so this runs before that.
void UseMapEngineFlags();
