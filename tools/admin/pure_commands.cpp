#include "admin_commands.h"

// Placeholders until the address, geo, phone and request-key pieces land.
int runInitials(const QStringList &, QTextStream &, QTextStream &err) { err << adminUsage(); return 2; }
int runGeo(const QStringList &, QTextStream &, QTextStream &err) { err << adminUsage(); return 2; }
int runPhoneCheck(const QStringList &, QTextStream &, QTextStream &err) { err << adminUsage(); return 2; }
int runRequestKey(const QStringList &, QTextStream &, QTextStream &err) { err << adminUsage(); return 2; }
