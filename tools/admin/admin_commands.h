#pragma once
// The subcommands of quenbypc-admin. Each takes the words after its name, writes
// its result to out and its complaints to err, and returns the exit code
// (2 for bad arguments, after printing the usage line to err).

#include <QStringList>
#include <QTextStream>

int RunTables(const QStringList &args, QTextStream &out, QTextStream &err);
int RunInitials(const QStringList &args, QTextStream &out, QTextStream &err);
int RunGeo(const QStringList &args, QTextStream &out, QTextStream &err);
int RunPhoneCheck(const QStringList &args, QTextStream &out, QTextStream &err);
int RunRequestKey(const QStringList &args, QTextStream &out, QTextStream &err);
int RunUpdate(const QStringList &args, QTextStream &out, QTextStream &err);
int RunInstall(const QStringList &args, QTextStream &out, QTextStream &err);

// ~/.local/lib/quenbypc: the per-user install's root.
QString PerUserInstallRoot();

// The whole usage text, also printed for an unknown subcommand.
QString AdminUsage();
