// Helper program of the import crash test: imports the new book of import_crash_books.h
// into the tables of $QUENBYPC_HOME. Told a step ("FileRenamed:1"), it prints "stopped"
// when it gets there and waits to be killed; it prints "writing" when the first detail
// is written, and "done" (or "failed") when the import returned, then ends without
// saving or closing anything.

#include "import_crash_books.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

void Say(const char *line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString stopAt = QString::fromLatin1(argv[1]);
    const QList<ZoneArea> areas = crashbooks::NewAreas();
    const ZoneImport import = crashbooks::NewImport();
    auto *dmf = new LocalTables; // never destroyed: the process ends without closing
    SetTableSwitchHook([&stopAt](TableSwitchStep step, int index) {
        if (step == TableSwitchStep::RowWritten && index == 0)
            Say("writing");
        if (crashbooks::StepName(step, index) == stopAt) {
            Say("stopped");
            for (;;)
                ::pause();
        }
        return true;
    });
    const bool stored = ReplaceAddressBook(dmf->database(), areas, import);
    Say(stored ? "done" : "failed");
    std::_Exit(stored ? 0 : 1);
}
