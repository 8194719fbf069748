#include "admin_commands.h"

// Placeholder until the table store lands.
int runTables(const QStringList &, QTextStream &, QTextStream &err) {
    err << adminUsage();
    return 2;
}
