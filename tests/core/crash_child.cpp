// Helper program of the store tests: opens the tables of $QUENBYPC_HOME, commits one
// customer and one call, and kills itself without any chance to save or close.

#include "core/local_tables.h"
#include "core/local_query.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString tel = QString::fromLocal8Bit(argv[1]);
    auto *dmf = new LocalTables; // never destroyed: the kill below is the end
    QSqlQuery q = dmf->query();
    if (!ExecLocalQuery(q, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (1, ?)"), QStringLiteral("SaveMember:"), {tel}) ||
        !ExecLocalQuery(q, QStringLiteral("INSERT INTO TELLIST (TL_TEL) VALUES (?)"), QStringLiteral("SaveTelList:"), {tel}))
        return 1;
    std::fputs("committed\n", stdout);
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 3;
}
