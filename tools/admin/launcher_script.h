#pragma once
// The launcher a per-user install puts in ~/.local/bin: a POSIX shell script, so that it
// keeps working whatever version "current" points at.

#include <QByteArray>
#include <QString>

// The script for the install root `root`.
QByteArray LauncherScript(const QString &root);
