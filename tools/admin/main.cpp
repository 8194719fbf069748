// quenbypc-admin: maintenance and diagnostics on a store PC. It works on the same
// working folder as the program ($QUENBYPC_HOME or ~/.local/share/Tarvex).

#include "admin_commands.h"

#include <QCoreApplication>
#include <cstdio>

// Printed to err on wrong use or an unknown subcommand, and to out for --help.
QString AdminUsage() {
    return QStringLiteral(
        "usage: quenbypc-admin <command> ...\n"
        "  tables check                 one line per table: <TABLE> rows=<n> columns=<c> ok\n"
        "  tables dump <TABLE>          the table as CSV with a header row\n"
        "  tables backup                copy the table files into BackupData now\n"
        "  initials <text>              the initial consonants of the text\n"
        "  geo to-tm128 <lat> <lon>     KATEC x y in metres\n"
        "  geo to-wgs84 <x> <y>         latitude longitude in degrees\n"
        "  phone-check <text>           plausible (exit 0) or implausible (exit 1)\n"
        "  request-key <YYYY-MM-DD>     the web request key of that date\n"
        "  install <archive> [<version>]\n"
        "                               install the program archive for this user in\n"
        "                               ~/.local/lib/quenbypc with the launcher ~/.local/bin/quenbypc\n"
        "  update keygen <secret-key-file> <public-key-file>\n"
        "                               a new signing key pair (never overwrites a file)\n"
        "  update sign <archive> <secret-key-file> [<version>] [--sequence N] [--valid-days N]\n"
        "                               write quenbypc.inf and quenbypc.inf.sig beside the archive\n"
        "  update verify <description> <signature> <public-key>\n"
        "                               check a signed description\n");
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // mid(1) drops the program's own path, leaving the subcommand and its words.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        err << AdminUsage();
        return 2;
    }
    // Help is recognized only as the first word, and it goes to out with exit code 0, unlike the
    // usage shown on errors.
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        out << AdminUsage();
        return 0;
    }
    // takeFirst removes the subcommand, so each handler receives only the words after its name.
    const QString cmd = args.takeFirst();
    // rc stays 2 when no subcommand matches, the same code the handlers use for bad arguments.
    int rc = 2;
    if (cmd == QLatin1String("tables"))
        rc = RunTables(args, out, err);
    else if (cmd == QLatin1String("initials"))
        rc = RunInitials(args, out, err);
    else if (cmd == QLatin1String("geo"))
        rc = RunGeo(args, out, err);
    else if (cmd == QLatin1String("phone-check"))
        rc = RunPhoneCheck(args, out, err);
    else if (cmd == QLatin1String("request-key"))
        rc = RunRequestKey(args, out, err);
    else if (cmd == QLatin1String("install"))
        rc = RunInstall(args, out, err);
    else if (cmd == QLatin1String("update"))
        rc = RunUpdate(args, out, err);
    else
        err << AdminUsage();
    // Both streams are flushed so their buffered text is written out before the exit code is
    // returned.
    out.flush();
    err.flush();
    return rc;
}
