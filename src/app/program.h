#pragma once
// The program's run: the single-instance check, the shared services, the main window
// and the message loop, until the main window has closed and its end-of-use notice has
// gone out (or timed out).

class QApplication;

// Returns the process's exit code.
int RunProgram(QApplication &app);
