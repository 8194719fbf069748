#pragma once
// Whether the browser engine can run here before it is started. Chromium ends the whole
// process when it is started as root with its sandbox on, and it cannot start without its
// helper process, so the map checks first and shows a Korean note in place of the page
// instead of taking the program down.

#include <QString>

struct MapEngineFacts {
    bool root = false;            // the effective user is root
    bool sandboxDisabled = false; // QTWEBENGINE_DISABLE_SANDBOX or --no-sandbox in the engine's flags
    bool helperPresent = true;    // the engine's helper process (QtWebEngineProcess) exists
};

// The facts of this process and machine.
MapEngineFacts CurrentMapEngineFacts();

// The Korean text the map panel shows in place of the page; empty when the engine may
// be started.
QString MapEngineProblem(const MapEngineFacts &facts);

// Shown after the render process has ended twice.
QString MapRenderCrashText();
