// quenbypc: the store-side program of a delivery agency.

#include "app/program.h"
#include "ui_common/style_pixmaps.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstring>

namespace {

// Answered before any window system is touched, so they work on a console without a display.
bool AnswerWithoutWindows(int argc, char **argv, int *rc) {
    // Only the arguments after the program name are checked. The first one recognised answers and
    // ends the scan, so any other arguments are ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            // QUENBYPC_VERSION is a string-literal macro; the same value becomes the application
            // version below.
            std::printf("quenbypc %s\n", QUENBYPC_VERSION);
            *rc = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: quenbypc [--version] [--help]\n"
                        "\n"
                        "The store's program for handing deliveries to a delivery agency.\n"
                        "Its working folder is $QUENBYPC_HOME, or ~/.local/share/Tarvex when that is not set;\n"
                        "a first start without quenbypc.conf there asks for the agency's configuration.\n"
                        "\n"
                        "  --version   print the version and end\n"
                        "  --help      print this text and end\n"
                        "\n"
                        "Maintenance and the per-user install: quenbypc-admin (see man quenbypc-admin).\n");
            *rc = 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    int rc = 0;
    if (AnswerWithoutWindows(argc, argv, &rc))
        return rc;
    // The map's browser engine shares its graphics contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenbypc"));
    QApplication::setApplicationVersion(QStringLiteral(QUENBYPC_VERSION));
    // The font is set on the application before any window exists, so every widget without a font
    // of its own starts from it at 10 points.
    QFont font(QStringLiteral("NanumGothic"));
    font.setPointSize(10);
    QApplication::setFont(font);
    PreloadStylePixmaps();
    // RunProgram's return value becomes the process's exit code.
    return RunProgram(app);
}
