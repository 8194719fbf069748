#pragma once
// The subcommands of quenbypc-admin. Each takes the words after its name, writes
// its result to out and its complaints to err, and returns the exit code
// (2 for bad arguments, after printing the usage line to err).

#include <QStringList>
#include <QTextStream>

int runTables(const QStringList &args, QTextStream &out, QTextStream &err);
int runInitials(const QStringList &args, QTextStream &out, QTextStream &err);
int runGeo(const QStringList &args, QTextStream &out, QTextStream &err);
int runPhoneCheck(const QStringList &args, QTextStream &out, QTextStream &err);
int runRequestKey(const QStringList &args, QTextStream &out, QTextStream &err);
int runUpdate(const QStringList &args, QTextStream &out, QTextStream &err);
int runInstall(const QStringList &args, QTextStream &out, QTextStream &err);

// ~/.local/lib/quenbypc: the per-user install's root.
QString PerUserInstallRoot();

// The whole usage text, also printed for an unknown subcommand.
QString adminUsage();
