#pragma once
// Small helpers shared by the table-store tests.

#include "core/local_tables.h"
#include "core/local_query.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

inline QString ReadText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The first column of the first row, or an invalid value when there is no row.
inline QVariant Scalar(const LocalTables &dmf, const QString &sql, const QVariantList &binds = {}) {
    QSqlQuery q = dmf.query();
    return OpenLocalQuery(q, sql, QStringLiteral("Test: "), binds) ? q.value(0) : QVariant();
}

inline int RowCount(const LocalTables &dmf, const QString &table) {
    return Scalar(dmf, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

inline bool Exec(const LocalTables &dmf, const QString &sql, const QVariantList &binds = {}) {
    QSqlQuery q = dmf.query();
    return ExecLocalQuery(q, sql, QStringLiteral("Test: "), binds);
}

// Runs a system command (mount, umount) without its output; its exit code, -1 when it
// could not run or did not end.
inline int RunQuietly(const QString &program, const QStringList &args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}
